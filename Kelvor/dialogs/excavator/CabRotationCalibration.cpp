/*
 * Runs the cab rotation sensor's calibration as a state machine that the operator's softkeys and
 * the sensor's answers drive together. Two averaged pitch and roll readings, taken with the body
 * turned by 180 degrees in between, give offsets that are sent to the sensor before its own
 * calibration run starts. During that run each response carries the sensor's state and progress,
 * which choose the instruction on screen and whether Calibrate is offered. One pending request,
 * m_pRequest, ties the steps together: responses with another id are dropped, and a new request
 * needs the old one cleared first. Leaving by any route ends the run once, guarded by m_bReleased.
 */
#include "Kelvor/dialogs/excavator/CabRotationCalibration.h"

#include <cmath>
#include <cstdio>

#include "Kelvor/dialogs/calibration/SensorCalibration.h"
#include "Kelvor/dialogs/excavator/ExcavatorCalibrationParts.h"
#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceCategory.h"
#include "SharedLib/ui/MessageBox.h"
#include "devices/framework/Request.h"
#include "devices/heading/YF735DeviceHandler.h"
#include "devices/iomanager/CANSensorDiagnostics.h"
#include "host/mfc/Ctrls.h"

namespace excavator {

namespace {

constexpr const char* kErrorTitle = "Sensor Calibration Error";
constexpr const char* kOkOrEsc = "Press OK or Esc to continue.";
constexpr const char* kNotConnected = "The sensor is not connected or configured properly.";
constexpr const char* kAlignHeading = "Align machine cab with tracks";
constexpr const char* kAlignText =
    "Park the machine on flat ground and align machine cab with tracks, then press 'Calibrate'.";
constexpr const char* kCalibrating = "Calibrating...";
constexpr const char* kPitchKey = "Machine.YF735.YF735PitchCalibrationAngle";
constexpr const char* kRollKey = "Machine.YF735.YF735RollCalibrationAngle";
constexpr const char* kBenchOffsetKey = "Operation.VGSettings.2DBench.2dHexRotationBenchOffset";

// The sensor's calibration state 0..12 as the dialog's state; eNotStarted for any other.
int MapCalibrationState(DWORD state) {
  using D = CCabRotationCalibrationDialog;
  // The sensor's state number is the index, so the order of the entries matters: 5 gives
  // eRotateCab, 8 gives ePitchMachine, 12 gives eCompleted.
  static constexpr int kMap[] = {D::eSensorIdle0,
                                 D::eSensorIdle1,
                                 D::eSensorInitialising2,
                                 D::eSensorInitialising3,
                                 D::eSensorInitialising4,
                                 D::eRotateCab,
                                 D::eAlignTracks,
                                 D::eSensorCalibrating7,
                                 D::ePitchMachine,
                                 D::eSensorCalibrating9,
                                 D::eSensorCalibrating10,
                                 D::eSensorCalibrating11,
                                 D::eCompleted};
  // The bound keeps an unexpected number from the sensor inside the table. State 13 becomes
  // eNotStarted, which ChangeUIState ignores, so the screen stays as it was.
  return state < 13 ? kMap[state] : D::eNotStarted;
}

// The format must hold exactly one int conversion, since a single int is passed on to the trace.
void Log(LONG level, const char* format, int value) {
  WriteCategoryTrace(GetDefaultTraceCategory(), level, format, value);
}

// The format must take one double. With "%.1f", 0.1 radians is 5.73 degrees and comes out as
// "5.7".
std::string Degrees(double radians, const char* format) {
  char text[32];
  std::snprintf(text, sizeof text, format, radians * 180.0 / kPi);
  return text;
}

}  // namespace

CCabRotationCalibrationDialog::CCabRotationCalibrationDialog(CWnd* parent)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, parent) {
  // With setting 3, Start publishes no started event and m_bStarted stays false, so no ended event
  // follows either. The pitch and roll records are still read, because the diagnostics handler
  // accepts either flag.
  m_bBodySensor = ReadByte(ESection::eDimensions, regid::Dimensions::ExcavatorBodySensor) == 3;
}

CCabRotationCalibrationDialog::~CCabRotationCalibrationDialog() {
  m_responses.Reset();
  m_diagnostics.Reset();
}

// Gives an empty string while there is no window, and cuts longer texts to the 255 characters that
// fit beside the terminator.
std::string CCabRotationCalibrationDialog::GetItemText(int id) const {
  char text[256] = {};
  if (m_hWnd) ::GetDlgItemText(m_hWnd, id, text, sizeof text);
  return text;
}

// Connects the receivers and creates the message window once the dialog's controls exist. The
// opening checks are posted and not called, so WindowProc runs Start from the message loop.
void CCabRotationCalibrationDialog::OnAfterInit() {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnAfterInit();
  m_responses.Set(this);
  m_diagnostics.Set(this);
  m_pMessage = std::make_unique<CActionMessageWindow>(this);
  ShowValueRow(false);
  ::ShowWindow(::GetDlgItem(m_hWnd, kProgressBar), SW_HIDE);
  // The boxes of the start come up once the dialog runs.
  ::PostMessage(m_hWnd, kStartMessage, 0, 0);
}

// Gets past two boxes before anything is asked of the sensor: a missing device or a refused
// warning closes the dialog at once. Otherwise the state is set first, because SendStateRequest
// picks the request from m_nUIState; eCheckingSensor makes it ask whether a calibration can start.
void CCabRotationCalibrationDialog::Start() {
  if (!IsDeviceConnected(kRotationSensor)) {
    ShowMessageBoxStrings(kErrorTitle, kNotConnected, kOkOrEsc);
    // Marked as released before closing, so that ReleaseRun does not announce the end or the abort
    // of a run that never began.
    m_bReleased = true;
    Close();
    return;
  }
  if (ShowMessageBoxStrings("Cab Rotation Sensor Calibration",
                            "Proceeding will erase the current rotation sensor calibration.",
                            "\n\nPress:\n\nOK - to perform and save new calibration\nEsc - to cancel.") != IDOK) {
    m_bReleased = true;
    Close();
    return;
  }
  if (HasAngle(ReadStoreDouble(kBenchOffsetKey))) PublishConfigurationChange(kBenchOffsetChange, 0);
  SetWindowText("Cab Rotation Sensor Calibration");
  ::EnableWindow(::GetDlgItem(m_hWnd, kValue), FALSE);
  SetUIState(eCheckingSensor);
  SendStateRequest();
  RefreshProgress();
  if (!m_bBodySensor) {
    // Set together with the started event: ReleaseRun and OnOK use this flag to publish the
    // matching ended event once.
    m_bStarted = true;
    PublishSimpleUIEvent(kStartedEvent, 0);
  }
}

// The flag and the caption change together. SoftkeyReleased tests the flag, so a press on the
// blank key does nothing.
void CCabRotationCalibrationDialog::SetF1(bool enabled) {
  m_bF1Enabled = enabled;
  SetSoftkeyCaption(this, kCalibrateKey, enabled ? "Calibrate" : "");
}

void CCabRotationCalibrationDialog::ShowValueRow(bool show) {
  for (int id : {kValueLabel, kValue, kUnits}) ::ShowWindow(::GetDlgItem(m_hWnd, id), show ? SW_SHOW : SW_HIDE);
}

// Enters a state and puts its texts, value row, progress bar, softkeys and message window on
// screen. It sends nothing to the sensor. Some states set just part of the screen and rely on what
// the state before them left there, so a changed order of states needs those parts checked.
void CCabRotationCalibrationDialog::SetUIState(int state) {
  m_nUIState = state;
  // Any code other than 47 counts as new after a state change, so an error already shown in the
  // previous state can be shown again in this one.
  m_lLastCode = 47;
  const auto texts = [this](const std::string& heading, const std::string& instruction) {
    ::SetDlgItemText(m_hWnd, kHeading, heading.c_str());
    ::SetDlgItemText(m_hWnd, kInstruction, instruction.c_str());
  };
  const auto message = [this](const char* text) {
    if (!m_pMessage) return;
    if (text) {
      m_pMessage->Show(text, std::string());
    } else {
      m_pMessage->Hide(1000);
    }
  };
  HWND bar = ::GetDlgItem(m_hWnd, kProgressBar);
  switch (state) {
    case eCheckingSensor:
      texts(kAlignHeading, kAlignText);
      ShowValueRow(false);
      ::SendMessage(bar, PBM_SETPOS, 0, 0);
      ::ShowWindow(bar, SW_HIDE);
      SetF1(false);
      message("Checking for sensor");
      break;
    // The heading and instruction put up by eCheckingSensor remain, since the machine is to stand
    // the same way for the first reading.
    case eFirstPosition: SetF1(true); break;
    case eSecondPosition:
      texts(std::string("Rotate 180") + kDegreeSign,
            std::string("Rotate the machine body by 180") + kDegreeSign + ", and press 'Calibrate'.");
      SetF1(true);
      break;
    case eSensorInitialising2:
    case eSensorInitialising3:
    case eSensorInitialising4: message("Sensor initializing...\nDo not move/rotate the machine."); break;
    case eRotateCab:
      texts("Rotate cab", "Rotate machine cab at a constant speed until progress is 100%, then press 'Calibrate'.");
      ShowValueRow(true);
      ::ShowWindow(bar, SW_SHOW);
      ::SetDlgItemText(m_hWnd, kValueLabel, "Progress:");
      ::SetDlgItemText(m_hWnd, kUnits, "%");
      message(nullptr);
      break;
    case eCabTurned: SetF1(true); break;
    case eRealignCab:
      texts(kAlignHeading, kAlignText);
      ShowValueRow(false);
      ::ShowWindow(bar, SW_HIDE);
      SetF1(true);
      break;
    case eAlignTracks:
      texts(std::string("Align tracks to 0") + kDegreeSign,
            "Without rotating the machine cab, position the tracks so the current heading of the machine is 0" +
                std::string(kDegreeSign) + ". Place the bucket on ground, and press 'Calibrate'.");
      ShowValueRow(true);
      ::ShowWindow(bar, SW_HIDE);
      ::SetDlgItemText(m_hWnd, kValueLabel, "Current Heading:");
      ::SetDlgItemText(m_hWnd, kUnits, kDegreeSign);
      message(nullptr);
      break;
    case eSensorCalibrating7:
    case eSensorCalibrating9:
    case eSensorCalibrating10:
    case eSensorCalibrating11:
      SetF1(false);
      message(kCalibrating);
      break;
    // Sets just the label: the value row and the degree unit are those that eAlignTracks put up.
    case ePitchMachine:
      texts("Pitch machine",
            "Without rotating the machine cab, use the boom to pitch the machine until 'Calibrate' softkey "
            "appears, then press 'Calibrate'.");
      ::SetDlgItemText(m_hWnd, kValueLabel, "Current pitch:");
      message(nullptr);
      break;
    case eCompleted:
      texts("Calibration completed successfully.", "Press OK to continue.");
      ShowValueRow(false);
      ::ShowWindow(bar, SW_HIDE);
      SetF1(false);
      // The one place that enables Finished, so OnOK has no effect before the calibration is
      // complete.
      m_bF6Enabled = true;
      SetSoftkeyCaption(this, kFinishedKey, "Finished!");
      message(nullptr);
      break;
    // The idle states land here and leave the screen alone, so a "Calibrating..." message from the
    // second position stays up while the sensor's run gets going.
    default: break;
  }
  // For the two positions the message depends on whether a reading is pending. The caller
  // therefore has to clear m_pRequest before entering eSecondPosition, or "Calibrating..." would
  // stay over the new instruction.
  if (state == eFirstPosition || state == eSecondPosition) message(m_pRequest ? kCalibrating : nullptr);
}

// Takes over a state reported by the sensor. Reports are ignored while the operator is in
// eCabTurned or eRealignCab, two steps the sensor does not know of; SoftkeyReleased catches up
// from m_dwCalState afterwards.
void CCabRotationCalibrationDialog::ChangeUIState(int state) {
  if (state <= eNotStarted || state > eCompleted || state == m_nUIState || m_nUIState == eCabTurned ||
      m_nUIState == eRealignCab)
    return;
  // The sensor goes straight from rotating to aligning the tracks, but the cab has to be realigned
  // first. The report is turned into eCabTurned, from which two presses of Calibrate lead through
  // eRealignCab to the sensor's current state.
  if (state == eAlignTracks && m_nUIState == eRotateCab) state = eCabTurned;
  SetUIState(state);
}

// Sends the request that belongs to the current state, unless one is pending; states without a
// request of their own send nothing. During the sensor's run the calibration request stays
// pending, so a press there adds no second one.
void CCabRotationCalibrationDialog::SendStateRequest() {
  if (m_pRequest) return;
  switch (m_nUIState) {
    case eCheckingSensor:
      m_pRequest = std::make_shared<const CRequest>(yf735::kCanStartCalibrationRequest, 0, 10000);
      break;
    case eFirstPosition:
      m_pRequest = std::make_shared<const CRequest>(yf735::kAveragePitchRollRequest, kRotationSensor, 2000);
      break;
    case eSecondPosition:
      m_pRequest = std::make_shared<const CRequest>(yf735::kAverageThenOffsetsRequest, kRotationSensor, 2000);
      break;
    case eSensorIdle0:
    case eSensorIdle1:
      m_pRequest = std::make_shared<const CRequest>(yf735::kCalibrationRequest, 0, 10000);
      // From here on the sensor's previous calibration counts as lost, and Abort warns of that
      // unless the run completes.
      m_bRunStarted = true;
      break;
    default: return;
  }
  // The request is stored before it is published because ProcessMessage accepts a response by
  // comparing its id with m_pRequest.
  PublishSharedRequest(m_pRequest);
}

void CCabRotationCalibrationDialog::RefreshProgress() {
  if (m_nUIState == eRotateCab) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", m_nProgress);
    ::SetDlgItemText(m_hWnd, kValue, text);
    ::SendMessage(::GetDlgItem(m_hWnd, kProgressBar), PBM_SETPOS, static_cast<WPARAM>(m_nProgress), 0);
  }
  // In these three states the sensor's progress decides whether Calibrate is offered: at 99 the
  // key is blank, at 100 it works. The value is checked again after each run response, so the key
  // goes away if progress falls back.
  if (m_nUIState == eRotateCab || m_nUIState == eAlignTracks || m_nUIState == ePitchMachine) SetF1(m_nProgress == 100);
  if ((m_nUIState == eFirstPosition || m_nUIState == eSecondPosition) && m_pMessage) {
    if (m_pRequest) {
      m_pMessage->Show(kCalibrating, std::string());
    } else {
      m_pMessage->Hide(1000);
    }
  }
}

// Turns a key press into the step for the current state. Presses are ignored while the dialog is
// closing, which includes the time the abort question is open.
void CCabRotationCalibrationDialog::SoftkeyReleased(int index) {
  if (m_bClosing) return;
  if (index == kFinishedKey) {
    OnOK();
    return;
  }
  if (index != kCalibrateKey || !m_bF1Enabled) return;
  if (m_nUIState == eCabTurned) {
    SetUIState(eRealignCab);
    return;
  }
  if (m_nUIState == eRealignCab) {
    SetF1(false);
    // Uses the last state the sensor reported, which OnRunResponse kept up to date while the
    // screen waited for the operator. RefreshProgress must follow, since it decides from the
    // latest progress whether Calibrate is offered in that state.
    SetUIState(MapCalibrationState(m_dwCalState));
    RefreshProgress();
    return;
  }
  SendStateRequest();
  // These two steps continue the running calibration: they are updates to the pending request and
  // not requests of their own, so without a pending request nothing is sent.
  if (m_pRequest && m_nUIState == eAlignTracks) PublishRequestUpdate(yf735::kCalibrationStep2Update, m_pRequest);
  if (m_pRequest && m_nUIState == ePitchMachine) PublishRequestUpdate(yf735::kCalibrationStep3Update, m_pRequest);
  RefreshProgress();
}

// Keeps the latest pitch and roll averages for OnPositionResponse, which finds no readings in the
// response itself, and then refreshes the angle on screen if its field is visible.
void CCabRotationCalibrationDialog::ProcessMessage(std::shared_ptr<const CCANSensorDiagnostics> diagnostics) {
  if (!diagnostics) return;
  if (m_bStarted || m_bBodySensor) {
    if (std::shared_ptr<const CSensorData> record = diagnostics->Get(kPitchRollRecord)) {
      const PitchRollReading reading = ReadPitchRoll(*record);
      m_nRecordState = record->GetStatus();
      m_pitchBuffer = reading.m_pitchAverage;
      m_rollBuffer = reading.m_rollAverage;
      m_dCurrentPitch = reading.m_dPitch;
    } else {
      WriteCategoryTrace(GetDefaultTraceCategory(), eTraceWarning,
                         "CCabRotationCalibrationDialog::ProcessMessage() - Pitch roll averager is NULL");
    }
  }
  if (m_nUIState < eRealignCab || m_nUIState > eSensorCalibrating11 || !::IsWindowVisible(::GetDlgItem(m_hWnd, kValue)))
    return;
  // Stays at 1e308 when the diagnostics are not of the excavator type; the HasAngle test below
  // then chooses between a number and "N/A".
  double value = 1e308;
  if (m_nUIState >= ePitchMachine) {
    value = m_dCurrentPitch;
  } else if (const auto* excavator = dynamic_cast<const CExcavatorCANSensorDiagnostics*>(diagnostics.get())) {
    value = excavator->m_dCabRotationAngle;
  }
  ::SetDlgItemText(m_hWnd, kValue, HasAngle(value) ? Degrees(value, "%.1f").c_str() : "N/A");
}

void CCabRotationCalibrationDialog::ProcessMessage(std::shared_ptr<const CResponse> response) {
  // Drops answers to other requests and late answers to a cancelled one, since CancelRequest
  // clears m_pRequest. The handlers below can rely on m_pRequest being set.
  if (!response || m_bClosing || !m_pRequest || response->m_dwRequestId != m_pRequest->GetId()) return;
  switch (m_pRequest->GetType()) {
    case yf735::kAveragePitchRollRequest:
    case yf735::kAverageThenOffsetsRequest: OnPositionResponse(*response); return;
    case yf735::kCanStartCalibrationRequest: OnStartResponse(*response); return;
    case yf735::kCalibrationRequest: OnRunResponse(*response); return;
    default: return;
  }
}

void CCabRotationCalibrationDialog::ErrorBox(const std::string& text, const std::string& whatToDo) {
  ShowMessageBoxStrings(kErrorTitle, text, whatToDo);
}

void CCabRotationCalibrationDialog::OnPositionResponse(const CResponse& response) {
  if (response.m_lStatus != eResponseDone) {
    // The handler has ended the request: the step waits for the operator's next press.
    m_pRequest.reset();
    RefreshProgress();
    return;
  }
  // The averages come from the diagnostics, so a done response counts only once their record is
  // marked as averaged. Until then the request stays pending.
  if (m_nRecordState != eSensorDataAveraged) return;
  const char* refused = nullptr;
  if (m_pitchBuffer.m_dwCount == 0 || m_rollBuffer.m_dwCount == 0) {
    refused = "Sensor data is not available.";
  } else if (!(m_pitchBuffer.GetVariance() <= calibration::kBodyVarianceLimit) ||
             !(m_rollBuffer.GetVariance() <= calibration::kBodyVarianceLimit)) {
    refused = "Too much movement to take a reading for calibration.";
  } else if (!HasAngle(m_pitchBuffer.GetMean()) || !HasAngle(m_rollBuffer.GetMean()) ||
             !std::isfinite(m_pitchBuffer.GetMean()) || !std::isfinite(m_rollBuffer.GetMean())) {
    refused = "Not enough sensor data available.";
  }
  if (refused) {
    ErrorBox(refused, "Press OK to continue.");
    m_bErrorReported = true;
    Abort(false);
    return;
  }
  if (m_nUIState == eFirstPosition) {
    m_dFirstPitch = m_pitchBuffer.GetMean();
    m_dFirstRoll = m_rollBuffer.GetMean();
    m_pRequest.reset();
    SetUIState(eSecondPosition);
  } else if (m_nUIState == eSecondPosition) {
    m_dSecondPitch = m_pitchBuffer.GetMean();
    m_dSecondRoll = m_rollBuffer.GetMean();
    // The order matters: the offsets go out as an update to the reading's request, so it must
    // still be set. It is then cleared, because SendStateRequest would otherwise not send the
    // calibration request that eSensorIdle0 calls for.
    SendOffsets();
    m_pRequest.reset();
    SetUIState(eSensorIdle0);
    SendStateRequest();
  }
  RefreshProgress();
}

// Turning the body by 180 degrees reverses the sign of the ground's slope but not of the sensor's
// own error, so half the sum leaves the error. Readings of 1.5 and -0.5 degrees give an offset of
// 0.5, with a slope of 1.0 cancelled out.
void CCabRotationCalibrationDialog::SendOffsets() {
  TraceCategory* log = GetDefaultTraceCategory();
  const double pitch = (m_dFirstPitch + m_dSecondPitch) / 2, roll = (m_dFirstRoll + m_dSecondRoll) / 2;
  constexpr double kDegrees = 180.0 / kPi;
  WriteCategoryTrace(log, eTraceInfo, "YF735 Pitch-1: %.3f deg, Pitch-2: %.3f deg", m_dFirstPitch * kDegrees,
                     m_dSecondPitch * kDegrees);
  WriteCategoryTrace(log, eTraceInfo, "YF735 Roll-1: %.3f deg, Roll-2: %.3f deg", m_dFirstRoll * kDegrees,
                     m_dSecondRoll * kDegrees);
  WriteCategoryTrace(log, eTraceInfo, "YF735 Pitch Offset: %.3f deg, Roll Offset: %.3f deg", pitch * kDegrees,
                     roll * kDegrees);
  if (!m_pRequest) {
    WriteCategoryTrace(log, eTraceWarning, "No original request to calibrate YF735. m_pRequest: %x", 0u);
    return;
  }
  PublishRequestUpdate(yf735::kWriteOffsetsUpdate, m_pRequest, pitch, roll);
}

// Waits for the sensor to report an idle state, which opens the first position. A done response
// with any other state leaves the request pending, so a later answer can still open it.
void CCabRotationCalibrationDialog::OnStartResponse(const CResponse& response) {
  const auto* status = dynamic_cast<const CYF735CalibrationStatusResponse*>(&response);
  const LONG code = response.m_lStatus;
  if (code == eResponseDone) {
    if (status) m_dwCalState = status->m_dwCalibrationState;
    const int mapped = MapCalibrationState(m_dwCalState);
    if (mapped == eSensorIdle0 || mapped == eSensorIdle1) {
      m_pRequest.reset();
      if (m_nUIState != eFirstPosition && m_nUIState != eCabTurned && m_nUIState != eRealignCab)
        SetUIState(eFirstPosition);
      RefreshProgress();
    }
    return;
  }
  // A code that repeats is handled once, so the same error does not bring up box after box.
  if (code == m_lLastCode) return;
  m_lLastCode = code;
  if (code == yf735::kProgress || code == yf735::kNoNewMessage) return;
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceWarning,
                     "YF735 Cal Error - Response: %d, CalState: %d, Error: %d", static_cast<int>(code),
                     status ? static_cast<int>(status->m_dwCalibrationState) : 255,
                     status ? static_cast<int>(status->m_dwErrorCode) : 255);
  // Cancelled before the box opens: with m_pRequest empty, further answers that arrive while the
  // box is up are dropped.
  CancelRequest();
  if (HandleCalibrationError(yf735::kCanStartCalibrationRequest, code)) {
    m_bErrorReported = true;
    Abort(false);
  }
}

// Follows the sensor's run: takes over state and progress, moves the screen along, then sorts
// progress codes from errors. The state change comes before RefreshProgress, which decides on the
// softkey from the new state.
void CCabRotationCalibrationDialog::OnRunResponse(const CResponse& response) {
  const LONG code = response.m_lStatus;
  if (const auto* status = dynamic_cast<const CYF735CalibrationStatusResponse*>(&response)) {
    m_dwCalState = status->m_dwCalibrationState;
    m_dwErrorCode = status->m_dwErrorCode;
    m_nProgress = status->m_bStatus;
  }
  // The last response ends the request in the handler.
  if (code == eResponseDone && m_dwCalState == yf735::kCalibrationDone) m_pRequest.reset();
  ChangeUIState(MapCalibrationState(m_dwCalState));
  RefreshProgress();
  if (code == eResponseDone || code == yf735::kNoNewMessage || code == yf735::kProgressStep6 ||
      code == yf735::kProgressWaiting || code == yf735::kProgress)
    return;
  if (code == m_lLastCode) return;
  // Remembered before the box opens, because responses can still arrive while it is up and the
  // same code would open a second one.
  m_lLastCode = code;
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceWarning,
                     "YF735 Cal Error - Response: %d, CalState: %d, Error: %d", static_cast<int>(code),
                     static_cast<int>(m_dwCalState), static_cast<int>(m_dwErrorCode));
  const bool abort = HandleCalibrationError(yf735::kCalibrationRequest, code);
  // These are the codes whose rows in HandleCalibrationError do not abort: the request is kept so
  // the operator can carry on with the step. The two lists must agree; a new non-aborting row left
  // out here would lose its request while the dialog stays open.
  if (code != 54 && code != 56 && code != 58) CancelRequest();
  if (abort) {
    m_bErrorReported = true;
    Abort(false);
  }
}

// Shows the box for an error code and returns whether the dialog must be aborted. The same code is
// read differently for the two kinds of request, so the kind is tested first. An unknown code
// aborts in both cases, for the start request with a trace and no box.
bool CCabRotationCalibrationDialog::HandleCalibrationError(LONG kind, LONG code) {
  if (kind == yf735::kCanStartCalibrationRequest) {
    if (code == 1) {
      ErrorBox(kNotConnected, kOkOrEsc);
    } else if (code == yf735::kNotReady) {
      ErrorBox("Sensor not ready for calibration. Check Sensor.", kOkOrEsc);
    } else {
      Log(eTraceWarning, "CCabRotationCalibrationDialog::HandleCalibrationErrorResponse() - Unknown response: %d",
          static_cast<int>(code));
    }
    return true;
  }
  struct Row {
    LONG code;
    const char* text;
    bool abort;
  };
  static constexpr Row kRows[] = {
      {1, kNotConnected, true},
      {49, "An error occured during sensor initialization.", true},
      {50, "Calibrate pitch/roll sensor and then try again", true},
      {51, "Machine not level enough.", true},
      {54, "An error occured during data collection.", false},
      {56, "Machine pitch not large enough.", false},
      {57, "An error occured during calibration data processing.", true},
      {58, "Current machine heading is not closer to target heading.", false},
  };
  for (const Row& row : kRows) {
    if (row.code != code) continue;
    ErrorBox(row.text, kOkOrEsc);
    return row.abort;
  }
  // The text is that of code 54, but here the run is aborted.
  ErrorBox("An error occured during data collection.", kOkOrEsc);
  return true;
}

// Publishes update 0 for the pending request and forgets it. Without a pending request it does
// nothing, so it can be called more than once.
void CCabRotationCalibrationDialog::CancelRequest() {
  if (!m_pRequest) return;
  Log(eTraceInfo, "Canceling request: %d", static_cast<int>(m_pRequest->GetId()));
  PublishRequestUpdate(0, m_pRequest);
  m_pRequest.reset();
}

// Ends the run towards the rest of the program: cancels the request, publishes the ended event if
// a started one went out, and reports an abort when the state is still before
// eSensorInitialising3. Abort and OnBeforeDestroy both call it, and m_bReleased makes the second
// call do nothing.
void CCabRotationCalibrationDialog::ReleaseRun() {
  if (m_bReleased) return;
  m_bReleased = true;
  CancelRequest();
  if (m_bStarted) {
    m_bStarted = false;
    PublishSimpleUIEvent(kEndedEvent, 0);
  }
  if (m_nUIState < eSensorInitialising3) PublishConfigurationChange(kAbortedChange, 0);
}

void CCabRotationCalibrationDialog::Abort(bool ask) {
  if (m_bReleased) return;
  // Set before the question opens, so softkeys and responses do not move the state while the
  // operator decides.
  m_bClosing = true;
  if (m_pMessage) m_pMessage->Hide(1000);
  if (ask && m_nUIState != eCheckingSensor && m_nUIState != eCompleted && !m_bErrorReported) {
    if (ShowMessageBoxStrings(" ", "You are about to abort calibration.\n\nAre you sure you want to do it?",
                              kOkOrEsc) != IDOK) {
      m_bClosing = false;
      // The progress message was hidden above; entering the same state again brings back its
      // message, texts and softkey.
      if (m_nUIState >= eCheckingSensor && m_nUIState <= eSecondPosition) SetUIState(m_nUIState);
      RefreshProgress();
      return;
    }
  }
  const bool erased = m_bRunStarted && m_nUIState != eCompleted;
  ReleaseRun();
  if (erased) {
    // The sensor dropped its calibration when its run started: it has none until a run finishes.
    ShowMessageBoxStrings("Cab Rotation Sensor Calibration",
                          "The calibration was not completed. The rotation sensor's previous calibration has been "
                          "erased.",
                          "Calibrate the cab rotation sensor again before using rotation guidance.\nPress OK to "
                          "continue.");
  }
  // Calls the base class directly: this class's OnCancel would lead back into Abort, which returns
  // at once after the release.
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnCancel();
}

void CCabRotationCalibrationDialog::OnCancel() { Abort(true); }

void CCabRotationCalibrationDialog::OnOK() {
  // Enter also reaches OnOK in a dialog, so a press before Finished is enabled must not close it
  // or store anything.
  if (!m_bF6Enabled || m_bReleased) return;
  // Keeps ReleaseRun in OnBeforeDestroy from treating a finished run as aborted. The ended event
  // therefore has to be published here.
  m_bReleased = true;
  // Stores the same half sums that SendOffsets gave the sensor, in radians; a change to one
  // formula must be made in the other.
  WriteStoreDoublePair(kPitchKey, (m_dFirstPitch + m_dSecondPitch) / 2, kRollKey, (m_dFirstRoll + m_dSecondRoll) / 2);
  if (!m_bBodySensor && m_bStarted) {
    m_bStarted = false;
    PublishSimpleUIEvent(kEndedEvent, 0);
  }
  m_pRequest.reset();
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnOK();
}

LRESULT CCabRotationCalibrationDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kStartMessage) {
    Start();
    return 0;
  }
  return CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::WindowProc(message, wParam, lParam);
}

void CCabRotationCalibrationDialog::OnBeforeDestroy() {
  // Closed by the program mid-run: the sensor's run and the calculators' calibration mode end
  // here too.
  ReleaseRun();
  m_responses.Reset();
  m_diagnostics.Reset();
  if (m_pMessage) m_pMessage->Hide(0);
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnBeforeDestroy();
}

}  // namespace excavator
