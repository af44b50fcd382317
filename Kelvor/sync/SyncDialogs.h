#pragma once
// The office synchronisation's two dialogs of the set-up menu. CFTPSyncConfigDialog: the device
// ID the office knows the unit by, and the password, organisation, filespace and work group
// folder of the log-in (OK writes only what was edited; the password only when one was typed).
// CFTPSyncProgressDialog: "Start" and "Stop" ask the FTP manager for a run and its end, and the
// status line and bar follow the manager's updates; on opening it shows the newest one, so the
// last result stays visible until the next run. Esc closes it and the run goes on. UI thread.

#include <memory>

#include "Kelvor/sync/FTPSyncMessages.h"
#include "SharedLib/ui/Progress.h"
#include "SharedLib/ui/entries/StandaloneDialog.h"
#include "SharedLib/ui/entries/SubscribingDialog.h"

namespace UI {
class CPasswordEntry;
class CStringEntry;
}  // namespace UI

class CFTPSyncConfigDialog : public UI::CStandaloneDialog {
 public:
  static constexpr UINT kDialogId = 4452;
  static constexpr UINT kCaptionText = 5001;
  static constexpr int kDeviceId = 3509;
  static constexpr int kPassword = 3510;
  static constexpr int kOrganisation = 3511;
  static constexpr int kFilespace = 578;
  static constexpr int kWorkGroupFolder = 579;
  // Space, both cases of letters, digits and the printable punctuation.
  static constexpr UINT kCharacterClasses = 31;

  CFTPSyncConfigDialog();

  UI::CPasswordEntry& GetPassword() { return *m_pPassword; }
  UI::CStringEntry& GetOrganisation() { return *m_pOrganisation; }

 private:
  UI::CPasswordEntry* m_pPassword = nullptr;
  UI::CStringEntry* m_pOrganisation = nullptr;
};

// The unit's name in the office log-in: model name, "-", serial number.
std::string GetSyncDeviceId();

class CFTPSyncProgressDialog : public UI::CSubscribingDialog<MaxRate<CFTPSyncUIUpdate>, CProgress> {
 public:
  static constexpr UINT kTitleText = 5000;
  static constexpr UINT kHeadingText = 5002;
  static constexpr UINT kInstructionText = 5123;

  explicit CFTPSyncProgressDialog(CWnd* parent = nullptr);

  void OnAfterInit() override;
  void SoftkeyPressed(int index) override;

  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CFTPSyncUIUpdate> update) override;
};
