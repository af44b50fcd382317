/*
 * Calibrates one arm sensor from pairs of a measured angle and a height typed in by the operator.
 * The list page works on its own copy of the stored readings and opens an add page modally for
 * each new one. The add page checks the height, requests sensor data, waits for an averaged record
 * and fills in the caller's reading before it closes with OK. The list page then recomputes the
 * angles and their spread, and writes the readings to the settings only on its own OK. Both pages
 * take their device, title, settings entry and sign from one table indexed by the sensor.
 */
#include "Kelvor/dialogs/excavator/KV655CalibrationDialogs.h"

#include <cmath>
#include <cstdio>

#include "Kelvor/dialogs/calibration/SensorCalibration.h"
#include "Kelvor/dialogs/excavator/ExcavatorCalibrationParts.h"
#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/position/KV655Calibration.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceCategory.h"
#include "SharedLib/ui/MessageBox.h"
#include "devices/framework/Request.h"
#include "devices/iomanager/CANSensorDiagnostics.h"
#include "devices/sensors/TypicalSensorData.h"
#include "settings/schema/MachineCodes.h"

namespace excavator {

namespace {

constexpr const char* kErrorTitle = "Sensor Calibration Error";
constexpr const char* kContinue = "Press OK to continue.";
constexpr const char* kOkOrEsc = "Press OK to continue, or press Esc to cancel.";

// Text without the marker comes back unchanged, and later occurrences are left alone.
std::string ReplaceFirst(std::string text, const std::string& what, const std::string& with) {
  const size_t at = text.find(what);
  if (at != std::string::npos) text.replace(at, what.size(), with);
  return text;
}

bool ReadInvert(EKV655Sensor sensor) { return ReadBool(ESection::eDimensions, *GetKV655SensorFacts(sensor).m_pInvert); }

}  // namespace

// The enum value is the index, so the rows must stand in the order of the EKV655Sensor
// enumerators. The first two rows are the same device, 36, with the same invert flag; they differ
// in settings entry, pin length and sign, for a one-piece boom and for the first part of a
// two-piece boom.
const KV655SensorFacts& GetKV655SensorFacts(EKV655Sensor sensor) {
  using namespace regid::Dimensions;
  static const KV655SensorFacts kFacts[] = {
      {36, "Boom Sensor Calibration", &KV655BoomCalibration, "Machine.Dimensions.Hex.BoomLength_AB", true,
       &BoomCalibrateInvert},
      {36, "Boom Sensor Calibration", &KV655BoomCalibration_VA, "Machine.Dimensions.Hex.BoomLength_AB1", false,
       &BoomCalibrateInvert},
      {37, "VA Boom Sensor Calibration", &KV655VABoomCalibration, "Machine.Dimensions.Hex.BoomLength_B1B", false,
       &VABoomCalibrateInvert},
      {39, "Stick Sensor Calibration", &KV655StickCalibration, "Machine.Dimensions.Hex.StickLength_BG", false,
       &kStickCalibrateInvert},
      {41, "Bucket Sensor Calibration", &KV655BucketCalibration, "Machine.Dimensions.Hex.ControlLength2_DF", false,
       &BucketCalibrateInvert},
  };
  return kFacts[static_cast<int>(sensor)];
}

// The machine type is tested first, so a VABoomType left in the settings has no effect on a
// machine that is not an excavator.
bool HasTwoPieceBoom() {
  return ReadStoredMachineType() == eExcavator && ReadStoreInt("Machine.Application.Hex.VABoomType") != 0;
}

// The one-piece boom's length is handed on negated: a stored 5.7 gives -5.7 for eBoom but 5.7 for
// eBoomWithVA. A missing length returns before the sign is applied, so it is +1e308 for every
// sensor.
double GetKV655PinDistance(EKV655Sensor sensor) {
  const KV655SensorFacts& facts = GetKV655SensorFacts(sensor);
  const double length = ReadStoreDouble(facts.m_pszPinKey);
  if (!HasAngle(length)) return 1e308;
  return facts.m_bNegatedLength ? -length : length;
}

// ---- The add-reading page ----------------------------------------------------------------------

CKV655CalibrationBase::CKV655CalibrationBase(UINT dialogId, int editId, EKV655Sensor sensor, CKV655Observation* reading,
                                             CWnd* parent)
    : CArmSensorAddObservationDialog(dialogId, editId, parent), m_pReading(reading), m_eSensor(sensor) {}

// Ends the subscription before the members that ProcessMessage uses are destroyed.
CKV655CalibrationBase::~CKV655CalibrationBase() { m_diagnostics.Reset(); }

void CKV655CalibrationBase::OnAfterInit() {
  CArmSensorAddObservationDialog::OnAfterInit();
  SetWindowText(GetTitle().c_str());
  // The message window is made only here, so m_pMessage is null before initialisation; the other
  // methods test it for that reason.
  m_pMessage = std::make_unique<CActionMessageWindow>(this);
}

void CKV655CalibrationBase::OnBeforeDestroy() {
  // The subscription goes first, so that no record reaches the page while its request and message
  // window are being taken down.
  m_diagnostics.Reset();
  m_pRequest.reset();
  if (m_pMessage) m_pMessage->Hide(0);
  CArmSensorAddObservationDialog::OnBeforeDestroy();
}

// Enter starts a measurement instead of closing the page. The page closes with IDOK only from
// ProcessMessage, once an angle has been stored. During a measurement the key does nothing, so a
// second request cannot replace the first.
void CKV655CalibrationBase::OnOK() {
  if (!m_bMeasuring) Measure();
}

void CKV655CalibrationBase::SoftkeyReleased(int index) {
  if (index == kCalibrateKey && !m_bMeasuring) Measure();
}

// Checks the height and starts the measurement, then returns at once; the result arrives later in
// ProcessMessage. A refused height leaves the page open with the focus back in the edit field.
void CKV655CalibrationBase::Measure() {
  const double height = m_distance.Read(&GetEdit());
  // HasAngle refuses 1e308 and NaN but lets infinity through, so isfinite is needed as well.
  if (!HasAngle(height) || !std::isfinite(height)) {
    ShowMessageBoxStrings(kErrorTitle, "You must enter a calibration height.", kContinue);
    GetEdit().SetFocus();
    return;
  }
  const double pin = GetPinDistance();
  // Absolute values are compared because the pin distance may be negative and a height may lie on
  // either side of zero. With a pin distance of -5.7 the heights from -5.7 to 5.7 pass, limits
  // included, and 5.8 is refused.
  if (std::fabs(pin) < std::fabs(height)) {
    std::string text = "The measured value is out of range. \nThe value should be between %1 and %2 %3.";
    const double length = HasAngle(pin) ? std::fabs(pin) : 0;
    text = ReplaceFirst(
        ReplaceFirst(ReplaceFirst(text, "%1", m_distance.Number(-length)), "%2", m_distance.Number(length)), "%3",
        m_distance.m_strUnit);
    ShowMessageBoxStrings(kErrorTitle, text, kContinue);
    GetEdit().SetFocus();
    return;
  }
  // The height is kept now, because the average comes later and must be paired with the value that
  // was checked here.
  m_dHeight = height;
  // The tick is taken before the request is published, so an answer to it cannot carry an earlier
  // time stamp.
  m_dwRequestTick = GetCurrentTickCount();
  m_pRequest = calibration::MakeSensorDataRequest();
  PublishSharedRequest(m_pRequest);
  m_diagnostics.Set(this);
  m_bMeasuring = true;
  if (m_pMessage) m_pMessage->Show("Calibrating Sensor", std::string());
}

// Ignores records until an averaged one for this sensor arrives, then ends the measurement in one
// of three ways. An average without samples or with too much variance shows an error and closes
// the page as cancelled, so the list page adds nothing. A good one is stored and closes it with
// OK.
void CKV655CalibrationBase::ProcessMessage(std::shared_ptr<const CCANSensorDiagnostics> diagnostics) {
  if (!m_bMeasuring || !diagnostics) return;
  // The age test below subtracts the ticks unsigned and looks at the sign, so it holds when the
  // counter wraps: a request at 0xFFFFFFF0 and a record at 0x10 differ by +32, and the record
  // counts.
  std::shared_ptr<const CSensorData> record = diagnostics->Get(GetKV655SensorFacts(m_eSensor).m_nDevice);
  // Only an average completed for this reading counts.
  if (!record || record->GetStatus() != eSensorDataAveraged ||
      static_cast<LONG>(record->GetTimeStamp() - m_dwRequestTick) < 0)
    return;
  const auto* reading = dynamic_cast<const CTypicalSensorData*>(record.get());
  if (!reading) return;
  if (m_pMessage) m_pMessage->Hide(1000);
  // The subscription and the flag are cleared before any message box opens. A modal box keeps
  // handling messages, and a further record would otherwise enter this method again.
  m_diagnostics.Reset();
  m_bMeasuring = false;
  m_pRequest.reset();
  // The reference points into the record, which the local shared pointer keeps alive while the
  // boxes below are open.
  const CAveragingDoubleBuffer& buffer = reading->m_average;
  TraceCategory* log = GetDefaultTraceCategory();
  if (buffer.m_dwCount == 0) {
    WriteCategoryTrace(log, eTraceWarning, "KV655 Calibration: Sensor error");
    ShowMessageBoxStrings(kErrorTitle, "Sensor calibration failed. Check the cable connections and sensor IDs.",
                          kContinue);
    CArmSensorAddObservationDialog::OnCancel();
    return;
  }
  const double variance = buffer.GetVariance();
  // Written as a negated comparison so that a NaN variance is refused too; a plain "greater than"
  // would let it pass.
  if (!(variance <= kVarianceLimit) || !std::isfinite(buffer.GetMean())) {
    WriteCategoryTrace(log, eTraceWarning, "KV655 Calibration: Data too noisy (var=%.15lg)", variance);
    ShowMessageBoxStrings(kErrorTitle, "Too much movement to take a reading for calibration.", kContinue);
    CArmSensorAddObservationDialog::OnCancel();
    return;
  }
  WriteCategoryTrace(log, eTraceInfo, "KV655 Calibration: Mean:%.15lg  Var:%.15lg  Readings:%d", buffer.GetMean(),
                     variance, static_cast<int>(buffer.m_dwCount));
  // The call is virtual, which lets the stick page mark its position in the angle. It must come
  // before OnOK, since the caller uses the reading as soon as DoModal returns.
  StoreAngle(buffer.GetMean());
  CArmSensorAddObservationDialog::OnOK();
}

// The height takes the same sign as the pin distance: 1.2 typed for the one-piece boom is stored
// as -1.2. FillList multiplies by that sign again, so the list shows 1.2.
void CKV655CalibrationBase::StoreAngle(double mean) {
  if (!m_pReading) return;
  m_pReading->m_dFirst = mean;
  m_pReading->m_dSecond = GetKV655SensorFacts(m_eSensor).m_bNegatedLength ? -m_dHeight : m_dHeight;
}

void CCalibrateKV655Stick::OnAfterInit() {
  CKV655CalibrationBase::OnAfterInit();
  ShowPosition();
}

void CCalibrateKV655Stick::ShowPosition() {
  SetSoftkeyCaption(this, kPositionKey, m_bExtended ? "Stick\nExtended" : "Stick\nCurled");
}

// The position can't change during a measurement, because StoreAngle reads it only at the end. The
// key then falls through to the base class, which acts on the calibrate key alone.
void CCalibrateKV655Stick::SoftkeyReleased(int index) {
  if (index == kPositionKey && !IsMeasuring()) {
    m_bExtended = !m_bExtended;
    ShowPosition();
    return;
  }
  CKV655CalibrationBase::SoftkeyReleased(index);
}

// The stick's position has no field of its own: an extended reading carries kExtendedOffset in its
// angle, and the list page recognises it by an angle above kExtendedMarker. The base class must
// store the mean first, or it would overwrite the offset.
void CCalibrateKV655Stick::StoreAngle(double mean) {
  CKV655CalibrationBase::StoreAngle(mean);
  if (m_pReading && m_bExtended) m_pReading->m_dFirst += kv655::kExtendedOffset;
}

// ---- The list page -------------------------------------------------------------------------------

CKV655CalibrationObservationsDialog::CKV655CalibrationObservationsDialog(EKV655Sensor sensor, CWnd* parent)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, parent), m_eSensor(sensor) {}

void CKV655CalibrationObservationsDialog::DoDataExchange(CDataExchange* exchange) {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::DoDataExchange(exchange);
  DDX_Control(exchange, kList, m_list);
}

// Loads the stored readings once; from here on every edit works on m_readings and reaches the
// settings only through OnOK.
void CKV655CalibrationObservationsDialog::OnAfterInit() {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnAfterInit();
  CWnd* first = GetDlgItem(kAngleHeading);
  CWnd* second = GetDlgItem(kHeightHeading);
  if (first && second) m_list.AlignColumnsToHeaders({first, second}, 1);
  SetSoftkeyCaption(this, kAddKey, "Add\nReading");
  const KV655SensorFacts& facts = GetKV655SensorFacts(m_eSensor);
  if (CKelvorRegKey* key = GetSectionKey(ESection::eDimensions);
      key && HasSettingsEntry(ESection::eDimensions, *facts.m_pEntry))
    m_readings = key->GetKV655CalibrationObservations(*facts.m_pEntry);
  // The next add page opens with the stick position of the newest stored reading.
  if (m_eSensor == EKV655Sensor::eStick && !m_readings.m_observations.empty())
    m_bStickExtended = kv655::ReadingAngle(m_readings.m_observations.back()) > kv655::kExtendedMarker;
  SetWindowText(facts.m_pszTitle);
  FillList();
}

// Rebuilds all rows, the captions of the remove keys and the spread from m_readings, so it must
// follow every change to them. An empty list blanks both remove keys and sets the spread to 0, so
// that no old value is left for OnOK to judge.
void CKV655CalibrationObservationsDialog::FillList() {
  m_list.ResetContent();
  const bool any = !m_readings.m_observations.empty();
  SetSoftkeyCaption(this, kRemoveKey, any ? "Remove\nReading" : "");
  SetSoftkeyCaption(this, kRemoveAllKey, any ? "Remove\nAll" : "");
  if (!any) {
    m_dSpread = 0;
    return;
  }
  const KV655SensorFacts& facts = GetKV655SensorFacts(m_eSensor);
  const double sign = facts.m_bNegatedLength ? -1 : 1;
  std::vector<double> angles;
  double ignored = 0;
  // The overall result is not needed here, just the angle of each reading. There may be fewer
  // angles than readings, and rows past the end show "N/A".
  kv655::ComputeCalibrationAngle(m_readings, GetKV655PinDistance(m_eSensor), ReadInvert(m_eSensor), nullptr, &ignored,
                                 &angles);
  // Angles about 0/360 degrees are shown half a turn round, so that their spread reads small.
  double offset = 0;
  if (!angles.empty()) {
    // The first angle decides for all rows. With 359 and 1 degrees, 359 is within 45 degrees of a
    // full turn, so both are shifted to 179 and 181 and the spread reads 2 instead of 358.
    const double first = WrapAngle(angles[0], 0);
    if (first < kPi / 4 || first > 7 * kPi / 4) offset = kPi;
  }
  double lowest = 1e308, highest = -1e308;
  int last = -1;
  for (size_t i = 0; i < m_readings.m_observations.size(); ++i) {
    const CKV655Observation& reading = m_readings.m_observations[i];
    std::string angleText = "N/A";
    if (i < angles.size()) {
      const double degrees = WrapAngle(angles[i] + offset, 0) * 180.0 / kPi;
      char text[32];
      std::snprintf(text, sizeof text, "%.2lf %s", degrees, kDegreeSign);
      angleText = text;
      lowest = std::min(lowest, degrees);
      highest = std::max(highest, degrees);
    }
    std::string height = m_distance.Number(kv655::ReadingHeight(reading) * sign) + m_distance.m_strUnit;
    if (m_eSensor == EKV655Sensor::eStick)
      height += kv655::ReadingAngle(reading) > kv655::kExtendedMarker ? " (extended)" : " (curled)";
    last = m_list.AddRow({angleText, height});
  }
  // Without a single angle the limits are still crossed, with the highest below the lowest, and
  // the spread is 0.
  m_dSpread = highest >= lowest ? highest - lowest : 0;
  // The newest row is selected, so the remove key acts on it unless the operator picks another.
  if (last >= 0) m_list.SetCurSel(last);
  m_list.SetFocus();
}

// True means that the page closed with OK and has filled the reading through the pointer. After a
// cancel or a failed measurement the caller must drop the reading.
bool CKV655CalibrationObservationsDialog::RunAddPage(CKV655Observation* reading) {
  switch (m_eSensor) {
    case EKV655Sensor::eBoom: {
      CCalibrateKV655Boom page(reading, this);
      return page.DoModal() == IDOK;
    }
    case EKV655Sensor::eBoomWithVA: {
      CCalibrateKV655BoomWithVA page(reading, this);
      return page.DoModal() == IDOK;
    }
    case EKV655Sensor::eVABoom: {
      CCalibrateKV655VABoom page(reading, this);
      return page.DoModal() == IDOK;
    }
    case EKV655Sensor::eStick: {
      CCalibrateKV655Stick page(reading, m_bStickExtended, this);
      const bool added = page.DoModal() == IDOK;
      // A position switched on a page that was then cancelled is not remembered for the next one.
      if (added) m_bStickExtended = page.IsExtended();
      return added;
    }
    case EKV655Sensor::eBucket: {
      CCalibrateKV655Bucket page(reading, this);
      return page.DoModal() == IDOK;
    }
  }
  return false;
}

// Each edit changes m_readings, sets m_bChanged and refills the list, in that order. A cancelled
// page or question returns before any of the three.
void CKV655CalibrationObservationsDialog::SoftkeyReleased(int index) {
  const char* title = GetKV655SensorFacts(m_eSensor).m_pszTitle;
  std::vector<CKV655Observation>& list = m_readings.m_observations;
  switch (index) {
    case kAddKey: {
      CKV655Observation reading;
      if (!RunAddPage(&reading)) return;
      list.push_back(reading);
      m_bChanged = true;
      FillList();
      return;
    }
    case kRemoveKey: {
      const int selected = m_list.GetCurSel();
      // A row number is also the index of its reading, because FillList adds one row per reading
      // in the same order. With no selection the index is negative and nothing is removed.
      if (selected < 0 || static_cast<size_t>(selected) >= list.size()) return;
      const char* text = list.size() == 1
                             ? "Are you sure you want to remove the last reading from the list? Bucket tip positions "
                               "will not be useful until the sensor is recalibrated."
                             : "Are you sure you want to remove this reading from the list?";
      if (ShowMessageBoxStrings(title, text, kOkOrEsc) != IDOK) return;
      list.erase(list.begin() + selected);
      m_bChanged = true;
      FillList();
      return;
    }
    case kRemoveAllKey:
      if (list.empty()) return;
      if (ShowMessageBoxStrings(title,
                                "Are you sure you want to remove all the readings from the list? Bucket tip positions "
                                "will not be useful until the sensor is recalibrated.",
                                kOkOrEsc) != IDOK)
        return;
      list.clear();
      m_bChanged = true;
      FillList();
      return;
    default: return;
  }
}

// Readings without a result are refused outright, while a wide spread is only questioned. Either
// way the page stays open with its readings unless the operator accepts the spread.
void CKV655CalibrationObservationsDialog::OnOK() {
  // Readings that give no calibration angle would stand as a calibration of 0: refused.
  double angle = 0;
  if (!kv655::ComputeCalibrationAngle(m_readings, GetKV655PinDistance(m_eSensor), ReadInvert(m_eSensor), nullptr,
                                      &angle)) {
    const char* text = m_readings.m_observations.empty()
                           ? "There are no readings to calibrate the sensor with. Add a reading, or press Esc to "
                             "keep the calibration as it was."
                           : "These readings give no calibration: a height is beyond the distance between the "
                             "pins. Check the machine dimensions, or remove the reading.";
    ShowMessageBoxStrings(kErrorTitle, text, kContinue);
    return;
  }
  // The angles are shown to two decimals: a spread of 0.4 degrees but for rounding is within it.
  if (m_dSpread - 0.4 > 1e-9) {
    char spread[32];
    std::snprintf(spread, sizeof spread, "%.3lg", m_dSpread);
    if (ShowMessageBoxStrings("Calibrations Out Of Range",
                              std::string("WARNING: The calibration angles differ by ") + spread + " degrees.",
                              "Bucket tip positions will be inaccurate because the angles differ by more than 0.4 "
                              "degrees.\n\nPress OK to continue, or Esc to cancel.") != IDOK)
      return;
  }
  // The readings are written before the change is announced, so that a listener that reads the
  // settings in response finds the new ones.
  if (CKelvorRegKey* key = GetSectionKey(ESection::eDimensions))
    key->SetKV655CalibrationObservations(*GetKV655SensorFacts(m_eSensor).m_pEntry, m_readings, eLogAlways);
  PublishConfigurationChange(kObservationsChange, 0);
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnOK();
}

// The flag records that an edit took place, not that the list differs: adding a reading and
// removing it again still brings up the question.
void CKV655CalibrationObservationsDialog::OnCancel() {
  if (m_bChanged && ShowMessageBoxStrings(" ", "Are you sure you want to abandon all changes?",
                                          "Press OK to close without saving changes, or press Esc to cancel.") != IDOK)
    return;
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnCancel();
}

}  // namespace excavator
