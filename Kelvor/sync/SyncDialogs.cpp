#include "Kelvor/sync/SyncDialogs.h"

#include <algorithm>
#include <memory>

#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/sync/FTPSyncThread.h"
#include "Kelvor/sync/RegistryEditEntries.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/ui/SoftkeyButton.h"
#include "SharedLib/ui/entries/SetControlText.h"
#include "settings/schema/MachineSections.h"
#include "settings/schema/ProgramFacts.h"

// The display model depends on the brand on a type 1 box; the login user of a run is the same text.
std::string GetSyncDeviceId() { return GetControlBoxModelName(GetBrandCode()) + "-" + GetSerialNumber(); }

CFTPSyncConfigDialog::CFTPSyncConfigDialog() : CStandaloneDialog(kDialogId) {
  namespace MA = regid::MachineApplication;
  const ESection section = ESection::eMachineApplication;
  AddEntry(std::make_unique<UI::CSetCaption>(kCaptionText));
  AddEntry(std::make_unique<UI::CSetControlText>(kDeviceId, GetSyncDeviceId()));
  auto password = std::make_unique<UI::CPasswordEntry>(kPassword, section, MA::WQXSyncPassword, kCharacterClasses,
                                                       FTP::PasswordScrambleKey());
  m_pPassword = password.get();
  AddEntry(std::move(password));
  auto organisation =
      std::make_unique<UI::CStringEntry>(kOrganisation, section, MA::WQXSyncOrganisation, kCharacterClasses);
  m_pOrganisation = organisation.get();
  AddEntry(std::move(organisation));
  AddEntry(std::make_unique<UI::CStringEntry>(kFilespace, section, MA::WQXSyncFilespace, kCharacterClasses));
  AddEntry(
      std::make_unique<UI::CStringEntry>(kWorkGroupFolder, section, MA::WQXSyncWorkGroupFolder, kCharacterClasses));
}

CFTPSyncProgressDialog::CFTPSyncProgressDialog(CWnd* parent)
    : CSubscribingDialog(parent, kTitleText, kHeadingText, kInstructionText, 0, false) {}

namespace {

// The shared progress template gives the title and the status one line each; the heading and the
// status texts of a run ("Uploading ...:" and the file) take two, so each grows down to `bottom`
// (the top of the control below it, or the dialog's bottom), in the dialog's client pixels.
RECT ClientRect(HWND dialog, int control) {
  RECT rect{};
  if (const HWND hwnd = ::GetDlgItem(dialog, control)) {
    ::GetWindowRect(hwnd, &rect);
    ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
  }
  return rect;
}

void GrowDownTo(HWND dialog, int control, LONG bottom) {
  const HWND hwnd = ::GetDlgItem(dialog, control);
  const RECT rect = ClientRect(dialog, control);
  if (hwnd && bottom > rect.bottom)
    ::MoveWindow(hwnd, rect.left, rect.top, rect.right - rect.left, bottom - rect.top, FALSE);
}

}  // namespace

void CFTPSyncProgressDialog::OnAfterInit() {
  CSubscribingDialog::OnAfterInit();
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  GrowDownTo(m_hWnd, kTitleControl, ClientRect(m_hWnd, kHeadingLine1Control).top);
  GrowDownTo(m_hWnd, kStatusControl, client.bottom);
  // The newest status of the current or the last run, whatever its age.
  if (std::shared_ptr<const CFTPSyncUIUpdate> latest = SubscribeMessage::GetLatest<CFTPSyncUIUpdate>::Get(0))
    ProcessMessage(latest);
  if (CSoftkeyButtonArray* keys = GetSoftkeyButtons()) {
    if (std::shared_ptr<CQM_SoftkeyButton> start = keys->GetButton(0)) start->SetCaption("Start", 0);
    if (std::shared_ptr<CQM_SoftkeyButton> stop = keys->GetButton(1)) stop->SetCaption("Stop", 0);
  }
}

void CFTPSyncProgressDialog::SoftkeyPressed(int index) {
  // The FTP manager ignores a start while a run is going and a stop while none is.
  if (index == 0) PublishSimpleUIEvent(FTP::kStartSyncEvent, 0);
  if (index == 1) PublishSimpleUIEvent(FTP::kStopSyncEvent, 0);
}

void CFTPSyncProgressDialog::ProcessMessage(std::shared_ptr<const CFTPSyncUIUpdate> update) {
  if (!update) return;
  SetStatusText(update->m_strText);
  SetPercent(std::clamp(update->m_nPercentage, 0, 100));
}
