#pragma once
// The text form of a store key: XML-style attributes carrying the attribute record, the type and
// the value as of a revision, for example " min='0' max='10' defaultnum='5' type='int' value='7'".
// It is the data of the registry value that persists a key and the body of the key's element in
// the XML settings export.
//
// Texts are written with the five XML characters & < > ' " as entities, so that any text reads
// back whole and the export is well-formed; texts without them keep their plain form.

#include <cstdio>
#include <string>
#include <vector>

#include "settings/KeyID.h"

namespace store {

std::string EscapeKeyText(const std::string& text);
// Replaces the five entities; anything else, an unknown "&..." included, stays as it is.
std::string UnescapeKeyText(const std::string& text);

// Clears *text and writes the attribute part.
void FormatKeyAttributes(const CKeyAttributes& attributes, std::string* text);
std::string FormatKeyText(const CKeyIDBase& key, LONG revision);

// True with the value when the attribute is there, true with an empty value when the text ends
// without it, false when the text is malformed before it.
bool FindAttribute(const std::string& text, const std::string& name, std::string* value);
// nullable is true for any value but an empty one or "false".
bool ReadKeyAttributes(const std::string& text, CKeyAttributes* attributes);
// Sets (or creates) the key from its text inside the change set. A stored value equal to the
// stored default becomes the key's current default. False when the text is malformed or the key
// of that name has another type (it is left as it was).
bool SetKeyFromText(CAppSettings& store, const std::string& name, const std::string& text, CChangeSet* changeSet);
// The same from its parts: the type word ("int", "double", "string", "coord"; any other is
// skipped, and so is a key of that name with another type), the value text and the attributes.
bool LoadKeyFromText(CAppSettings& store, const std::string& name, const CKeyAttributes& attributes,
                     const std::string& type, const std::string& value, CChangeSet* changeSet);

// How the elements are written: the element name of a dotted component (the component itself
// when null) and the end of each line.
struct CXmlKeyFormat {
  std::string (*elementName)(const std::string& component) = nullptr;
  const char* lineEnd = "\n";
};

// The keys as nested elements, one per dotted component; sorts the list by name.
std::string FormatKeysAsXml(LONG revision, std::vector<CKeyIDBase>* keys, int level,
                            const CXmlKeyFormat& format = CXmlKeyFormat());
void WriteKeysAsXml(FILE* file, LONG revision, std::vector<CKeyIDBase>* keys, int level);

}  // namespace store
