/*
 * Takes an excavator's body measure-up from live instrument readings: three fixed points, then the
 * centre of rotation from a circle fitted while the body swings. The wizard subscribes to the
 * readings while it is up and hands each one to the current page's entry, but only while that
 * page's progress dialog runs. The entry answers complete, in progress or failed, and the wizard
 * turns that into the end of the dialog, a new status line or a message box. Results stay in the
 * entries until the end, when they are written with the body's pitch and roll to the left or right
 * side of the machine's dimensions.
 */
#include "Kelvor/dialogs/measureup/QYJMeasureUpWizard.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "Kelvor/dialogs/calibration/AngleSensorMessages.h"
#include "Kelvor/dialogs/sensors/TamsoDialog.h"
#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/Progress.h"
#include "devices/sensors/QYJSensorData.h"
#include "settings/KeyText.h"
#include "settings/schema/MachineCodes.h"

namespace measureup {

// Shown when OK is pressed without tracking, and also the failure text when an entry fails without
// giving a reason of its own.
const char* const kQYJNotTrackingText =
    "ZWJ measurements require that the system is connected to an instrument and tracking the machine target.";

namespace {

// Marks an unknown value. It is a finite number, so std::isfinite lets it through and it has to be
// compared for separately.
constexpr double kNone = 1e308;
constexpr double kDegrees = kPi / 180.0;
constexpr int kCompensatorOutOfRange = 8;
// The lowest status code that counts as tracking; OnOK draws the same border by refusing codes up
// to 11.
constexpr int kTracking = 12;
constexpr const char* kWarning = "Warning";
constexpr const char* kPressOk = "Press OK to continue.";

std::mutex g_beepLock;
std::function<void(int)> g_beep;

// The attribute lets the compiler check the arguments against the format.
void Info(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Info(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // The finished text goes through "%s", so a percent sign inside it is not read as a format
  // again. Text beyond 511 characters is cut.
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, "%s", text);
}

// A Machine\Dimensions value, or its default when it is absent or outside its accepted range.
double ReadSetting(const CRegEntryID& id, double fallback, double low, double high) {
  const double value = ReadDouble(ESection::eDimensions, id);
  // A value out of range is replaced by the default and not pulled to the nearest limit: 2.0 for a
  // setting that accepts 0.001 to 1.0 and defaults to 0.02 gives 0.02. Both limits are accepted,
  // and NaN is not.
  return std::isfinite(value) && value >= low && value <= high ? value : fallback;
}
int ReadSetting(const CRegEntryID& id, int fallback, int low, int high) {
  CKelvorRegKey* key = GetSectionKey(ESection::eDimensions);
  // Absence is asked for first, so whatever GetLong would give for a missing entry plays no part.
  if (!key || !HasSettingsEntry(ESection::eDimensions, id)) return fallback;
  const LONG value = key->GetLong(id);
  return value >= low && value <= high ? static_cast<int>(value) : fallback;
}

// Replaces the first occurrence only and returns the text unchanged when the marker is not in it.
// Texts with two markers are filled by nesting two calls.
std::string Replace(std::string text, const char* marker, const std::string& value) {
  const size_t at = text.find(marker);
  if (at != std::string::npos) text.replace(at, std::char_traits<char>::length(marker), value);
  return text;
}

// The invalid marker is tested on its own, so a point is refused even when that marker is made of
// finite numbers.
bool IsFinitePoint(const C3DCoord& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && !IsCoordInvalid(p);
}

}  // namespace

void SetMeasureUpBeep(std::function<void(int pattern)> beep) {
  std::lock_guard<std::mutex> lock(g_beepLock);
  g_beep = std::move(beep);
}

// The function is copied under the lock and called outside it. A beep that set a new beep would
// otherwise wait for a lock its own thread holds. With none set, nothing sounds.
void PlayMeasureUpBeep(int pattern) {
  std::function<void(int)> beep;
  {
    std::lock_guard<std::mutex> lock(g_beepLock);
    beep = g_beep;
  }
  if (beep) beep(pattern);
}

CQYJMeasureUpEntry::CQYJMeasureUpEntry(std::string heading, std::string text, unsigned flags)
    : C3DMeasureUpEntry(kCaption, std::move(heading), std::move(text), flags) {}

bool CQYJMeasureUpEntry::IsQYJObservationUsable(const CQYJSensorData& reading) const {
  return reading.GetStatus() == 0;
}

// Passes the reading on to ProcessQYJReading and drops the status line, for which this signature
// has no place. The wizard below calls ProcessQYJReading directly and so does get it.
int CQYJMeasureUpEntry::ProcessQYJObservation(const CQYJSensorData& reading, int* percent, std::string* failureText,
                                              std::string* actionText) {
  std::string status;
  return ProcessQYJReading(&reading, percent, failureText, &status, actionText);
}

// Not a CQYJMeasureUpEntry, so the cast in ProcessReading gives null for these pages and their
// readings go no further.
CQYJNoMeasurement::CQYJNoMeasurement(std::string heading, std::string text)
    : C3DMeasureUpEntry(CQYJMeasureUpEntry::kCaption, std::move(heading), std::move(text), eNoLiveObservations) {}

CSingleQYJMeasureUpEntry::CSingleQYJMeasureUpEntry(std::string heading, std::string text, bool asksPoleHeight,
                                                   bool announcesBipod)
    : CQYJMeasureUpEntry(std::move(heading), std::move(text),
                         eIsMeasurement | (asksPoleHeight ? unsigned{eAsksPoleHeight} : 0u)),
      m_bAnnouncesBipod(announcesBipod) {
  namespace D = regid::Dimensions;
  m_nMinimumReadings = ReadSetting(D::QYJMachineMeasurementSingleMinCount, 30, 5, 60);
  m_dMaximumVariance = ReadSetting(D::QYJMachineMeasurementSingleMaxVariance, 0.02, 0.001, 1.0);
  m_dMaximumMovement = ReadSetting(D::QYJMachineMeasurementSingleMaxMovement, 0.02, 0.001, 1.0);
  // The default of 30 readings gives 4.5, cut to 4. The figure is both the estimate shown to the
  // operator and the time limit of the measurement.
  m_nExpectedSeconds = static_cast<int>(m_nMinimumReadings * 1.5 / 10);
}

// What comes off the measured height: the pole plus the offset from mast top to target. An unknown
// pole height makes the reduction unknown as well.
double CSingleQYJMeasureUpEntry::GetHeightReduction() const {
  const double pole = GetPoleHeight();
  if (pole == kNone) return kNone;
  return pole + GetMastTopToTargetOffset();
}

void CSingleQYJMeasureUpEntry::OnEnter() {
  if (!m_bAnnouncesBipod) return;
  PublishSimpleUIEvent(kBipodEvent, 1);
  // Remembers that a 1 went out, so that OnLeave sends exactly one 0 for it.
  m_bBipodAnnounced = true;
}

void CSingleQYJMeasureUpEntry::OnLeave() {
  // Once for every announcement, so that every way off the page (on, restart, Esc) takes the
  // target off its bipod again.
  if (!m_bBipodAnnounced) return;
  // Cleared before publishing, so a second OnLeave finds nothing left to take back.
  m_bBipodAnnounced = false;
  PublishSimpleUIEvent(kBipodEvent, 0);
}

void CSingleQYJMeasureUpEntry::Reset() {
  CQYJMeasureUpEntry::Reset();
  // The buffer holds extremes as well as readings. If kept, the movement check of the next attempt
  // would still span the positions of the last one.
  m_buffer.Reset();
}

std::string CSingleQYJMeasureUpEntry::GetMeasuringText() const {
  return Replace("ZWJ measurements are being taken.\n\nThis will take approximately %1 seconds.", "%1",
                 std::to_string(m_nExpectedSeconds));
}

// Averages a target that stands still. A reading without a position or too much movement ends the
// attempt at once; otherwise it completes when enough readings are in, and fails when the time
// runs out first.
int CSingleQYJMeasureUpEntry::ProcessQYJReading(const CQYJSensorData* reading, int* percent, std::string* failureText,
                                                std::string* /*statusLine*/, std::string* /*actionText*/) {
  *percent = 0;
  // The failure text is left alone here, so the caller's own text about tracking is shown.
  if (!reading || reading->GetStatus() != 0 || !IsFinitePoint(reading->m_target)) {
    PauseClock();
    return eFailed;
  }
  // Added before the check, so a reading that jumps away counts towards the extent that refuses
  // it.
  m_buffer.AddMeasurement(reading->m_target);
  const C3DCoord extent{m_buffer.m_adMaximum[0] - m_buffer.m_adMinimum[0],
                        m_buffer.m_adMaximum[1] - m_buffer.m_adMinimum[1],
                        m_buffer.m_adMaximum[2] - m_buffer.m_adMinimum[2]};
  // The limit applies to the diagonal of the box around all readings, not to each axis. Ranges of
  // 0.015 and 0.020 make 0.025 and fail a limit of 0.02, though neither axis exceeds it.
  if (Length(extent) > m_dMaximumMovement) {
    Info("Hex ZWJ Measure-up: range too high for static measurement");
    *failureText = "Too much ZWJ target movement during measurement.";
    return eFailed;
  }
  const double spread = Length(m_buffer.GetVariance());
  const int count = static_cast<int>(m_buffer.m_dwCount);
  // Noisier readings need a quarter more of them.
  *percent = spread < m_dMaximumVariance ? count * 100 / m_nMinimumReadings : count * 80 / m_nMinimumReadings;
  // With 30 readings asked for, steady ones reach 100 at the 30th. Noisy ones stand at 98 after 37
  // and complete with the 38th at 101, hence the test for 100 or more.
  if (*percent >= 100) {
    SetMeasured(m_buffer.GetMean());
    return eComplete;
  }
  // The time is looked at last, so a reading that completes the measurement counts even if it is
  // late.
  const DWORD elapsed = StartOrReadClock();
  return elapsed < static_cast<DWORD>(m_nExpectedSeconds) * 1000 ? eInProgress : eFailed;
}

// The base starts with an empty text, because the wording needs the arc and the number of swings
// that are read in the body.
CCORQYJMeasureUpEntry::CCORQYJMeasureUpEntry(std::string heading, const std::string& textFormat)
    : CQYJMeasureUpEntry(std::move(heading), std::string(), eIsMeasurement), m_points(8192) {
  namespace D = regid::Dimensions;
  m_dRMSTolerance = ReadSetting(D::QYJMachineMeasurementSingleRotationRMSTolerance_20081118, 0.025, 0.001, 1.0);
  m_dAddThreshold = ReadSetting(D::QYJMachineMeasurementSingleRotationAddThreshold, 0.035, 0.0, 0.1);
  // Both arcs are set in degrees and held in radians from here on.
  m_dMinimumArc = ReadSetting(D::QYJMachineMeasurementSingleRotationMinArc, 20.0, 0.0, 360.0) * kDegrees;
  m_dRequiredArc = ReadSetting(D::QYJMachineMeasurementSingleRotationRequiredArc, 230.0, 0.0, 360.0) * kDegrees;
  m_nRequiredSwings = ReadSetting(D::QYJMachineMeasurementSingleRotationRequiredSwings, 4, 1, 20);
  m_nPointsBeforeFitting = ReadSetting(D::QYJMachineMeasurementSingleRotationBufferToUseRotation, 15, 10, 30);
  // Built only now, because it takes the two arcs just read.
  m_swings = CSwingCounter(m_dMinimumArc, m_dRequiredArc, "ZWJ COR");
  // The page's text names the swing its settings ask for.
  const std::string arc = std::to_string(static_cast<int>(m_dRequiredArc / kDegrees + 0.5));
  SetText(Replace(Replace(textFormat, "%1", arc), "%2", std::to_string(m_nRequiredSwings)));
}

void CCORQYJMeasureUpEntry::Reset() {
  CQYJMeasureUpEntry::Reset();
  m_points.clear();
  // With no last point, the first position of the next attempt is kept whatever its distance from
  // the old ones.
  m_last = GetInvalidCoord();
  m_nLastPercent = 0;
  m_swings.Reset();
}

std::string CCORQYJMeasureUpEntry::GetMeasuringText() const {
  const std::string arc = std::to_string(static_cast<int>(m_dRequiredArc / kDegrees + 0.5));
  return Replace(Replace("Center of Rotation measurements are being taken.\n\nRotate the machine by at least %1 "
                         "degrees %2 times without blocking the view of the target.",
                         "%1", arc),
                 "%2", std::to_string(m_nRequiredSwings));
}

// Names the swing under way and not the ones done: with none completed it reads "Rotation 1 of 4".
std::string CCORQYJMeasureUpEntry::RotationLine() const {
  return Replace(Replace("Rotation %1 of %2", "%1", std::to_string(m_swings.GetSwings() + 1)), "%2",
                 std::to_string(m_nRequiredSwings));
}

// Collects target positions while the body turns, fits a circle through them and counts swings
// around its centre. Unlike the single-point entry it waits out a lost target instead of failing.
int CCORQYJMeasureUpEntry::ProcessQYJReading(const CQYJSensorData* reading, int* percent, std::string* failureText,
                                             std::string* statusLine, std::string* actionText) {
  *percent = 0;
  if (!reading) return eFailed;
  if (reading->GetStatus() == 0 && reading->m_nStatusCode >= kTracking && IsFinitePoint(reading->m_target)) {
    *percent = m_nLastPercent;
    const C3DCoord& p = reading->m_target;
    bool appended = false;
    // Distance is taken from the last point kept, so slow movement adds up. At a threshold of
    // 0.035, steps of 0.02 in one direction keep every second reading, while a machine at rest
    // adds nothing.
    if (IsCoordInvalid(m_last) || Distance(p, m_last) >= m_dAddThreshold) {
      m_last = p;
      m_points.push_back(p);
      appended = true;
      Info("ZWJ Hex Machine Vector Measure-up: cor point = %s", store::FormatCoordText(p).c_str());
    }
    // Fitted only when a point was added, since the same points would give the same circle. With
    // the setting at 15, the first fit comes with the 16th point.
    if (appended && static_cast<int>(m_points.size()) > m_nPointsBeforeFitting) {
      const FittedCircle3D fit = FitCircle3D(m_points, true, &m_scratch);
      // A fit without a usable radius or centre is passed over; the points stay and the next one
      // kept tries again.
      if (fit.m_circle.m_dRadius != kNone && std::isfinite(fit.m_circle.m_dRadius) && IsFinitePoint(fit.m_centre)) {
        // The centre shifts a little with every fit, so the first point's heading is worked out
        // anew together with the last one's.
        const auto heading = [&fit](const C3DCoord& q) { return PlanarHeading(q - fit.m_centre); };
        double progress = 0;
        bool completed = false;
        if (m_swings.Update(heading(m_points.front()), heading(m_points.back()), &progress, &completed)) {
          if (completed) PlayMeasureUpBeep(kSwingBeepPattern);
          // Halfway through the third of four swings, the bar shows (0.5 + 2) / 4, or 62 percent.
          // It is remembered so that readings that add no point show the same figure.
          const int swings = m_swings.GetSwings();
          *percent = m_nLastPercent = static_cast<int>((progress / m_dRequiredArc + swings) / m_nRequiredSwings * 100);
          if (swings >= m_nRequiredSwings) {
            // The fit is judged only once all swings are in. The negated comparison also refuses a
            // NaN residual, which a plain "greater than" would let pass.
            if (!(fit.m_dResidual <= m_dRMSTolerance)) {
              Info("ZWJ Hex Machine Vector Measure-up: circle fit RMS too high");
              *failureText = "Center of rotation measurement error too high. Ensure the machine is on stable ground.";
              return eFailed;
            }
            Info(
                "ZWJ Hex Machine Vector Measure-up: circle fit stats - radius = %.8lg, rotation = %.8lg, rmserror = "
                "%.8lg",
                fit.m_circle.m_dRadius, fit.m_dArc == kNone ? 0.0 : fit.m_dArc / kDegrees, fit.m_dResidual);
            // The result is the centre of the circle, a place where the target itself has not
            // been.
            SetMeasured(fit.m_centre);
            return eComplete;
          }
        }
      }
    }
    *statusLine = RotationLine();
    // Reached by each tracked reading that neither completes nor fails, also before there are
    // enough points for a fit.
    return eInProgress;
  }
  // Codes 1 to 8 fail the measurement, while 0 and those from 9 up wait. A code of 12 with an
  // invalid position therefore lands here as lost tracking.
  const int state = reading->m_nStatusCode;
  if (state == 0 || state >= 9) {
    // Tracking lost (or a reading without a position): the measurement waits for the target.
    *statusLine = RotationLine();
    *percent = m_nLastPercent;
    *actionText = "Tracking Lost";
    // Points and swings are kept, so a blocked view does not cost the operator the turns already
    // made.
    return eInProgress;
  }
  return eFailed;
}

// All five points and both angles must be known. The angles are also compared with the unknown
// marker, which is finite.
bool IsBodyMeasureUpStorable(const CBodyMeasureUp& v) {
  for (const C3DCoord* p : {&v.m_mast, &v.m_boomPin, &v.m_bucketTooth, &v.m_centreOfRotation, &v.m_mastOffset})
    if (!IsFinitePoint(*p)) return false;
  return std::isfinite(v.m_dPitch) && std::isfinite(v.m_dRoll) && v.m_dPitch != kNone && v.m_dRoll != kNone;
}

// Writes the measured side and marks it as no longer default. The other side is cleared if it
// still holds defaults, and left as it is once it has been measured. otherAngles is the pitch and
// roll written when clearing.
void WriteBodyMeasureUp(bool left, const CBodyMeasureUp& v, double otherAngles) {
  namespace D = regid::Dimensions;
  // Lets one piece of code write either side. It is filled by position, so the lists below must
  // keep the order of these members.
  struct Side {
    const CRegEntryID &defaults, &mast, &boomPin, &bucketTooth, &centre, &offset, &pitch, &roll;
  };
  static const Side kLeft{D::LeftMeasureupDefault,
                          D::LeftMeasureupMast,
                          D::LeftMeasureupBoomPivotRHS,
                          D::LeftMeasureupBucketTipCentre,
                          D::LeftMeasureupCentreOfRotation,
                          D::LeftMeasureupMastOffset,
                          D::LeftMeasureupPitch,
                          D::LeftMeasureupRoll};
  static const Side kRight{D::RightMeasureupDefault,
                           D::RightMeasureupMast,
                           D::RightMeasureupBoomPivotRHS,
                           D::RightMeasureupBucketTipCentre,
                           D::RightMeasureupCentreOfRotation,
                           D::RightMeasureupMastOffset,
                           D::RightMeasureupPitch,
                           D::RightMeasureupRoll};
  CKelvorRegKey* key = GetSectionKey(ESection::eDimensions);
  // Without the section there is nowhere to write, and nothing is stored.
  if (!key) return;
  const Side& side = left ? kLeft : kRight;
  const Side& other = left ? kRight : kLeft;
  key->SetBool(side.defaults, false, eLogAlways);
  key->SetCoord(side.mast, v.m_mast, eLogAlways);
  key->SetCoord(side.boomPin, v.m_boomPin, eLogAlways);
  key->SetCoord(side.bucketTooth, v.m_bucketTooth, eLogAlways);
  key->SetCoord(side.centre, v.m_centreOfRotation, eLogAlways);
  key->SetCoord(side.offset, v.m_mastOffset, eLogAlways);
  key->SetDouble(side.pitch, v.m_dPitch, eLogAlways);
  key->SetDouble(side.roll, v.m_dRoll, eLogAlways);
  if (!key->GetBool(other.defaults)) return;
  // The other side's default values would no longer match this machine. They become no value, not
  // zeros, which would pass for a measured side.
  key->SetBool(other.defaults, false, eLogAlways);
  for (const CRegEntryID* id : {&other.mast, &other.boomPin, &other.bucketTooth, &other.offset, &other.centre})
    key->SetCoord(*id, GetInvalidCoord(), eLogAlways);
  key->SetDouble(other.pitch, otherAngles, eLogAlways);
  key->SetDouble(other.roll, otherAngles, eLogAlways);
}

// Builds the pages. The measuring entries are made first, so that plain pointers to them can be
// kept, and are then added in the order the operator meets them.
CSingle3DHexQYJMeasureUpWizard::CSingle3DHexQYJMeasureUpWizard(CWnd* parent) : C3DMeasureUpWizard(parent) {
  auto tooth = std::make_unique<CSingleQYJMeasureUpEntry>(
      "Bucket Middle Tooth",
      "Position the machine so that the bucket is touching the ground at the full reach of the machine. Remove the "
      "NK255 from the mast and set it up inline with the middle tooth of the bucket using the bipod. Connect the NK255 "
      "to any connector on the sensor harness using the ZWJ measure-up cable.",
      true, true);
  auto boom = std::make_unique<CSingleQYJMeasureUpEntry>(
      "Boom Pin",
      "Set up the NK255 over the boom pin with the bipod. Connect the NK255 to any connector on the sensor harness "
      "using the ZWJ measure-up cable.",
      true, true);
  // No pole height and no bipod here: the target is back on the machine, and this page's result
  // becomes the mast point.
  auto normal = std::make_unique<CSingleQYJMeasureUpEntry>(
      "Normal Position",
      "Return the NK255 to its normal operating position and reconnect it to the harness. Do not use the ZWJ "
      "measure-up cable.",
      false, false);
  auto centre = std::make_unique<CCORQYJMeasureUpEntry>(
      "Center of Rotation Measurements",
      "Prepare to slowly rotate the machine by at least %1 degrees %2 times without blocking the view of the target. "
      "Do not move the tracks.");
  // Taken before the entries are moved. Moving a unique_ptr hands over ownership without moving
  // the object, so the pointers stay good as long as the wizard keeps its entries.
  m_pBucketTooth = tooth.get();
  m_pBoomPin = boom.get();
  m_pNormalPosition = normal.get();
  m_pCentreOfRotation = centre.get();
  // Read while centre still owns its entry; after the move below it would be null.
  const std::string arc = std::to_string(static_cast<int>(centre->GetRequiredArc() / kDegrees + 0.5));
  AddEntry(std::make_unique<CQYJNoMeasurement>(
      "ZWJ Measurements",
      Replace("ZWJ measurements require that the system is connected to an instrument and tracking the Machine Target "
              "or NK255.\n\nSet up the instrument in a location so that the machine target, mounted in its normal "
              "operating position, is not blocked when the machine is rotated %1\xC2\xBA.",
              "%1", arc)));
  AddEntry(std::move(tooth));
  AddEntry(std::move(boom));
  AddEntry(std::move(normal));
  AddEntry(std::move(centre));
  AddEntry(std::make_unique<CQYJNoMeasurement>("ZWJ Measurements Successful",
                                               "ZWJ measurements have been completed successfully."));
}

// Covers a wizard destroyed without OnBeforeDestroy; after a normal close the flag makes it do
// nothing.
CSingle3DHexQYJMeasureUpWizard::~CSingle3DHexQYJMeasureUpWizard() { Unsubscribe(); }

void CSingle3DHexQYJMeasureUpWizard::Subscribe() {
  // The flag keeps the subscription single and lets Unsubscribe be called any number of times.
  if (m_bSubscribed) return;
  SubscribeToMessage<CQYJSensorData>(this);
  m_bSubscribed = true;
}

void CSingle3DHexQYJMeasureUpWizard::Unsubscribe() {
  if (!m_bSubscribed) return;
  UnsubscribeFromMessage<CQYJSensorData>(this);
  m_bSubscribed = false;
}

void CSingle3DHexQYJMeasureUpWizard::OnAfterInit() {
  // The readings come in while the wizard is up, also while its progress dialog runs over it.
  Subscribe();
  C3DMeasureUpWizard::OnAfterInit();
}

void CSingle3DHexQYJMeasureUpWizard::OnBeforeDestroy() {
  // Ended before the base takes its part down, so readings stop before the window goes.
  Unsubscribe();
  C3DMeasureUpWizard::OnBeforeDestroy();
}

// The key needs all of these: an excavator, a total station on the mast, a loaded machine and
// instrument type 2. The local pointer keeps the machine alive while it is read.
bool CSingle3DHexQYJMeasureUpWizard::HasInstrumentKey() {
  const std::shared_ptr<const CMachine> machine = GetMachine();
  return IsExcavatorFamily() && GetMastSensorType() == eTotalStation && machine && machine->m_nQYJType == 2;
}

void CSingle3DHexQYJMeasureUpWizard::SetUpSoftkeys() {
  if (!HasInstrumentKey()) return;
  if (CSoftkeyButtonArray* keys = GetSoftkeyButtons())
    if (std::shared_ptr<CQM_SoftkeyButton> key = keys->GetButton(kQYJKey)) key->SetCaption("ZWJ", 0);
}

void CSingle3DHexQYJMeasureUpWizard::SoftkeyReleased(int index) {
  // Asked again on release, so a key without its caption does nothing.
  if (index != kQYJKey || !HasInstrumentKey()) return;
  sensors::CTamsoDialog dialog(this);
  dialog.DoModal();
}

void CSingle3DHexQYJMeasureUpWizard::OnOK() {
  const C3DMeasureUpEntry* entry = GetCurrentEntry();
  // A page that needs live readings is not started unless the latest one was tracking. While a
  // progress runs the check is skipped and the base deals with the key.
  if (entry && !GetProgress() && entry->NeedsLiveObservations() && m_nLatestState <= 11) {
    ShowMessageBoxStrings(kWarning, kQYJNotTrackingText, kPressOk);
    return;
  }
  C3DMeasureUpWizard::OnOK();
}

// Both body angles must be known, since the results could not be stored without them. Pitch is
// looked at first, so with both missing only the pitch message appears.
bool CSingle3DHexQYJMeasureUpWizard::CheckFirstPage() {
  C3DMeasureUpWizard::CheckFirstPage();
  if (GetBodyPitch() == kNone) {
    Info("Hex ZWJ Measure-up: Error discerning body pitch");
    calibration::ShowPitchSensorConnectionError(false);
    return false;
  }
  if (GetBodyRoll() == kNone) {
    Info("Hex ZWJ Measure-up: Error discerning body roll");
    calibration::ShowSlopeSensorConnectionError(false);
    return false;
  }
  Info("Hex ZWJ Measure-up: Body pitch measured as %lf", GetBodyPitch());
  Info("Hex ZWJ Measure-up: Body roll measured as %lf", GetBodyRoll());
  return true;
}

int CSingle3DHexQYJMeasureUpWizard::RunMeasurement() {
  m_nLastResult = 0;
  // Must be cleared before the progress starts. Left set from the last run, it would turn away
  // every reading in ProcessReading and the measurement could not complete.
  m_bProgressFinished = false;
  m_dwMeasurementStart = GetCurrentTickCount();
  return RunProgress("Please wait, or press Esc to re-measure.", "");
}

void CSingle3DHexQYJMeasureUpWizard::ProcessMessage(std::shared_ptr<const CQYJSensorData> reading) {
  ProcessReading(reading.get());
}

// Runs for every reading while subscribed. It notes the state, deals with an instrument out of
// level, and only then feeds the current entry.
void CSingle3DHexQYJMeasureUpWizard::ProcessReading(const CQYJSensorData* reading) {
  if (!reading || IsStopped()) return;
  // Noted on every page, so that OnOK knows the state before any measurement has begun.
  m_nLatestState = reading->m_nStatusCode;
  C3DMeasureUpEntry* entry = GetCurrentEntry();
  if (!entry) return;
  m_dwLastReading = GetCurrentTickCount();
  // Readings can still come in after the outcome is settled. They must not end the progress a
  // second time or raise another box.
  if (m_bProgressFinished) return;
  CProgress* progress = GetProgress();
  if (m_nLatestState == kCompensatorOutOfRange) {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceWarning, "Hex Measureup: Compensator out of range");
    // Stopped before the box goes up, because readings may go on arriving behind it and the
    // IsStopped test above is what turns them away. The restart waits until the operator has
    // closed the box.
    Stop();
    if (progress) {
      m_bProgressFinished = true;
      EndProgress(false);
    }
    ShowMessageBoxStrings(kWarning,
                          "Instrument is out of level. Level ZWJ and check instrument setup. The measurements will be "
                          "restarted.",
                          kPressOk);
    Restart();
    return;
  }
  auto* qyj = dynamic_cast<CQYJMeasureUpEntry*>(entry);
  if (!qyj || !entry->IsMeasurement() || !progress) return;
  int percent = 0;
  // Preset, because an entry may fail without a text of its own, as the single-point one does on a
  // lost target or when its time is up.
  std::string failure = kQYJNotTrackingText, status, action;
  const int result = qyj->ProcessQYJReading(reading, &percent, &failure, &status, &action);
  m_nLastResult = result;
  switch (result) {
    case C3DMeasureUpEntry::eComplete:
      Info("Hex Measureup: Measured vector %s", store::FormatCoordText(entry->GetResult()).c_str());
      m_bProgressFinished = true;
      EndProgress(true);
      break;
    case C3DMeasureUpEntry::eInProgress:
      // The single-point entry sets no status, so its line is empty; the rotation entry names the
      // swing under way.
      progress->SetStatusText(status);
      CProgress::SetCurrentProgress(percent);
      ShowActionMessage(action);
      break;
    case C3DMeasureUpEntry::eFailed:
      Info("Hex Measureup: Bad Position: %s", failure.c_str());
      m_bProgressFinished = true;
      // The progress is ended before the box is shown, and the flag set above keeps readings out
      // while the box waits for its OK.
      EndProgress(false);
      ShowMessageBoxStrings(kWarning, failure, kPressOk);
      break;
    default: break;
  }
}

CBodyMeasureUp CSingle3DHexQYJMeasureUpWizard::GetBodyMeasureUp() const {
  CBodyMeasureUp values;
  // The mast point comes from the page with the target in its normal place. The mast offset is
  // written as zero and is not measured.
  values.m_mast = m_pNormalPosition->GetResult();
  values.m_boomPin = m_pBoomPin->GetResult();
  values.m_bucketTooth = m_pBucketTooth->GetResult();
  values.m_centreOfRotation = m_pCentreOfRotation->GetResult();
  values.m_mastOffset = C3DCoord{0, 0, 0};
  values.m_dPitch = GetBodyPitch();
  values.m_dRoll = GetBodyRoll();
  return values;
}

bool CSingle3DHexQYJMeasureUpWizard::AreResultsStorable() const { return IsBodyMeasureUpStorable(GetBodyMeasureUp()); }

void CSingle3DHexQYJMeasureUpWizard::StoreResults(store::CChangeSet* changes) {
  C3DMeasureUpWizard::StoreResults(changes);
  // Mounting location 1 writes the left side, every other the right. The unknown marker goes in
  // for the other side's angles, so a cleared side does not read as level.
  WriteBodyMeasureUp(GetCurrentMastMountingLocation() == 1, GetBodyMeasureUp(), kNone);
}

}  // namespace measureup
