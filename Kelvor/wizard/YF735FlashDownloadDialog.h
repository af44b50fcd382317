#pragma once
// The cab rotation sensor's flash data download dialog: OK (Enter or "Start Download") asks the
// sensor's handler for the flash data, Esc asks it to abort a running download or closes the
// dialog; while a download runs a message over the dialog says so; the response to the open
// request writes the dump and says how it went. UI thread.

#include <memory>

#include "Kelvor/wizard/YF735FlashDownload.h"
#include "SharedLib/threads/SubscribingObject.h"
#include "SharedLib/ui/ActionMessageWindowProgressHandler.h"
#include "SharedLib/ui/entries/StandaloneDialog.h"
#include "SharedLib/ui/entries/SubscribingDialog.h"

class CYF735FlashDataDownloadDialog : public UI::CSubscribingDialog<MaxRate<CResponse>, UI::CStandaloneDialog> {
 public:
  static constexpr UINT kDialogId = 20079;
  static constexpr int kText = 20077;
  static constexpr int kStatus = 20078;

  explicit CYF735FlashDataDownloadDialog(CYF735FlashDownload::CServices services = DefaultServices());

  static CYF735FlashDownload::CServices DefaultServices();

  void OnAfterInit() override;
  void OnOK() override;
  void OnCancel() override;
  void SoftkeyReleased(int position) override;
  using CSubscribingDialog::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CResponse> response) override;

  const CYF735FlashDownload& GetDownload() const { return m_download; }

 private:
  void ShowText();

  CYF735FlashDownload m_download;
  UI::CActionMessageWindowProgressHandler m_progress{"Flash data download started...", "Press ESC to cancel"};
};

// The set-up menu's command: refuses with a message box unless cab rotation guidance is on and
// the sensor is connected; otherwise runs the dialog.
void OpenYF735FlashDataDownload();
