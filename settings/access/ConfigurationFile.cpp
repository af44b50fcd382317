#include "settings/access/ConfigurationFile.h"

#include <cstdlib>
#include <mutex>
#include <vector>

#include "SharedLib/file/SafeFile.h"
#include "SharedLib/file/TreeFile.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/trace/Trace.h"
#include "host/file/File.h"
#include "settings/RegistryHelpers.h"
#include "settings/SettingsMessageBox.h"
#include "settings/access/SettingsNeighbours.h"
#include "settings/schema/MachineCodes.h"

namespace {

constexpr UINT kCaptionBlank = 20102;
constexpr UINT kPromptPressOk = 20509;
constexpr UINT kTextFileTooNew = 1658;
constexpr UINT kTextNoLongerSupported = 2279;
constexpr UINT kTextMachineNotSupported = 2979;
constexpr UINT kTextCannotRead = 1436;
constexpr UINT kTextCanceling = 20084;

constexpr const char* kBackupSuffix = "_Backup_";
constexpr const char* kQuenrixKey = "Software\\Quenrix";

// The five valve-function calibrations of a valve module's sub-key, in merge order.
constexpr const char* kValveCalibrationBlobs[] = {"LiftLift_Left", "LiftLift_Right", "LiftTilt_Lift", "LiftTilt_Tilt",
                                                  "LiftLift_SideShift"};

std::mutex g_lock;
std::string g_manufacturer;
std::string g_product;
std::string g_softwareVersion;
CConfigurationFileHooks g_hooks;

CConfigurationFileHooks Hooks() {
  std::lock_guard<std::mutex> lock(g_lock);
  return g_hooks;
}

std::string Short(const std::string& text) { return text.substr(0, 255); }

void Log(LONG level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Log(LONG level, const char* format, ...) {
  const TraceHandle handle{GetDefaultTraceCategory(), level};
  if (!handle.IsEnabled()) return;
  va_list args;
  va_start(args, format);
  WriteTraceV(handle, format, args);
  va_end(args);
}

std::string MachineSubClassName() {
  const CConfigurationFileHooks hooks = Hooks();
  return hooks.m_machineSubClassName ? hooks.m_machineSubClassName() : std::string();
}

// One tree of a kind: where it lives (parent key and name below HKEY_CURRENT_USER) and its name
// in the file.
struct CTree {
  std::string m_strParent;
  std::string m_strName;
  const char* m_pszFileName;

  std::string Live() const { return m_strParent + "\\" + m_strName; }
  std::string BackupName() const { return m_strName + kBackupSuffix; }
  std::string Backup() const { return m_strParent + "\\" + BackupName(); }
};

std::vector<CTree> TreesOf(int kind) {
  const std::string programKey = GetProgramRegistryKeyName();
  const std::string root = std::string(kQuenrixKey) + "\\" + programKey;
  switch (kind) {
    case eConfigurationMachine:
      return {{root, "Machine", "Kelvor\\Machine"}, {root, "Operation", "Kelvor\\Operation"}};
    case eConfigurationOperator:
      return {{root, "Common", "Kelvor\\Common"}};
    case eConfigurationProgramKey:
      return {{kQuenrixKey, programKey, "Kelvor"}};
    default:
      return {};
  }
}

void ShowResultMessage(int result) {
  UINT text = 0;
  switch (result) {
    case eRestoreNoLongerSupported: text = kTextNoLongerSupported; break;
    case eRestoreMachineNotSupported: text = kTextMachineNotSupported; break;
    case eRestoreCannotOpen:
    case eRestoreCannotRead: text = kTextCannotRead; break;
    default: return;
  }
  ShowSettingsMessageBox(kCaptionBlank, text, kPromptPressOk);
}

// Moves the live tree to its backup key. The backup is a whole copy before the live tree is
// touched: a copy that fails part way is removed again and leaves the live tree as it was, so
// that a rollback never puts a partial copy in its place.
bool MoveTreeToBackup(const CTree& tree, CConfigurationRestoreJournal::ETree* state) {
  if (RegistryKeyExists(tree.Backup()) && !DeleteRegistryKey(tree.m_strParent, tree.BackupName())) return false;
  if (!CopyRegistryTree(tree.Live(), tree.Backup())) {
    if (RegistryKeyExists(tree.Backup())) DeleteRegistryKey(tree.m_strParent, tree.BackupName());
    return false;
  }
  *state = CConfigurationRestoreJournal::eMovedToBackup;
  return DeleteRegistryKey(tree.m_strParent, tree.m_strName);
}

// Puts back exactly the trees the journal says were changed: a tree that was moved aside comes
// back from its backup, a tree the file created where there was none is removed. Stops at the
// first failure; what it cannot move back stays in the backup key.
bool RollBack(const CConfigurationRestoreJournal& journal) {
  const std::vector<CTree> trees = TreesOf(journal.m_kind);
  for (size_t i = 0; i < trees.size(); ++i) {
    switch (journal.m_trees[i]) {
      case CConfigurationRestoreJournal::eMovedToBackup:
        if (!MoveRegistryKey(trees[i].Backup(), trees[i].Live(), true)) return false;
        break;
      case CConfigurationRestoreJournal::eCreatedWithoutBackup:
        if (RegistryKeyExists(trees[i].Live()) && !DeleteRegistryKey(trees[i].m_strParent, trees[i].m_strName))
          return false;
        break;
      case CConfigurationRestoreJournal::eUntouched:
        break;
    }
  }
  return true;
}

bool DeleteJournalBackups(const CConfigurationRestoreJournal& journal) {
  const std::vector<CTree> trees = TreesOf(journal.m_kind);
  for (size_t i = 0; i < trees.size(); ++i)
    if (journal.m_trees[i] == CConfigurationRestoreJournal::eMovedToBackup &&
        !DeleteRegistryKey(trees[i].m_strParent, trees[i].BackupName()))
      return false;
  return true;
}

DWORD ReadDword(const std::string& path, const std::string& name, DWORD preset) {
  BYTE bytes[4] = {static_cast<BYTE>(preset), static_cast<BYTE>(preset >> 8), static_cast<BYTE>(preset >> 16),
                   static_cast<BYTE>(preset >> 24)};
  ReadRegistryBinary4(path, name, bytes);
  return static_cast<DWORD>(bytes[0]) | static_cast<DWORD>(bytes[1]) << 8 | static_cast<DWORD>(bytes[2]) << 16 |
         static_cast<DWORD>(bytes[3]) << 24;
}

// Receivers below 3 with a mast sensor type of 1 or 2 are no longer supported.
bool UsesUnsupportedReceiver() {
  const std::string machine = GetProgramRootKeyPath() + "Machine";
  DWORD mastSensorType = ReadDword(machine + "\\Application", "MastSensorType", 1);
  mastSensorType = ReadDword(machine + "\\GPS", "MastSensorType", mastSensorType);
  const DWORD receiver = ReadDword(machine + "\\GPS", "UserSelectedReceiver", 3);
  return IsGNSSMastSensorType(mastSensorType) && static_cast<LONG>(receiver) < 3;
}

// The entries the unit's own settings are written back to. The restore changed the registry
// below the key objects, so their cached values may equal the remembered ones while the registry
// holds the file's: marking them unread makes the write-back reach the registry.
void MarkUnitSettingsUnread() {
  CRegistry* registry = GetRegistry();
  if (!registry) return;
  const std::pair<CKelvorRegKey*, const CRegEntryID*> entries[] = {
      {registry->GetCommonApplicationRegKey(), &regid::CommonApplication::DemonstrationModeOn},
      {registry->GetCommonApplicationRegKey(), &regid::CommonApplication::AllowAnyValveSerialNumber},
      {registry->GetCommonApplicationRegKey(), &regid::CommonApplication::DisplayIntensity},
      {registry->GetLightbarsRegKey(), &regid::Lightbars::Intensity},
      {registry->GetNavigationRegKey(), &regid::Navigation::CSIBConfigurationRecords},
      {registry->GetCommonApplicationRegKey(), &regid::CommonApplication::UserConfigurationRecords},
      {registry->GetCommonApplicationRegKey(), &regid::CommonApplication::ExtraUserConfigurationRecords},
  };
  for (const auto& [key, id] : entries)
    if (CRegEntryBase* entry = key ? key->FindEntry(*id) : nullptr) entry->MarkNotLoaded();
}

}  // namespace

void SetConfigurationFileIdentity(const std::string& manufacturer, const std::string& product,
                                  const std::string& softwareVersion) {
  std::lock_guard<std::mutex> lock(g_lock);
  g_manufacturer = manufacturer;
  g_product = product;
  g_softwareVersion = softwareVersion;
}

void SetConfigurationFileHooks(CConfigurationFileHooks hooks) {
  std::lock_guard<std::mutex> lock(g_lock);
  g_hooks = std::move(hooks);
}

bool SaveConfigurationFile(const std::string& path, bool operatorSettings) {
  CSafeFile file(4096);
  if (!file.OpenSafely(path.c_str(), CFileCE::modeCreate | CFileCE::modeWrite)) {
    Log(eTraceError, "Error opening %s file", Short(path).c_str());
    return false;
  }
  std::string header;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    header = g_manufacturer + "," + g_product + "," + g_softwareVersion + ",";
  }
  header += operatorSettings ? std::string(kOperatorConfigurationName) : MachineSubClassName();
  header += ",Version:" + std::to_string(static_cast<long>(CurrentRegistryVersion));

  std::vector<CTreeFileKey> keys;
  for (const CTree& tree : TreesOf(operatorSettings ? eConfigurationOperator : eConfigurationMachine))
    keys.push_back({tree.Live(), tree.m_pszFileName});
  const bool written = WriteTreeFile(&file, header, keys);
  // A save that failed before it wrote anything must not put an empty file in the old one's place.
  if (!written) file.MarkWriteFailed();
  const bool closed = file.Close();
  return written && closed;
}

LONG ParseConfigurationHeader(const std::string& header, std::string* configurationName) {
  configurationName->clear();
  if (header.rfind("V1.5", 0) == 0) return 1;
  std::vector<size_t> commas;
  for (size_t at = header.find(','); at != std::string::npos; at = header.find(',', at + 1)) commas.push_back(at);
  auto field = [&](size_t n) -> std::string {  // n from 1; the last field runs to the end
    const size_t start = n == 1 ? 0 : commas[n - 2] + 1;
    const size_t end = n - 1 < commas.size() ? commas[n - 1] : header.size();
    return header.substr(start, end - start);
  };
  static const std::string kVersion = "Version:";
  if (commas.size() >= 2 && field(3).rfind(kVersion, 0) == 0) {
    if (commas.size() >= 3) *configurationName = header.substr(commas[2] + 1);
    return 2;
  }
  if (commas.size() < 4) return 0;
  const std::string version = header.substr(commas[3] + 1);
  if (version.rfind(kVersion, 0) != 0) return 0;
  const char* digits = version.c_str() + kVersion.size();
  if (*digits < '0' || *digits > '9') return 0;
  const unsigned long long number = std::strtoull(digits, nullptr, 10);
  *configurationName = field(4);
  return number > 0x7FFFFFFFull ? 0x7FFFFFFF : static_cast<LONG>(number);
}

int CheckConfigurationFile(LONG version, const std::string& configurationName, int kind) {
  if (version > static_cast<LONG>(CurrentRegistryVersion)) {
    ShowSettingsMessageBox(kCaptionBlank, kTextFileTooNew, kPromptPressOk);
    return eRestoreFileTooNew;
  }
  if (version <= 12) {
    Log(eTraceInfo, "Registry upgrade from version %u is no longer supported", static_cast<unsigned>(version));
    return eRestoreNoLongerSupported;
  }
  if (kind != eConfigurationOperator && configurationName == "ForemansTruckSingleGPS") {
    Log(eTraceInfo, "RestoreConfigurationDialog: Unable to restore configuration for foremans truck");
    return eRestoreMachineNotSupported;
  }
  return eRestoreSucceeded;
}

bool RestoreConfigurationFile(const std::string& path, bool useCurrentName, int kind, int* resultOut,
                              CConfigurationRestoreJournal* journalOut) {
  CConfigurationRestoreJournal journal;
  journal.m_kind = kind;
  int result = eRestoreSucceeded;

  HANDLE file = CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    Log(eTraceError, "Exception opening reg file <%s>, cause = %d", Short(path).c_str(),
        static_cast<int>(GetLastError()));
    result = eRestoreCannotOpen;
  } else {
    std::string header;
    std::string name;
    LONG version = 0;
    if (!ReadTreeFileHeader(file, &header)) {
      Log(eTraceError, "RestoreConfigurationDialog: Error reading configuration file header");
      result = eRestoreCannotRead;
    } else {
      version = ParseConfigurationHeader(header, &name);
      const bool operatorFile = name == kOperatorConfigurationName;
      if (operatorFile != (kind == eConfigurationOperator) || (version < 13 && kind != eConfigurationProgramKey))
        result = eRestoreCannotRead;
    }
    if (result == eRestoreSucceeded) {
      if (useCurrentName) name = MachineSubClassName();
      result = CheckConfigurationFile(version, name, kind);
    }
    if (result == eRestoreSucceeded) {
      const std::vector<CTree> trees = TreesOf(kind);
      if (trees.empty()) result = eRestoreCannotRead;
      for (size_t i = 0; i < trees.size() && result == eRestoreSucceeded; ++i) {
        if (RegistryKeyExists(trees[i].Live())) {
          if (!MoveTreeToBackup(trees[i], &journal.m_trees[i])) result = eRestoreCannotRead;
        } else {
          journal.m_trees[i] = CConfigurationRestoreJournal::eCreatedWithoutBackup;
        }
        if (result == eRestoreSucceeded && !ReadTreeFromFile(file, trees[i].Live(), trees[i].m_pszFileName))
          result = eRestoreCannotRead;
      }
      if (result == eRestoreSucceeded) {
        const std::string common = GetProgramRootKeyPath() + "Common";
        BYTE bytes[4] = {};
        DWORD stored = 0;
        if (ReadRegistryBinary4(common, "Version", bytes))
          stored = static_cast<DWORD>(bytes[0]) | static_cast<DWORD>(bytes[1]) << 8 |
                   static_cast<DWORD>(bytes[2]) << 16 | static_cast<DWORD>(bytes[3]) << 24;
        else
          stored = static_cast<DWORD>(version);
        if (stored > static_cast<DWORD>(version)) stored = static_cast<DWORD>(version);
        const BYTE stamp[4] = {static_cast<BYTE>(stored), static_cast<BYTE>(stored >> 8),
                               static_cast<BYTE>(stored >> 16), static_cast<BYTE>(stored >> 24)};
        WriteRegistryBinary4(common, "Version", stamp);
        const CConfigurationFileHooks hooks = Hooks();
        const EUpgradeScope scope = static_cast<EUpgradeScope>(kind);
        const DWORD upgraded = hooks.m_upgrade
                                   ? hooks.m_upgrade(static_cast<DWORD>(version), scope)
                                   : CRegistryUpgrader().CheckRegistryVersion(static_cast<DWORD>(version), scope);
        if (upgraded == eRegistryNoVersion) {
          Log(eTraceError, "RestoreConfigurationDialog: Error restoring configuration file (%s)",
              Short(path).c_str());
          result = eRestoreCannotRead;
        }
      }
      // Checked only while nothing else has failed, so that an earlier failure keeps its own
      // result and message.
      if (result == eRestoreSucceeded && UsesUnsupportedReceiver()) {
        Log(eTraceInfo, "RestoreConfigurationDialog: Non-Dessek GPS is no longer supported");
        result = eRestoreNoLongerSupported;
      }
    }
    if (!CloseHandle(file)) {
      Log(eTraceError, "Error closing config file, cause = %d", static_cast<int>(GetLastError()));
      if (result == eRestoreSucceeded) result = eRestoreCannotOpen;
    }
  }
  ShowResultMessage(result);
  if (resultOut) *resultOut = result;
  if (journalOut) *journalOut = journal;
  return result == eRestoreSucceeded;
}

bool RestoreConfiguration(const std::string& path, bool useCurrentName, int kind, int* result) {
  CPreservedOperatorSettings unitSettings;
  unitSettings.Save();
  CConfigurationRestoreJournal journal;
  const bool ok = RestoreConfigurationFile(path, useCurrentName, kind, result, &journal);
  if (ok) {
    // The moved-aside trees are the only copy of calibrations the merge could not keep: they are
    // deleted only once the merge succeeded.
    if (MergeWithRegistryBackup(kind))
      DeleteJournalBackups(journal);
    else
      Log(eTraceInfo, "RestoreConfiguration: valve calibrations not merged, backup keys kept (%s)", Short(path).c_str());
    MarkUnitSettingsUnread();
    unitSettings.Restore();
  } else {
    const CConfigurationFileHooks hooks = Hooks();
    if (hooks.m_setReconfigurationStatus) hooks.m_setReconfigurationStatus(LoadResourceString(kTextCanceling));
    RollBack(journal);
  }
  return ok;
}

bool RestoreBackupKeys(int kind) {
  for (const CTree& tree : TreesOf(kind))
    if (!MoveRegistryKey(tree.Backup(), tree.Live(), true)) return false;
  return true;
}

bool DeleteBackupKeys(int kind) {
  for (const CTree& tree : TreesOf(kind))
    if (!DeleteRegistryKey(tree.m_strParent, tree.BackupName())) return false;
  return true;
}

bool MergeWithRegistryBackup(int kind) {
  if (kind != eConfigurationMachine) return true;
  const std::string root = GetProgramRootKeyPath();
  const std::string backup = root + "Operation" + kBackupSuffix + "\\ValveCal";
  std::vector<std::string> modules;
  {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, backup.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return true;
    ListRegistrySubkeys(key, &modules);
    RegCloseKey(key);
  }
  for (const std::string& module : modules) {
    const std::string source = backup + "\\" + module;
    const std::string target = root + "Operation\\ValveCal\\" + module;
    if (RegistryKeyExists(target)) {
      for (const char* blob : kValveCalibrationBlobs) {
        if (!MergeTimestampedBlob(target, source, blob)) {
          Log(eTraceInfo, "MergeWithRegistryBackup failed to merge %s %s and %s", blob, Short(source).c_str(),
              Short(target).c_str());
          return false;
        }
      }
    } else if (!MoveRegistryKey(source, target, false)) {
      Log(eTraceInfo, "MergeWithRegistryBackup failed to move %s to %s", Short(source).c_str(), Short(target).c_str());
      return false;
    }
  }
  return true;
}

bool MergeTimestampedBlob(const std::string& targetKeyPath, const std::string& sourceKeyPath,
                          const std::string& valueName) {
  CRegistryTimestampedBlob source;
  if (!ReadRegistryTimestampedBlob(sourceKeyPath, valueName, &source)) return true;
  CRegistryTimestampedBlob target;
  if (ReadRegistryTimestampedBlob(targetKeyPath, valueName, &target) &&
      !(target.GetTimestamp() < source.GetTimestamp()))
    return true;
  if (!WriteRegistryTimestampedBlob(targetKeyPath, valueName, source)) {
    Log(eTraceInfo, "MergeTimestampedBlob failed to write to %s %s", Short(targetKeyPath).c_str(),
        Short(valueName).c_str());
    return false;
  }
  return true;
}
