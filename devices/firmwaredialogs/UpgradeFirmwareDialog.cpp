/*
 * Lets the operator pick a device for one firmware file and runs the upgrade under a modal
 * progress window. CUpgradeFirmwareSession holds the state and decides; the dialogs here show it
 * and pass on keys, bus responses and card events. OnOK goes through the refusal, the warnings and
 * RunUpgrade, whose DoModal keeps pumping, so that ProcessMessage can feed the window through
 * m_pProgress until the final status. Afterwards the dialog either asks for the devices again or
 * ends. The request id and m_pProgress tie the messages to the right receiver and must be set
 * before the answer can arrive.
 */
#include "devices/firmwaredialogs/UpgradeFirmwareDialog.h"

#include <algorithm>

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/units/Utilities.h"
#include "devices/firmware/AutomaticControlInhibit.h"
#include "devices/firmware/RequestHandler.h"
#include "devices/iomanager/InnerManagerParts.h"

namespace firmware {

namespace {

const TraceHandle kInfo{GetDefaultTraceCategory(), eTraceInfo};

constexpr UINT kPressOK = 20509;           // "Press OK to continue."
constexpr UINT kOKOrEsc = 20351;           // "Press OK to continue, or press Esc to cancel."
constexpr UINT kDisconnectOthers = 20340;  // "WARNING: Disconnect all %1 sensors except ..."
constexpr UINT kUpgrading = 20357;
constexpr UINT kPleaseWait = 20358;
constexpr UINT kSucceeded = 20365;
constexpr UINT kFailed = 20366;
constexpr UINT kLoaderFailed = 20361;  // "The %1 loader firmware upgrade has failed."
constexpr UINT kLoaderTryAgain = 20362;
constexpr int kListGap = 10;
// The result of a progress window that was ended without an outcome by a shutdown. RunUpgrade
// hands the same value on to its own sheet; it is distinct from IDOK (1) and IDCANCEL (2), which
// the window's own closing uses.
constexpr INT_PTR kEndedByShutdown = 3;

// The operator's text of a final status, with the device family for status 15.
std::string OutcomeText(LONG status, const std::string& deviceName) {
  const UINT text = GetUpgradeOutcome(status).m_uText;
  if (text == 0) return std::string();
  std::string family;
  GetDeviceFamily(deviceName, &family);
  return FormatMessageFromResource(text, {family});
}

// The progress window shows a heading as two lines: the texts' blank separating line is dropped.
std::string Heading(UINT id) {
  std::string text = LoadResourceStringOrEmpty(id);
  // For "Upgrading Firmware\n\nPlease do not ..." the pair is found at 18 and one of its two line
  // breaks is erased, leaving the two lines the window can show. A text without a blank line stays
  // as it is.
  const size_t blank = text.find("\n\n");
  if (blank != std::string::npos) text.erase(blank, 1);
  return text;
}

// After these the dialog asks for the devices again and stays; after any other it ends.
bool IsRetryableOutcome(LONG status) {
  // Status 0 belongs here too: after a success the operator can go on with the next device. Status
  // 15, for example, is not listed and ends the dialog.
  return status == 0 || status == 2 || status == 3 || status == 7 || status == 10 || status == 16;
}

}  // namespace

CKJ205MonitorUpgradeWarningDialog::CKJ205MonitorUpgradeWarningDialog(int variant, CWnd* parent)
    : CQM_SoftkeyDialog(kDialogId, parent), m_nVariant(variant) {}

void CKJ205MonitorUpgradeWarningDialog::OnAfterInit() {
  if (m_hWnd) ::SetDlgItemText(m_hWnd, kTextControl, LoadResourceStringOrEmpty(GetTextId()).c_str());
}

// Keeps a reference to the session, which must outlive the window; RunUpgrade ensures this with a
// local window over the dialog's own member. The text pointers come from temporaries and are valid
// only during the base constructor's call.
CUpgradeFirmwareProgress::CUpgradeFirmwareProgress(CUpgradeFirmwareSession& session, CWnd* parent)
    : CProgress(parent, LoadResourceStringOrEmpty(CUpgradeFirmwareDialog::kCaptionText).c_str(), nullptr,
                Heading(kUpgrading).c_str(), LoadResourceStringOrEmpty(kPleaseWait).c_str(), false),
      m_session(session) {}

void CUpgradeFirmwareProgress::ShowOutcome(LONG status) {
  SetHeadingId(status == 0 ? kSucceeded : kFailed);
  // Without a request there is no device name, and the text is then formatted for an empty one.
  const std::string name = m_session.GetRequest() ? m_session.GetRequest()->m_target.m_strSystemDeviceName : "";
  SetTitle(OutcomeText(status, name));
  SetStatusTextId(kPressOK);
  SetPercent(static_cast<int>(m_session.GetProgress()));
  SetFinished();
}

void CUpgradeFirmwareProgress::OnCancel() {
  // While the upgrade runs only its final status may close the window.
  if (m_session.IsRunning()) {
    m_session.OnEscape();
    return;
  }
  // IDOK after an outcome was shown, IDCANCEL if the window closes without one. RunUpgrade does
  // not tell these two apart and goes by the session's final status.
  GetDialogSheet().EndDialog(IsFinished() ? IDOK : IDCANCEL);
}

CUpgradeFirmwareDialog::CUpgradeFirmwareDialog(CFirmwareFileEntry entry, CWnd* parent)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, parent), m_session(std::move(entry)) {}

// Covers a dialog destroyed without the earlier call; m_bSubscribed makes a second call do
// nothing.
CUpgradeFirmwareDialog::~CUpgradeFirmwareDialog() { OnBeforeDestroy(); }

void CUpgradeFirmwareDialog::OnAfterInit() {
  const std::string version = m_session.GetEntry().m_version.Format(CSoftwareVersion::ePlain);
  ::SetDlgItemText(m_hWnd, kInstructionControl,
                   FormatMessageFromResource(m_session.GetInstructionText(), {version}).c_str());
  // Has to come before the device request, because FillList does nothing while the list has no
  // window.
  m_list.SubclassDlgItem(kDeviceListControl, this);
  m_list.SetColumnSplit(kNameColumn, kListGap);
  SubscribeToMessage<CResponse>(this);
  SubscribeToMessage<CRemovableStorageDeviceEvent>(this);
  m_bSubscribed = true;
  // Last, after the subscriptions, so that the answer finds this dialog listening.
  RequestDevices();
}

void CUpgradeFirmwareDialog::OnBeforeDestroy() {
  if (!m_bSubscribed) return;
  m_bSubscribed = false;
  UnsubscribeFromMessage<CRemovableStorageDeviceEvent>(this);
  UnsubscribeFromMessage<CResponse>(this);
}

void CUpgradeFirmwareDialog::RequestDevices() {
  auto request = std::make_shared<const CRequest>(kDeviceInformationRequest, 0, kDeviceInformationTimeoutMs);
  // Kept before the request is handed over, as the pointer is given away in the next line. A newer
  // request replaces the id, so a late answer to an older one is no longer taken for the device
  // list.
  m_dwInfoRequest = request->GetId();
  PublishSharedRequest(std::move(request));
}

void CUpgradeFirmwareDialog::FillList() {
  if (!m_list.m_hWnd) return;
  // Read before ResetContent, which drops the selection.
  const int selected = m_list.GetCurSel();
  m_list.ResetContent();
  for (size_t i = 0; i < m_session.GetDevices().size(); ++i) {
    const std::string row = m_session.GetRowText(i);
    const size_t tab = row.find('\t');
    m_list.AddItem(row.substr(0, tab), tab == std::string::npos ? std::string() : row.substr(tab + 1));
  }
  if (!m_session.GetDevices().empty()) {
    const int last = static_cast<int>(m_session.GetDevices().size()) - 1;
    // Keeps the operator's row across a refill where it still exists: row 3 with two devices left
    // becomes row 1, and no selection becomes row 0.
    m_list.SetCurSel(selected < 0 ? 0 : std::min(selected, last));
  }
}

void CUpgradeFirmwareDialog::ProcessMessage(std::shared_ptr<const CResponse> response) {
  if (response->m_dwRequestId == m_dwInfoRequest) {
    // Cleared so that the same answer is not taken twice; a later response with that id goes to
    // the session instead.
    m_dwInfoRequest = 0;
    // A time-out (status 4) carries no records and leaves the list empty.
    const auto* info = dynamic_cast<const CDeviceInfoResponse*>(response.get());
    m_session.SetDevices(info ? info->m_vecRecords : std::vector<CDeviceHandlerConnectionInfo>{});
    FillList();
    return;
  }
  const auto* progress = dynamic_cast<const CCANProgressResponse*>(response.get());
  // A response without a percentage repeats the last known one, so the bar does not fall back when
  // the final status comes.
  const DWORD percent = progress ? progress->m_dwProgress : m_session.GetProgress();
  if (!m_session.OnResponse(response->m_dwRequestId, response->m_lStatus, percent)) return;
  if (!m_pProgress) return;
  if (m_session.IsFinished()) {
    m_pProgress->ShowOutcome(m_session.GetFinalStatus());
  } else {
    m_pProgress->SetPercent(static_cast<int>(percent));
  }
}

void CUpgradeFirmwareDialog::ProcessMessage(std::shared_ptr<const CRemovableStorageDeviceEvent> event) {
  if (m_session.OnStorageCardEvent(event->m_nKind)) {
    m_session.OnEscape();
    GetDialogSheet().EndDialog(IDCANCEL);
  }
}

// Asks in a fixed order, monitor, other sensors, version, and stops at the first one not confirmed
// with OK. The index must be valid, which OnOK has checked.
bool CUpgradeFirmwareDialog::ConfirmWarnings(size_t index) {
  const CUpgradeWarnings warnings = m_session.GetWarnings(index);
  if (warnings.m_nMonitorVariant >= 0) {
    CKJ205MonitorUpgradeWarningDialog monitor(warnings.m_nMonitorVariant, this);
    if (monitor.DoModal() != IDOK) return false;
  }
  if (warnings.m_bDisconnectOthers &&
      ShowMessageBox(kCaptionText, kDisconnectOthers, kOKOrEsc, warnings.m_strFamily.c_str()) != IDOK) {
    return false;
  }
  const std::string file = m_session.GetEntry().m_version.Format(CSoftwareVersion::ePlain);
  const CVersionWarning& version = warnings.m_version;
  std::string text;
  if (version.m_uReason != 0) text = LoadResourceStringOrEmpty(version.m_uReason);
  // This text has a place for the file's version only; the others take the installed version first
  // and then the file's. A device at 1.20 and a file of 1.23 give "WARNING: About to upgrade from
  // version 1.20 to 1.23.".
  if (version.m_uFromTo == 20356) {
    text += FormatMessageFromResource(version.m_uFromTo, {file});
  } else if (version.m_uFromTo != 0) {
    const CDeviceHandlerConnectionInfo& device = m_session.GetDevices()[index];
    // A loader file is compared with the device's loader, any other file with its application.
    const CSoftwareVersion& installed =
        m_session.IsLoaderFile() ? device.m_softwareVersions.m_loader : device.m_softwareVersions.m_application;
    text += FormatMessageFromResource(version.m_uFromTo, {installed.Format(CSoftwareVersion::ePlain), file});
  }
  if (text.empty()) return true;
  return ShowMessageBoxStrings(LoadResourceString(kCaptionText), text, LoadResourceStringOrEmpty(kOKOrEsc)) == IDOK;
}

void CUpgradeFirmwareDialog::RunUpgrade(size_t index) {
  std::string refusal;
  if (!m_session.Start(index, &refusal)) {
    if (!refusal.empty()) ShowMessageBox(kCaptionText, kAutomaticControlText, kPressOK);
    return;
  }
  CUpgradeFirmwareProgress progress(m_session, this);
  // Set before DoModal, because responses arrive inside its loop, and cleared right after it,
  // because the window is a local of this call.
  m_pProgress = &progress;
  const INT_PTR result = progress.DoModal();
  m_pProgress = nullptr;
  if (result == kEndedByShutdown) {
    m_session.OnPowerOff();
    FillList();
    GetDialogSheet().EndDialog(static_cast<int>(kEndedByShutdown));
    return;
  }
  const LONG status = m_session.GetFinalStatus();
  // Both statuses are retryable, so after this extra box the dialog stays and asks for the devices
  // again.
  if (m_session.IsLoaderFile() && (status == 3 || status == 10)) {
    const std::string name = m_session.GetRequest()->m_target.m_strSystemDeviceName;
    ShowMessageBox(kCaptionText, kLoaderFailed, kLoaderTryAgain, name.c_str());
  }
  if (!IsRetryableOutcome(status)) {
    // The request went unhandled, the file is unusable, or the status is unknown: this file has
    // nothing more to offer here.
    m_session.ClearDevices();
    FillList();
    GetDialogSheet().EndDialog(IDOK);
    return;
  }
  // Shows the session's devices at once; the answer to the new request then fills the list again
  // with the versions reported after the upgrade.
  FillList();
  RequestDevices();
}

void CUpgradeFirmwareDialog::OnOK() {
  const int selected = m_list.m_hWnd ? m_list.GetCurSel() : -1;
  if (selected < 0 || static_cast<size_t>(selected) >= m_session.GetDevices().size()) return;
  const size_t index = static_cast<size_t>(selected);
  // Refused before the warnings: confirming them could not start the upgrade anyway.
  if (IsAutomaticControlEngaged()) {
    WriteTraceIfEnabled(kInfo, "Upgrade Firmware: not started while automatic control is engaged");
    ShowMessageBox(kCaptionText, kAutomaticControlText, kPressOK);
    return;
  }
  if (!ConfirmWarnings(index)) return;
  RunUpgrade(index);
}

void CUpgradeFirmwareDialog::OnCancel() {
  if (!m_session.OnEscape()) return;  // an upgrade runs: its outcome ends it
  WriteTraceIfEnabled(kInfo, "Upgrade Firmware: dialog cancelled");
  CQM_SoftkeyDialog::OnCancel();
}

}  // namespace firmware
