#pragma once
// Saving the machine or display settings to a named file in the storage's root folder and
// restoring them from one: the proposed name, the name checks, the save, and the restore with the
// program's reconfiguration around it (a language the file selects restarts the program). The
// dialogs are modal soft-key dialogs; the set-up menu's items open them through
// OpenSaveSettingsDialog and OpenRestoreSettingsDialog. UI thread.

#include <string>
#include <vector>

#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"

class CConfigMenuServices;
class COperatorOptions;

enum ESettingsFileKind { eMachineSettingsFile = 0, eDisplaySettingsFile = 1 };

const char* GetSettingsFileExtension(int kind);  // ".MCH" or ".DSP"
// "DISPLAY", the machine's name, or the machine type's word.
std::string GetSettingsFileNamePrefix(int kind);
// Prefix, a blank and the next free number ("%02d") among the root folder's files of the kind.
std::string ProposeSettingsFileName(int kind);
// Why a (trimmed) name cannot be saved: "" when it can.
std::string CheckSettingsFileName(const std::string& name, int kind);
// A machine name that may become part of a folder name: no separators, "..", control characters.
bool IsSafeMachineName(const std::string& name);

bool SaveSettingsFileNamed(const std::string& name, int kind);
// Runs the whole restore of the root folder's file with that title; true when it succeeded. A
// restored machine name that is not safe as a folder name undoes the restore.
bool RestoreSettingsFileNamed(const std::string& title, int kind, CConfigMenuServices& services);
// Every value of the program's settings to the program log (secrets masked).
void LogAllRegistryValues();
// After a machine settings restore: the machine has a 3D mast off the cab, is no excavator,
// backhoe loader or compactor, the start-up system type flag is clear and operator option 1 is
// on, so its cutting edge height may no longer be right.
bool IsCuttingEdgeWarningDue();

int GetLastRestoreMode();

// The dialogs by the operator options (45 and 46 save, 48 and 49 restore); -1 when none may run.
INT_PTR OpenSaveSettingsDialog(CConfigMenuServices& services, COperatorOptions* options);
INT_PTR OpenRestoreSettingsDialog(CConfigMenuServices& services, COperatorOptions* options);

// The choice of what to save or restore, when both kinds may: a list of "Display Settings" and
// "Machine Settings" with a line that describes the selected one. OK opens the name or file
// dialog of the kind (a restore records it as the last restore kind) and ends with its result.
class CSettingsKindDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kSaveDialogId = 1058;
  static constexpr UINT kRestoreDialogId = 1037;
  static constexpr int kSaveList = 934;
  static constexpr int kRestoreList = 933;
  static constexpr int kSaveDescription = 712;
  static constexpr int kRestoreDescription = 711;

  CSettingsKindDialog(bool restore, CConfigMenuServices& services, CWnd* parent);

  void OnAfterInit() override;
  void OnOK() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The kind of the selected line (eDisplaySettingsFile first).
  int GetSelectedKind() const;
  std::string GetDescription() const;

 private:
  int ListId() const { return m_bRestore ? kRestoreList : kSaveList; }
  void ShowDescription();

  bool m_bRestore;
  CConfigMenuServices& m_services;
};

// One dialog for both: the name edit of a save, or the file list of a restore.
class CSettingsFileDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kSaveDialogId = 46;
  static constexpr UINT kRestoreDialogId = 47;
  static constexpr int kNameEdit = 216;
  static constexpr int kGroup = 713;
  static constexpr int kList = 218;
  static constexpr int kPrompt = 328;

  CSettingsFileDialog(bool restore, int kind, CConfigMenuServices& services, CWnd* parent);

  void OnAfterInit() override;
  void OnOK() override;
  void OnCancel() override;

  const std::vector<std::string>& GetTitles() const { return m_titles; }

 private:
  void FillList();

  bool m_bRestore;
  int m_nKind;
  CConfigMenuServices& m_services;
  std::string m_strInitialName;
  std::vector<std::string> m_titles;
  bool m_bBusy = false;
};
