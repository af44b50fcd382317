/*
 * Leads the operator through a two-position calibration of the body's pitch and roll sensors: a
 * base dialog does the common work, and three variants supply the requests, readings and results.
 * A timer tick shows the latest sensor record and counts missing data, while the Calibrate key
 * starts each measurement. Answers arrive as messages: responses are matched to requests by id,
 * diagnostics carry averaged readings, and antenna positions measure the turn. m_bAwaitingAveraged
 * and m_bSecondStep decide which of these count at a given moment. Every way of closing passes
 * through m_bEnded, so the closing work runs once.
 */
#include "Kelvor/dialogs/excavator/BodySensorCalibration.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Kelvor/dialogs/calibration/AngleSensorMessages.h"
#include "Kelvor/dialogs/calibration/SensorCalibration.h"
#include "Kelvor/dialogs/excavator/ExcavatorCalibrationParts.h"
#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/position/AntennaPositionDetails.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceCategory.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "devices/framework/CalibrationRequests.h"
#include "devices/framework/Request.h"
#include "devices/iomanager/CANSensorDiagnostics.h"
#include "devices/sensors/TypicalSensorData.h"
#include "settings/schema/MachineCodes.h"

namespace excavator {

namespace {

constexpr const char* kFailedText = "The body sensor(s) calibration failed.";
constexpr const char* kSucceededText = "The body sensor(s) calibration was successful.";
constexpr const char* kProgressText = "Calibrating Sensor";
constexpr const char* kProgressEsc = "Press Esc to cancel.";

bool IsUsableState(int state) { return state == 0 || state == 5 || state == 19; }

}  // namespace

std::string FormatBodyAngle(double radians) {
  // The variants compare the returned text with "N/A" to set their validity flags, so changing
  // this word here alone would make missing angles count as valid readings.
  if (!HasAngle(radians)) return "N/A";
  double degrees = radians * 180.0 / kPi;
  // Keeps a nearly level body from showing a minus sign: -0.001 rad is -0.057 degrees and would
  // print as -0.1, but becomes 0.0. An angle of -0.002 rad is -0.115 degrees, stays outside the
  // range and prints as -0.1.
  if (degrees > -0.1 && degrees < 0) degrees = 0;
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", degrees);
  return text;
}

// ---- The base ----------------------------------------------------------------------------------

CCalibratePitchRollSensorDialogBase::CCalibratePitchRollSensorDialogBase(CWnd* parent)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, parent) {
  // AcceptsSensorKind tests this setting in each variant, so it must agree with the value given to
  // RunBodySensorCalibration. With 1 passed in and 2 stored, the KV83 dialog would open but accept
  // no record at all.
  m_nBodySensor = ReadByte(ESection::eDimensions, regid::Dimensions::ExcavatorBodySensor);
  m_nMastSensorType = ReadByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType);
}

CCalibratePitchRollSensorDialogBase::~CCalibratePitchRollSensorDialogBase() {
  m_responses.Reset();
  m_diagnostics.Reset();
  m_positions.Reset();
}

// The virtual SetUpTexts and ResetToFirstStep are called from here because a base constructor
// would not reach the variants' overrides. By now the derived constructor has also run, which the
// KV635 variant relies on: it reads the angles in force there, before its ResetToFirstStep sets
// them to zero.
void CCalibratePitchRollSensorDialogBase::OnAfterInit() {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnAfterInit();
  m_responses.Set(this);
  m_diagnostics.Set(this);
  m_positions.Set(this);
  m_pMessage = std::make_unique<CActionMessageWindow>(this);
  SetItemText(kRow1Units, kDegreeSign);
  SetItemText(kRow1Value, "N/A");
  for (int id : {kRow3Label, kRow3Value, kRow3Units}) ShowItem(id, false);
  m_pTimer = StartWindowTimer(m_hWnd, kTickMs, true);
  SetUpTexts();
  ResetToFirstStep();
}

void CCalibratePitchRollSensorDialogBase::SetItemText(int id, const std::string& text) {
  if (m_hWnd) ::SetDlgItemText(m_hWnd, id, text.c_str());
}

std::string CCalibratePitchRollSensorDialogBase::GetItemText(int id) const {
  char text[256] = {};
  if (m_hWnd) ::GetDlgItemText(m_hWnd, id, text, sizeof text);
  return text;
}

void CCalibratePitchRollSensorDialogBase::ShowItem(int id, bool show) {
  if (HWND item = m_hWnd ? ::GetDlgItem(m_hWnd, id) : nullptr) ::ShowWindow(item, show ? SW_SHOW : SW_HIDE);
}

void CCalibratePitchRollSensorDialogBase::SetCalibrateCaption(bool shown) {
  SetSoftkeyCaption(this, kCalibrateKey, shown ? "Calibrate" : "");
}

void CCalibratePitchRollSensorDialogBase::ShowProgress() {
  if (!m_pMessage) return;
  m_pMessage->Show(kProgressText, kProgressEsc);
  m_bMessageShown = true;
}

void CCalibratePitchRollSensorDialogBase::HideProgress() {
  if (m_pMessage) m_pMessage->Hide(1000);
  m_bMessageShown = false;
}

void CCalibratePitchRollSensorDialogBase::RestartHeadingTimeout() {
  // The sum may wrap past the largest DWORD; the position handler compares by signed difference,
  // so the deadline still works across the wrap.
  m_dwHeadingDeadline = GetCurrentTickCount() + kHeadingTimeoutMs;
}

std::shared_ptr<const CRequest> CCalibratePitchRollSensorDialogBase::MakeDataRequest() {
  // The tick is taken before the request goes out, so an average that answers it cannot carry an
  // earlier time. Each new request also moves the limit that IsFreshAverage applies, which shuts
  // out averages from the previous position.
  m_dwDataRequestTick = GetCurrentTickCount();
  std::shared_ptr<const CRequest> request = calibration::MakeSensorDataRequest();
  PublishSharedRequest(request);
  return request;
}

bool CCalibratePitchRollSensorDialogBase::IsFreshAverage(const CSensorData& record) const {
  // An average completed before this step's request belongs to another measurement.
  return record.GetStatus() == eSensorDataAveraged &&
         static_cast<LONG>(record.GetTimeStamp() - m_dwDataRequestTick) >= 0;
}

// Returns the dialog to its opening state, both at the start and after a failed run, so the
// operator can try again without reopening it. Overrides call this first and then add their own
// rows and values.
void CCalibratePitchRollSensorDialogBase::ResetToFirstStep() {
  m_bSecondStep = false;
  HideProgress();
  SetItemText(kInstruction, "Park the machine on flat ground, and press 'Calibrate'.");
  SetCalibrateCaption(true);
}

void CCalibratePitchRollSensorDialogBase::GoToSecondStep() {
  // The second position is not offered without live readings; the dialog reports the sensor and
  // closes instead. This method leaves m_bSecondStep alone, and its callers set the flag once it
  // returns.
  if (!HasValidReadings()) {
    ShowSensorError(false);
    CancelDialog();
    return;
  }
  HideProgress();
  SetItemText(kInstruction, std::string("Rotate the machine body by 180") + kDegreeSign + ", and press 'Calibrate'.");
  for (int id : {kRow2Units, kRow2Value, kRow2Label}) ShowItem(id, true);
  SetCalibrateCaption(true);
}

int CCalibratePitchRollSensorDialogBase::GuardedBox(const std::string& title, const std::string& text,
                                                    const std::string& whatToDo) {
  // Messages and ticks can still be handled while a box is up, so a second box could otherwise
  // open over the first. A caller that is turned away gets IDCANCEL, the same value as a real
  // Cancel answer.
  if (m_bBoxOpen) return IDCANCEL;
  m_bBoxOpen = true;
  const int result = ShowMessageBoxStrings(title, text, whatToDo);
  m_bBoxOpen = false;
  return result;
}

void CCalibratePitchRollSensorDialogBase::ShowMessage(ECloseAction action, const std::string& title,
                                                      const std::string& text, const std::string& whatToDo) {
  // The enum values are ranked so that the strongest action wins. If a GPS error asks for
  // eCloseCancel (3) while the success box with eCloseAccept (2) is open, the maximum is 3; the
  // inner call returns without a box, and the outer one cancels the dialog when its box is closed.
  m_nCloseAction = std::max(m_nCloseAction, static_cast<int>(action));
  if (m_bBoxOpen) return;
  GuardedBox(title, text, whatToDo);
  // The queue is emptied before acting on it, so an action is carried out once and cannot carry
  // over into a later message.
  const int queued = std::exchange(m_nCloseAction, static_cast<int>(eCloseNone));
  if (queued == eCloseAccept) OnOK();
  if (queued == eCloseCancel) OnCancel();
}

void CCalibratePitchRollSensorDialogBase::OnTick() {
  if (m_bEnded) return;
  // Readings are shown from the stored diagnostics at the pace of the timer, however often
  // diagnostics arrive. A record older than one tick period is not shown again.
  if (m_pLatest && GetCurrentTickCount() - m_dwLatestTick <= kTickMs) {
    for (int device = 0; device < CSensorData::kKindCount; ++device) {
      std::shared_ptr<const CSensorData> record = m_pLatest->Get(device);
      // A variant returns 2 when it has what it needs for this tick. The single-sensor variants do
      // so at the first accepted record, while the KV83 with KV755 lets the loop go on from pitch
      // to roll.
      if (record && AcceptsSensorKind(device) && ShowSensorReading(*record) == 2) break;
    }
  }
  // The first tick makes the dialog ready, after the readings above have had a chance to set the
  // validity flags. m_nReady has to be 1 before the remembered press is replayed, or
  // SoftkeyReleased would only remember it again.
  if (m_nReady == 0) {
    m_nReady = 1;
    if (std::exchange(m_bPressRemembered, false)) SoftkeyReleased(kCalibrateKey);
  } else if (!HasValidReadings() && !m_bBoxOpen && m_bMessageShown) {
    // Valid readings between do not restart the count: five ticks without them end the run.
    if (++m_nReady >= 6) {
      m_nReady = 1;
      ShowSensorError(false);
      HideProgress();
      CancelDialog();
    }
  }
}

void CCalibratePitchRollSensorDialogBase::SoftkeyReleased(int index) {
  if (index != kCalibrateKey || m_bEnded) return;
  if (!m_bSecondStep) ClearInstruction();
  // Before the first tick no reading has been examined, so a press now would be answered with a
  // sensor error. It is kept and replayed by OnTick.
  if (m_nReady == 0) {
    m_bPressRemembered = true;
    return;
  }
  if (!HasValidReadings()) {
    const int answer = ShowSensorError(true);
    if (answer == IDCANCEL) CancelDialog();
    if (answer == IDOK) ResetToFirstStep();
    return;
  }
  if (!m_bSecondStep) {
    // The next usable antenna position becomes the heading from which the turn is measured. It has
    // to be taken before the operator starts slewing, hence on the first press.
    m_bTakeReference = true;
    RestartHeadingTimeout();
    ShowProgress();
    const double deviation = ReadDouble(ESection::eGPS, regid::GPS::BenchMaximumTiltDeviation);
    // The combined variant returns null here because its KV83 request is made later, in Advance.
    // The check leaves m_pRequest as it is in that case.
    if (std::shared_ptr<const CRequest> request = CreateCalibrationRequest(0, deviation)) m_pRequest = request;
    SetCalibrateCaption(false);
  } else {
    const int tolerance = ReadByte(ESection::eKV83, regid::KV83::CalibrationRotationTolerance);
    // The turn can be checked only with two antennas. When it is too small the step is left
    // unchanged, so the operator can slew further and press again.
    if (m_nMastSensorType == eDualGNSS && !m_tracker.HasRotatedEnough(tolerance)) {
      GuardedBox(" ",
                 std::string("Either the machine body has not turned by 180") + kDegreeSign +
                     ", or the orientation of the machine body could not be determined.",
                 "Press OK to continue.");
      return;
    }
    SetCalibrateCaption(false);
    ShowProgress();
    ClearInstruction();
  }
  // Runs after both kinds of press. m_bSecondStep still tells the variant which one it was, so a
  // variant that clears the flag must do so inside its own AfterSoftkey.
  AfterSoftkey();
}

void CCalibratePitchRollSensorDialogBase::ProcessMessage(std::shared_ptr<const CResponse> response) {
  if (!response || m_bEnded) return;
  // An answer to the request in m_pRequest goes to the variant's calibration handler. The KV635
  // variant opts out through UsesCalibrationResponse, because its results arrive as averaged
  // records in the diagnostics and not as a response.
  if (m_pRequest && response->m_dwRequestId == m_pRequest->GetId() && UsesCalibrationResponse()) {
    OnCalibrationResponse(*response);
    return;
  }
  OnOtherResponse(*response);
}

void CCalibratePitchRollSensorDialogBase::ProcessMessage(std::shared_ptr<const CCANSensorDiagnostics> diagnostics) {
  if (!diagnostics || m_bEnded) return;
  m_pLatest = diagnostics;
  m_dwLatestTick = GetCurrentTickCount();
  // The latest record is stored above even when no average is awaited, since OnTick needs it for
  // the display.
  if (!m_bAwaitingAveraged) return;
  for (int device = 0; device < CSensorData::kKindCount; ++device) {
    std::shared_ptr<const CSensorData> record = diagnostics->Get(device);
    // The loop stops at the first record the variant has dealt with. A false result, for a record
    // that is not fresh or not the averaged sensor, lets the next accepted kind have its turn.
    if (record && AcceptsSensorKind(device) && ProcessAveragedReading(*record)) break;
  }
}

void CCalibratePitchRollSensorDialogBase::ProcessMessage(std::shared_ptr<const CAntennaPositionDetails> positions) {
  if (!positions || m_bEnded || m_nMastSensorType != eDualGNSS) return;
  const double east = positions->m_secondPosition.x - positions->m_firstPosition.x;
  const double north = positions->m_secondPosition.y - positions->m_firstPosition.y;
  // Two identical positions give no direction, so a zero distance is refused along with poor
  // position types and values that are not finite.
  const bool usable = positions->m_nFirstPositionType >= 3 && positions->m_nSecondPositionType == 6 &&
                      std::isfinite(east) && std::isfinite(north) && (east != 0 || north != 0);
  // A short loss of position is ignored until the deadline passes. After that an unusable position
  // goes on to the checks below, which raise the GPS error only while a reference is wanted or the
  // second step is active.
  if (!usable && static_cast<LONG>(GetCurrentTickCount() - m_dwHeadingDeadline) < 0) return;
  if (m_bTakeReference) {
    m_bTakeReference = false;
    m_tracker.Reset();
    if (usable) m_tracker.Update(east, north);
    // 1e308 is the mark for no value, used in the same way for the rotation below and for the
    // measured angles in the variants.
    if (!usable || m_tracker.GetStartHeading() == 1e308) ShowGPSError();
    return;
  }
  if (!m_bSecondStep) return;
  if (usable) m_tracker.Update(east, north);
  const double rotation = m_tracker.GetRotation();
  if (!usable || rotation == 1e308) {
    ShowGPSError();
    return;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", rotation * 180.0 / kPi);
  ShowRotation(text);
  // Each usable position grants a new period, so the error needs kHeadingTimeoutMs, ten seconds,
  // without a good one and not ten seconds in total.
  RestartHeadingTimeout();
}

void CCalibratePitchRollSensorDialogBase::ShowGPSError() {
  // Cleared before the box opens, so that averages and positions arriving while it is up do not
  // carry the run forward.
  ClearStepFlags();
  ShowMessage(eCloseCancel, "GPS Error", "GPS positions are unavailable or are of low quality.",
              "Check the GPS diagnostics information.\nPress OK to continue.");
}

LRESULT CCalibratePitchRollSensorDialogBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kWindowTimerMessage) {
    // A timer message that does not match the current timer, such as one still queued after
    // m_pTimer was reset, is consumed without a tick.
    if (MatchesWindowTimer(m_pTimer, wParam)) OnTick();
    return 0;
  }
  return CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::WindowProc(message, wParam, lParam);
}

void CCalibratePitchRollSensorDialogBase::OnOK() {
  // Enter can send OK at any time in a dialog; until a calibration has been completed it has no
  // effect.
  if (!m_bFinished || m_bEnded) return;
  m_bEnded = true;
  m_pTimer.reset();
  // Both overrides return at once when m_bFinished is set, so accepting keeps the new calibration.
  RestorePreviousCalibration();
  m_pRequest.reset();
  HideProgress();
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnOK();
}

bool CCalibratePitchRollSensorDialogBase::EndDialogOnce() {
  if (m_bEnded) return false;
  // Set before anything is published or hidden, so that a message handled meanwhile finds the
  // dialog ended and does nothing.
  m_bEnded = true;
  // A request still held here is one that has not been answered to its end, so its handler is told
  // to stop. Handlers that receive a final answer release m_pRequest first, which keeps this
  // cancel from being sent for a run that is already over.
  if (m_pRequest) {
    HideProgress();
    if (m_pMessage) m_pMessage->Show("Canceling ...", std::string());
    PublishRequestUpdate(0, m_pRequest);
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, "Sending Cancel Pitch Cal request");
  }
  m_pTimer.reset();
  RestorePreviousCalibration();
  m_pRequest.reset();
  if (m_pMessage) m_pMessage->Hide(1000);
  m_bMessageShown = false;
  return true;
}

void CCalibratePitchRollSensorDialogBase::OnCancel() {
  // OnBeforeDestroy calls EndDialogOnce again after this; the second call returns false and
  // repeats nothing.
  if (EndDialogOnce()) CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnCancel();
}

void CCalibratePitchRollSensorDialogBase::OnBeforeDestroy() {
  // Closed by the program: the same steps as Cancel, so a run never outlives its dialog.
  EndDialogOnce();
  m_responses.Reset();
  m_diagnostics.Reset();
  m_positions.Reset();
  if (m_pMessage) m_pMessage->Hide(0);
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnBeforeDestroy();
}

// ---- KV83 ----------------------------------------------------------------------------------------

CCalibrateKV83PitchSensor::CCalibrateKV83PitchSensor(CWnd* parent) : CCalibratePitchRollSensorDialogBase(parent) {
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, "Excavator doing Two step calibration of KV83");
}

std::shared_ptr<const CRequest> CCalibrateKV83PitchSensor::CreateCalibrationRequest(LONG, double largestDeviation) {
  auto request = std::make_shared<const CCANCalibrateKV83Request>(largestDeviation);
  PublishSharedRequest(request);
  return request;
}

bool CCalibrateKV83PitchSensor::AcceptsSensorKind(int deviceId) const {
  return deviceId == kPitchSensor && m_nBodySensor == 1;
}

void CCalibrateKV83PitchSensor::AfterSoftkey() {
  // The first press needs nothing more, since the request itself starts the first position. The
  // second press updates that same request, so it must be kept alive between the two positions.
  if (m_bSecondStep && m_pRequest) PublishRequestUpdate(CCANCalibrateKV83Request::kTakeSecondPosition, m_pRequest);
}

void CCalibrateKV83PitchSensor::ResetToFirstStep() {
  CCalibratePitchRollSensorDialogBase::ResetToFirstStep();
  // The second row holds the body's rotation in this variant. It means nothing in the first step,
  // and the base GoToSecondStep brings it back.
  for (int id : {kRow2Label, kRow2Value, kRow2Units}) ShowItem(id, false);
}

int CCalibrateKV83PitchSensor::ShowSensorReading(const CSensorData& record) {
  const auto* reading = dynamic_cast<const CTypicalSensorData*>(&record);
  const std::string text =
      reading && IsUsableState(record.GetStatus()) ? FormatBodyAngle(reading->m_dValue) : std::string("N/A");
  m_bPitchValid = text != "N/A";
  SetItemText(kRow1Value, text);
  return 2;
}

int CCalibrateKV83PitchSensor::ShowSensorError(bool offerCancel) {
  if (m_bBoxOpen) return IDCANCEL;
  const bool absent = GetDeviceConnectionState(kPitchSensor) == 0;
  const std::string line = absent ? "Check the KV83 connection.\n" : "Check the KV83 firmware version.\n";
  return GuardedBox("Pitch Sensor Error", "Pitch data is not available.",
                    calibration::AppendPressOkOrEsc(offerCancel, line));
}

// The KV83 handler reports its progress on one request: first the position taken, then the end.
// m_pRequest is therefore kept after the first answer and released on all the others.
void CCalibrateKV83PitchSensor::OnCalibrationResponse(const CResponse& response) {
  switch (response.m_lStatus) {
    case CCANCalibrateKV83Request::kFirstPositionTaken:
      GoToSecondStep();
      m_bSecondStep = true;
      RestartHeadingTimeout();
      return;
    case eResponseDone:
      m_pRequest.reset();
      // Must be set before the message, because closing its box leads to OnOK, which does nothing
      // while m_bFinished is false.
      m_bFinished = true;
      ShowMessage(eCloseAccept, " ", kSucceededText, "Press OK to continue.");
      return;
    case 2:
      ClearStepFlags();
      m_pRequest.reset();
      CancelDialog();
      return;
    default:
      m_pRequest.reset();
      WriteCategoryTrace(GetDefaultTraceCategory(), eTraceWarning, "Pitch Cal response %d",
                         static_cast<int>(response.m_lStatus));
      ShowMessage(eCloseNone, "Sensor Calibration Error", kFailedText, "Press OK to continue.");
      // The dialog stays open after a failure, and the operator can begin again from the first
      // position.
      ResetToFirstStep();
      return;
  }
}

// ---- KV635 / KV715 -------------------------------------------------------------------------------

CCalibrateKV635PitchSensor::CCalibrateKV635PitchSensor(CWnd* parent) : CCalibratePitchRollSensorDialogBase(parent) {
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, "Excavator doing Two step calibration of KV635");
  // These are the angles that a cancelled run writes back. They are read once, so several failed
  // attempts, each of which stores zeros, do not overwrite them.
  m_dOpeningPitch = ReadStoreDouble(kKV635PitchCalibrationAngleKey);
  m_dOpeningRoll = ReadStoreDouble(kKV635RollCalibrationAngleKey);
}

std::shared_ptr<const CRequest> CCalibrateKV635PitchSensor::CreateCalibrationRequest(LONG, double) {
  return MakeDataRequest();
}

bool CCalibrateKV635PitchSensor::AcceptsSensorKind(int deviceId) const {
  return (deviceId == kBodySensor || deviceId == kRotationSensorRecord) && (m_nBodySensor == 0 || m_nBodySensor == 3);
}

void CCalibrateKV635PitchSensor::SetUpTexts() {
  SetWindowText("Body Sensor Calibration");
  SetItemText(kRow2Label, "Current roll:");
}

void CCalibrateKV635PitchSensor::ResetToFirstStep() {
  CCalibratePitchRollSensorDialogBase::ResetToFirstStep();
  // Raw angles are measured: the offsets in force come off for the run.
  WriteStoreDoublePair(kKV635PitchCalibrationAngleKey, 0, kKV635RollCalibrationAngleKey, 0);
  PublishConfigurationChange(kBodySensorChange, 0);
  for (int id : {kRow2Label, kRow2Value, kRow2Units}) ShowItem(id, true);
}

void CCalibrateKV635PitchSensor::GoToSecondStep() {
  CCalibratePitchRollSensorDialogBase::GoToSecondStep();
  // Pitch and roll already fill the first two rows here, so the rotation has the third, shown only
  // when two antennas can supply it.
  if (m_nMastSensorType == eDualGNSS)
    for (int id : {kRow3Label, kRow3Value, kRow3Units}) ShowItem(id, true);
}

void CCalibrateKV635PitchSensor::AfterSoftkey() {
  // On the first press SoftkeyReleased has already made the data request through
  // CreateCalibrationRequest, so all that is left is to wait for its average.
  if (!m_bSecondStep) {
    m_bAwaitingAveraged = true;
    m_bSecondReading = false;
    return;
  }
  // A new request is needed for the second position: it moves the request tick forward, and
  // averages from the first position no longer pass IsFreshAverage.
  m_pRequest = MakeDataRequest();
  if (m_pRequest) {
    m_bAwaitingAveraged = true;
    m_bSecondReading = true;
  }
  // Ends the rotation tracking, as the turn has been checked. From here m_bSecondReading, and not
  // this flag, tells which position is being averaged.
  m_bSecondStep = false;
}

int CCalibrateKV635PitchSensor::ShowSensorReading(const CSensorData& record) {
  const PitchRollReading reading = ReadPitchRoll(record);
  if (!reading.m_bPresent || !IsUsableState(record.GetStatus())) return 2;
  const std::string pitch = FormatBodyAngle(reading.m_dPitch), roll = FormatBodyAngle(reading.m_dRoll);
  m_bPitchValid = pitch != "N/A";
  m_bRollValid = roll != "N/A";
  SetItemText(kRow1Value, pitch);
  SetItemText(kRow2Value, roll);
  return 2;
}

bool CCalibrateKV635PitchSensor::ProcessAveragedReading(const CSensorData& candidate) {
  if (!m_bAwaitingAveraged || !IsFreshAverage(candidate)) return false;
  const PitchRollReading reading = ReadPitchRoll(candidate);
  const CAveragingDoubleBuffer& pitch = reading.m_pitchAverage;
  const CAveragingDoubleBuffer& roll = reading.m_rollAverage;
  TraceCategory* log = GetDefaultTraceCategory();
  const bool empty =
      pitch.m_dwCount == 0 || roll.m_dwCount == 0 || !std::isfinite(pitch.GetMean()) || !std::isfinite(roll.GetMean());
  // Written as a negated "less or equal" so that a variance that is not a number also counts as
  // noisy. With the limit of (0.0175 rad)^2, or 0.00030625, a variance of 0.0004 is refused; it
  // stands for a spread of 0.02 rad, about 1.1 degrees.
  const bool noisy = !empty && !(pitch.GetVariance() <= calibration::kBodyVarianceLimit &&
                                 roll.GetVariance() <= calibration::kBodyVarianceLimit);
  if (empty || noisy) {
    // Waiting ends before the box opens, so further averaged records cannot raise the same error
    // again.
    m_bAwaitingAveraged = false;
    m_pRequest.reset();
    if (empty) {
      ShowMessage(eCloseNone, "Sensor Calibration Error", kFailedText, "Press OK to continue.");
    } else {
      WriteCategoryTrace(log, eTraceWarning, "KV635 Calibration: Data too noisy (pitch var=%.15lg, roll var=%.15lg)",
                         pitch.GetVariance(), roll.GetVariance());
      ShowMessage(eCloseNone, "Sensor Calibration Error", "Sensor Calibration Error", "Press OK to continue.");
    }
    if (!IsFinished()) ResetToFirstStep();
    return true;
  }
  m_bAwaitingAveraged = false;
  WriteCategoryTrace(log, eTraceInfo,
                     "KV635 Calibration (reading %s): Pitch Mean:%.15lg Pitch Var:%.15lg Roll Mean:%.15lg Roll "
                     "Var:%.15lg  Readings:%d",
                     m_bSecondReading ? "2/2" : "1/2", pitch.GetMean(), pitch.GetVariance(), roll.GetMean(),
                     roll.GetVariance(), static_cast<int>(pitch.m_dwCount));
  if (!m_bSecondReading) {
    m_dFirstPitch = pitch.GetMean();
    m_dFirstRoll = roll.GetMean();
    GoToSecondStep();
    m_bSecondStep = true;
  } else {
    m_dSecondPitch = pitch.GetMean();
    m_dSecondRoll = roll.GetMean();
    CompleteCalibration();
  }
  return true;
}

void CCalibrateKV635PitchSensor::CompleteCalibration() {
  CCalibratePitchRollSensorDialogBase::CompleteCalibration();
  // With an offset of 0.02 rad on a slope of 0.05 rad the readings are 0.07 and -0.03; their mean
  // is 0.02 and the slope has dropped out. This holds only because the offsets in force were set
  // to zero for the run.
  WriteStoreDoublePair(kKV635PitchCalibrationAngleKey, (m_dFirstPitch + m_dSecondPitch) / 2,
                       kKV635RollCalibrationAngleKey, (m_dFirstRoll + m_dSecondRoll) / 2);
  PublishConfigurationChange(kBodySensorChange, 0);
  // From this point RestorePreviousCalibration leaves the store alone, so the new angles survive
  // the closing of the dialog.
  m_bFinished = true;
  m_pRequest.reset();
  ShowMessage(eCloseAccept, " ", kSucceededText, "Press OK to continue.");
}

void CCalibrateKV635PitchSensor::RestorePreviousCalibration() {
  if (m_bFinished) return;
  WriteStoreDoublePair(kKV635PitchCalibrationAngleKey, m_dOpeningPitch, kKV635RollCalibrationAngleKey, m_dOpeningRoll);
  PublishConfigurationChange(kBodySensorChange, 0);
}

int CCalibrateKV635PitchSensor::ShowSensorError(bool offerCancel) {
  if (m_bBoxOpen) return IDCANCEL;
  const bool absent = GetDeviceConnectionState(kBodySensor) == 0;
  const std::string line = absent ? "Check the KV635/KV715 connection.\n" : "Check the KV635/KV715 firmware version.\n";
  return GuardedBox("Body Sensor Error", "Body sensor data is not available.",
                    calibration::AppendPressOkOrEsc(offerCancel, line));
}

// ---- KV83 with KV755 -------------------------------------------------------------------------------

CCalibrateKV83_KV755PitchSensor::CCalibrateKV83_KV755PitchSensor(CWnd* parent)
    : CCalibratePitchRollSensorDialogBase(parent) {
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo,
                     "Excavator doing Two step calibration of KV83 / KV755 combo");
}

bool CCalibrateKV83_KV755PitchSensor::AcceptsSensorKind(int deviceId) const {
  return (deviceId == kPitchSensor || deviceId == kRollSensor) && m_nBodySensor == 2;
}

void CCalibrateKV83_KV755PitchSensor::SetUpTexts() {
  SetWindowText("Body Sensor Calibration");
  SetItemText(kRow2Label, "Current roll:");
  // The KV755 is zeroed once for each dialog, before any roll is measured. The answer is handled
  // in OnOtherResponse, and the request is kept so that it can be recognised by id.
  m_pZeroRequest = std::make_shared<const calibration::CZeroSensorRequest>(kRollSensor);
  PublishSharedRequest(m_pZeroRequest);
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, "Zero KV755MachineRoll Sensor");
}

std::shared_ptr<const CRequest> CCalibrateKV83_KV755PitchSensor::CreateCalibrationRequest(LONG, double) {
  // Roll comes first: the averaging starts now, Advance moves from state 0 to 1, and m_pRequest
  // stays empty until the first roll average is in.
  m_pRollRequest = MakeDataRequest();
  Advance();
  return m_pRequest;
}

void CCalibrateKV83_KV755PitchSensor::ClearCombinedState() {
  // The zeroed mark stays: the KV755 was zeroed once at the start and must get its zero back.
  m_bPitchStep = m_bRollStep = false;
  m_nState = 0;
  m_bSecondStep = false;
  m_bSecondRollNext = false;
}

// Takes the run one stage further each time an awaited event arrives. The numbers are not in
// running order; a full run goes 0, 1, 2, 6, 8, 5, 7, 9: first roll averaging, KV83 first
// position, turning the body, KV83 second position, second roll averaging, sending the roll
// offset, finished. A stage whose result is still absent returns unchanged.
void CCalibrateKV83_KV755PitchSensor::Advance() {
  switch (m_nState) {
    case 0:
      if (m_pRollRequest) m_nState = 1;
      return;
    case 1:
      if (m_dFirstRoll == 1e308) return;
      // The first roll is stored, so the next average belongs to the second position.
      m_bSecondRollNext = true;
      m_bSecondStep = true;
      m_pRequest = std::make_shared<const CCANCalibrateKV83Request>(
          ReadDouble(ESection::eGPS, regid::GPS::BenchMaximumTiltDeviation));
      PublishSharedRequest(m_pRequest);
      m_nState = 2;
      return;
    case 2:
      if (!m_pRequest) return;
      m_bPitchStep = true;
      GoToSecondStep();
      m_bSecondStep = true;
      RestartHeadingTimeout();
      m_nState = 6;
      return;
    case 6:
      if (m_pRequest) m_nState = 8;
      return;
    case 8:
      // The KV83 has finished both positions. Releasing its request keeps a later Cancel from
      // addressing it, and the roll can now be averaged with the body still in the second
      // position.
      m_pRequest.reset();
      m_nState = 5;
      m_bAwaitingAveraged = true;
      m_pRollRequest = MakeDataRequest();
      // Enters state 5, which returns straight away until the second roll average has been stored.
      Advance();
      return;
    case 5:
      if (m_dSecondRoll == 1e308) return;
      // Until now m_pRollRequest was an averaging request whose responses are ignored. This flag
      // lets OnOtherResponse act on the answer to the roll calibration sent next. The state is
      // moved to 7 before sending, so that answer finds the right stage.
      m_bRollStep = true;
      m_nState = 7;
      CompleteCalibration();
      return;
    case 7:
      m_pRollRequest.reset();
      m_bFinished = true;
      m_nState = 9;
      ShowMessage(eCloseAccept, " ", kSucceededText, "Press OK to continue.");
      return;
    default: return;
  }
}

void CCalibrateKV83_KV755PitchSensor::AfterSoftkey() {
  if (!m_bSecondStep) {
    m_bAwaitingAveraged = true;
    return;
  }
  if (m_pRequest) {
    PublishRequestUpdate(CCANCalibrateKV83Request::kTakeSecondPosition, m_pRequest);
    Advance();
    return;
  }
  // A second press without a KV83 request has nothing to continue, so the run begins again.
  ClearCombinedState();
  ResetToFirstStep();
}

void CCalibrateKV83_KV755PitchSensor::ResetToFirstStep() {
  CCalibratePitchRollSensorDialogBase::ResetToFirstStep();
  // Advance takes 1e308 as "not measured yet". Left over from an earlier attempt, old values would
  // let states 1 and 5 pass without a new average.
  m_dFirstRoll = m_dSecondRoll = 1e308;
  for (int id : {kRow2Label, kRow2Value, kRow2Units}) ShowItem(id, true);
}

void CCalibrateKV83_KV755PitchSensor::GoToSecondStep() {
  CCalibratePitchRollSensorDialogBase::GoToSecondStep();
  if (m_nMastSensorType == eDualGNSS)
    for (int id : {kRow3Label, kRow3Value, kRow3Units}) ShowItem(id, true);
}

int CCalibrateKV83_KV755PitchSensor::ShowSensorReading(const CSensorData& record) {
  const int device = record.GetKind();
  const auto* reading = dynamic_cast<const CTypicalSensorData*>(&record);
  const std::string text =
      reading && IsUsableState(record.GetStatus()) ? FormatBodyAngle(reading->m_dValue) : std::string("N/A");
  if (device == kPitchSensor) {
    m_bPitchValid = text != "N/A";
    SetItemText(kRow1Value, text);
  } else {
    m_bRollValid = text != "N/A";
    SetItemText(kRow2Value, text);
  }
  // Tells the tick loop when both sensors have been shown. Pitch (26) differs from the starting
  // value 95 and gives 1, so the loop goes on; roll (32) differs again and gives 2, which ends it.
  // At the next tick pitch brings the count back to 1. If only one sensor reports, the count does
  // not change.
  if (device != m_nLastDevice) {
    m_nLastDevice = device;
    m_nAlternation = m_nAlternation >= 2 ? 1 : m_nAlternation + 1;
  }
  return m_nAlternation;
}

void CCalibrateKV83_KV755PitchSensor::FailRun() {
  m_bAwaitingAveraged = false;
  ClearCombinedState();
  m_pRequest.reset();
  m_pRollRequest.reset();
}

bool CCalibrateKV83_KV755PitchSensor::ProcessAveragedReading(const CSensorData& candidate) {
  // Pitch records are passed over, since the KV83 handler measures pitch itself; only the KV755 is
  // averaged here.
  if (!m_bAwaitingAveraged || candidate.GetKind() != kRollSensor || !IsFreshAverage(candidate)) return false;
  const auto* reading = dynamic_cast<const CTypicalSensorData*>(&candidate);
  if (!reading) return false;
  const CAveragingDoubleBuffer& roll = reading->m_average;
  TraceCategory* log = GetDefaultTraceCategory();
  if (roll.m_dwCount == 0 || !std::isfinite(roll.GetMean())) {
    // The run is wound back before the box opens, so nothing arriving in the meantime can advance
    // it.
    FailRun();
    ShowMessage(eCloseNone, "Sensor Calibration Error", kFailedText, "Press OK to continue.");
    if (!IsFinished()) ResetToFirstStep();
    return true;
  }
  if (!(roll.GetVariance() <= calibration::kBodyVarianceLimit)) {
    WriteCategoryTrace(log, eTraceWarning, "KV755 Calibration: Data too noisy (roll var=%.15lg)", roll.GetVariance());
    FailRun();
    ShowMessage(eCloseNone, "Sensor Calibration Error", "Sensor Calibration Error", "Press OK to continue.");
    if (!IsFinished()) ResetToFirstStep();
    return true;
  }
  m_bAwaitingAveraged = false;
  WriteCategoryTrace(log, eTraceInfo, "KV755 Calibration (reading %s): Roll Mean:%.15lg Roll Var:%.15lg  Readings:%d",
                     m_bSecondRollNext ? "2/2" : "1/2", roll.GetMean(), roll.GetVariance(),
                     static_cast<int>(roll.m_dwCount));
  (m_bSecondRollNext ? m_dSecondRoll : m_dFirstRoll) = roll.GetMean();
  Advance();
  return true;
}

void CCalibrateKV83_KV755PitchSensor::CompleteCalibration() {
  CCalibratePitchRollSensorDialogBase::CompleteCalibration();
  // The midpoint of the two readings, as for the dual-axis sensor: 0.03 and -0.01 rad give 0.03 +
  // (-0.04) * 0.5 = 0.01 rad. It is sent to the sensor and not stored by the dialog, so the run is
  // finished only when the KV755 confirms it.
  const double offset = m_dFirstRoll + (m_dSecondRoll - m_dFirstRoll) * 0.5;
  m_pRollRequest =
      std::make_shared<const calibration::CCalibrateSensorRequest>(calibration::kCalibrateRequest, kRollSensor, offset);
  PublishSharedRequest(m_pRollRequest);
}

void CCalibrateKV83_KV755PitchSensor::RestorePreviousCalibration() {
  // There is nothing to undo if the zeroing was never confirmed, and after a finished run the new
  // offset must stay.
  if (m_bFinished || !m_bZeroed) return;
  m_pZeroRequest.reset();
  PublishSharedRequest(std::make_shared<const calibration::CZeroSensorRestoreRequest>(kRollSensor));
}

int CCalibrateKV83_KV755PitchSensor::ShowSensorError(bool offerCancel) {
  if (m_bBoxOpen) return IDCANCEL;
  const int pitchState = GetDeviceConnectionState(kPitchSensor), rollState = GetDeviceConnectionState(kRollSensor);
  // Firmware is named only when both sensors are connected and at least one is in state 4. With
  // pitch in state 4 and roll in state 0 the text asks for the connection to be checked.
  const bool firmware = pitchState != 0 && rollState != 0 && (pitchState == 4 || rollState == 4);
  const auto line = [&](const char* name) {
    return calibration::AppendPressOkOrEsc(
        offerCancel, std::string("Check the ") + name + (firmware ? " firmware version.\n" : " connection.\n"));
  };
  // Pitch is reported first when both are missing, so a single box appears. With both readings
  // valid the method returns IDCANCEL without a box.
  if (!m_bPitchValid) return GuardedBox("Pitch Sensor Error", "Pitch data is not available.", line("KV83"));
  if (!m_bRollValid) {
    return firmware ? GuardedBox("Slope Sensor Error", "Slope data is not available.", line("KV755"))
                    : GuardedBox("Roll Sensor Error", "Roll sensor data is not available.", line("KV755"));
  }
  return IDCANCEL;
}

void CCalibrateKV83_KV755PitchSensor::OnCalibrationResponse(const CResponse& response) {
  const LONG code = response.m_lStatus;
  // Both codes simply move the run on; m_nState decides what the step means, so the order of the
  // answers matters and not which of the two arrived.
  if (code == eResponseDone || code == CCANCalibrateKV83Request::kFirstPositionTaken) {
    Advance();
    return;
  }
  m_pRequest.reset();
  if (code == 2) {
    ClearStepFlags();
    CancelDialog();
    return;
  }
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceWarning, "Pitch Cal response %d", static_cast<int>(code));
  ShowMessage(eCloseNone, "Sensor Calibration Error", kFailedText, "Press OK to continue.");
  ClearCombinedState();
  if (!IsFinished()) ResetToFirstStep();
}

bool CCalibrateKV83_KV755PitchSensor::OnOtherResponse(const CResponse& response) {
  const LONG code = response.m_lStatus;
  TraceCategory* log = GetDefaultTraceCategory();
  if (m_pZeroRequest && response.m_dwRequestId == m_pZeroRequest->GetId()) {
    if (code == eResponseDone) {
      m_pZeroRequest.reset();
      // Only a confirmed zeroing sets the mark that makes RestorePreviousCalibration send the
      // restore request.
      m_bZeroed = true;
    } else if (code == 1 || code == 3 || code == 4) {
      m_pZeroRequest.reset();
      ShowSensorError(false);
      WriteCategoryTrace(log, eTraceWarning, "Failed to Zero the KV755: response code = %d", static_cast<int>(code));
      ClearStepFlags();
      CancelDialog();
    } else {
      WriteCategoryTrace(log, eTraceInfo, "Zero Request for the KV755 returned response code %d",
                         static_cast<int>(code));
    }
    return true;
  }
  if (m_bRollStep && m_pRollRequest && response.m_dwRequestId == m_pRollRequest->GetId()) {
    if (code == eResponseDone) {
      Advance();
      return true;
    }
    // Released on every answer but success, so a repeated response with the same id is no longer
    // taken for this run's.
    m_pRollRequest.reset();
    if (code == 2) {
      ClearStepFlags();
      CancelDialog();
      return true;
    }
    WriteCategoryTrace(log, eTraceWarning, "Pitch Cal response %d", static_cast<int>(code));
    ShowMessage(eCloseNone, "Sensor Calibration Error", kFailedText, "Press OK to continue.");
    ClearCombinedState();
    if (!IsFinished()) ResetToFirstStep();
    return true;
  }
  return false;
}

// ---- Opening --------------------------------------------------------------------------------------

INT_PTR RunBodySensorCalibration(int bodySensor, CWnd* parent) {
  // DoModal returns only when the dialog has closed, so each dialog can live on the stack for the
  // length of its run.
  switch (bodySensor) {
    case 0:
    case 3: {
      CCalibrateKV635PitchSensor dialog(parent);
      return dialog.DoModal();
    }
    case 1: {
      CCalibrateKV83PitchSensor dialog(parent);
      return dialog.DoModal();
    }
    case 2: {
      CCalibrateKV83_KV755PitchSensor dialog(parent);
      return dialog.DoModal();
    }
    default: return 0;
  }
}

}  // namespace excavator
