/*
 * Turns the instrument's status records into texts, a battery bar and softkey captions, and
 * softkeys into requests to the instrument. The captions also act as the permission:
 * UpdateSoftkeys blanks a key that may not be used and SoftkeyReleased ignores a key without a
 * caption. Records and answers both set m_strStartStop, which also decides whether the battery and
 * search keys are offered. While a request is pending, records leave it alone, so that the answer
 * handled in OnResponse has the say. The automatic search setting runs apart from this and is
 * stored in OnOK.
 */
#include "Kelvor/dialogs/sensors/QYJDialog.h"

#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/runscreen/RunScreenMessages.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"

namespace sensors {

namespace {

constexpr int kBatteryKey = 2;
constexpr int kNotLevel = 3;
constexpr const char* kStart = "Start";
constexpr const char* kStop = "Stop";
constexpr const char* kWaiting = "Waiting For QYJ";

}  // namespace

// The level state wins over the status: 56 with level state 3 gives "QYJ not level" although the
// instrument is tracking. Codes without a case, such as 47, fall to "Waiting for start".
std::string GetQYJStatusText(int status, int levelState) {
  if (levelState == kNotLevel) return "QYJ not level";
  switch (status) {
    case 0: return "Processing";
    case 1:
    case 2:
    case 3: return "Check machine radio";
    case 22:
    case 23:
    case 26:
    case 27:
    case 30:
    case 35:
    case 36:
    case 37:
    case 38:
    case 39:
    case 40: return "Not initialized";
    case 41: return "QYJ radio not found";
    case 49: return "Invalid QYJ Firmware";
    case 50:
    case 51: return "Waiting For QYJ";
    case 52: return "Check QYJ Battery";
    case 53:
    case 54: return "Search required";
    case 55: return "Auto search";
    case 56: return "Tracking";
    case 57: return "Not benched";
    default: return "Waiting for start";
  }
}

// The bench is asked first, so 0.5 and 1.6 give "Benching", and the instrument's own height counts
// just when the bench gives none.
std::string GetQYJHeightSourceText(double benchHeight, double instrumentHeight) {
  if (IsInstrumentHeight(benchHeight)) return "Benching";
  if (IsInstrumentHeight(instrumentHeight)) return "QYJ";
  return "No heights";
}

CQYJDialog::CQYJDialog(CWnd* parent) : CSubscribingDialog(kDialogId, parent) {
  // Kept as the value to compare with, so that OnOK and OnCancel can tell whether the user changed
  // the setting.
  m_bAutoSearchSetting = ReadBool(ESection::eGPS, regid::GPS::EnableQYJAutoSearch);
}

// Takes back the event that OnAfterInit published with 1.
CQYJDialog::~CQYJDialog() { PublishSimpleUIEvent(kRadioPanelEvent, 0); }

void CQYJDialog::DoDataExchange(CDataExchange* exchange) {
  // The picture first: the mast dialog's own picture control is then taken care of.
  DDX_Control(exchange, kPictureControl, GetPicture());
  DDX_Control(exchange, kAutoSearchEdit, m_autoSearch);
  DDX_Control(exchange, kBatteryBar, m_battery);
  CSubscribingDialog::DoDataExchange(exchange);
}

void CQYJDialog::OnAfterInit() {
  PublishSimpleUIEvent(kRadioPanelEvent, 1);
  CSubscribingDialog::OnAfterInit();
  m_autoSearch.SetMinimum(0);
  m_autoSearch.SetMaximum(1);
  // The edit's values run against the setting: 0 is "Yes" and 1 is "No". Code that reads the edit
  // therefore compares with 0 to get the setting.
  m_autoSearch.SetLabels({{0, std::string("Yes")}, {1, std::string("No")}});
  m_autoSearch.SetValue(m_bAutoSearchSetting ? 0 : 1);
  m_autoSearch.ShowValue();
  m_autoSearch.SetFocus();
  m_battery.SetRange(0, kMaximumBatteryLevel);
  // Has to be known before UpdateSoftkeys below, which offers the battery and search keys by it.
  // Later connection records keep it current.
  m_bSoftwareCompatible = IsDeviceSoftwareAcceptable(kInstrumentDevice);
  UpdateSoftkeys();
}

void CQYJDialog::LoadPicture() { GetPicture().SetBitmap(kPictureBitmap); }

void CQYJDialog::UpdateSoftkeys() {
  if (CSoftkeyButtonArray* keys = GetSoftkeyButtons()) {
    // These three keys need an instrument that can be stopped, which means one that is running; a
    // pending request blanks them too.
    const bool offered = m_bSoftwareCompatible && m_strStartStop == kStop && !IsRequestPending();
    const std::pair<int, const char*> instrumentKeys[] = {
        {kBatteryKey, "Get\nBattery"}, {kSearchKey, "Search"}, {kQuickSearchKey, "Quick\nSearch"}};
    for (const auto& [index, caption] : instrumentKeys)
      if (std::shared_ptr<CQM_SoftkeyButton> button = keys->GetButton(index))
        button->SetCaption(offered ? caption : "", 0);
    // The start/stop key does not depend on the software check, so a running instrument can still
    // be stopped when the check fails.
    if (std::shared_ptr<CQM_SoftkeyButton> button = keys->GetButton(kStartStopKey))
      button->SetCaption(IsRequestPending() ? std::string() : m_strStartStop, 0);
  }
  CSubscribingDialog::UpdateSoftkeys();
}

void CQYJDialog::SoftkeyReleased(int index) {
  // A shown message or a pending request blocks the instrument's keys, which keeps it to one
  // request at a time. The base class gets the key in either case.
  if (!IsWaitMessageShown() && !IsRequestPending()) {
    CSoftkeyButtonArray* keys = GetSoftkeyButtons();
    std::shared_ptr<CQM_SoftkeyButton> button = keys ? keys->GetButton(index) : nullptr;
    const bool captioned = button && !button->GetCaption().empty();
    if (captioned) {
      switch (index) {
        // The empty texts mean that no wait message covers the dialog during a battery refresh.
        case kBatteryKey: PublishInstrumentRequest(eRefreshBattery, std::string(), std::string()); break;
        case kStartStopKey:
          if (m_strStartStop == kStart)
            PublishInstrumentRequest(eStart, kWaiting, kPressEsc);
          else
            PublishInstrumentRequest(eStop, "Stopping QYJ ...", kPressEsc);
          break;
        case kSearchKey: PublishInstrumentRequest(eFullSearch, kFullSearching, kPressEsc); break;
        case kQuickSearchKey: PublishInstrumentRequest(eQuickSearch, kQuickSearching, kPressEsc); break;
        default: break;
      }
    }
  }
  CSubscribingDialog::SoftkeyReleased(index);
}

void CQYJDialog::OnResponse(const std::shared_ptr<const CResponse>& response) {
  const std::shared_ptr<const CRequest>& request = GetPendingRequest();
  const LONG result = response->m_lStatus;
  const auto log = [result](const char* format) {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceDebug, format, static_cast<int>(result));
  };
  switch (request->GetType()) {
    case eStart:
      log("QYJ dialog received response %d to start request");
      // A start that did not finish leaves the caption at "Start", so the user can try again.
      if (result == eResponseDone) m_strStartStop = kStop;
      if (IsFailedResult(result))
        ShowFailure("QYJ start failure",
                    "An error has occurred starting the QYJ. The QYJ is not initialized properly.");
      break;
    case eStop:
      log("QYJ dialog received response %d to eQYJStop request");
      // Set whatever the result is: after a failed stop the key offers "Start" as well.
      m_strStartStop = kStart;
      if (IsFailedResult(result))
        ShowFailure("QYJ stop failure", "An error has occurred stopping the QYJ. The QYJ is not shutdown properly.");
      break;
    case eLastTrackingPosition: log("QYJ dialog received response %d to eQYJLastTrackingPosition request"); break;
    case eRefreshBattery:
      log("QYJ dialog received response %d to eQYJRefreshBatteryLevel request");
      // The answer itself carries no level. It is read from the newest kept record, and if none is
      // young enough the display stays as it was.
      if (std::shared_ptr<const CQYJInfo> latest = KeepLatestMessage::GetLatest<CQYJInfo>::Get(kBatteryRecordMaxAgeMs))
        ProcessMessage(latest);
      break;
    case eFullSearch:
    case eQuickSearch:
      log("QYJ dialog received response %d to search request");
      if (IsFailedResult(result))
        ShowSearchFailure(
            "Please check the QYJ has a clear line of sight to the machine target and the target is operating.");
      break;
    default: break;
  }
}

// Levels 0 to 5 stand for steps of 20 percent, so 3 shows "60%"; a level above 5 means no reading
// and empties the bar.
void CQYJDialog::UpdateBatteryDisplay(int level) {
  if (!m_hWnd) return;
  if (level > kMaximumBatteryLevel) {
    SetDlgItemText(kBatteryText, "N/A");
    m_battery.SetPos(0);
  } else {
    SetDlgItemText(kBatteryText, (std::to_string(level * 20) + "%").c_str());
    m_battery.SetPos(level);
  }
}

void CQYJDialog::SetStartStopSoftkey(const std::string& caption) {
  if (m_strStartStop == caption) return;
  // During a request the caption is left for the answer to set, as a record sent before the
  // instrument acted could still carry the old state.
  if (!IsRequestPending()) m_strStartStop = caption;
  UpdateSoftkeys();
}

void CQYJDialog::UpdateStateMessage(const CQYJInfo& info) {
  // A mast move keeps its message: the masts are stopped from it.
  if (IsMastMessageShown()) return;
  // A search goes before the waiting states: state 55 with search state 1 shows the quick search,
  // not the waiting text.
  if (info.m_nSearchState != 0) {
    ShowSearchMessage(info.m_nSearchState);
  } else if (info.m_nState == 50 || info.m_nState == 51 || info.m_nState == 55) {
    // The waiting text may replace the instrument's own message but no other one that is up.
    if (!IsWaitMessageShown() || IsOwnMessage()) ShowOwnMessage(kWaiting);
  } else {
    ShowSearchMessage(0);
  }
}

void CQYJDialog::ProcessMessage(std::shared_ptr<const CQYJInfo> info) {
  // A record can arrive while there is no window, and then there are no controls to fill.
  if (!info || !m_hWnd) return;
  UpdateBatteryDisplay(info->m_station.m_bBatteryLevel);
  SetDlgItemText(kStatusText, GetQYJStatusText(info->m_nState, info->m_station.m_nLevelStatus).c_str());
  SetDlgItemText(kHeightSourceText,
                 GetQYJHeightSourceText(info->m_dBenchHeight, info->m_station.m_dInstrumentHeight).c_str());
  switch (info->m_nState) {
    case 41:
    case 47:
    case 49: SetStartStopSoftkey(kStart); break;
    case 52:
    case 53:
    case 54:
    case 55:
    case 56:
    case 57: SetStartStopSoftkey(kStop); break;
    // These states leave the start/stop caption as the last record or answer set it.
    case 22:
    case 23:
    case 35:
    case 37:
    case 38:
    case 39:
    case 40: break;
    default:
      // In the remaining states, such as 0 or 50, neither start nor stop is offered, and without
      // "Stop" the battery and search keys go too.
      if (!IsRequestPending()) m_strStartStop.clear();
      UpdateSoftkeys();
      break;
  }
  UpdateStateMessage(*info);
  // Once the instrument reports one of these two states, a search failure box still open is out of
  // date.
  if (info->m_nState == 56 || info->m_nState == 57) CloseSearchFailure();
}

void CQYJDialog::ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo> info) {
  if (info && info->m_nSystemDevice == kInstrumentDevice) {
    m_bSoftwareCompatible = info->IsSoftwareVersionAcceptable();
    UpdateSoftkeys();
  }
  // The base class gets the record whichever device it names.
  CSubscribingDialog::ProcessMessage(info);
}

bool CQYJDialog::AutoSearchChanged() { return (m_autoSearch.GetValue() == 0) != m_bAutoSearchSetting; }

void CQYJDialog::OnOK() {
  // Enter must not close the dialog under a wait message.
  if (IsWaitMessageShown()) return;
  if (AutoSearchChanged()) {
    m_bAutoSearchSetting = m_autoSearch.GetValue() == 0;
    // Stored before it is announced, so that a receiver reading the setting on the message finds
    // the new value. An unchanged setting is neither written nor announced.
    WriteBool(ESection::eGPS, regid::GPS::EnableQYJAutoSearch, m_bAutoSearchSetting);
    NotifyDeviceConfigurationChange(static_cast<EDeviceConfigurationChangeEvent>(0), m_bAutoSearchSetting ? 1 : 0);
  }
  CSubscribingDialog::OnOK();
}

void CQYJDialog::OnCancel() {
  if (!CanClose()) return;
  // The question comes up just for a changed setting, and refusing it keeps the dialog open.
  // Nothing has to be restored, as the edit's value is stored nowhere before OnOK.
  if (AutoSearchChanged() && !AskAbandon()) return;
  CSubscribingDialog::OnCancel();
}

}  // namespace sensors
