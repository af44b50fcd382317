/*
 * Connects the download object to a window: keys and bus responses go into it, and ShowText then
 * copies its text and status line to the two controls. Opening checks the machine first and runs
 * the dialog modally only when that passes. The progress message follows the request: it starts
 * with OK and stops at Esc or at the accepted response.
 */
#include "Kelvor/wizard/YF735FlashDownloadDialog.h"

#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/SoftkeyButton.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "SharedLib/units/Utilities.h"
#include "devices/heading/YF735DeviceHandler.h"

namespace {

constexpr int kStartKey = 0;

}  // namespace

CYF735FlashDownload::CServices CYF735FlashDataDownloadDialog::DefaultServices() {
  CYF735FlashDownload::CServices services;
  services.publishRequest = [](std::shared_ptr<const CRequest> request) { PublishSharedRequest(std::move(request)); };
  services.publishCancel = [](std::shared_ptr<const CRequest> request) { PublishRequestUpdate(0, std::move(request)); };
  services.readFlashData = GetLastYF735FlashData;
  services.writeDump = [](const std::vector<CJ1939Message>& records, bool success) {
    // The timestamp is taken once, so the file's name, its heading line and the name shown to the
    // operator agree.
    const std::string timestamp = GetUtcTimestampString();
    return WriteYF735FlashDump(GetRootFolder(), records, timestamp, success) ? "YF735FlashData\\" + timestamp + ".asc"
                                                                             : std::string();
  };
  return services;
}

CYF735FlashDataDownloadDialog::CYF735FlashDataDownloadDialog(CYF735FlashDownload::CServices services)
    : CSubscribingDialog(kDialogId), m_download(std::move(services)) {}

void CYF735FlashDataDownloadDialog::OnAfterInit() {
  CSubscribingDialog::OnAfterInit();
  ::SetWindowText(m_hWnd, "YF735 Flash Data Download");
  if (GetDialogSheet().m_hWnd) ::SetWindowText(GetDialogSheet().m_hWnd, "YF735 Flash Data Download");
  if (HFONT font = GetFontSlot(kLargeFontSlot))
    ::SendDlgItemMessage(m_hWnd, kText, WM_SETFONT, reinterpret_cast<WPARAM>(font), 1);
  if (CSoftkeyButtonArray* keys = GetSoftkeyButtons())
    if (auto button = keys->GetButton(kStartKey)) button->SetCaption("Start\nDownload", 0);
  ShowText();
}

void CYF735FlashDataDownloadDialog::ShowText() {
  ::SetDlgItemText(m_hWnd, kText, m_download.GetText().c_str());
  ::SetDlgItemText(m_hWnd, kStatus, m_download.GetStatus().c_str());
}

void CYF735FlashDataDownloadDialog::OnOK() {
  // Start would refuse a second request by itself, but without this return the progress message
  // would be started again.
  if (m_download.IsPending()) return;
  m_progress.Start(this);
  m_download.Start();
  ShowText();
}

void CYF735FlashDataDownloadDialog::OnCancel() {
  if (!m_download.IsPending()) {
    End(IDCANCEL);
    return;
  }
  // The dialog stays until the sensor's handler answers the abort.
  m_progress.Stop();
  // The request is still pending here, so Escape publishes the cancel and returns false; the
  // closing case was handled above.
  m_download.Escape();
  ShowText();
}

void CYF735FlashDataDownloadDialog::SoftkeyReleased(int position) {
  if (position == kStartKey) OnOK();
}

void CYF735FlashDataDownloadDialog::ProcessMessage(std::shared_ptr<const CResponse> response) {
  // A response to some other request leaves the progress message and the texts as they are.
  if (!response || !m_download.OnResponse(*response)) return;
  m_progress.Stop();
  ShowText();
}

void OpenYF735FlashDataDownload() {
  CYF735OpeningRefusal refusal;
  if (!MayOpenYF735FlashDownload(&refusal)) {
    ShowMessageBoxStrings(refusal.title, refusal.text, refusal.action);
    return;
  }
  CYF735FlashDataDownloadDialog dialog;
  dialog.DoModal();
}
