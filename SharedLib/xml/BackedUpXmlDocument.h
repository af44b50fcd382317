#pragma once
// An XML document bound to one file that is saved so that a readable copy always remains: the
// new content goes to path + ".tmp" (synced), the previous file becomes path + ".old", and the
// temporary then takes the path. Loading falls back to ".old" when the main file is missing or
// not XML; a save drops a main file that does not load (whether or not this document loaded it)
// and keeps ".old" as the good copy. A save with no main file to rotate, by a document that did
// not load ".old", drops ".old" after the new file is in place.

#include <tinyxml2.h>

#include <string>

// The whole file (a Windows path) as text; false when it cannot be read or is over 64 MiB.
bool ReadXmlFileText(const std::string& path, std::string* text);

class CBackedUpXmlDocument : public tinyxml2::XMLDocument {
 public:
  explicit CBackedUpXmlDocument(std::string path);

  // Clears the document, adds the declaration <?xml version="1.0"?> and a root element.
  tinyxml2::XMLElement* CreateRoot(const char* name);
  // The root element of the main file, else of ".old" (then IsLoadedFromBackup), else null.
  tinyxml2::XMLElement* LoadWithBackup();
  // False when the new content could not be written whole (nothing else is touched then) or
  // the temporary could not take the path.
  bool SaveWithBackup();
  // The same for a text made elsewhere (a file whose exact layout is fixed): the document itself
  // is not looked at.
  bool SaveTextWithBackup(const std::string& text);

  bool IsLoadedFromBackup() const { return m_bLoadedFromBackup; }
  const std::string& GetPath() const { return m_strPath; }

 private:
  bool LoadFrom(const std::string& path);
  bool MainFileLoads() const;

  bool m_bLoadedFromBackup = false;
  std::string m_strPath;
};
