/*
 * Runs the modal dialog that shows an instrument's state and steers it with requests published on
 * the bus. Connection and status notices update the dialog's copies of state, text and record;
 * from these it derives a mode, which decides whether the keys offer Start, Stop or neither.
 * Responses take another path: one handler, created on first use, passes each to the open dialog,
 * if there is one, and then forgets the request it answers. Since that handler holds the pending
 * request, a later opening can still cancel what an earlier one sent.
 */
#include "Kavren/setup/TotalStationDialog.h"

#include <cstdio>
#include <memory>
#include <mutex>

#include "Kavren/messages/DimensionsStatus.h"
#include "Kavren/messages/LatestValues.h"
#include "Kavren/messages/SwitchedTarget.h"
#include "Kavren/settings/PavingKeys.h"
#include "Kavren/setup/MachineSetupCommon.h"
#include "Kavren/setup/TargetIdDialog.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/BitmapFloatingPage.h"
#include "SharedLib/ui/FlashingMessageData.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/NonThreadedWindowMessageQueue.h"
#include "SharedLib/ui/SoftkeyButton.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "SharedLib/ui/entries/StandaloneDialog.h"
#include "devices/framework/DeviceHandlerConnectionInfo.h"
#include "devices/framework/DeviceInfoResponse.h"
#include "devices/framework/Request.h"
#include "devices/iomanager/TamsoInfo.h"
#include "host/mfc/Ctrls.h"

namespace kavren::setup {

namespace {

constexpr UINT kDialog = 49;
constexpr int kPicture = 20555;
constexpr UINT kInstrumentBitmap = 20253;
constexpr int kStatusValue = 339, kTargetLabel = 56, kTargetValue = 52, kBatteryBar = 188, kBatteryText = 6,
              kExternalPower = 86;
constexpr int kTotalStation = 8;
// Relabel has a key set for each of these two states. Refresh shows the instrument's power in
// neither state 0 nor state 5.
constexpr int kStateConnected = 3, kStateWaitingForStart = 5;
constexpr LONG kDeviceList = 66, kSearch = 12, kQuickSearch = 13, kStart = 14, kStop = 15, kLastPosition = 16;
constexpr DWORD kRequestTimeoutMs = 10000;
constexpr unsigned kTotalStationDialogOpen = 77, kFindOrientation = 117, kTrackedMastChanged = 98;
constexpr uint32_t kCalculatingOrientationMessage = 14;  // the run screen's "Calculating Orientation"
constexpr UINT kNotAvailable = 20005;

std::string Text(UINT id) { return LoadResourceStringOrEmpty(id); }

// Returns a reference, so the setter can assign through it and Start can test and call it. The
// local static is built on first use, whatever the order in which other statics are initialized.
std::function<bool()>& DailyCheck() {
  static std::function<bool()> check;
  return check;
}

// The caller has to keep the returned request: its id is what ties a later response to it.
std::shared_ptr<const CRequest> Send(LONG kind) {
  auto request = std::make_shared<const CRequest>(kind, 0, kRequestTimeoutMs);
  (new CMessage<CRequest>(request))->Publish();
  return request;
}

class CTamsoDialog;

// Takes every response for the dialog's requests, open or not.
class CTamsoDialogRequestHandler final : public CNonThreadedWindowMessageQueue {
 public:
  CTamsoDialogRequestHandler() { SubscribeToMessage<CResponse>(this); }
  ~CTamsoDialogRequestHandler() override { UnsubscribeFromMessage<CResponse>(this); }
  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CResponse> response) override;

  // The last search, start or stop still unanswered. The device-list request is not kept here but
  // in the dialog, so Stop cannot cancel it.
  std::shared_ptr<const CRequest> m_pPending;
  // Not owned. The dialog sets it in its constructor and clears it in its destructor, so it is
  // null between openings.
  CTamsoDialog* m_pDialog = nullptr;
};

// Guards the creation and destruction of the handler, not its members.
std::mutex g_handlerMutex;
std::unique_ptr<CTamsoDialogRequestHandler> g_pHandler;

CTamsoDialogRequestHandler& GetTamsoDialogRequestHandler() {
  std::lock_guard<std::mutex> lock(g_handlerMutex);
  // After DestroyTotalStationRequestHandler the next call builds a new handler with nothing
  // pending.
  if (!g_pHandler) g_pHandler = std::make_unique<CTamsoDialogRequestHandler>();
  return *g_pHandler;
}

class CTamsoDialog final : public UI::CStandaloneDialog {
 public:
  CTamsoDialog() : CStandaloneDialog(kDialog) { GetTamsoDialogRequestHandler().m_pDialog = this; }
  // Unsubscribe may already have run in OnAfterDestroy; m_bSubscribed turns the second call into a
  // no-op. The closing notice is sent last, when the handler no longer points here.
  ~CTamsoDialog() override {
    Unsubscribe();
    GetTamsoDialogRequestHandler().m_pDialog = nullptr;
    PublishUIEvent(kTotalStationDialogOpen, 0);
  }

  void OnAfterInit() override {
    CStandaloneDialog::OnAfterInit();
    // Subscribed before the latest values are read below, so that a report arriving in between is
    // not missed.
    SubscribeToMessage<CDeviceHandlerConnectionInfo>(this);
    SubscribeToMessage<CTamsoInfo>(this);
    SubscribeToMessage<CDimensionsStatus>(this);
    SubscribeToMessage<CSwitchedTarget>(this);
    m_bSubscribed = true;
    PublishUIEvent(kTotalStationDialogOpen, 1);
    m_picture.SetBitmap(kInstrumentBitmap);
    m_battery.SetRange32(0, 100);
    // What the instrument and the dimensions last reported, before the dialog was open.
    if (auto info = KeepLatestMessage::GetLatest<CTamsoInfo>(0).Get()) m_pInfo = info;
    if (auto status = KeepLatestMessage::GetLatest<CDimensionsStatus>(0).Get()) m_nDimensionsStatus = status->m_nStatus;
    // The connection state is asked for, not read from the latest values. Until the answer or a
    // notice comes, m_nState and m_nMode are 0 and Refresh leaves keys 1 to 3 blank.
    m_pDeviceList = Send(kDeviceList);
    if (IsKerb())
      SetDlgItemText(kTargetValue, Text(231).c_str());
    else
      UpdateCurrentTarget();
    Refresh();
  }
  void DoDataExchange(CDataExchange* exchange) override {
    CStandaloneDialog::DoDataExchange(exchange);
    DDX_Control(exchange, kBatteryBar, m_battery);
    DDX_Control(exchange, kPicture, m_picture);
  }
  void OnAfterDestroy() override {
    Unsubscribe();
    CStandaloneDialog::OnAfterDestroy();
  }

  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo> info) override {
    if (info && info->m_nSystemDevice == kTotalStation) SetDeviceState(info->m_nConnectionState, info->m_strStatusText);
  }
  void ProcessMessage(std::shared_ptr<const CTamsoInfo> info) override {
    if (!info) return;
    m_pInfo = info;
    // A record can only take the mode down to 0 here. Modes 1 and 2 are chosen in SetDeviceState,
    // and mode 2 also in Start.
    if (ReadPowerStatus(*info).m_nMachineRadioState == 1 || m_strStatus == Text(20053)) m_nMode = 0;
    Refresh();
  }
  void ProcessMessage(std::shared_ptr<const CDimensionsStatus> status) override {
    if (status) m_nDimensionsStatus = status->m_nStatus;
    Refresh();
  }
  void ProcessMessage(std::shared_ptr<const CSwitchedTarget> switched) override {
    if (switched) SetDlgItemText(kTargetValue, Text(switched->m_bFront ? 144 : 231).c_str());
  }

  // From the request handler: a response to one of the dialog's requests.
  void OnResponse(const std::shared_ptr<const CResponse>& response) {
    if (m_pDeviceList && response->m_dwRequestId == m_pDeviceList->GetId()) {
      // Cleared before the status is looked at, so a failed request counts as answered too.
      m_pDeviceList.reset();
      if (response->m_lStatus != eResponseDone) return;
      if (auto list = std::dynamic_pointer_cast<const CDeviceInfoResponse>(response))
        for (const CDeviceHandlerConnectionInfo& record : list->m_records)
          if (record.m_nSystemDevice == kTotalStation)
            SetDeviceState(record.m_nConnectionState, record.m_strStatusText);
      return;
    }
    // A reference to the handler's own pointer, still set because the handler clears it only after
    // this call. Kind and status are copied from it and the response before a box opens, as the
    // box's message loop can change the pointer. An answer to a request that Stop has cancelled no
    // longer matches and ends here.
    const std::shared_ptr<const CRequest>& pending = GetTamsoDialogRequestHandler().m_pPending;
    if (!pending || pending->GetId() != response->m_dwRequestId) return;
    const LONG kind = pending->GetType();
    const LONG status = response->m_lStatus;
    if (kind == kSearch || kind == kQuickSearch) {
      WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, "ZWJ dialog received response %d to search request",
                         static_cast<int>(status));
      // Responses are still taken while the box is up; the second test keeps another failed search
      // from stacking a box on top of it.
      if ((status == 1 || status == 3) && !m_pSearchFailure) {
        // Kept while it is shown, so that the instrument's recovery can close it (Refresh).
        CQM_MessageBox box(20046, 20136, kPressOkToContinue);
        // The box lives on the stack, so the pointer must be null again as soon as DoModal
        // returns, or Refresh would reach a dead object.
        m_pSearchFailure = &box;
        box.DoModal();
        m_pSearchFailure = nullptr;
      }
    } else if (kind == kStart) {
      WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, "ZWJ dialog received response %d to start request",
                         static_cast<int>(status));
      // 0 and 2 stay silent and any other status shows the failure: 1 does, while 2, an abandoned
      // start, does not.
      if (status != 0 && status != 2) ::ShowMessageBox(20472, 20077, kPressOkToContinue);
    } else if (kind == kStop) {
      WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, "ZWJ dialog received response %d to eQYJStop request",
                         static_cast<int>(status));
      if (status != 0 && status != 2) ::ShowMessageBox(20473, 20080, kPressOkToContinue);
    } else if (kind == kLastPosition) {
      WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo,
                         "ZWJ dialog received response %d to eQYJLastTrackingPosition request",
                         static_cast<int>(status));
    }
    Relabel();
  }

  void SoftkeyPressed(int position) override {
    switch (position) {
      case 0:
        if (IsKerb() && m_nState == kStateConnected) PublishUIEvent(kFindOrientation, 0);
        break;
      case 1: ChangeTarget(); break;
      case 2:
        // This key works only while it has a caption, so blanking it in Refresh or Relabel also
        // disables it. The other keys do not look at their captions and need their own conditions.
        if (Caption(2).empty()) break;
        ShowTargetIdDialog(this);
        Refresh();
        break;
      case 3:
        // Start needs both state 5 and mode 1. Once pressed, the mode is 2 although the state is
        // still 5, so the next press goes to Stop and can cancel the start.
        if (m_nState == kStateWaitingForStart && m_nMode == 1)
          Start();
        else if (m_nMode != 0)
          Stop();
        break;
      case 4: GetTamsoDialogRequestHandler().m_pPending = Send(kSearch); break;
      case 5: GetTamsoDialogRequestHandler().m_pPending = Send(kQuickSearch); break;
      default: break;
    }
  }
  void SoftkeyReleased(int /*position*/) override {}
  void OnOK() override { End(IDOK); }
  void OnCancel() override { End(IDCANCEL); }

  // A missing button array or button gives an empty string, the same as a blank key.
  std::string Caption(int position) {
    CSoftkeyButtonArray* buttons = GetSoftkeyButtons();
    std::shared_ptr<CQM_SoftkeyButton> button = buttons ? buttons->GetButton(position) : nullptr;
    return button ? button->GetCaption() : std::string();
  }

 private:
  bool IsKerb() const { return GetPavingKeys().MachineType.Get() == eKerbAndGutterMachine; }
  // Mast position 3 stands for both masts; only then is there a target to change.
  bool TwoMastPaver() const {
    return GetPavingKeys().MachineType.Get() == ePaver && GetPavingKeys().PaverMastPosition.GetValue() == 3;
  }
  void SetKey(int position, const std::string& caption) {
    CSoftkeyButtonArray* buttons = GetSoftkeyButtons();
    if (std::shared_ptr<CQM_SoftkeyButton> button = buttons ? buttons->GetButton(position) : nullptr)
      button->SetCaption(caption, 0);
  }
  void Unsubscribe() {
    if (!m_bSubscribed) return;
    m_bSubscribed = false;
    UnsubscribeFromMessage<CSwitchedTarget>(this);
    UnsubscribeFromMessage<CDimensionsStatus>(this);
    UnsubscribeFromMessage<CTamsoInfo>(this);
    UnsubscribeFromMessage<CDeviceHandlerConnectionInfo>(this);
  }

  void SetDeviceState(int state, const std::string& text) {
    // The mode is worked out again only when state or text differs. Start sets mode 2 while the
    // instrument may go on reporting state 5 with the same text; without this test such a repeat
    // would bring mode 1 and the Start key back.
    const bool changed = text != m_strStatus || state != m_nState;
    m_nState = state;
    m_strStatus = text;
    SetDlgItemText(kStatusValue, m_strStatus.c_str());
    if (changed) {
      // The order matters: in state 5 the text 20043 gives mode 1 even when the record's flag is
      // set. With another text the flag gives mode 0, and without flag or text 20053 the mode is
      // 2, so Stop is offered.
      if (state != kStateWaitingForStart)
        m_nMode = 2;
      else if (text == Text(20043))
        m_nMode = 1;
      else if ((m_pInfo && ReadPowerStatus(*m_pInfo).m_nMachineRadioState == 1) || text == Text(20053))
        m_nMode = 0;
      else
        m_nMode = 2;
      // Relabel sets the keys by state, then Refresh sets keys 1 to 3 by mode and so has the last
      // word on them.
      Relabel();
    }
    Refresh();
  }

  void Refresh() {
    SetDlgItemText(kStatusValue, m_strStatus.c_str());
    // Stays at its defaults when there is no record or the state is 0 or 5: battery 101 reads as
    // not available, and external state 0 as not in use.
    CTamsoPowerStatus power;
    if (m_pInfo && m_nState != 0 && m_nState != kStateWaitingForStart) {
      power = ReadPowerStatus(*m_pInfo);
      // The instrument is tracking again: a search failure still on screen is answered.
      if (m_pSearchFailure && m_pSearchFailure->m_hWnd) m_pSearchFailure->EndDialog(IDOK);
    }
    ShowPower(power);
    if (m_nMode == 0) {
      for (int key : {1, 2, 3}) SetKey(key, std::string());
    } else if (m_nMode == 1) {
      SetKey(1, TwoMastPaver() ? Text(466) : std::string());
      SetKey(2, Text(20097));
      SetKey(3, Text(20096));
    } else {
      SetKey(1, std::string());
      SetKey(2, std::string());
      SetKey(3, Text(20100));
    }
  }

  void ShowPower(const CTamsoPowerStatus& power) {
    SetDlgItemText(kBatteryText, BatteryText(power.m_nBatteryPercent).c_str());
    // A value such as 101 draws an empty bar; the text beside it says that the charge is not
    // available.
    if (m_battery.m_hWnd) m_battery.SetPos(power.m_nBatteryPercent > 100 ? 0 : power.m_nBatteryPercent);
    // The text shown so far goes in as the fallback, so an unknown level leaves the display as it
    // was.
    m_strExternal = ExternalPowerText(power.m_nExternalPowerState, power.m_nExternalPowerLevel, m_strExternal);
    SetDlgItemText(kExternalPower, m_strExternal.c_str());
  }

  void Relabel() {
    if (m_nState == kStateConnected) {
      if (IsKerb()) {
        SetKey(0, Text(140));
        SetKey(2, std::string());
        SetKey(3, Text(20100));
      } else {
        SetKey(1, std::string());
      }
    } else if (m_nState == kStateWaitingForStart) {
      SetKey(0, std::string());
      SetKey(1, TwoMastPaver() ? Text(466) : std::string());
      SetKey(2, Text(20097));
      // Keys 4 and 5 are only ever blanked in this class, yet SoftkeyPressed still acts on them.
      SetKey(4, std::string());
      SetKey(5, std::string());
    } else {
      for (int key : {1, 2, 4, 5}) SetKey(key, std::string());
    }
    // Start or Stop only while the mode offers one.
    if (m_nMode == 0) SetKey(3, std::string());
  }

  void UpdateCurrentTarget() {
    const bool both = GetPavingKeys().PaverMastPosition.GetValue() == 3;
    for (int control : {kTargetLabel, kTargetValue})
      if (CWnd* wnd = GetDlgItem(control)) wnd->ShowWindow(both ? SW_SHOW : SW_HIDE);
    // With a single mast both controls are hidden, so their text does not matter. With two, a
    // selected mast other than 1 or 2 leaves the text unchanged.
    if (!both) return;
    const int mast = GetPavingKeys().PaverMastSelected.GetValue();
    if (mast == 1) SetDlgItemText(kTargetValue, Text(20308).c_str());
    if (mast == 2) SetDlgItemText(kTargetValue, Text(20309).c_str());
  }

  void ChangeTarget() {
    // Needed although the caption is blank on other machines, since the key press arrives here
    // regardless.
    if (!TwoMastPaver()) return;
    CPavingKeys& keys = GetPavingKeys();
    const int mast = keys.PaverMastSelected.GetValue();
    if (mast != 1 && mast != 2) return;
    // Stored before the two notices go out, so whoever reads the setting on receiving them finds
    // the new mast.
    keys.PaverMastSelected.SetValue(mast == 1 ? 2 : 1, nullptr);
    PublishConfigurationChange(1, 0);
    UpdateCurrentTarget();
    PublishUIEvent(kTrackedMastChanged, 0);
  }

  void Start() {
    if (IsKerb()) {
      if (DailyCheck()) {
        // A check that returns false ends the start without a request and without a message from
        // here.
        if (!DailyCheck()()) return;
      } else {
        WriteCategoryTrace(GetDefaultTraceCategory(), eTraceWarning,
                           "ZWJ start: no daily measure-up check is registered; starting without it");
      }
      // Any dimensions status but 0 brings the question, and only OK goes on; Esc leaves mode and
      // keys as they were.
      if (m_nDimensionsStatus != 0 && ShowMessageBoxStrings(std::string(), Text(162), Text(20351)) != IDOK) return;
      SetDlgItemText(kTargetValue, Text(231).c_str());
    }
    GetTamsoDialogRequestHandler().m_pPending = Send(kStart);
    // Set at once, without waiting for the answer, so that key 3 offers Stop while the start is
    // pending.
    m_nMode = 2;
    Refresh();
  }

  // Three cases: a pending start or search is cancelled and no stop is sent; a pending stop is
  // left alone; with nothing pending a stop is sent. After a start, the first press therefore
  // cancels it and a second one sends the stop.
  void Stop() {
    CTamsoDialogRequestHandler& handler = GetTamsoDialogRequestHandler();
    if (handler.m_pPending) {
      if (handler.m_pPending->GetType() != kStop) {
        (new CMessage<CRequestUpdate>(std::make_shared<const CRequestUpdate>(0, handler.m_pPending)))->Publish();
        // Forgotten here and not on its response, so the next press can send a real stop.
        handler.m_pPending.reset();
      }
    } else {
      handler.m_pPending = Send(kStop);
    }
    // Without tracking the orientation search has ended: its run-screen message goes.
    if (IsKerb())
      (new CMessage<CQM_FlashingMessageData>(
           std::make_shared<const CQM_FlashingMessageData>(kCalculatingOrientationMessage, 0, std::string())))
          ->Publish();
  }

  CProgressCtrl m_battery;
  CBitmapFloatingPage m_picture;
  bool m_bSubscribed = false;
  int m_nState = 0;
  std::string m_strStatus;
  // 0 offers neither Start nor Stop, 1 offers Start, 2 offers Stop.
  int m_nMode = 0;
  CQM_MessageBox* m_pSearchFailure = nullptr;  // the search-failure box while it is shown
  // Does not affect the display; Start reads it to decide whether to ask.
  int m_nDimensionsStatus = 0;
  std::string m_strExternal;
  std::shared_ptr<const CTamsoInfo> m_pInfo;
  std::shared_ptr<const CRequest> m_pDeviceList;
};

void CTamsoDialogRequestHandler::ProcessMessage(std::shared_ptr<const CResponse> response) {
  if (!response) return;
  // The dialog goes first because it finds the request's kind through m_pPending. It may show a
  // box and let other keys be pressed meanwhile, so the id is compared afresh below and a newer
  // request is kept.
  if (m_pDialog) m_pDialog->OnResponse(response);
  if (m_pPending && response->m_dwRequestId == m_pPending->GetId()) m_pPending.reset();
}

}  // namespace

// The record's power fields sit where the grade program's total-station dialog reads them
// (battery, external-power state and level in the third to fifth integers); the sixth integer is
// the instrument's search mode there (1 = quick search), so the machine radio's state is the
// record's flag: taking the search mode for it would drop Start and Stop during every quick search.
CTamsoPowerStatus ReadPowerStatus(const CTamsoInfo& info) {
  CTamsoPowerStatus power;
  power.m_nBatteryPercent = info.m_nValue3;
  power.m_nExternalPowerState = info.m_nValue4;
  power.m_nExternalPowerLevel = info.m_nValue5;
  power.m_nMachineRadioState = info.m_bFlag ? 1 : 0;
  return power;
}

std::string BatteryText(int percent) {
  // 0 and 100 are both valid readings; a negative value counts as not available, like one above
  // 100.
  if (percent > 100 || percent < 0) return Text(kNotAvailable);
  char text[16];
  std::snprintf(text, sizeof text, "%d%%", percent);
  return text;
}

// The level counts only in state 1: (1, 2) gives text 20242, while (3, 2) gives 20244. A level
// outside 0 to 6 returns the previous text.
std::string ExternalPowerText(int state, int level, const std::string& previous) {
  if (state == 2) return Text(kNotAvailable);
  if (state != 1) return Text(20244);
  if (level == 0 || level == 1) return Text(20241);
  if (level == 2) return Text(20242);
  if (level >= 3 && level <= 5) return Text(20243);
  if (level == 6) return Text(kNotAvailable);
  return previous;
}

// Replaces any earlier check. An empty function removes it, and Start then logs a warning and goes
// on.
void SetDailyMeasureupCheck(std::function<bool()> check) { DailyCheck() = std::move(check); }

// The returned pointer shares ownership, so the request stays valid for the caller after it has
// been answered or cancelled.
std::shared_ptr<const CRequest> GetPendingTotalStationRequest() { return GetTamsoDialogRequestHandler().m_pPending; }

// No dialog may be open: its destructor asks for the handler and would create a new one.
void DestroyTotalStationRequestHandler() {
  std::lock_guard<std::mutex> lock(g_handlerMutex);
  g_pHandler.reset();
}

int ShowTotalStationDialog(CWnd* /*parent*/) {
  CTamsoDialog dialog;
  // The result is taken before the dialog is destroyed, so the closing notice has been published
  // by the time the caller gets it.
  return static_cast<int>(dialog.DoModal());
}

}  // namespace kavren::setup
