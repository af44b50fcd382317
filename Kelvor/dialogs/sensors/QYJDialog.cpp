#include "Kelvor/dialogs/sensors/QYJDialog.h"

#include <cmath>

#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/runscreen/RunScreenMessages.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"

namespace sensors {

namespace {

constexpr int kBatteryKey = 2;
constexpr int kStartStopKey = 3;
constexpr int kSearchKey = 4;
constexpr int kQuickSearchKey = 5;
constexpr int kRadioPanelEvent = 78;
constexpr int kNotLevel = 3;
constexpr DWORD kMessageMinimumMs = 1000;
constexpr COLORREF kMessageBackground = RGB(255, 255, 255);
constexpr const char* kStart = "Start";
constexpr const char* kStop = "Stop";
constexpr const char* kPressEsc = "Press Esc to cancel.";
constexpr const char* kPressOk = "Press OK to continue.";
constexpr const char* kWaiting = "Waiting For QYJ";
constexpr const char* kQuickSearching = "Quick Searching...";
constexpr const char* kFullSearching = "Full Searching...";
// The instrument's record carries this for a height it does not have.
constexpr double kNoValue = 1e307;

bool Failed(LONG result) { return result == eResponseFailed || result == eResponseNoAnswerInTime; }

bool HasHeight(double height) { return std::fabs(height) >= 1e-9 && std::fabs(height) < kNoValue; }

}  // namespace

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

std::string GetQYJHeightSourceText(double benchHeight, double instrumentHeight) {
  if (HasHeight(benchHeight)) return "Benching";
  if (HasHeight(instrumentHeight)) return "QYJ";
  return "No heights";
}

CQYJDialog::CQYJDialog(CWnd* parent) : CSubscribingDialog(kDialogId, parent) {
  m_bAutoSearchSetting = ReadBool(ESection::eGPS, regid::GPS::EnableQYJAutoSearch);
}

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
  m_autoSearch.SetLabels({{0, std::string("Yes")}, {1, std::string("No")}});
  m_autoSearch.SetValue(m_bAutoSearchSetting ? 0 : 1);
  m_autoSearch.ShowValue();
  m_autoSearch.SetFocus();
  m_battery.SetRange(0, kMaximumBatteryLevel);
  m_bSoftwareCompatible = IsDeviceSoftwareAcceptable(kInstrumentDevice);
  UpdateSoftkeys();
}

void CQYJDialog::LoadPicture() { GetPicture().SetBitmap(kPictureBitmap); }

void CQYJDialog::UpdateSoftkeys() {
  if (CSoftkeyButtonArray* keys = GetSoftkeyButtons()) {
    const bool offered = m_bSoftwareCompatible && m_strStartStop == kStop && !IsRequestPending();
    const std::pair<int, const char*> instrumentKeys[] = {
        {kBatteryKey, "Get\nBattery"}, {kSearchKey, "Search"}, {kQuickSearchKey, "Quick\nSearch"}};
    for (const auto& [index, caption] : instrumentKeys)
      if (std::shared_ptr<CQM_SoftkeyButton> button = keys->GetButton(index))
        button->SetCaption(offered ? caption : "", 0);
    if (std::shared_ptr<CQM_SoftkeyButton> button = keys->GetButton(kStartStopKey))
      button->SetCaption(IsRequestPending() ? std::string() : m_strStartStop, 0);
  }
  CSubscribingDialog::UpdateSoftkeys();
}

bool CQYJDialog::PublishInstrumentRequest(LONG kind, const std::string& text) {
  std::shared_ptr<const CRequest> request;
  try {
    request = std::make_shared<const CRequest>(kind, 0, kRequestTimeoutMs);
  } catch (const std::bad_alloc&) {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceFatal, "QYJ dialog failed to allocate request %ld", kind);
    return false;
  }
  // The first answer ends the wait: one instrument answers.
  if (!StartRequest(request, 0, text, text.empty() ? std::string() : kPressEsc)) return false;
  if (!text.empty()) m_bOwnMessage = false;
  return true;
}

void CQYJDialog::SoftkeyReleased(int index) {
  if (!IsWaitMessageShown() && !IsRequestPending()) {
    CSoftkeyButtonArray* keys = GetSoftkeyButtons();
    std::shared_ptr<CQM_SoftkeyButton> button = keys ? keys->GetButton(index) : nullptr;
    const bool captioned = button && !button->GetCaption().empty();
    if (captioned) {
      switch (index) {
        case kBatteryKey: PublishInstrumentRequest(eRefreshBattery, std::string()); break;
        case kStartStopKey:
          if (m_strStartStop == kStart)
            PublishInstrumentRequest(eStart, kWaiting);
          else
            PublishInstrumentRequest(eStop, "Stopping QYJ ...");
          break;
        case kSearchKey: PublishInstrumentRequest(eFullSearch, kFullSearching); break;
        case kQuickSearchKey: PublishInstrumentRequest(eQuickSearch, kQuickSearching); break;
        default: break;
      }
    }
  }
  CSubscribingDialog::SoftkeyReleased(index);
}

void CQYJDialog::ShowFailure(const std::string& title, const std::string& text) {
  HideMessage();
  ShowMessageBoxStrings(title, text, kPressOk);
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
      if (result == eResponseDone) m_strStartStop = kStop;
      if (Failed(result))
        ShowFailure("QYJ start failure",
                    "An error has occurred starting the QYJ. The QYJ is not initialized properly.");
      break;
    case eStop:
      log("QYJ dialog received response %d to eQYJStop request");
      m_strStartStop = kStart;
      if (Failed(result))
        ShowFailure("QYJ stop failure", "An error has occurred stopping the QYJ. The QYJ is not shutdown properly.");
      break;
    case eLastTrackingPosition: log("QYJ dialog received response %d to eQYJLastTrackingPosition request"); break;
    case eRefreshBattery:
      log("QYJ dialog received response %d to eQYJRefreshBatteryLevel request");
      if (std::shared_ptr<const CQYJInfo> latest = KeepLatestMessage::GetLatest<CQYJInfo>::Get(kBatteryRecordMaxAgeMs))
        ProcessMessage(latest);
      break;
    case eFullSearch:
    case eQuickSearch:
      log("QYJ dialog received response %d to search request");
      if (Failed(result) && !m_pSearchFailureBox) {
        CQM_MessageBox box("Machine target search failure",
                           "Please check the QYJ has a clear line of sight to the machine target and the target "
                           "is operating.",
                           kPressOk);
        // Remembered while open: tracking or bench closes it.
        m_pSearchFailureBox = &box;
        box.DoModal();
        m_pSearchFailureBox = nullptr;
      }
      break;
    default: break;
  }
}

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
  if (!IsRequestPending()) m_strStartStop = caption;
  UpdateSoftkeys();
}

std::string CQYJDialog::GetMessageText() const {
  std::string text, secondary;
  if (IsWaitMessageShown()) GetWaitMessage()->GetTexts(&text, &secondary);
  return text;
}

void CQYJDialog::ShowOwnMessage(const std::string& text) {
  if (CActionMessageWindow* message = GetWaitMessage()) message->Show(text, kPressEsc, kMessageBackground);
  m_bOwnMessage = true;
}

void CQYJDialog::HideMessage() {
  if (IsWaitMessageShown()) GetWaitMessage()->Hide(kMessageMinimumMs);
}

void CQYJDialog::UpdateStateMessage(const CQYJInfo& info) {
  const bool shown = IsWaitMessageShown();
  const std::string text = GetMessageText();
  // A mast move keeps its message: the masts are stopped from it.
  if (shown && (text == "Lowering mast(s) ..." || text == "Raising mast(s) ...")) return;
  switch (info.m_nSearchState) {
    case 0:
      if (info.m_nState == 50 || info.m_nState == 51 || info.m_nState == 55) {
        if (!shown || m_bOwnMessage) ShowOwnMessage(kWaiting);
      } else {
        if (shown && m_bOwnMessage) HideMessage();
        m_bOwnMessage = false;
      }
      break;
    case 1:
      if (!shown) ShowOwnMessage(kQuickSearching);
      break;
    case 2:
      if (shown && text == kQuickSearching)
        GetWaitMessage()->Show(kFullSearching, kPressEsc, kMessageBackground);
      else if (!shown)
        ShowOwnMessage(kFullSearching);
      break;
    default: break;
  }
}

void CQYJDialog::ProcessMessage(std::shared_ptr<const CQYJInfo> info) {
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
    case 22:
    case 23:
    case 35:
    case 37:
    case 38:
    case 39:
    case 40: break;
    default:
      if (!IsRequestPending()) m_strStartStop.clear();
      UpdateSoftkeys();
      break;
  }
  UpdateStateMessage(*info);
  if ((info->m_nState == 56 || info->m_nState == 57) && m_pSearchFailureBox) m_pSearchFailureBox->EndDialog(IDOK);
}

void CQYJDialog::ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo> info) {
  if (info && info->m_nSystemDevice == kInstrumentDevice) {
    m_bSoftwareCompatible = info->IsSoftwareVersionAcceptable();
    UpdateSoftkeys();
  }
  CSubscribingDialog::ProcessMessage(info);
}

bool CQYJDialog::CanClose() {
  if (!IsWaitMessageShown()) return true;
  if (GetMessageText().empty()) return false;
  const std::shared_ptr<const CRequest> pending = GetPendingRequest();
  if (pending) PublishRequestUpdate(0, pending);
  HideMessage();
  m_bOwnMessage = false;
  UpdateWindow();
  // A message that is the instrument's own wait or search: the instrument goes back to where it
  // last tracked.
  if (!pending) PublishInstrumentRequest(eLastTrackingPosition, std::string());
  GetWaitMessage()->Show("Canceling ...", std::string(), kMessageBackground);
  return false;
}

bool CQYJDialog::AutoSearchChanged() { return (m_autoSearch.GetValue() == 0) != m_bAutoSearchSetting; }

void CQYJDialog::OnOK() {
  if (IsWaitMessageShown()) return;
  if (AutoSearchChanged()) {
    m_bAutoSearchSetting = m_autoSearch.GetValue() == 0;
    WriteBool(ESection::eGPS, regid::GPS::EnableQYJAutoSearch, m_bAutoSearchSetting);
    NotifyDeviceConfigurationChange(static_cast<EDeviceConfigurationChangeEvent>(0), m_bAutoSearchSetting ? 1 : 0);
  }
  CSubscribingDialog::OnOK();
}

void CQYJDialog::OnCancel() {
  if (!CanClose()) return;
  if (AutoSearchChanged() &&
      ShowMessageBoxStrings(" ", "Are you sure you want to abandon all changes?",
                            "Press OK to close without saving changes, or press Esc to cancel.") != IDOK)
    return;
  CSubscribingDialog::OnCancel();
}

}  // namespace sensors
