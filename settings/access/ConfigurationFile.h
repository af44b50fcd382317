#pragma once
// Configuration files: a machine's settings saved to a file and restored from one, on the same
// machine or another. Three kinds:
//   0 the machine configuration: the program key's Machine and Operation trees (".MCH")
//   1 the operator settings: its Common tree (".DSP")
//   2 the whole program key (".REG")
// In the file the trees always carry the code name "Kelvor" (Kelvor\Machine ...), so a file saved
// under one program key restores into another.
//
// A restore is a transaction: the live trees are moved aside to "<key>_Backup_" keys, the file's
// trees are read in their place, the settings version is set and the settings upgraded, and the
// GPS configuration checked. Then it either commits (the newer valve calibrations of the
// moved-aside trees are kept, the backups deleted and the unit's own settings put back) or rolls
// back to exactly the trees there were before.

#include <functional>
#include <string>

#include "host/win/WinTypes.h"
#include "settings/upgrade/RegistryUpgrader.h"

enum EConfigurationKind : int {
  eConfigurationMachine = 0,
  eConfigurationOperator = 1,
  eConfigurationProgramKey = 2,
};

// Results of a restore and the message that ends a failed one.
enum EConfigurationRestoreResult : int {
  eRestoreFileTooNew = 0,           // the version check has shown its own message
  eRestoreNoLongerSupported = 4,    // version 12 or older, or a GPS receiver no longer supported
  eRestoreMachineNotSupported = 5,  // a foreman's truck
  eRestoreCannotOpen = 6,           // the file cannot be opened or closed
  eRestoreCannotRead = 7,           // bad header, a tree not moved or read, or the upgrade failed
  eRestoreSucceeded = 8,
};

// The configuration name of an operator settings file.
constexpr const char* kOperatorConfigurationName = "Operator";

// The identity texts written into the header of saved files (the application's manufacturer and
// product names and the software version text); set by the application at start-up.
void SetConfigurationFileIdentity(const std::string& manufacturer, const std::string& product,
                                  const std::string& softwareVersion);

// What a save and a restore need from the layers above the settings. Each may be left empty.
struct CConfigurationFileHooks {
  // The current machine type's name (the header's configuration name of a machine file).
  std::function<std::string()> m_machineSubClassName;
  // Shows the text in the application's reconfiguration status window when that window is up.
  std::function<void(const std::string&)> m_setReconfigurationStatus;
  // The settings upgrade after a restore (default: CRegistryUpgrader::CheckRegistryVersion).
  std::function<DWORD(DWORD fileVersion, EUpgradeScope scope)> m_upgrade;
};
void SetConfigurationFileHooks(CConfigurationFileHooks hooks);

// Writes a kind 1 file (operatorSettings) or a kind 0 file through a safe file: an existing file
// keeps its content unless the whole new one was written.
bool SaveConfigurationFile(const std::string& path, bool operatorSettings);

// The settings version of a header line and its configuration name; 0 for a header that is not
// recognised.
LONG ParseConfigurationHeader(const std::string& header, std::string* configurationName);

// 0, 4, 5 or 8 (EConfigurationRestoreResult) for a file's version and configuration name.
int CheckConfigurationFile(LONG version, const std::string& configurationName, int kind);

// What a restore changed, so that a rollback undoes exactly that.
struct CConfigurationRestoreJournal {
  enum ETree : BYTE { eUntouched = 0, eMovedToBackup = 1, eCreatedWithoutBackup = 2 };
  int m_kind = eConfigurationMachine;
  ETree m_trees[2] = {eUntouched, eUntouched};
};

// The file part of a restore (the trees are left in place whatever the outcome; the journal says
// what was changed). True when the result is 8; a failure shows its message box.
bool RestoreConfigurationFile(const std::string& path, bool useCurrentName, int kind, int* result = nullptr,
                              CConfigurationRestoreJournal* journal = nullptr);

// The whole transaction. useCurrentName replaces the file's configuration name by the current
// machine type's name (the command line's import does that).
bool RestoreConfiguration(const std::string& path, bool useCurrentName, int kind, int* result = nullptr);

// The steps of the transaction, by kind.
bool RestoreBackupKeys(int kind);
bool DeleteBackupKeys(int kind);
bool MergeWithRegistryBackup(int kind);
bool MergeTimestampedBlob(const std::string& targetKeyPath, const std::string& sourceKeyPath,
                          const std::string& valueName);
