#pragma once
// "Save Settings" and "Restore Settings": named copies of the whole settings file in the program's
// root folder ("<name>.persist"). The save dialog proposes the machine's name and the next free
// number, refuses blank, over-long and existing names and names with characters other than
// letters, digits and blanks (so the file always lands in the root folder), and writes the store
// there. The restore dialog lists the saved names and hands the chosen file to the program's
// restore, which loads it through the settings file's own load. UI thread only.

#include <functional>
#include <memory>
#include <string>

#include "SharedLib/bus/RemovableStorageDeviceEvent.h"
#include "SharedLib/ui/Edit.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "SharedLib/ui/entries/SubscribingDialog.h"

namespace setup {

constexpr size_t kMaximumSettingsNameLength = 80;

// The base of the proposed name: the machine's name when it is a valid file name, else the
// machine type's word.
std::string GetSettingsFileBaseName();
// The largest number after the base among the root folder's "<base>*.persist" files, plus one.
int NextFileNumber(const std::string& base);

class CSaveConfigurationDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 75;
  static constexpr int kGroup = 214, kEdit = 89;

  explicit CSaveConfigurationDialog(CWnd* parent);

  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void OnOK() override;
  void OnCancel() override;

  // Trims the name in place; false (after telling the operator) when it cannot be saved.
  static bool ValidateFileName(std::string& name);
  static bool CheckFileDoesNotExist(const std::string& path);
  bool SaveSettingsFile();
  const std::string& GetInitialText() const { return m_strInitial; }

 private:
  CQM_Edit m_edit;
  std::string m_strInitial;
};

class CRestoreConfigurationDialog : public UI::CSubscribingDialog<MaxRate<CRemovableStorageDeviceEvent>,
                                                                  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>> {
 public:
  static constexpr UINT kDialogId = 72;
  static constexpr int kList = 29, kPrompt = 210;

  // restore: the program's restore of a settings file (path); it tells the operator the outcome.
  CRestoreConfigurationDialog(CWnd* parent, std::function<void(const std::string&)> restore);

  void OnAfterInit() override;
  void OnOK() override;
  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CRemovableStorageDeviceEvent> event) override;

  void FillFileList();
  int GetCount() const;

 private:
  void PromptForFiles();
  std::function<void(const std::string&)> m_restore;
};

}  // namespace setup
