#pragma once
// Machine preset files ("psf"): ready-made settings for machine models and machine options. The
// reader finds the files in two folders, unscrambles and parses them, and keeps one record per
// machine they describe; the preset lists for the configuration wizard are built from those.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// One "machine" element of a preset document.
struct CPartialSettingsMachine {
  struct CRegistryValue {
    std::string m_strName;  // section path below the program's key, "\", value name
    std::string m_strValue;
    int m_nType = 0;
  };
  std::string m_strCategory;     // "ZAZ Model" or "ZAZ Options", as the file spells it
  std::string m_strMachineType;  // the machine type word
  // The document the machine was read from, one copy shared by all the machines it holds.
  std::shared_ptr<const std::string> m_pSourceDocument;
  std::string m_strReference;
  std::vector<std::pair<std::string, std::string>> m_displayNames;  // (text, language)
  std::vector<CRegistryValue> m_registryValues;
};

struct CPresetListEntry {
  std::shared_ptr<const CPartialSettingsMachine> m_pMachine;
  std::string m_strDisplayName;
  uint16_t m_wEntryNumber = 0;
  int m_nMachineType = 0;
};

// The key preset files are scrambled with (the same for writing and reading them): the program
// takes it at start-up from the setting Common\Application PresetFileScrambleKey, whose default
// is kDefaultPresetFileKey, and never logs it. An empty key stands for the default.
extern const char* const kDefaultPresetFileKey;
void SetPresetFileKey(const std::string& key);
std::string GetPresetFileKey();
// Scrambles and unscrambles: every byte XOR the low byte of the key's characters in turn.
void ScramblePresetBytes(std::vector<char>& bytes);

int MachineTypeFromWord(const std::string& word);
int RegistryValueTypeFromWord(const std::string& word);

class CPartialSettingsReader {
 public:
  // Reads every preset file of the primary folder, then those of the secondary folder whose
  // names the primary does not hold. True when no file failed.
  bool Load(const std::string& secondaryFolder, const std::string& primaryFolder, bool plainTextAllowed,
            const std::string& extension);
  // Parses one document and appends its machines; false when it is not a well-formed preset
  // document of an accepted category (nothing is appended then).
  bool ParseDocument(const std::string& text);
  // For a document held in memory: the first form starts afresh, the second keeps what was read.
  bool ParseStoredDocument(const std::string& text);
  bool AppendStoredDocument(const std::string& text);

  const std::string& GetMessageText() const { return m_strMessageText; }
  // Why the last document was refused.
  const std::string& GetRefusal() const { return m_strRefusal; }
  // Preset files larger than this are refused unread (they come from a USB drive or the office).
  static constexpr size_t kMaxFileSize = 1024 * 1024;
  const std::vector<std::string>& GetFileList() const { return m_files; }
  const std::vector<std::shared_ptr<const CPartialSettingsMachine>>& GetMachines() const { return m_machines; }

 private:
  bool ReadFile(const std::string& path);

  std::string m_strRefusal;  // why the last document was not accepted

  std::string m_strMessageText;
  std::string m_strPrimaryFolder;
  std::string m_strSecondaryFolder;
  std::string m_strExtension;
  bool m_bPlainTextAllowed = false;
  std::vector<std::string> m_files;
  std::vector<std::shared_ptr<const CPartialSettingsMachine>> m_machines;
};

// Fills the model and options lists (either may be null) with the machines of a machine type;
// counter numbers the entries.
void BuildPresetLists(const std::vector<std::shared_ptr<const CPartialSettingsMachine>>& machines, int machineType,
                      const std::string& language, std::vector<CPresetListEntry>* modelList,
                      std::vector<CPresetListEntry>* optionsList, uint16_t* counter);
