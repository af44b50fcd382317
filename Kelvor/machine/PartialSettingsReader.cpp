/*
 * Turns preset files into machine records and those records into sorted selection lists. Load
 * collects file names from two folders and passes each path to ReadFile, which reads the bytes,
 * unscrambles them where needed and hands the text to ParseDocument; that appends to m_machines.
 * Documents already in memory enter at ParseDocument directly or through the two stored-document
 * calls. A refused file leaves its reason in m_strRefusal and a line in m_strMessageText, and the
 * remaining files are still read. The scrambling key is process-wide state behind a lock, so it
 * must be set before Load.
 */
#include "Kelvor/machine/PartialSettingsReader.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "SharedLib/file/FindAndAppendFiles.h"
#include "SharedLib/trace/Trace.h"
#include "host/file/File.h"
#include "host/kernel/Handle.h"
#include "host/win/WinError.h"

const char* const kDefaultPresetFileKey = "PsfKey-91";

namespace {
// Guards g_presetKey. GetPresetFileKey returns a copy, so callers work on the key without holding
// the lock.
std::mutex g_keyLock;
std::string g_presetKey = kDefaultPresetFileKey;

TraceHandle Warning() { return TraceHandle{GetDefaultTraceCategory(), eTraceWarning}; }

// The sizes are compared first because std::equal with three iterators would otherwise run past
// the end of a shorter b. The casts matter too: tolower is undefined for negative char values.
bool EqualsNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y)); });
}

struct CWordCode {
  const char* m_pszWord;
  int m_nCode;
};
// Words must match whole, apart from case: "Rubber Tire Dozer" gives 29, while "rubber tyre dozer"
// matches no row and ends up as 34.
const CWordCode kMachineTypeWords[] = {
    {"dozer", 23},
    {"grader", 24},
    {"soil-compactor", 32},
    {"ashphalt-compactor", 39},
    {"excavator", 25},
    {"motor scraper", 26},
    {"towed scraper", 27},
    {"carry-all scraper", 28},
    {"wheel loader", 30},
    {"wheel tractor", 31},
    {"rubber tire dozer", 29},
    {"backhoe loader", 37},
    {"miller planer", 36},
};
// Code 11 changes how ParseDocument reads the value; the other codes are just stored with it.
const CWordCode kValueTypeWords[] = {
    {"float", 1}, {"double", 2}, {"uint8", 3}, {"uint16", 4}, {"uint32", 5}, {"int8", 6},
    {"int16", 7}, {"int32", 8}, {"string", 9}, {"bool", 10}, {"valvecal", 11}, {"appsetting", 12},
};

// A missing attribute reads the same as an empty one, so a displayname without a language counts
// as the default name.
std::string Attribute(const tinyxml2::XMLElement* element, const char* name) {
  const char* value = element->Attribute(name);
  return value ? value : "";
}

// The markup inside an element, as it stands in the document.
std::string InnerMarkup(const tinyxml2::XMLElement* element) {
  // With no file given the printer collects the text in memory, and compact mode adds no line
  // breaks or indentation.
  tinyxml2::XMLPrinter printer(nullptr, true);
  for (const tinyxml2::XMLNode* child = element->FirstChild(); child; child = child->NextSibling()) child->Accept(&printer);
  return printer.CStr();
}

bool IsPlainText(const std::vector<char>& bytes) {
  // The search stops at the first zero byte. Scrambled data can hold one early on, wherever a byte
  // equals the key character it is combined with.
  const size_t end = std::find(bytes.begin(), bytes.end(), '\0') - bytes.begin();
  const std::string text(bytes.data(), end);
  return text.find("xml") != std::string::npos || text.find("XML") != std::string::npos;
}
}  // namespace

void SetPresetFileKey(const std::string& key) {
  std::lock_guard<std::mutex> lock(g_keyLock);
  g_presetKey = key.empty() ? kDefaultPresetFileKey : key;
}

std::string GetPresetFileKey() {
  std::lock_guard<std::mutex> lock(g_keyLock);
  return g_presetKey;
}

void ScramblePresetBytes(std::vector<char>& bytes) {
  const std::string key = GetPresetFileKey();
  // The key cannot be empty, since SetPresetFileKey puts the default in its place, so the modulo
  // is valid. With a key of 3 characters, byte 4 uses character 1. Running the function twice with
  // the same key restores the bytes.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(bytes[i] ^ key[i % key.size()]);
}

int MachineTypeFromWord(const std::string& word) {
  for (const CWordCode& row : kMachineTypeWords)
    if (EqualsNoCase(word, row.m_pszWord)) return row.m_nCode;
  // Unknown and empty words share this code, so a list built for type 34 gathers all such
  // machines.
  return 34;
}

int RegistryValueTypeFromWord(const std::string& word) {
  for (const CWordCode& row : kValueTypeWords)
    if (EqualsNoCase(word, row.m_pszWord)) return row.m_nCode;
  return 0;
}

// Every refusal returns before the first push_back, so a refused document leaves m_machines as it
// was.
bool CPartialSettingsReader::ParseDocument(const std::string& text) {
  tinyxml2::XMLDocument document;
  if (document.Parse(text.c_str(), text.size()) != tinyxml2::XML_SUCCESS) {
    m_strRefusal = std::string("not well-formed XML: ") + (document.ErrorStr() ? document.ErrorStr() : "");
    return false;
  }
  const tinyxml2::XMLElement* root = document.RootElement();
  if (!root || std::strcmp(root->Name(), "partialsettings") != 0) {
    m_strRefusal = "no partialsettings root element";
    return false;
  }
  // Just the first category element is read; its type applies to all the machines inside it.
  const tinyxml2::XMLElement* category = root->FirstChildElement("category");
  const std::string type = category ? Attribute(category, "type") : std::string();
  if (!EqualsNoCase(type, "ZAZ Model") && !EqualsNoCase(type, "ZAZ Options")) {
    m_strRefusal = "no category of an accepted type";
    return false;
  }
  const auto source = std::make_shared<const std::string>(text);
  for (const tinyxml2::XMLElement* element = category->FirstChildElement("machine"); element;
       element = element->NextSiblingElement("machine")) {
    auto machine = std::make_shared<CPartialSettingsMachine>();
    machine->m_strCategory = type;
    machine->m_strMachineType = Attribute(element, "type");
    machine->m_strReference = Attribute(element, "reference");
    machine->m_pSourceDocument = source;
    for (const tinyxml2::XMLElement* name = element->FirstChildElement("displayname"); name;
         name = name->NextSiblingElement("displayname"))
      machine->m_displayNames.emplace_back(name->GetText() ? name->GetText() : "", Attribute(name, "language"));
    for (const tinyxml2::XMLElement* key = element->FirstChildElement("regkey"); key;
         key = key->NextSiblingElement("regkey")) {
      CPartialSettingsMachine::CRegistryValue value;
      value.m_strName = Attribute(key, "name");
      value.m_nType = RegistryValueTypeFromWord(Attribute(key, "type"));
      // A valvecal value consists of nested elements, for which GetText would return null, so its
      // markup is kept instead. An element of another type without text gives an empty string.
      value.m_strValue = value.m_nType == 11 ? InnerMarkup(key) : (key->GetText() ? key->GetText() : "");
      machine->m_registryValues.push_back(std::move(value));
    }
    m_machines.push_back(std::move(machine));
  }
  return true;
}

bool CPartialSettingsReader::ParseStoredDocument(const std::string& text) {
  m_machines.clear();
  m_strMessageText.clear();
  return AppendStoredDocument(text);
}

bool CPartialSettingsReader::AppendStoredDocument(const std::string& text) { return ParseDocument(text); }

// Failures are reported in the message text with the kind found so far: "NZ" means the bytes were
// not read, the other two tell what the content looked like.
bool CPartialSettingsReader::ReadFile(const std::string& path) {
  const char* kind = "NZ";
  std::vector<char> bytes;
  bool read = false;
  HANDLE file = CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE || file == nullptr) {
    WriteTraceIfEnabled(Warning(), "Exception opening PSF file %s, cause = %d", path.c_str(), static_cast<int>(GetLastError()));
  } else {
    const DWORD size = GetFileSize(file, nullptr);
    DWORD got = 0;
    // The size is checked before the buffer is allocated, so an oversized file costs no memory.
    if (size != INVALID_FILE_SIZE && size > kMaxFileSize) {
      WriteTraceIfEnabled(Warning(), "PSF file %s refused: %u bytes is larger than a preset file may be", path.c_str(),
                          static_cast<unsigned>(size));
    } else if (size != INVALID_FILE_SIZE) {
      bytes.assign(size + 1, '\0');
      // The leading :: selects the system call over this method of the same name. A short read
      // counts as a failure.
      read = ::ReadFile(file, bytes.data(), size, &got, nullptr) && got == size;
    }
    if (!read) WriteTraceIfEnabled(Warning(), "Exception reading recorder file, cause = %d", static_cast<int>(GetLastError()));
    CloseHandle(file);
  }
  bool parsed = false;
  m_strRefusal = "the file could not be read";
  if (read) {
    const bool plain = IsPlainText(bytes);
    kind = plain ? "Plain Text" : "Encrypted";
    bytes.pop_back();  // the terminating zero is not part of the file
    // Plain text that is not allowed goes through the scrambling as well, which garbles it so that
    // the parser refuses it.
    if (!(plain && m_bPlainTextAllowed)) ScramblePresetBytes(bytes);
    parsed = ParseDocument(std::string(bytes.data(), bytes.size()));
  }
  if (!parsed) {
    m_strMessageText += "XML bad Filename:" + path + ", " + kind + "\r\n";
    WriteTraceIfEnabled(Warning(), "PSF file %s refused (%s): %s", path.c_str(), kind, m_strRefusal.c_str());
  }
  return parsed;
}

bool CPartialSettingsReader::Load(const std::string& secondaryFolder, const std::string& primaryFolder,
                                  bool plainTextAllowed, const std::string& extension) {
  m_strSecondaryFolder = secondaryFolder;
  m_strPrimaryFolder = primaryFolder;
  m_strExtension = extension;
  m_bPlainTextAllowed = plainTextAllowed;
  m_strMessageText.clear();
  m_files.clear();
  m_machines.clear();

  const std::string pattern = "*." + extension;
  std::vector<std::string> primary, secondary;
  if (!primaryFolder.empty()) FindAndAppendFiles(primaryFolder, pattern, primary);
  if (!secondaryFolder.empty()) FindAndAppendFiles(secondaryFolder, pattern, secondary);
  for (const std::string& name : primary) m_files.push_back(primaryFolder + "\\" + name);
  for (const std::string& name : secondary) {
    // Names are compared exactly, including case. The skipped file is not opened, so a damaged
    // duplicate does not make Load fail.
    if (std::find(primary.begin(), primary.end(), name) != primary.end()) {
      WriteTraceIfEnabled(Warning(), "Duplicate PSF file (%s) detected - using external flash version", name.c_str());
      continue;
    }
    m_files.push_back(secondaryFolder + "\\" + name);
  }
  bool allRead = true;
  // ReadFile stands first in the expression so that it still runs after an earlier failure. With
  // no files at all the result is true.
  for (const std::string& path : m_files) allRead = ReadFile(path) && allRead;
  return allRead;
}

void BuildPresetLists(const std::vector<std::shared_ptr<const CPartialSettingsMachine>>& machines, int machineType,
                      const std::string& language, std::vector<CPresetListEntry>* modelList,
                      std::vector<CPresetListEntry>* optionsList, uint16_t* counter) {
  for (const auto& machine : machines) {
    std::vector<CPresetListEntry>* list = EqualsNoCase(machine->m_strCategory, "ZAZ Model") ? modelList : optionsList;
    if (!list || MachineTypeFromWord(machine->m_strMachineType) != machineType) continue;
    std::string name;
    for (const auto& [text, nameLanguage] : machine->m_displayNames) {
      // The first name without a language is the fallback, and a name in the wanted language
      // replaces it wherever it stands. With "Standard" as default and "English" for eng, "ENG"
      // gives "English" and "deu" gives "Standard".
      if (nameLanguage.empty() && name.empty()) name = text;
      if (EqualsNoCase(nameLanguage, language)) name = text;
    }
    // Entries already in the list from an earlier call count too. The first machine with a name
    // wins.
    const bool known = std::any_of(list->begin(), list->end(),
                                   [&](const CPresetListEntry& entry) { return EqualsNoCase(entry.m_strDisplayName, name); });
    if (known) continue;
    // Numbers follow document order across both lists, and skipped machines use none up. Sorting
    // comes later, so the numbers need not ascend in the finished list.
    list->push_back(CPresetListEntry{machine, name, *counter, machineType});
    ++*counter;
  }
  for (auto* list : {modelList, optionsList})
    if (list)
      std::sort(list->begin(), list->end(),
                [](const CPresetListEntry& a, const CPresetListEntry& b) { return a.m_strDisplayName < b.m_strDisplayName; });
}
