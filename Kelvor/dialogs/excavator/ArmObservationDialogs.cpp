/*
 * Takes calibration readings for the boom, stick and bucket joints and keeps them in an editable
 * list for each joint. An add dialog checks the typed distance, publishes a sensor request, waits
 * for averages newer than that request, judges their noise and fills in the caller's observation.
 * The list dialog works on its own copy, m_observations: adding and removing change only the copy,
 * OK writes it to the settings and announces it, and Cancel drops it. The limits and the error
 * figures rest on the stored arm lengths.
 */
#include "Kelvor/dialogs/excavator/ArmObservationDialogs.h"

#include <cmath>
#include <cstdio>

#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/position/ArmModuleCalibration.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceCategory.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "SharedLib/units/Utilities.h"
#include "devices/framework/Request.h"
#include "devices/iomanager/CANSensorDiagnostics.h"
#include "devices/sensors/N7W3ArmSensorData.h"
#include "devices/sensors/PitchRollSensorData.h"
#include "devices/sensors/TypicalSensorData.h"
#include "host/kernel/Tick.h"
#include "settings/dialog/ValueEdit.h"
#include "settings/schema/DisplayUnits.h"

namespace excavator {

namespace {

constexpr const char* kDegree = "\xC2\xB0";
constexpr const char* kErrorTitle = "Sensor Calibration Error";
constexpr const char* kContinue = "Press OK to continue.";
constexpr const char* kOkOrEsc = "Press OK to continue, or press Esc to cancel.";
constexpr const char* kWarning = "Warning";

// Goes to the settings store on each call, so limits follow the lengths as they are stored at that
// moment.
double Dimension(const char* name) { return ReadStoreDouble(std::string("Machine.Dimensions.Hex.") + name); }

// Replaces only the first match. A text without the placeholder comes back unchanged, so a dialog
// resource that lacks "%1" does no harm.
std::string ReplaceFirst(std::string text, const std::string& what, const std::string& with) {
  const size_t at = text.find(what);
  if (at != std::string::npos) text.replace(at, what.size(), with);
  return text;
}

int ShowError(const std::string& text) { return ShowMessageBoxStrings(kErrorTitle, text, kContinue); }

}  // namespace

// ---- Distances -------------------------------------------------------------------------------

CDisplayDistance::CDisplayDistance() {
  // Scale and label are both taken at construction, so numbers and unit text in one dialog agree
  // with each other.
  m_formatter.UpdateFromDistanceUnits();
  CDistanceUnitsDescriptor units;
  MakeDistanceUnitsDescriptor(GetDistanceUnits(), false, &units);
  m_strUnit = units.m_strLabel;
}

std::string CDisplayDistance::Number(double metres) const {
  // A scale this large marks one that is not set, and the number is then shown in metres. With a
  // scale of 100, 1.5 metres is formatted as 150.
  const double scale = m_formatter.m_dScale >= 1e307 ? 1.0 : m_formatter.m_dScale;
  return m_formatter.Format(metres * scale);
}

double CDisplayDistance::Read(CWnd* edit) const {
  const double decimals = 1e308;
  // Passing the formatter's own scale gives the typed number back in metres, the unit of the
  // limits it is compared with.
  return GetDoubleFromWindow(edit, &m_formatter.m_dScale, &decimals);
}

// ---- The add dialogs ---------------------------------------------------------------------------

CArmSensorAddObservationDialog::CArmSensorAddObservationDialog(UINT dialogId, int editId, CWnd* parent)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(dialogId, parent), m_nEditId(editId) {}

void CArmSensorAddObservationDialog::DoDataExchange(CDataExchange* exchange) {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::DoDataExchange(exchange);
  // The edit's id comes from the derived dialog through the constructor. The control must be
  // attached before OnAfterInit sets its character classes and focus.
  DDX_Control(exchange, m_nEditId, m_edit);
}

void CArmSensorAddObservationDialog::OnAfterInit() {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnAfterInit();
  ::SetDlgItemText(m_hWnd, kUnits, m_distance.m_strUnit.c_str());
  // A sign is allowed because a measurement can be negative: StartReading checks its size but
  // keeps the signed value.
  m_edit.SetCharacterClasses(eClassDigits | eClassSign | eClassDecimalPoint);
  if (CSoftkeyButtonArray* keys = GetSoftkeyButtons())
    if (std::shared_ptr<CQM_SoftkeyButton> key = keys->GetButton(kCalibrateKey)) key->SetCaption("Calibrate", 0);
  m_edit.SetFocus();
}

CN7W3AddObservationDialogBase::CN7W3AddObservationDialogBase(UINT dialogId, int editId,
                                                             CArmModuleObservation* observation, CWnd* parent)
    : CArmSensorAddObservationDialog(dialogId, editId, parent), m_pObservation(observation) {}

// From StartReading on, m_diagnostics delivers messages to this object. It has to let go before
// the object dies, even if OnBeforeDestroy never ran.
CN7W3AddObservationDialogBase::~CN7W3AddObservationDialogBase() { m_diagnostics.Reset(); }

void CN7W3AddObservationDialogBase::OnAfterInit() {
  CArmSensorAddObservationDialog::OnAfterInit();
  SetWindowText(GetTitle().c_str());  // the sheet takes the page's text
  m_pMessage = std::make_unique<CActionMessageWindow>(this);
}

// Message delivery stops first, so that no late average is handled while the window is being torn
// down.
void CN7W3AddObservationDialogBase::OnBeforeDestroy() {
  m_diagnostics.Reset();
  if (m_pMessage) m_pMessage->Hide(0);
  CArmSensorAddObservationDialog::OnBeforeDestroy();
}

// Return starts a reading instead of closing the dialog; FinishReading closes it later through the
// base class. Presses during a reading are ignored, so a second request cannot replace the one
// being waited for.
void CN7W3AddObservationDialogBase::OnOK() {
  if (!m_bReading) StartReading();
}

void CN7W3AddObservationDialogBase::SoftkeyReleased(int index) {
  if (index == kCalibrateKey && !m_bReading) StartReading();
}

void CN7W3AddObservationDialogBase::StartReading() {
  const double value = m_distance.Read(&GetEdit());
  // 1e308 means that the edit held no usable number; the second test also stops NaN and infinity
  // before the range check.
  if (value == 1e308 || !std::isfinite(value)) {
    ShowError("Enter a calibration distance.");
    GetEdit().SetFocus();
    return;
  }
  // Only the size is checked. With a boom of 5.0 metres, -4.8 counts as 4.8 and passes, while -5.2
  // counts as 5.2 and is refused.
  const double measured = std::fabs(value);
  const double lower = GetLowerLimit(), upper = GetUpperLimit();
  // The small tolerance lets a value equal to a limit pass even when converting it from the
  // display unit left a rounding error.
  if (measured - upper > 1e-9 || measured - lower < -1e-9) {
    std::string text = "The measured value is out of range. \nThe value should be between %1 and %2 %3.";
    text =
        ReplaceFirst(ReplaceFirst(ReplaceFirst(text, "%1", m_distance.Number(lower)), "%2", m_distance.Number(upper)),
                     "%3", m_distance.m_strUnit);
    ShowError(text);
    GetEdit().SetFocus();
    return;
  }
  m_dMeasured = value;
  // Taken before the request is published, so an average made in answer to it cannot carry an
  // earlier time. AveragedRecord depends on this order.
  m_dwRequestTick = GetTickCount();
  m_pRequest = std::make_shared<const CRequest>(kSensorDataRequest, m_lRequestTarget, kRequestTimeoutMs);
  PublishSharedRequest(m_pRequest);
  // Results of an earlier reading are cleared before messages are accepted again; otherwise an old
  // average could complete this reading.
  m_armBuffer.Reset();
  m_bHasArm = false;
  ClearBodyPitch();
  m_diagnostics.Set(this);
  m_bReading = true;
  if (m_pMessage) m_pMessage->Show("Calibrating Sensor", std::string());
}

// Returns null when the device has no record, no finished average or only a stale one. The pointer
// is borrowed from the message and must not be kept after it. The time difference is taken as a
// signed number so that it survives the tick counter wrapping: a request at 0xFFFFFFF0 and a
// record at 0x00000010 differ by +32, and the record counts as newer.
const CSensorData* CN7W3AddObservationDialogBase::AveragedRecord(const CCANSensorDiagnostics& diagnostics,
                                                                 int device) const {
  std::shared_ptr<const CSensorData> record = diagnostics.Get(device);
  // Only an average taken for this reading counts: one completed before the request is stale.
  if (!record || record->GetStatus() != eSensorDataAveraged ||
      static_cast<LONG>(record->GetTimeStamp() - m_dwRequestTick) < 0)
    return nullptr;
  return record.get();
}

void CN7W3AddObservationDialogBase::ProcessMessage(std::shared_ptr<const CCANSensorDiagnostics> diagnostics) {
  // Messages may still arrive before a reading starts or after it has finished, and they must not
  // touch the buffers then.
  if (!m_bReading || !diagnostics) return;
  // The record stays alive in the message for this call.
  const CSensorData* record = AveragedRecord(*diagnostics, kArmDevice);
  // The second device is asked only when the first has no record at all. A first device whose
  // average is stale or unfinished is waited for instead.
  if (!diagnostics->Get(kArmDevice)) record = AveragedRecord(*diagnostics, kSecondArmDevice);
  // The cast gives null both for a missing average and for a record of another sensor type, so one
  // test covers the two.
  if (const auto* arm = dynamic_cast<const CN7W3ArmSensorData*>(record)) {
    m_armBuffer = GetJointBuffer(*arm);
    m_bHasArm = true;
  }
  // Boom only. The pitch is collected from each message, even when the arm average has already
  // come.
  if (NeedsBodyPitch()) SetBodyPitchBuffer(*diagnostics);
  // The boom's reading needs both averages: they may complete in different records.
  if (m_bHasArm && (!NeedsBodyPitch() || HasBodyPitch())) FinishReading();
}

bool CN7W3AddObservationDialogBase::CheckBuffer(const char* name, const CAveragingDoubleBuffer& buffer) {
  TraceCategory* log = GetDefaultTraceCategory();
  // Checked first, since an empty buffer has no meaningful mean or variance. It is reported as a
  // connection error, not as movement.
  if (buffer.m_dwCount == 0) {
    WriteCategoryTrace(log, eTraceWarning, "N7:W3 Calibration: %s sensor error", name);
    ShowError("Sensor calibration failed. Check the cable connections.");
    return false;
  }
  const double variance = buffer.GetVariance();
  // Written as a negation so that a NaN variance, for which any comparison is false, is refused
  // along with one above the limit.
  if (!(variance <= kVarianceLimit) || !std::isfinite(buffer.GetMean())) {
    WriteCategoryTrace(log, eTraceWarning, "N7:W3 Calibration: %s Data too noisy (var=%.15lg)", name, variance);
    ShowError("Too much movement to take a reading for calibration.");
    return false;
  }
  WriteCategoryTrace(log, eTraceInfo, "N7:W3 Calibration: %s Mean:%.15lg  Var:%.15lg  Readings:%d", name,
                     buffer.GetMean(), variance, static_cast<int>(buffer.m_dwCount));
  return true;
}

// Needs a non-null observation and a buffer that passed CheckBuffer; FinishReading sees to both
// before calling.
void CN7W3AddObservationDialogBase::SetSensorReading() { m_pObservation->m_dReading = m_armBuffer.GetMean(); }

void CN7W3AddObservationDialogBase::FinishReading() {
  // The reading is ended before the checks because they can open a message box. Diagnostics
  // arriving while that box is up would otherwise finish the same reading again.
  m_bReading = false;
  m_diagnostics.Reset();
  if (m_pMessage) m_pMessage->Hide(1000);
  bool good = CheckBuffer("N7:W3", m_armBuffer);
  // The body pitch is judged only after the arm average passed, so the user sees at most one
  // error.
  if (good && NeedsBodyPitch()) good = CheckBodyPitch();
  if (!good) {
    // Closes the dialog as cancelled. Nothing has been written to the observation on this path,
    // and the list dialog then adds no row.
    CArmSensorAddObservationDialog::OnCancel();
    return;
  }
  if (m_pObservation) {
    m_pObservation->m_dHeight = m_dMeasured;
    SetSensorReading();
  }
  // The base class version is named on purpose: this class's own OnOK would start another reading.
  CArmSensorAddObservationDialog::OnOK();
}

CN7W3AddBoomObservationDialog::CN7W3AddBoomObservationDialog(CArmModuleObservation* observation, CWnd* parent)
    : CN7W3AddObservationDialogBase(kDialogId, kEdit, observation, parent) {}

const CAveragingDoubleBuffer& CN7W3AddBoomObservationDialog::GetJointBuffer(const CN7W3ArmSensorData& arm) const {
  return arm.m_boomAverage;
}
double CN7W3AddBoomObservationDialog::GetUpperLimit() const { return Dimension("BoomLength_AB"); }
// StartReading compares an absolute value, so for a positive boom length this bound refuses
// nothing by itself. It does appear in the range message.
double CN7W3AddBoomObservationDialog::GetLowerLimit() const { return -Dimension("BoomLength_AB"); }

void CN7W3AddBoomObservationDialog::ClearBodyPitch() {
  m_bodyPitch.Reset();
  m_bHasBodyPitch = false;
}

// A message without a fresh pitch leaves the earlier buffer in place, so the arm and pitch
// averages can arrive in either order.
void CN7W3AddBoomObservationDialog::SetBodyPitchBuffer(const CCANSensorDiagnostics& diagnostics) {
  if (const auto* pitch = dynamic_cast<const CTypicalSensorData*>(AveragedRecord(diagnostics, kPitchSensor))) {
    m_bodyPitch = pitch->m_average;
    m_bHasBodyPitch = true;
  }
  // The body sensor's pitch wins when both came in one record.
  if (const auto* body = dynamic_cast<const CPitchRollSensorData*>(AveragedRecord(diagnostics, kBodySensor))) {
    m_bodyPitch = body->m_pitchAverage;
    m_bHasBodyPitch = true;
  }
}

// Stores the mean as well as checking it. That is sound because FinishReading calls this last,
// once the arm average is already accepted.
bool CN7W3AddBoomObservationDialog::CheckBodyPitch() {
  if (!m_bHasBodyPitch || !CheckBuffer("KV83", m_bodyPitch)) return false;
  if (m_pObservation) m_pObservation->m_dBodyPitch = m_bodyPitch.GetMean();
  return true;
}

CN7W3AddStickObservationDialog::CN7W3AddStickObservationDialog(CArmModuleObservation* observation, CWnd* parent)
    : CN7W3AddObservationDialogBase(kDialogId, kEdit, observation, parent) {}

const CAveragingDoubleBuffer& CN7W3AddStickObservationDialog::GetJointBuffer(const CN7W3ArmSensorData& arm) const {
  return arm.m_stickAverage;
}
// The measured distance closes a triangle with the boom and the stick, so it lies between the
// difference and the sum of the two. Lengths of 5.0 and 3.0 allow 2.0 to 8.0.
double CN7W3AddStickObservationDialog::GetUpperLimit() const {
  return Dimension("BoomLength_AB") + Dimension("StickLength_BG");
}
double CN7W3AddStickObservationDialog::GetLowerLimit() const {
  return std::fabs(Dimension("BoomLength_AB") - Dimension("StickLength_BG"));
}

CN7W3AddBucketObservationDialog::CN7W3AddBucketObservationDialog(CArmModuleObservation* observation, CWnd* parent)
    : CN7W3AddObservationDialogBase(kDialogId, kEdit, observation, parent) {}

const CAveragingDoubleBuffer& CN7W3AddBucketObservationDialog::GetJointBuffer(const CN7W3ArmSensorData& arm) const {
  return arm.m_bucketAverage;
}
// The same triangle rule with C-D and D-F as the two known sides: 0.9 and 0.6 allow 0.3 to 1.5.
double CN7W3AddBucketObservationDialog::GetUpperLimit() const {
  return Dimension("BucketRam_CD") + Dimension("ControlLength2_DF");
}
double CN7W3AddBucketObservationDialog::GetLowerLimit() const {
  return std::fabs(Dimension("BucketRam_CD") - Dimension("ControlLength2_DF"));
}

// ---- The list ----------------------------------------------------------------------------------

CN7W3CalibrationObservationsDialog::CN7W3CalibrationObservationsDialog(EArmJoint joint, CWnd* parent)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, parent), m_eJoint(joint) {}

void CN7W3CalibrationObservationsDialog::DoDataExchange(CDataExchange* exchange) {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::DoDataExchange(exchange);
  DDX_Control(exchange, kList, m_list);
}

void CN7W3CalibrationObservationsDialog::OnAfterInit() {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnAfterInit();
  // The working copy is loaded before RefreshList needs it. Loading does not set m_bChanged, so an
  // untouched list can be cancelled without a question.
  m_observations = ReadArmModuleObservations(GetKeyPrefix());
  SetWindowText(GetTitle().c_str());  // the sheet takes the page's text
  ::SetDlgItemText(m_hWnd, kFirstHeading, GetColumnHeading().c_str());
  char text[256] = {};
  ::GetDlgItemText(m_hWnd, kSpreadText, text, sizeof text);
  ::SetDlgItemText(m_hWnd, kSpreadText, ReplaceFirst(text, "%1", GetAllowedSpreadText()).c_str());
  CWnd* first = GetDlgItem(kFirstHeading);
  CWnd* second = GetDlgItem(kSecondHeading);
  // The columns follow the positions of the headings in the dialog, and are left as they are if
  // either heading is absent.
  if (first && second) m_list.AlignColumnsToHeaders({first, second}, 1);
  SetKey(kAddKey, "Add\nReading");
  RefreshList();
}

// Bucket errors are distances and shown in the display unit; boom and stick errors are angles. The
// 0.4 is written out again in the warning of OnOK, so the two texts have to change together.
std::string CN7W3CalibrationObservationsDialog::GetAllowedSpreadText() const {
  if (m_eJoint == EArmJoint::eBucket) return m_distance.Number(GetAllowedSpread()) + m_distance.m_strUnit;
  return std::string("0.4") + kDegree;
}

CArmJointDimensions CN7W3CalibrationObservationsDialog::ReadDimensions() const {
  CArmJointDimensions d;
  d.m_dAB = Dimension("BoomLength_AB");
  d.m_dBG = Dimension("StickLength_BG");
  const double cd = Dimension("BucketRam_CD"), df = Dimension("ControlLength2_DF");
  // If either length is missing, the sum is marked missing too. Adding two values of 1e308 would
  // overflow to infinity, which no longer equals the marker.
  d.m_dMaxLength = cd == 1e308 || df == 1e308 ? 1e308 : cd + df;
  return d;
}

// Rebuilds the list from m_observations after each change, along with the spread that OnOK judges
// and the captions of the two remove keys.
void CN7W3CalibrationObservationsDialog::RefreshList() {
  m_list.ResetContent();
  const CObservationRows rows = BuildObservationRows(m_eJoint, m_observations, ReadDimensions(),
                                                     [this](double metres) { return m_distance.WithUnit(metres); });
  // A computation that fails keeps the last spread.
  if (rows.m_bHasSpread) m_dSpread = rows.m_dSpread;
  int last = -1;
  for (const CObservationRow& row : rows.m_rows) {
    last = m_list.AddRow({row.m_strMeasured, row.m_strError});
    // Each row remembers the index of its observation, so removal does not depend on rows and
    // observations standing in the same order.
    if (last >= 0) m_list.SetItemData(last, row.m_nObservation);
  }
  if (last >= 0) m_list.SetCurSel(last);
  m_list.SetFocus();
  const bool any = !m_observations.empty();
  // An empty caption shows that there is nothing to remove. SoftkeyReleased checks for an empty
  // list as well.
  SetKey(kRemoveKey, any ? "Remove\nReading" : "");
  SetKey(kRemoveAllKey, any ? "Remove\nAll" : "");
}

void CN7W3CalibrationObservationsDialog::SetKey(int index, const std::string& caption) {
  CSoftkeyButtonArray* keys = GetSoftkeyButtons();
  // The key array or the key itself may be absent, in which case there is nothing to caption.
  std::shared_ptr<CQM_SoftkeyButton> key = keys ? keys->GetButton(index) : nullptr;
  if (!key) return;
  key->SetCaption(caption, 0);
  if (key->m_hWnd) ::InvalidateRect(key->m_hWnd, nullptr, FALSE);
}

void CN7W3CalibrationObservationsDialog::RemoveObservation(size_t index) {
  // The index refers to m_observations, not to a list row. A negative item value becomes a huge
  // number when cast to size_t, and is caught here too.
  if (index >= m_observations.size()) return;
  m_observations.erase(m_observations.begin() + static_cast<std::ptrdiff_t>(index));
  m_bChanged = true;
  RefreshList();
}

void CN7W3CalibrationObservationsDialog::RemoveAll() {
  m_observations.clear();
  m_bChanged = true;
  RefreshList();
}

void CN7W3CalibrationObservationsDialog::WriteObservations() {
  n7w3::WriteObservations(GetKeyPrefix(), m_observations, m_eJoint == EArmJoint::eBoom, nullptr);
}

void CN7W3CalibrationObservationsDialog::SoftkeyReleased(int index) {
  switch (index) {
    case kAddKey:
      // A cancelled or failed reading returns false and does not mark the list as changed. The
      // refresh runs either way and puts the focus back on the list.
      if (AddObservation()) m_bChanged = true;
      RefreshList();
      break;
    case kRemoveKey: {
      const int selected = m_list.GetCurSel();
      if (selected < 0 || m_observations.empty()) return;
      // Removing the only reading leaves the joint without a calibration, so that case gets the
      // stronger warning.
      const char* text = m_observations.size() == 1
                             ? "Are you sure you want to remove the last reading from the list? Bucket tip positions "
                               "will not be useful until the sensor is recalibrated."
                             : "Are you sure you want to remove this reading from the list?";
      if (ShowMessageBoxStrings(kWarning, text, kOkOrEsc) != IDOK) return;
      RemoveObservation(static_cast<size_t>(m_list.GetItemData(selected)));
      break;
    }
    case kRemoveAllKey:
      if (GetObservationCount() == 0) return;
      if (ShowMessageBoxStrings(kWarning,
                                "Are you sure you want to remove all the readings from the list? Bucket tip positions "
                                "will not be useful until the sensor is recalibrated.",
                                kOkOrEsc) != IDOK)
        return;
      RemoveAll();
      break;
    default: break;
  }
}

void CN7W3CalibrationObservationsDialog::OnOK() {
  // The errors are turned from radians into degrees: a spread that is the allowed one but for
  // rounding is within it.
  if (m_dSpread - GetAllowedSpread() > 1e-9) {
    std::string text, whatToDo;
    if (m_eJoint == EArmJoint::eBucket) {
      text = "WARNING: The calibration errors differ by " + m_distance.WithUnit(m_dSpread) + ".";
      whatToDo = "Bucket tip positions will be inaccurate because the errors differ by more than " +
                 m_distance.WithUnit(GetAllowedSpread()) + ".\n\nPress OK to continue, or Esc to cancel.";
    } else {
      char spread[32];
      // Three significant digits: a spread of 0.4567 is shown as 0.457.
      std::snprintf(spread, sizeof spread, "%.3lg", m_dSpread);
      text = std::string("WARNING: The calibration errors differ by ") + spread + " degrees.";
      whatToDo =
          "Bucket tip positions will be inaccurate because the errors differ by more than 0.4 degrees.\n\nPress OK "
          "to continue, or Esc to cancel.";
    }
    // Declining returns to the open list with nothing written, so readings can still be removed or
    // added.
    if (ShowMessageBoxStrings("Calibrations Out Of Range", text, whatToDo) != IDOK) return;
  }
  // The settings are written before the change is announced, so listeners that read them again get
  // the new observations.
  WriteObservations();
  PublishConfigurationChange(kObservationsChange, 0);
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnOK();
}

void CN7W3CalibrationObservationsDialog::OnCancel() {
  // An unchanged list closes at once. Declining the question keeps the dialog and its unsaved
  // readings.
  if (m_bChanged && ShowMessageBoxStrings(" ", "Are you sure you want to abandon all changes?",
                                          "Press OK to close without saving changes, or press Esc to cancel.") != IDOK)
    return;
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnCancel();
}

CN7W3CalibrationObservationsDialog_Boom::CN7W3CalibrationObservationsDialog_Boom(CWnd* parent)
    : CN7W3CalibrationObservationsDialog(EArmJoint::eBoom, parent) {}
std::string CN7W3CalibrationObservationsDialog_Boom::GetKeyPrefix() const { return n7w3::kBoomPrefix; }
bool CN7W3CalibrationObservationsDialog_Boom::AddObservation() {
  CArmModuleObservation observation;
  // The dialog writes through this pointer before it closes with OK, so the local observation is
  // complete when it is appended.
  CN7W3AddBoomObservationDialog dialog(&observation, this);
  if (dialog.DoModal() != IDOK) return false;
  m_observations.push_back(observation);
  return true;
}

CN7W3CalibrationObservationsDialog_Stick::CN7W3CalibrationObservationsDialog_Stick(CWnd* parent)
    : CN7W3CalibrationObservationsDialog(EArmJoint::eStick, parent) {}
std::string CN7W3CalibrationObservationsDialog_Stick::GetKeyPrefix() const { return n7w3::kStickPrefix; }
bool CN7W3CalibrationObservationsDialog_Stick::AddObservation() {
  CArmModuleObservation observation;
  CN7W3AddStickObservationDialog dialog(&observation, this);
  if (dialog.DoModal() != IDOK) return false;
  // A distance can pass the range check and still give no angle, which is reported as 1e308. Such
  // a reading is dropped here, before it reaches the list.
  if (n7w3::StickAngleAtB(observation.m_dHeight, Dimension("BoomLength_AB"), Dimension("StickLength_BG")) == 1e308) {
    ShowMessageBoxStrings(kErrorTitle,
                          "This measurement gives an invalid calibration angle.  Check the measurement and try again.",
                          kContinue);
    return false;
  }
  // The stick is measured without a body pitch, so the field is marked as missing instead of
  // keeping a number that looks real.
  observation.m_dBodyPitch = 1e308;
  m_observations.push_back(observation);
  return true;
}

CN7W3CalibrationObservationsDialog_Bucket::CN7W3CalibrationObservationsDialog_Bucket(CWnd* parent)
    : CN7W3CalibrationObservationsDialog(EArmJoint::eBucket, parent) {}
std::string CN7W3CalibrationObservationsDialog_Bucket::GetKeyPrefix() const { return n7w3::kBucketPrefix; }
bool CN7W3CalibrationObservationsDialog_Bucket::AddObservation() {
  CArmModuleObservation observation;
  CN7W3AddBucketObservationDialog dialog(&observation, this);
  if (dialog.DoModal() != IDOK) return false;
  // As for the stick, no body pitch belongs to a bucket reading.
  observation.m_dBodyPitch = 1e308;
  m_observations.push_back(observation);
  return true;
}

INT_PTR RunArmObservationsDialog(EArmJoint joint, CWnd* parent) {
  switch (joint) {
    case EArmJoint::eBoom: {
      CN7W3CalibrationObservationsDialog_Boom dialog(parent);
      return dialog.DoModal();
    }
    case EArmJoint::eStick: {
      CN7W3CalibrationObservationsDialog_Stick dialog(parent);
      return dialog.DoModal();
    }
    // Takes the bucket joint and also any value that is neither boom nor stick.
    default: {
      CN7W3CalibrationObservationsDialog_Bucket dialog(parent);
      return dialog.DoModal();
    }
  }
}

}  // namespace excavator
