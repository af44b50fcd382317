/*
 * Runs the instrument dialog and the small ID editor opened from it. Connection records set the
 * state and status text, then UpdateDisplay fills the lines from these and the latest kept status
 * record and ends by captioning the keys. A key press becomes a published request, and its answer
 * comes back through OnResponse. Edited settings are written only on OK; cancelling a changed one
 * asks first.
 */
#include "Kelvor/dialogs/sensors/TamsoDialog.h"

#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/wizard/OperatorOptions.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "settings/AppSettings.h"

namespace sensors {

namespace {

// Softkey indexes run one below the F keys: 2 is F3 and 5 is F6.
constexpr int kTargetIdKey = 2;
constexpr int kDefaultKey = 5;
constexpr const char* kKeyPrefix = "Machine.ZWJ.DeviceHandler.";
// Compared letter for letter with the handler's status text: state 5 with other wording offers no
// Start key.
constexpr const char* kWaitingForStart = "Waiting for start";

// With no program operator options present the option counts as enabled; the list is asked only
// when they exist.
bool IsTargetIdOptionEnabled(int option) {
  return GetProgramOperatorOptions() == nullptr || IsOperatorOptionEnabledInList(option);
}

}  // namespace

// The one place where the record's numbered fields get their meaning; readers of the status go
// through here.
CTamsoStatus ReadTamsoStatus(const CTamsoInfo& info) {
  CTamsoStatus status;
  status.m_nBattery = info.m_nValue3;
  status.m_nExternalPowerState = info.m_nValue4;
  status.m_nExternalPowerLevel = info.m_nValue5;
  status.m_nSearchMode = info.m_nValue6;
  status.m_dBenchHeight = info.m_dValue1;
  status.m_dInstrumentHeight = info.m_dValue2;
  return status;
}

// The state is settled before the level is looked at, so state 3 with level 2 is still "Not in
// use".
std::string GetExternalPowerText(int state, int level) {
  if (state == 2) return "N/A";
  if (state != 1) return "Not in use";
  // The scale runs downwards: 0 and 1 are High, 2 is Medium, 3 to 5 are Low, and 6 falls through
  // to "N/A".
  if (level <= 1) return "High";
  if (level == 2) return "Medium";
  if (level <= 5) return "Low";
  return "N/A";
}

// The result may be unbound when the setting does not exist, so test IsBound before reading it.
store::CKeyIDint<unsigned char> FindTargetIdKey() {
  store::CKeyIDint<unsigned char> key;
  key.Find(store::GetAppSettings(), std::string(kKeyPrefix) + "TargetID");
  return key;
}

CLurdoDialog::CLurdoDialog(CWnd* parent) : CWindowsMessageHandlerAdapter(kDialogId, parent), m_key(FindTargetIdKey()) {}

void CLurdoDialog::DoDataExchange(CDataExchange* exchange) {
  CWindowsMessageHandlerAdapter::DoDataExchange(exchange);
  DDX_Control(exchange, kTargetIdEdit, m_edit);
}

void CLurdoDialog::OnAfterInit() {
  CWindowsMessageHandlerAdapter::OnAfterInit();
  if (m_key.IsBound()) {
    const store::CKeyAttributes limits = m_key.GetAttributes();
    // Widen first, so that neither limit is refused by the other's old value.
    m_edit.SetMinimum(0);
    m_edit.SetMaximum(255);
    m_edit.SetMinimum(static_cast<int>(limits.min));
    m_edit.SetMaximum(static_cast<int>(limits.max));
    // Set after the limits, so that the stored value is held against the setting's own range.
    m_edit.SetValue(m_key.Get());
  }
  m_edit.ShowValue();
  m_edit.SetFocus();
  // The edit is the only control and keeps the focus: its default key stays.
  if (CSoftkeyButtonArray* keys = GetSoftkeyButtons())
    if (std::shared_ptr<CQM_SoftkeyButton> button = keys->GetButton(kDefaultKey)) button->SetCaption("Default", 0);
}

void CLurdoDialog::SoftkeyReleased(int index) {
  // Default changes the edit alone. The setting keeps its value until OK, so Esc can still abandon
  // the change.
  if (index != kDefaultKey || !m_key.IsBound()) return;
  m_edit.SetValue(m_key.GetDefault());
  m_edit.ShowValue();
}

void CLurdoDialog::OnOK() {
  if (m_key.IsBound() && m_edit.GetValue() != m_key.Get())
    m_key.Set(static_cast<unsigned char>(m_edit.GetValue()), nullptr);
  CWindowsMessageHandlerAdapter::OnOK();
}

void CLurdoDialog::OnCancel() {
  // Asks only when the edit differs from the stored value; a refusal leaves the dialog open with
  // the edit as it was.
  if (m_key.IsBound() && m_edit.GetValue() != m_key.Get() && !CInstrumentDialog::AskAbandon()) return;
  CWindowsMessageHandlerAdapter::OnCancel();
}

CTamsoDialog::CTamsoDialog(CWnd* parent) : CSubscribingDialog(kDialogId, parent) {
  m_autoSearchKey.Find(store::GetAppSettings(), std::string(kKeyPrefix) + "bEnableQYJAutoSearch");
}

// Closes the pair opened with 1 in OnAfterInit; sent from here, it goes out whichever way the
// dialog ended.
CTamsoDialog::~CTamsoDialog() { PublishSimpleUIEvent(kRadioPanelEvent, 0); }

void CTamsoDialog::DoDataExchange(CDataExchange* exchange) {
  // The picture first: the mast dialog's own picture control is then taken care of.
  DDX_Control(exchange, kPictureControl, GetPicture());
  DDX_Control(exchange, kAutoSearchEdit, m_autoSearch);
  DDX_Control(exchange, kBatteryBar, m_battery);
  CSubscribingDialog::DoDataExchange(exchange);
}

void CTamsoDialog::OnAfterInit() {
  PublishSimpleUIEvent(kRadioPanelEvent, 1);
  CSubscribingDialog::OnAfterInit();
  m_autoSearch.SetLabels({{0, std::string("Yes")}, {1, std::string("No")}});
  // The edit counts against the setting: a stored 0 (off) is shown as 1, "No", while any other
  // value or an unbound key is shown as 0, "Yes".
  m_autoSearch.SetValue(m_autoSearchKey.IsBound() && m_autoSearchKey.Get() == 0 ? 1 : 0);
  m_autoSearch.ShowValue();
  m_autoSearch.SetFocus();
  m_battery.SetRange(0, 100);
  // Messages bring only later changes, so the state at opening is fetched here, before the first
  // UpdateDisplay reads it.
  const std::shared_ptr<const CDeviceHandlerConnectionInfo> record = FindDeviceHandlerInfo(kInstrumentDevice);
  OnTamsoConnection(record.get());
  m_bTargetUsable = IsDeviceOk(kTargetDevice) && IsDeviceSoftwareAcceptable(kTargetDevice);
  UpdateDisplay();
}

void CTamsoDialog::LoadPicture() { GetPicture().SetBitmap(kPictureBitmap); }

// No record counts as not connected with an empty status. This only stores; the caller must redraw
// afterwards.
void CTamsoDialog::OnTamsoConnection(const CDeviceHandlerConnectionInfo* info) {
  m_nState = info ? info->m_nConnectionState : eNotConnected;
  m_strStatus = info ? info->m_strStatusText : std::string();
}

void CTamsoDialog::UpdateDisplay() {
  if (!m_hWnd) return;
  SetDlgItemText(kStatusText, m_strStatus.c_str());
  // Looked up again on each redraw, so an ID just saved in CLurdoDialog shows at once.
  const store::CKeyIDint<unsigned char> target = FindTargetIdKey();
  SetDlgItemText(kTargetIdText, target.IsBound() ? std::to_string(target.Get()).c_str() : "");
  const std::shared_ptr<const CTamsoInfo> info = KeepLatestMessage::GetLatest<CTamsoInfo>::Get(0);
  // The kept record can outlast the connection, so in states 0 and 5 its values are held back and
  // the lines fall to "N/A".
  if (info && m_nState != eNotConnected && m_nState != eReadyToStart) {
    const CTamsoStatus status = ReadTamsoStatus(*info);
    // A level outside 0 to 100, such as the default 255, gives "N/A" and an empty bar.
    const bool known = status.m_nBattery >= 0 && status.m_nBattery <= 100;
    SetDlgItemText(kBatteryText, known ? (std::to_string(status.m_nBattery) + "%").c_str() : "N/A");
    m_battery.SetPos(known ? status.m_nBattery : 0);
    SetDlgItemText(kExternalPowerText,
                   GetExternalPowerText(status.m_nExternalPowerState, status.m_nExternalPowerLevel).c_str());
    // The bench height is asked first and wins: 0.2 with 1.6 gives "Benching", 0.0 with 1.6 gives
    // "ZWJ".
    SetDlgItemText(kHeightSourceText, IsInstrumentHeight(status.m_dBenchHeight)        ? "Benching"
                                      : IsInstrumentHeight(status.m_dInstrumentHeight) ? "ZWJ"
                                                                                       : "No heights");
    // A mast move keeps its message: the masts are stopped from it.
    if (!IsMastMessageShown()) ShowSearchMessage(status.m_nSearchMode);
  } else {
    SetDlgItemText(kBatteryText, "N/A");
    m_battery.SetPos(0);
    SetDlgItemText(kExternalPowerText, "N/A");
    SetDlgItemText(kHeightSourceText, "");
  }
  // Back at waiting for start, a message that offers Esc has nothing left to wait for. The stop
  // request passes an empty second text, so its message is not closed here.
  if (m_strStatus == kWaitingForStart && IsWaitMessageShown()) {
    std::string text, secondary;
    GetWaitMessage()->GetTexts(&text, &secondary);
    if (secondary == kPressEsc) HideMessage();
  }
  UpdateSoftkeys();
}

void CTamsoDialog::UpdateSoftkeys() {
  if (CSoftkeyButtonArray* keys = GetSoftkeyButtons()) {
    // All four captions start empty and all are written below, so a new state clears the keys of
    // the last one. State 6 matches no branch and leaves them blank.
    std::string captions[4];  // keys 2 to 5
    if (m_nState == eRunning) {
      captions[1] = "Stop";
      captions[2] = "Search";
      captions[3] = "Quick\nSearch";
    } else if (m_nState == eReadyToStart) {
      if (IsTargetIdOptionEnabled(kTargetIdOption) && m_bTargetUsable) captions[0] = "Target ID";
      if (m_strStatus == kWaitingForStart) captions[1] = "Start";
    } else if (m_nState >= 1 && m_nState <= 4) {
      captions[1] = "Stop";
    }
    for (int index = kTargetIdKey; index <= kQuickSearchKey; ++index)
      if (std::shared_ptr<CQM_SoftkeyButton> button = keys->GetButton(index))
        button->SetCaption(captions[index - kTargetIdKey], 0);
  }
  CSubscribingDialog::UpdateSoftkeys();
}

void CTamsoDialog::SoftkeyReleased(int index) {
  CSoftkeyButtonArray* keys = GetSoftkeyButtons();
  std::shared_ptr<CQM_SoftkeyButton> button = keys ? keys->GetButton(index) : nullptr;
  // The caption is the gate: a key left blank by UpdateSoftkeys does nothing, so the switch need
  // not test the state again. One request runs at a time.
  if (!IsWaitMessageShown() && !IsRequestPending() && button && !button->GetCaption().empty()) {
    switch (index) {
      case kTargetIdKey: {
        CLurdoDialog dialog(this);
        dialog.DoModal();
        UpdateDisplay();
        break;
      }
      case kStartStopKey:
        // One key serves both ways. Its caption is empty outside states 1 to 5, so anything but 5
        // here means Stop.
        if (m_nState == eReadyToStart)
          PublishInstrumentRequest(eStart, "Waiting For ZWJ", kPressEsc);
        else
          PublishInstrumentRequest(eStop, "Stopping ZWJ ...", std::string());
        break;
      case kSearchKey: PublishInstrumentRequest(eFullSearch, kFullSearching, kPressEsc); break;
      case kQuickSearchKey: PublishInstrumentRequest(eQuickSearch, kQuickSearching, kPressEsc); break;
      default: break;
    }
  }
  // Reached for ignored presses too, since the base class has keys of its own to handle.
  CSubscribingDialog::SoftkeyReleased(index);
}

void CTamsoDialog::OnResponse(const std::shared_ptr<const CResponse>& response) {
  const LONG result = response->m_lStatus;
  const auto log = [result](const char* format) {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceDebug, format, static_cast<int>(result));
  };
  // The type is read from the pending request, which must still be set on entry. Success is only
  // traced; the display moves on when the handler reports its new state.
  switch (GetPendingRequest()->GetType()) {
    case eStart:
      log("ZWJ dialog received response %d to start request");
      if (IsFailedResult(result))
        ShowFailure("ZWJ Start Failure",
                    "An error has occurred starting the ZWJ. The ZWJ is not initialized properly.");
      break;
    case eStop:
      log("ZWJ dialog received response %d to eQYJStop request");
      if (IsFailedResult(result))
        ShowFailure("ZWJ Stop Failure", "An error has occurred stopping the ZWJ. The ZWJ is not shutdown properly.");
      break;
    case eLastTrackingPosition: log("ZWJ dialog received response %d to eQYJLastTrackingPosition request"); break;
    case eFullSearch:
    case eQuickSearch:
      log("ZWJ dialog received response %d to search request");
      if (IsFailedResult(result))
        ShowSearchFailure(
            "Please check the ZWJ has a clear line of sight to the machine target and the target is operating.");
      break;
    default: break;
  }
}

void CTamsoDialog::ProcessMessage(std::shared_ptr<const CTamsoInfo> info) {
  // The message is only the trigger: UpdateDisplay reads the kept record, not this one.
  if (info) UpdateDisplay();
}

void CTamsoDialog::ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo> info) {
  // Both devices report with the same record type. The instrument's sets state and status, the
  // target's only decides the "Target ID" key, and the base class gets every record.
  if (info && info->m_nSystemDevice == kInstrumentDevice) {
    OnTamsoConnection(info.get());
    UpdateDisplay();
  } else if (info && info->m_nSystemDevice == kTargetDevice) {
    m_bTargetUsable = info->m_nConnectionState == CDeviceHandlerConnectionInfo::eConnected;
    UpdateDisplay();
  }
  CSubscribingDialog::ProcessMessage(info);
}

bool CTamsoDialog::AutoSearchChanged() {
  // Compares "Yes" with "on": edit 0 and stored 1 are equal, edit 1 and stored 1 differ. An
  // unbound key never counts as changed.
  return m_autoSearchKey.IsBound() && (m_autoSearch.GetValue() == 0) != (m_autoSearchKey.Get() != 0);
}

void CTamsoDialog::OnOK() {
  if (IsWaitMessageShown()) return;
  if (AutoSearchChanged()) m_autoSearchKey.Set(m_autoSearch.GetValue() == 0 ? 1 : 0, nullptr);
  CSubscribingDialog::OnOK();
}

void CTamsoDialog::OnCancel() {
  // Checked before the question, so nobody is asked to abandon changes in a dialog that has to
  // stay open.
  if (!CanClose()) return;
  if (AutoSearchChanged() && !CInstrumentDialog::AskAbandon()) return;
  CSubscribingDialog::OnCancel();
}

}  // namespace sensors
