/*
 * Runs a one-position sensor calibration as a state machine fed by request answers, sensor
 * diagnostics and a window timer. OnOK leaves eReady for eZeroing, the zero's answer leads to
 * eMeasuring, an accepted average to eCalibrating, and the final answer closes the sheet.
 * m_pRequest holds the request whose answers still count, so resetting or replacing it makes late
 * answers fall through. BackToReady is the shared way out of a step that failed, ran out of time
 * or was cancelled. What differs between sensors comes from the variant built by the Make
 * functions and from switches on its device number.
 */
#include "Kelvor/dialogs/calibration/IndividualSensorCalDialog.h"

#include <cmath>
#include <cstdio>

#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/runscreen/KelvorInfoScreenDisplayLine.h"
#include "Kelvor/wizard/MachineConfigurationPages.h"
#include "SharedLib/format/AngleFormatter.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceCategory.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "devices/sensors/TypicalSensorData.h"
#include "host/kernel/Tick.h"
#include "settings/schema/MachineCodes.h"
#include "settings/schema/MachineSections.h"
#include "settings/schema/SensorSections.h"

namespace calibration {

namespace {

// Same value as the initial m_dReading. It is a finite double, so std::isfinite alone would take
// it for a real reading.
constexpr double kNoValue = 1e308;
constexpr const char* kNotAvailable = "N/A";

// True for NaN, the infinities and magnitudes from 1e300 up. The threshold sits below kNoValue, so
// the marker is caught without an exact floating-point comparison.
bool IsAbsent(double value) { return !std::isfinite(value) || std::fabs(value) >= 1e300; }

// Drops the sign: a ratio of -0.02 gives "2.00". The direction has to come from the glyph that
// FormatReading appends to the unit.
std::string Percent(double ratio) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", std::fabs(ratio) * 100.0);
  return text;
}

}  // namespace

IndividualSensorVariant MakeBladePitchVariant() {
  IndividualSensorVariant v;
  v.m_nDevice = kBladePitchSensor;
  const int type = ReadMachineType();
  v.m_strCaption = type == eExcavator || type == eBackhoeLoader ? "Calibrate Body Sensor(s)" : "Calibrate Pitch Sensor";
  v.m_strInstructions = GetMastSensorType() == eDualGNSS ? "Park with the left mast vertical, and press 'Calibrate'."
                                                         : "Park with the mast vertical, and press 'Calibrate'.";
  v.m_strUnit = "°";
  // The picture number passed in is a base that the lookup adapts to the machine type: 473 stays
  // 473 on a dozer and becomes 4437 on a grader.
  v.m_nBitmap = static_cast<int>(GetMountingPictureForMachine(473, type));
  return v;
}

IndividualSensorVariant MakeBladeSlopeVariant() {
  IndividualSensorVariant v;
  v.m_nDevice = kBladeSlopeSensor;
  v.m_strCaption = "Calibrate Slope Sensor";
  v.m_strInstructions =
      "Park with the blade as level as possible. Enter the measured blade slope and press 'Calibrate'.";
  v.m_strUnit = "%";
  // A non-empty label is what makes the constructor create the slope entry, which in turn makes
  // MeasuredSlope count in Calibrate.
  v.m_strEntryLabel = "Measured blade slope:";
  v.m_nEntryGlyphMode = 0;
  v.m_nBitmap = 492;
  return v;
}

IndividualSensorVariant MakeMainfallVariant() {
  IndividualSensorVariant v;
  v.m_nDevice = kMainfallSensor;
  v.m_strCaption = "Calibrate Mainfall Sensor";
  v.m_strInstructions = "Park with the machine on flat ground, and press 'Calibrate'.";
  v.m_strUnit = "%";
  v.m_strEntryLabel = "Measured mainfall:";
  v.m_nEntryGlyphMode = 1;
  // The sensor's mounting as the machine configuration wizard shows it for this machine.
  v.m_nBitmap = static_cast<int>(GetMountingPictureForMachine(
      ReadByte(ESection::eKV755Tilt, regid::KV755Tilt::MainfallSensorInverted) != 0 ? 474 : 473, ReadMachineType()));
  return v;
}

IndividualSensorVariant MakeRotationVariant() {
  IndividualSensorVariant v;
  v.m_nDevice = kRotationSensor;
  v.m_strCaption = "Calibrate Rotation Sensor";
  v.m_strInstructions = "Park with the blade square, and press 'Calibrate'.";
  v.m_strUnit = "°";
  v.m_nBitmap = 542;
  return v;
}

// Takes radians and writes both strings on each path. An absent reading breaks out of the switch
// to the shared "N/A" at the end, leaving the unit without a glyph. The glyph functions receive
// the formatted text as well as the reading, so the value must be formatted first. For the slope
// sensors, 0.05 rad has a tangent of 0.05004 and shows as "5.00".
void CIndividualSensorCalDialog::FormatReading(int device, double reading, std::string* value, std::string* unit) {
  switch (device) {
    case kBladePitchSensor:
      *unit = "°";
      if (IsAbsent(reading)) break;
      *value = FormatAngleDegrees(reading, false);
      *unit += GetPitchGlyphForText(reading, *value);
      return;
    case kBladeSlopeSensor:
    case kMainfallSensor:
      *unit = "%";
      if (IsAbsent(reading)) break;
      *value = Percent(std::tan(reading));
      *unit +=
          device == kBladeSlopeSensor ? GetSlopeGlyphForText(reading, *value) : GetPitchGlyphForText(reading, *value);
      return;
    default:
      *unit = "°";
      if (IsAbsent(reading)) break;
      *value = FormatAngleDegrees(-reading, false);  // the rotation shows its negated value
      return;
  }
  *value = kNotAvailable;
}

CIndividualSensorCalDialog::CIndividualSensorCalDialog(IndividualSensorVariant variant, CWnd* parent)
    : CSubscribingDialog(kDialogId, parent), m_variant(std::move(variant)) {
  // Whether m_pEntry exists is decided here once; later code tests the pointer instead of the
  // device number. It must exist before DoDataExchange, which binds it to its controls.
  if (!m_variant.m_strEntryLabel.empty()) {
    m_pEntry = std::make_unique<CSlope_Edit>(ReadDisplayUnitsKey("Display.Units.Crossfall", 1), kEntry, kEntryUnit,
                                             false, false);
    m_pEntry->SetGlyphMode(m_variant.m_nEntryGlyphMode);
  }
}

CIndividualSensorCalDialog::~CIndividualSensorCalDialog() { Release(); }

void CIndividualSensorCalDialog::DoDataExchange(CDataExchange* exchange) {
  CSubscribingDialog::DoDataExchange(exchange);
  // Data exchange can run more than once for a dialog, but DDX_Control may attach a control only
  // once. A picture that already has a window means the binding is done.
  if (m_picture.m_hWnd) return;
  DDX_Control(exchange, kPicture, m_picture);
  DDX_Control(exchange, kReadingUnit, m_readingUnit);
  if (m_pEntry) m_pEntry->DoDataExchange(exchange);
}

void CIndividualSensorCalDialog::SetState(int state) {
  m_nState = state;
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceDebug, "Individual Sensor Calibration: New State: %d", state);
}

// Reaches eReady only for a connected sensor. Without a connection the sheet ends with IDOK while
// the state is still eStart, so nothing was sent and OnBeforeDestroy has nothing to restore.
void CIndividualSensorCalDialog::OnAfterInit() {
  CSubscribingDialog::OnAfterInit();
  m_message = std::make_unique<CActionMessageWindow>(this);
  if (m_nState != eStart) return;
  if (!IsDeviceConnected(m_variant.m_nDevice)) {
    ::SetDlgItemText(m_hWnd, kReading, kNotAvailable);
    ShowCalibrationMessage(ECalibrationMessage::eNotConnected, m_variant.m_nDevice);
    GetDialogSheet().EndDialog(IDOK);
    return;
  }
  FillScreen();
  if (m_pEntry) {
    // The entry starts at zero, so an operator who types nothing has nothing taken off the mean.
    m_pEntry->SetSlope(0, true);
    if (CSoftkeyButtonArray* keys = GetSoftkeyButtons())
      m_pEntry->SetCompanionControls(keys->GetButton(kSignKey).get(), nullptr);
  }
  SetState(eReady);
}

// Serves both as first fill and as reset after a failed step: it brings back the "Calibrate"
// caption that OnOK blanked and shows "N/A" until the next diagnostics record arrives. It leaves
// m_dReading and the typed slope alone.
void CIndividualSensorCalDialog::FillScreen() {
  GetDialogSheet().SetWindowText(m_variant.m_strCaption.c_str());
  SetWindowText(m_variant.m_strCaption.c_str());
  ::SetDlgItemText(m_hWnd, kInstructions, m_variant.m_strInstructions.c_str());
  m_readingUnit.SetWindowText(m_variant.m_strUnit.c_str());
  if (m_variant.m_nBitmap) m_picture.SetBitmap(m_variant.m_nBitmap);
  const bool entry = m_pEntry != nullptr;
  // The entry controls are looked up for all sensors and hidden for those without an entry.
  for (int id : {kEntry, kEntryUnit, kEntryLabel})
    if (CWnd* control = GetDlgItem(id)) control->ShowWindow(entry ? SW_SHOW : SW_HIDE);
  if (entry) ::SetDlgItemText(m_hWnd, kEntryLabel, m_variant.m_strEntryLabel.c_str());
  if (CSoftkeyButtonArray* keys = GetSoftkeyButtons())
    if (std::shared_ptr<CQM_SoftkeyButton> calibrate = keys->GetButton(kCalibrateKey))
      calibrate->SetCaption("Calibrate", 0);
  ::SetDlgItemText(m_hWnd, kReading, kNotAvailable);
}

void CIndividualSensorCalDialog::ShowReading() {
  std::string value, unit;
  FormatReading(m_variant.m_nDevice, m_dReading, &value, &unit);
  ::SetDlgItemText(m_hWnd, kReading, value.c_str());
  m_readingUnit.SetWindowText(unit.c_str());
}

std::string CIndividualSensorCalDialog::GetReadingText() const {
  // Zero-filled, so a missing control yields an empty string. Text beyond 63 characters is cut.
  char text[64] = {};
  ::GetDlgItemText(m_hWnd, kReading, text, sizeof text);
  return text;
}

std::string CIndividualSensorCalDialog::GetReadingUnitText() const {
  return m_readingUnit.m_hWnd ? m_readingUnit.GetText() : std::string();
}

std::string CIndividualSensorCalDialog::GetInstructionsText() const {
  char text[512] = {};
  ::GetDlgItemText(m_hWnd, kInstructions, text, sizeof text);
  return text;
}

// Drops whatever is in flight. A restore request is exempt from cancelling, because stopping it
// could leave the sensor zeroed; the dialog merely lets go of it. Callers that already have their
// answer reset m_pRequest first, so no cancel goes out for a finished request.
void CIndividualSensorCalDialog::Release() {
  // A step still running is stopped: its handler drops the request.
  if (m_pRequest && m_pRequest->GetType() != kRestoreZeroRequest) PublishRequestUpdate(0, m_pRequest);
  m_pRequest.reset();
  m_pDataRequest.reset();
  m_pDeadline.reset();
}

// Assigning the new timer replaces the previous step's, so one deadline at most is held at a time.
void CIndividualSensorCalDialog::StartDeadline(DWORD ms) { m_pDeadline = StartWindowTimer(m_hWnd, ms, false); }

// Release must come first: it cancels the running step through m_pRequest, which the restore
// request then overwrites. With withMessage false the message argument is ignored.
void CIndividualSensorCalDialog::BackToReady(bool withMessage, ECalibrationMessage message) {
  Release();
  // The sensor gets back the calibration the zero took away.
  m_pRequest = std::make_shared<const CZeroSensorRestoreRequest>(m_variant.m_nDevice);
  PublishSharedRequest(m_pRequest);
  // Set before a message box opens, so a deadline or answer handled meanwhile no longer finds a
  // running step to fail a second time.
  SetState(eReady);
  if (withMessage) {
    if (message == ECalibrationMessage::eCalibrationFailed) ::SetDlgItemText(m_hWnd, kReading, kNotAvailable);
    if (message == ECalibrationMessage::eCalibrationFailed && m_variant.m_nDevice == kBladeSlopeSensor) {
      ShowMessageBoxStrings("Sensor Calibration Error",
                            "The " + GetSensorName(kBladeSlopeSensor) + " calibration failed.",
                            "Ensure the blade slope sensor is mounted parallel to the blade and check the measured "
                            "slope value.\n\nPress OK to continue.");
    } else {
      ShowCalibrationMessage(message, m_variant.m_nDevice);
    }
  }
  if (m_message) m_message->Hide(1000);
  // Comes after the box, so the failure's "N/A" and the blank key stay visible behind it. The
  // window check covers a dialog whose window no longer exists.
  if (m_hWnd) FillScreen();
}

void CIndividualSensorCalDialog::SoftkeyReleased(int index) {
  if (index == kCalibrateKey) OnOK();
  // The sign can change only before Calibrate is pressed; Calibrate reads the entry after
  // averaging, so a later flip would alter the result.
  if (index == kSignKey && m_pEntry && m_nState == eReady) m_pEntry->ToggleSign();
}

// Reached from the Calibrate key and from Enter. The state check makes repeated presses during a
// step do nothing.
void CIndividualSensorCalDialog::OnOK() {
  if (m_nState != eReady) return;
  // Refuses before anything is sent, so the sensor keeps its calibration and no restore is needed.
  if (IsAbsent(m_dReading)) {
    ::SetDlgItemText(m_hWnd, kReading, kNotAvailable);
    ShowCalibrationMessage(ECalibrationMessage::eDataNotAvailable, m_variant.m_nDevice);
    FillScreen();
    return;
  }
  if (CSoftkeyButtonArray* keys = GetSoftkeyButtons())
    if (std::shared_ptr<CQM_SoftkeyButton> calibrate = keys->GetButton(kCalibrateKey))
      calibrate->SetCaption(std::string(), 0);
  if (m_message) m_message->Show("Calibrating...", std::string());
  // Overwrites a restore request that may still be held from an earlier failure; the answer to
  // that one then no longer matches and is ignored.
  m_pRequest = std::make_shared<const CZeroSensorRequest>(m_variant.m_nDevice);
  PublishSharedRequest(m_pRequest);
  StartDeadline(kZeroDeadlineMs);
  SetState(eZeroing);
}

// The same request is held twice: as m_pRequest its time-out is recognised by id. m_dwStart is
// taken before publishing, so averages stamped earlier can be told from those of this step.
void CIndividualSensorCalDialog::StartMeasuring() {
  m_pDataRequest = MakeSensorDataRequest();
  m_pRequest = m_pDataRequest;
  m_dwStart = GetTickCount();
  StartDeadline(kMeasureDeadlineMs);
  SetState(eMeasuring);
  PublishSharedRequest(m_pDataRequest);
}

// Returns a ratio, not an angle: 2 % is 0.02. A missing, invalid or absent entry counts as 0,
// which leaves the mean unchanged.
double CIndividualSensorCalDialog::MeasuredSlope() {
  if (!m_pEntry) return 0;
  double slope = 0;
  return m_pEntry->GetSlope(&slope) == eSlopeValid && !IsAbsent(slope) ? slope : 0;
}

// The mean is in radians and the entry is a ratio, hence the arctangent. A mean of 0.05 with 2 %
// typed sends 0.05 - 0.019997 = 0.030003. Pitch and rotation send the mean as it is.
void CIndividualSensorCalDialog::Calibrate(double mean) {
  double value = mean;
  if (m_variant.m_nDevice == kBladeSlopeSensor || m_variant.m_nDevice == kMainfallSensor)
    value = mean - std::atan(MeasuredSlope());
  m_pDataRequest.reset();
  m_pRequest = std::make_shared<const CCalibrateSensorRequest>(kCalibrateRequest, m_variant.m_nDevice, value);
  StartDeadline(kCalibrateDeadlineMs);
  SetState(eCalibrating);
  PublishSharedRequest(m_pRequest);
}

void CIndividualSensorCalDialog::ProcessMessage(std::shared_ptr<const CResponse> response) {
  // Answers to requests that were replaced or dropped stop here, since their id differs from the
  // held one's.
  if (!response || !m_pRequest || response->m_dwRequestId != m_pRequest->GetId()) return;
  const LONG status = response->m_lStatus;
  if (status != eResponseDone && status != eResponseFailed && status != eResponseNoAnswerInTime &&
      status != eResponseTimedOut)
    return;
  const bool timedOut = status == eResponseNoAnswerInTime || status == eResponseTimedOut;
  // Tested ahead of the state, because a restore is pending while the dialog is already back in
  // eReady. Its outcome is not shown.
  if (m_pRequest->GetType() == kRestoreZeroRequest) {
    m_pRequest.reset();
    return;
  }
  switch (m_nState) {
    case eZeroing:
      // The request has been answered; resetting it keeps Release from cancelling it on the
      // failure path.
      m_pRequest.reset();
      if (status == eResponseDone) return StartMeasuring();
      return BackToReady(true, timedOut ? ECalibrationMessage::eTimedOut : ECalibrationMessage::eCalibrationFailed);
    case eMeasuring:
      // Only the data request's time-out matters: its other answers are no measurement.
      if (timedOut) return BackToReady(true, ECalibrationMessage::eTimedOut);
      return;
    case eCalibrating: {
      m_pRequest.reset();
      if (status != eResponseDone)
        return BackToReady(true, timedOut ? ECalibrationMessage::eTimedOut : ECalibrationMessage::eCalibrationFailed);
      m_pDeadline.reset();
      if (m_message) m_message->Hide(1000);
      const std::string text = "The " + GetSensorName(m_variant.m_nDevice) +
                               " sensor was calibrated successfully. Press 'Finish' to close this window.";
      ::SetDlgItemText(m_hWnd, kInstructions, text.c_str());
      if (CSoftkeyButtonArray* keys = GetSoftkeyButtons()) {
        if (std::shared_ptr<CQM_SoftkeyButton> finish = keys->GetButton(kCalibrateKey)) finish->SetCaption("Finish", 0);
        if (m_pEntry)
          if (std::shared_ptr<CQM_SoftkeyButton> sign = keys->GetButton(kSignKey)) sign->SetCaption(std::string(), 0);
      }
      // Leaving eCalibrating before the reminder box and the close matters: in eStart, OnCancel
      // and OnOK do nothing, and OnBeforeDestroy sends no restore that would undo the new
      // calibration.
      SetState(eStart);
      if (m_variant.m_nDevice == kMainfallSensor && HasBladeOnGroundSensor()) {
        const MessageTexts texts = GetBladeOnGroundReminder();
        ShowMessageBoxStrings(texts.m_strTitle, texts.m_strText, texts.m_strWhatToDo);
      }
      GetDialogSheet().EndDialog(IDOK);
      return;
    }
    default: return;
  }
}

// Feeds both the live read-out and the measurement. Records that are missing or of another type
// are skipped, leaving the last reading in place.
void CIndividualSensorCalDialog::ProcessMessage(std::shared_ptr<const CCANSensorDiagnostics> diagnostics) {
  if (!diagnostics) return;
  const std::shared_ptr<const CSensorData> record = diagnostics->Get(m_variant.m_nDevice);
  const auto* reading = dynamic_cast<const CTypicalSensorData*>(record.get());
  if (!reading) return;
  if (reading->GetStatus() == eSensorDataNoData) {
    m_dReading = kNoValue;
    // While zeroing or calibrating, lost data is only remembered: those steps end by their
    // request's answer or deadline. Measuring cannot go on without data and fails at once.
    if (m_nState == eReady) ShowReading();
    if (m_nState == eMeasuring) BackToReady(true, ECalibrationMessage::eDataNotAvailable);
    return;
  }
  m_dReading = reading->m_dValue;
  if (m_nState == eReady) ShowReading();
  // The signed difference survives the tick counter's wrap: a start of 0xFFFFFFF0 and a stamp of
  // 0x10 differ by 32, so the record counts as newer. A stamp before the start gives a negative
  // number and is skipped.
  if (reading->GetStatus() != eSensorDataAveraged || m_nState != eMeasuring ||
      static_cast<int32_t>(reading->GetTimeStamp() - m_dwStart) < 0)
    return;
  // The average is the answer, so the data request is let go before either outcome; BackToReady
  // then sends the restore without a cancel.
  m_pDataRequest.reset();
  m_pRequest.reset();
  const AveragedValue value = CheckAveragedBuffer(reading->m_average, GetBladeVarianceLimit());
  ECalibrationMessage message;
  // True means the average did not pass its check and message holds the reason, so no calibration
  // is sent.
  if (GetAveragingMessage(value.m_eCheck, &message)) return BackToReady(true, message);
  m_pDeadline.reset();
  Calibrate(value.m_dMean);
}

void CIndividualSensorCalDialog::OnDeadline() {
  m_pDeadline.reset();
  // A deadline handled after its step has ended must not disturb a ready or closing dialog.
  if (m_nState != eZeroing && m_nState != eMeasuring && m_nState != eCalibrating) return;
  BackToReady(true, ECalibrationMessage::eTimedOut);
}

LRESULT CIndividualSensorCalDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kWindowTimerMessage) {
    // Timer messages that do not match the current deadline, such as one left from an earlier
    // step, are swallowed without effect.
    if (MatchesWindowTimer(m_pDeadline, wParam)) OnDeadline();
    return 0;
  }
  return CSubscribingDialog::WindowProc(message, wParam, lParam);
}

// The first Cancel during a step only returns to eReady; closing takes another. In eStart it is
// ignored.
void CIndividualSensorCalDialog::OnCancel() {
  switch (m_nState) {
    case eReady: Release(); return CSubscribingDialog::OnCancel();
    case eZeroing:
    case eMeasuring:
    case eCalibrating: return BackToReady(false, ECalibrationMessage::eTimedOut);
    default: return;
  }
}

void CIndividualSensorCalDialog::OnBeforeDestroy() {
  // Closed by the program while a step runs: the sensor still gets its calibration back.
  if (m_nState == eZeroing || m_nState == eMeasuring || m_nState == eCalibrating) {
    Release();
    PublishSharedRequest(std::make_shared<const CZeroSensorRestoreRequest>(m_variant.m_nDevice));
    // Marks the step as over, so a second call would not send another restore.
    m_nState = eReady;
  }
  CSubscribingDialog::OnBeforeDestroy();
}

}  // namespace calibration
