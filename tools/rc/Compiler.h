#pragma once
// The resource compiler: reads the resource sources of a folder (*.qrc files and the PNG files
// they name), checks them and produces a bundle (host/resources/BundleFormat.h) and a C++ source
// that embeds it. See README.md for the source format.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace rc {

struct CControl {
  std::string m_strClass;
  std::string m_strText;
  int32_t m_nId = 0;
  uint32_t m_dwStyle = 0;
  uint32_t m_dwExStyle = 0;
  int32_t m_x = 0, m_y = 0, m_cx = 0, m_cy = 0;
};

struct CDialog {
  uint32_t m_nId = 0;
  uint32_t m_dwStyle = 0;
  uint32_t m_dwExStyle = 0;
  int32_t m_x = 0, m_y = 0, m_cx = 0, m_cy = 0;
  int32_t m_nPointSize = 0;
  std::string m_strFont;
  std::string m_strCaption;
  std::vector<CControl> m_controls;
};

struct CResources {
  std::map<uint32_t, std::string> m_strings;
  std::map<uint32_t, CDialog> m_dialogs;
  std::map<uint32_t, std::vector<uint8_t>> m_bitmaps;  // PNG bytes
  std::map<uint32_t, std::vector<uint8_t>> m_icons;    // PNG bytes; transparency is the mask
};

class CCompiler {
 public:
  // Parses one source text; file names the text in messages, folder is where bitmaps are found.
  void ParseText(const std::string& text, const std::string& file, const std::string& folder);
  // Parses every *.qrc file of the folder, in name order, then checks the bitmaps its dialogs name.
  // False when the folder cannot be read.
  bool ParseFolder(const std::string& folder);
  // An error for each bitmap that a dialog's bitmap static names ("#<id>") and no bitmap line of
  // the texts parsed so far defines.
  void CheckNamedBitmaps();

  // "file:line: error: message" lines, in the order found.
  const std::vector<std::string>& GetErrors() const { return m_errors; }
  const CResources& GetResources() const { return m_resources; }

  std::vector<uint8_t> WriteBundle() const;

 private:
  void Error(const std::string& file, int line, const std::string& message);
  struct CNamedBitmap {
    uint32_t m_nBitmap;
    std::string m_strFile;
    int m_nLine;
    uint32_t m_nDialog;
  };
  CResources m_resources;
  std::vector<std::string> m_errors;
  std::vector<CNamedBitmap> m_namedBitmaps;
  // Where each id was first defined, for duplicate messages: kind -> id -> "file:line".
  std::map<std::string, std::map<uint32_t, std::string>> m_defined;
};

// A C++ source that registers the bundle as the program's built-in resources at start-up.
std::string WriteEmbeddingSource(const std::vector<uint8_t>& bundle);

}  // namespace rc
