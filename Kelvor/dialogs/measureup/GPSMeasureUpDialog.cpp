/*
 * Guides the operator through measuring points on a machine with one or two GPS receivers, then
 * checks and stores the results. The dialog hands each position message to the current page's
 * entry, which judges it and answers with a result code; the dialog turns that code into progress,
 * a warning or the end of the measurement. RunMeasurement puts the receiver into the mode the page
 * needs, waits in the progress box and returns the receiver to kinematic. One-receiver runs finish
 * with a circle fitted through a swing, two-receiver runs with a half turn that yields the roll.
 * Storing relies on AreResultsStorable having accepted the values.
 */
#include "Kelvor/dialogs/measureup/GPSMeasureUpDialog.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "Kelvor/dialogs/calibration/AngleSensorMessages.h"
#include "Kelvor/dialogs/measureup/QYJMeasureUpWizard.h"
#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/position/AntennaPositionDetails.h"
#include "Kelvor/position/GPSInfo.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/Progress.h"
#include "devices/handlers/GNSSMeasureUpRequest.h"
#include "settings/KeyText.h"

namespace measureup {

namespace {

// Marks a missing value. It is a finite number, so std::isfinite lets it through and it has to be
// compared for by name.
constexpr double kNone = 1e308;
constexpr double kDegrees = kPi / 180.0;

// The format attribute lets the compiler check the arguments against the format string, as it does
// for printf.
void Log(LONG level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Log(LONG level, const char* format, ...) {
  // Longer messages are cut to 511 characters. The finished text is passed on through "%s", so a
  // percent sign in it is not read as a format again.
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  WriteCategoryTrace(GetDefaultTraceCategory(), level, "%s", text);
}

// Replaces the first occurrence only and returns the text unchanged when the marker is absent.
// Texts with two markers nest two calls.
std::string Replace(std::string text, const char* marker, const std::string& value) {
  const size_t at = text.find(marker);
  if (at != std::string::npos) text.replace(at, std::char_traits<char>::length(marker), value);
  return text;
}

// The invalid test comes on top of isfinite because a no-value marker can itself be a finite
// number, as kNone is.
bool IsFinitePoint(const C3DCoord& p) {
  return !IsCoordInvalid(p) && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

int FirstType(const CAntennaPositionDetails& r) { return r.m_nFirstPositionType; }
int SecondType(const CAntennaPositionDetails& r) { return r.m_nSecondPositionType; }
// Both precision figures of the first antenna (millimetres) within the limit (metres).
bool IsPrecise(const CAntennaPositionDetails& r, double limit) {
  // With the default limit of 0.05 m, figures of 50 and 30 pass, while 51 in either place fails.
  return r.m_anFirstPrecision[0] / 1000.0 <= limit && r.m_anFirstPrecision[1] / 1000.0 <= limit;
}

// A value outside the inclusive range is replaced by the fallback, not clamped: a minimum arc of
// 400 degrees gives 20, not 360. NaN and infinity also end in the fallback.
double ReadDimension(const CRegEntryID& id, double fallback, double low, double high) {
  const double value = ReadDouble(ESection::eDimensions, id);
  return std::isfinite(value) && value >= low && value <= high ? value : fallback;
}
// Presence is tested first, so a missing entry takes the fallback whatever GetLong would return
// for it. The range is checked before narrowing to int, so the cast cannot change the value.
int ReadDimension(const CRegEntryID& id, int fallback, int low, int high) {
  CKelvorRegKey* key = GetSectionKey(ESection::eDimensions);
  if (!key || !HasSettingsEntry(ESection::eDimensions, id)) return fallback;
  const LONG value = key->GetLong(id);
  return value >= low && value <= high ? static_cast<int>(value) : fallback;
}
// In metres. Zero is accepted and then admits only readings whose precision figures are zero or
// less; anything outside 0 to 100 falls back to 0.05.
double ReadPrecisionLimit() {
  const double value = ReadDouble(ESection::eGPS, regid::GPS::GPSAccuracySingleHexMeasureLimit);
  return std::isfinite(value) && value >= 0 && value <= 100 ? value : 0.05;
}
// Zero stands for not set and becomes 5 or 10 minutes, which also keeps ReportTime from dividing
// by zero. There is no upper limit.
unsigned ReadMinutes(bool shortTime) {
  const DWORD value = ReadULong(ESection::eCommonApplication, shortTime ? regid::CommonApplication::ShortGPSMeasureTime
                                                                        : regid::CommonApplication::LongGPSMeasureTime);
  return value == 0 ? (shortTime ? 5u : 10u) : value;
}
// Full turns of the centre-of-rotation swing: the setting's default and accepted range.
int RotationNumber() { return ReadDimension(regid::Dimensions::GPSMachineMeasurementSingleRotationNumber, 4, 1, 20); }

// The receiver's antenna alone (its family 3) stands on the pole; other receivers go whole.
bool IsAntennaOnly() { return GetGNSSReceiverKind(GetGNSSConnectionRecord(1).m_bPreferredAddress) == 3; }

}  // namespace

// eIsMeasurement is added for every entry built here, which makes ProcessReading hold readings
// back until a progress box is open.
CGPSMeasureUpEntry::CGPSMeasureUpEntry(std::string heading, std::string text, unsigned flags, bool dual, unsigned bits,
                                       int mode, unsigned minutes)
    : C3DMeasureUpEntry(kCaption, std::move(heading), std::move(text), flags | eIsMeasurement),
      m_bDual(dual),
      m_uBits(bits),
      m_nMode(mode),
      m_uMinutes(minutes) {}

// With two receivers the second antenna is the one moved onto the pole, so its offset is used;
// with one receiver it is the first. A pole of 2.0 and an offset of 0.1 give 2.1. If either part
// is unknown the answer is kNone, never a partial height, and AreResultsStorable refuses the pole
// pages on it.
double CGPSMeasureUpEntry::GetHeightReduction() const {
  const double pole = GetPoleHeight();
  if (pole == kNone) return kNone;
  const C3DCoord offset = GetMastTopToPhaseCentre(m_bDual ? 2 : 1);
  if (IsCoordInvalid(offset) || !std::isfinite(offset.z)) return kNone;
  return pole + offset.z;
}

// Read when a measurement starts and again when the mode request is repeated, so both requests are
// the same. Only one-receiver pages ask for a change of master.
void CGPSMeasureUpEntry::GetRequirements(CGNSSRequirements* requirements) const {
  requirements->m_nMode = m_nMode;
  requirements->m_uFunctionInstanceBits = m_uBits;
  requirements->m_bChangeMaster = !m_bDual;
}

// The minutes count accepted readings only, since rejected ones pause the clock; the real wait can
// be longer.
std::string CGPSMeasureUpEntry::GetMeasuringText() const {
  return Replace("GPS measurements are being taken. This will take approximately %1 minutes.", "%1",
                 std::to_string(m_uMinutes));
}

// Looser than the test in ProcessGNSSObservation: it only decides whether positions are arriving
// at all, which feeds the no-position warning. A reading can be usable here and still be rejected
// for the measurement.
bool CGPSMeasureUpEntry::IsGNSSObservationUsable(const CAntennaPositionDetails& reading) const {
  const auto usable = [](int type) { return type >= 2 && type != eOutOfGeoid; };
  return m_bDual ? usable(FirstType(reading)) && usable(SecondType(reading)) : usable(FirstType(reading));
}

int CGPSMeasureUpEntry::ReportTime(int* percent) {
  // The first accepted reading starts the clock. With 5 minutes, 150000 ms gives 50 percent; the
  // cast drops fractions, so 100 is reached only after the full 300000 ms. Callers record the
  // position before calling, so a completed page has at least one.
  const DWORD elapsed = StartOrReadClock();
  *percent = static_cast<int>(static_cast<double>(elapsed) * 100 / (m_uMinutes * 60000.0));
  if (*percent < 100) return eInProgress;
  LogMeasuredVector();
  return eComplete;
}

// Without the measurement flag, ProcessReading passes readings straight to this page and ignores
// the result.
CGPSNoMeasurement::CGPSNoMeasurement(std::string heading, std::string text)
    : C3DMeasureUpEntry(CGPSMeasureUpEntry::kCaption, std::move(heading), std::move(text), 0) {}

// The precision limit is read once here, so a changed setting does not affect an entry that
// already exists.
CSingleGPSMeasureUpEntry::CSingleGPSMeasureUpEntry(std::string heading, std::string text, unsigned flags, unsigned bits,
                                                   unsigned minutes)
    : CGPSMeasureUpEntry(std::move(heading), std::move(text), flags, false, bits, 0, minutes),
      m_dPrecisionLimit(ReadPrecisionLimit()) {}

int CSingleGPSMeasureUpEntry::ProcessGNSSObservation(const CAntennaPositionDetails& reading, int* percent,
                                                     std::string* /*failureText*/, std::string* /*actionText*/) {
  // Quality is judged before the receiver mode: a poor fix is eFailed whatever its flag says, so 4
  // always means a good fix taken in the wrong mode.
  if (FirstType(reading) >= eRTKFixed && FirstType(reading) != eOutOfGeoid && IsPrecise(reading, m_dPrecisionLimit) &&
      IsFinitePoint(reading.m_firstPosition)) {
    // A timed page needs this flag set, while the centre-of-rotation page needs it clear.
    // ProcessReading answers a run of 4s by repeating the mode request.
    if (!reading.m_bFirstFlag) {
      PauseClock();
      return 4;
    }
    SetMeasured(reading.m_firstPosition);
    return ReportTime(percent);
  }
  // No failure text is set, so the dialog counts a bad reading and keeps measuring; the clock
  // stands still meanwhile.
  PauseClock();
  return eFailed;
}

CDualGPSMeasureUpEntry::CDualGPSMeasureUpEntry(std::string heading, std::string text, unsigned flags, unsigned bits,
                                               unsigned minutes)
    : CGPSMeasureUpEntry(std::move(heading), std::move(text), flags, true, bits, 0, minutes) {}

int CDualGPSMeasureUpEntry::ProcessGNSSObservation(const CAntennaPositionDetails& reading, int* percent,
                                                   std::string* /*failureText*/, std::string* /*actionText*/) {
  // The second antenna must be exactly RTK fixed, while the first only needs a type above 2. The
  // precision limit of the one-receiver page is not applied here.
  if (FirstType(reading) > 2 && FirstType(reading) != eOutOfGeoid && SecondType(reading) == eRTKFixed &&
      IsFinitePoint(reading.m_firstPosition) && IsFinitePoint(reading.m_secondPosition)) {
    if (!reading.m_bFirstFlag || !reading.m_bSecondFlag) {
      PauseClock();
      return 4;
    }
    // The result is the vector from the first antenna to the second, not a position. All dual
    // results therefore share the first antenna as origin, which StoreResults depends on.
    SetMeasured(reading.m_secondPosition - reading.m_firstPosition);
    return ReportTime(percent);
  }
  PauseClock();
  return eFailed;
}

// The minutes are zero because this page ends on counted turns and never calls ReportTime. The
// text is set last, as it needs the number of turns read from the settings.
CCORGPSMeasureUpEntry::CCORGPSMeasureUpEntry(std::string heading, const std::string& textFormat, unsigned bits)
    : CGPSMeasureUpEntry(std::move(heading), std::string(), 0, false, bits, 1, 0), m_points(8192) {
  namespace D = regid::Dimensions;
  m_dPrecisionLimit = ReadPrecisionLimit();
  // Turns are counted in halves: the default of 4 turns becomes 8, and the texts divide by 2
  // again.
  m_nHalfTurnsRequired = 2 * RotationNumber();
  m_dMinimumArc = ReadDimension(D::GPSMachineMeasurementSingleRotationMinArc, 20.0, 0.0, 360.0) * kDegrees;
  // The comparison below is strictly greater, so with the default of 15 the first fit is made at
  // the 16th point.
  m_nPointsBeforeFitting = ReadDimension(D::GPSMachineMeasurementSingleRotationBufferToUseRotation, 15, 10, 30);
  m_dRMSTolerance = ReadDimension(D::GPSMachineMeasurementSingleRotationRMSTolerance_20081118, 0.025, 0.001, 1.0);
  m_dAddThreshold = ReadDimension(D::GPSMachineMeasurementSingleRotationAddThreshold, 0.035, 0.0, 0.1);
  m_halfTurns = CSwingCounter(m_dMinimumArc, kPi, "GPS COR");
  SetText(Replace(textFormat, "%1", std::to_string(m_nHalfTurnsRequired / 2)));
}

// An invalid last point makes the next good reading the start of a new swing, whatever its
// distance. The kept percentage must be cleared too, or a repeated measurement would open with the
// old progress.
void CCORGPSMeasureUpEntry::Reset() {
  CGPSMeasureUpEntry::Reset();
  m_points.clear();
  m_last = GetInvalidCoord();
  m_nPercent = 0;
  m_halfTurns.Reset();
}

std::string CCORGPSMeasureUpEntry::GetMeasuringText() const {
  return Replace("Center of Rotation measurements are being taken.\n\nRotate the machine 360 degrees %1 times.", "%1",
                 std::to_string(m_nHalfTurnsRequired / 2));
}

int CCORGPSMeasureUpEntry::ProcessGNSSObservation(const CAntennaPositionDetails& reading, int* percent,
                                                  std::string* failureText, std::string* actionText) {
  *percent = m_nPercent;
  // A rejected reading keeps the points already gathered, so the swing goes on once good fixes
  // return. With no failure text set, the dialog only counts it as bad.
  if (FirstType(reading) < eRTKFixed || FirstType(reading) == eOutOfGeoid || !IsPrecise(reading, m_dPrecisionLimit) ||
      !IsFinitePoint(reading.m_firstPosition))
    return eFailed;
  if (reading.m_bFirstFlag) return 4;  // this page wants kinematic mode
  const C3DCoord& p = reading.m_firstPosition;
  if (IsCoordInvalid(m_last)) {
    m_last = p;
    m_points.push_back(p);
    Log(eTraceInfo, "Hex GPS Measure-up: cor point = %s", store::FormatCoordText(p).c_str());
  } else if (Distance(p, m_last) >= m_dAddThreshold) {
    // Readings closer than the threshold, 0.035 by default, are dropped. Otherwise a machine
    // standing still would pile up points in one place and pull the fit towards it.
    m_last = p;
    m_points.push_back(p);
    Log(eTraceInfo, "Hex GPS Measure-up: cor point = %s", store::FormatCoordText(p).c_str());
    if (static_cast<int>(m_points.size()) > m_nPointsBeforeFitting) {
      // The circle is fitted again through all the points each time one is added, so the centre
      // shifts a little from fit to fit.
      const FittedCircle3D fit = FitCircle3D(m_points, true, &m_scratch);
      // An unusable fit is not an error: the page stays in progress and tries again with the next
      // point.
      if (fit.m_circle.m_dRadius != kNone && std::isfinite(fit.m_circle.m_dRadius) && IsFinitePoint(fit.m_centre)) {
        // Both headings are taken from the newest centre; a heading kept from an earlier fit would
        // refer to a different centre.
        const auto heading = [&fit](const C3DCoord& q) { return PlanarHeading(q - fit.m_centre); };
        double b = 0;
        bool completed = false;
        if (m_halfTurns.Update(heading(m_points.front()), heading(m_points.back()), &b, &completed)) {
          // Progress is a share of the required half turns. With 2 done, b at a quarter turn and 8
          // required, (0.5 + 2) / 8 gives 31 percent. It is kept in m_nPercent so that readings
          // adding no point repeat it instead of dropping to 0.
          const int halfTurns = m_halfTurns.GetSwings();
          *percent = m_nPercent = static_cast<int>((b / kPi + halfTurns) / m_nHalfTurnsRequired * 100);
          if (halfTurns >= m_nHalfTurnsRequired) {
            // Checked only once the turns are complete, as earlier fits are provisional. The
            // negated comparison also rejects a NaN residual.
            if (!(fit.m_dResidual <= m_dRMSTolerance)) {
              Log(eTraceInfo, "Hex GPS Measure-up: circle fit RMS too high");
              *failureText = "Center of rotation measurement error too high. Ensure the machine is on stable ground.";
              // The text set above makes this failure final: the dialog closes the progress box
              // and shows the warning.
              return eFailed;
            }
            Log(eTraceInfo, "Hex GPS Measure-up: circle fit stats - radius = %.8lg, rotation = %.8lg, rmserror = %.8lg",
                fit.m_circle.m_dRadius, fit.m_dArc == kNone ? 0.0 : fit.m_dArc / kDegrees, fit.m_dResidual);
            // Only the fitted centre becomes the result; the single positions are never passed to
            // SetMeasured.
            SetMeasured(fit.m_centre);
            LogMeasuredVector();
            return eComplete;
          }
        }
      }
    }
  }
  *actionText = Replace(Replace("Rotation %1 of %2", "%1", std::to_string(m_halfTurns.GetSwings() / 2 + 1)), "%2",
                        std::to_string(m_nHalfTurnsRequired / 2));
  // Also reached when no point was added or no fit was possible. The action text shows the turn
  // under way: 0 or 1 half turns read as rotation 1, 2 or 3 as rotation 2.
  return eInProgress;
}

CGPSMeasureUpDialog::CGPSMeasureUpDialog(CWnd* parent, bool dual) : C3DMeasureUpWizard(parent), m_bDual(dual) {}

// Covers a dialog destroyed without OnBeforeDestroy; the bus would otherwise keep a pointer to a
// dead object.
CGPSMeasureUpDialog::~CGPSMeasureUpDialog() {
  if (m_bSubscribed) UnsubscribeFromMessage<CAntennaPositionDetails>(this);
}

// The flag prevents a second subscription if this runs again, and tells the teardown whether there
// is one to remove.
void CGPSMeasureUpDialog::OnAfterInit() {
  if (!m_bSubscribed) SubscribeToMessage<CAntennaPositionDetails>(this);
  m_bSubscribed = true;
  m_diagnostics.Start(this);
  C3DMeasureUpWizard::OnAfterInit();
}

void CGPSMeasureUpDialog::OnBeforeDestroy() {
  if (m_bSubscribed) UnsubscribeFromMessage<CAntennaPositionDetails>(this);
  // Cleared so that the destructor does not unsubscribe a second time.
  m_bSubscribed = false;
  m_diagnostics.Stop();
  C3DMeasureUpWizard::OnBeforeDestroy();
}

// Falls back to 2 when the entry is missing or above 180. A stored 0 is accepted as it is.
int CGPSMeasureUpDialog::GetRotationTolerance() const {
  CKelvorRegKey* key = GetSectionKey(ESection::eDimensions);
  const int tolerance = ReadByte(ESection::eDimensions, regid::Dimensions::GPSMachineMeasurementRotationTolerance);
  return key && HasSettingsEntry(ESection::eDimensions, regid::Dimensions::GPSMachineMeasurementRotationTolerance) &&
                 tolerance <= 180
             ? tolerance
             : 2;
}

void CGPSMeasureUpDialog::SendModeRequest(int mode, unsigned bits, bool changeMaster) {
  Log(eTraceInfo, "Hex GPS Measure-up: Setting gps mode. Mode = %d, FnInstBtst = %x, ChangeMasterBitset = %d", mode,
      bits, changeMaster ? 1 : 0);
  PublishRequest(new CGNSSMeasureUpRequest(static_cast<CGNSSMeasureUpRequest::EMode>(mode), bits, changeMaster));
  // The time of the request holds back the satellite geometry hint until kGeometryWaitMs have
  // passed.
  m_dwLastModeRequest = GetCurrentTickCount();
}

int CGPSMeasureUpDialog::RunMeasurement() {
  CGNSSRequirements requirements;
  if (C3DMeasureUpEntry* entry = GetCurrentEntry()) entry->GetRequirements(&requirements);
  // All the counters are set before the request goes out, because readings arrive while
  // RunProgress waits. Starting the usable time at now gives the receiver the full kNoPositionMs
  // before the first warning.
  m_dwLastUsable = GetCurrentTickCount();
  m_bEnded = false;
  m_nBadReadings = 0;
  m_nPreviousResult = 0;
  SendModeRequest(requirements.m_nMode, requirements.m_uFunctionInstanceBits, requirements.m_bChangeMaster);
  // Blocks here while messages keep flowing; ProcessReading ends the wait through EndProgress.
  const int result = RunProgress("Please wait, or press Esc to re-measure.", kWaiting);
  // Back to kinematic on every way out of the measurement.
  SendModeRequest(CGNSSMeasureUpRequest::eKinematic, 0, false);
  return result;
}

// Needed because ProcessReading does not run at all when messages stop. The unsigned subtraction
// stays right when the tick counter wraps round.
void CGPSMeasureUpDialog::OnTimerTick() {
  if (GetProgress() && GetCurrentTickCount() - m_dwLastUsable > kNoPositionMs)
    GetProgress()->SetStatusText(kNoPositions);
}

void CGPSMeasureUpDialog::ProcessMessage(std::shared_ptr<const CAntennaPositionDetails> reading) {
  if (reading) ProcessReading(*reading);
}

void CGPSMeasureUpDialog::AddBadReading() {
  // The first four bad readings leave the text alone, so a brief dropout does not disturb it. An
  // in-progress reading sets the count back to 0.
  if (++m_nBadReadings >= 5) RefreshProgressText();
}

void CGPSMeasureUpDialog::ProcessReading(const CAntennaPositionDetails& reading) {
  C3DMeasureUpEntry* entry = GetCurrentEntry();
  if (!entry) return;
  // The reasons describe the latest reading only, so they are cleared before each one is judged.
  m_bNoPosition = m_bOutOfGeoid = false;
  if (entry->IsGNSSObservationUsable(reading)) {
    m_dwLastUsable = GetCurrentTickCount();
  } else {
    // The reason names only the antennas the page uses: one receiver's page has no second.
    const int first = FirstType(reading), second = m_bDual ? SecondType(reading) : first;
    // A missing position wins over a position outside the geoid when the two antennas differ.
    if (first == eNoPosition || second == eNoPosition)
      m_bNoPosition = true;
    else if (first == eOutOfGeoid || second == eOutOfGeoid)
      m_bOutOfGeoid = true;
  }
  // Done before the progress box is checked, so the operator sees the angle while still turning
  // the machine, before the measurement starts.
  if (entry->ShowsRotation()) UpdateRotationDisplay(reading);
  int percent = 0;
  std::string failure, action;
  if (!entry->IsMeasurement()) {
    entry->ProcessGNSSObservation(reading, &percent, &failure, &action);
    return;
  }
  CProgress* progress = GetProgress();
  // On a measuring page, readings that arrive with no progress box open are dropped and change no
  // result.
  if (!progress) return;
  const int result = entry->ProcessGNSSObservation(reading, &percent, &failure, &action);
  switch (result) {
    case C3DMeasureUpEntry::eComplete:
      // More readings can arrive before the box has gone; the flag makes sure it is ended once.
      if (!m_bEnded) {
        m_bEnded = true;
        EndProgress(true);
      }
      break;
    case C3DMeasureUpEntry::eInProgress:
      CProgress::SetCurrentProgress(percent);
      // Timed pages leave the action text empty, so a good reading wipes any hint left by earlier
      // bad ones.
      progress->SetStatusText(action);
      m_nBadReadings = 0;
      break;
    case C3DMeasureUpEntry::eFailed:
      if (m_bEnded) break;
      if (!failure.empty()) {
        Log(eTraceInfo, "Hex Measureup: Bad Position: %s", failure.c_str());
        // Set before the warning appears, because a modal box keeps dispatching messages and
        // another reading could come through here meanwhile.
        m_bEnded = true;
        EndProgress(false);
        ShowMessageBoxStrings("Warning", failure, "Press OK to continue.");
      } else {
        AddBadReading();
      }
      break;
    case 4:
      if (m_bEnded) break;
      AddBadReading();
      // The countdown starts at 3 after a good reading and at 10 after anything else, then runs
      // down over consecutive 4s. A mode lost midway is thus requested again at the third wrong
      // reading, while a receiver still changing over at the start gets until the tenth.
      if (m_nPreviousResult == C3DMeasureUpEntry::eInProgress)
        m_nModeCountdown = 3;
      else if (m_nPreviousResult != 4)
        m_nModeCountdown = 10;
      if (--m_nModeCountdown <= 0) {
        // The repeated request gets ten more readings to take effect before the next one.
        m_nModeCountdown = 10;
        Log(eTraceWarning, "Hex Measureup: Too many RTK fixed positions with the wrong S/K mode");
        // Done before the request, whose new time stamp would hide the geometry hint.
        RefreshProgressText();
        Log(eTraceInfo, "Hex GPS Measure-up: Resending mode change request");
        CGNSSRequirements requirements;
        entry->GetRequirements(&requirements);
        SendModeRequest(requirements.m_nMode, requirements.m_uFunctionInstanceBits, requirements.m_bChangeMaster);
      }
      break;
    default: break;
  }
  m_nPreviousResult = result;
}

// Applies the same fix tests as the two-receiver page but ignores the mode flags, so the angle
// shows in either mode. Poor readings show N/A and leave the tracker untouched.
void CGPSMeasureUpDialog::UpdateRotationDisplay(const CAntennaPositionDetails& reading) {
  std::string text = "N/A";
  if (FirstType(reading) > 2 && SecondType(reading) == eRTKFixed && IsFinitePoint(reading.m_firstPosition) &&
      IsFinitePoint(reading.m_secondPosition)) {
    const C3DCoord baseline = reading.m_secondPosition - reading.m_firstPosition;
    GetTracker().Update(baseline.x, baseline.y);
    const double rotation = GetTracker().GetRotation();
    if (rotation != kNone) {
      char value[32];
      // Rounded to whole degrees: a rotation of pi shows as 180.
      std::snprintf(value, sizeof value, "%.0f", rotation / kDegrees);
      text = value;
    }
  }
  ::SetDlgItemText(m_hWnd, kRotationControl, text.c_str());
}

void CGPSMeasureUpDialog::RefreshProgressText() {
  CProgress* progress = GetProgress();
  if (!progress) return;
  const std::shared_ptr<const CGPSInfo> info = KeepLatestMessage::GetLatest<CGPSInfo>::Get(kInfoAgeMs);
  // These starting values mean unknown and switch off the satellite and geometry hints, so missing
  // or outdated receiver information never produces a false one.
  int geometry = -1, satellites = 255;
  if (info) {
    geometry = info->m_nFirstDiagnosticsValue;
    satellites = m_bDual ? info->m_bSecondDiagnosticsByte : info->m_bFirstDiagnosticsByte;
  }
  const DWORD now = GetCurrentTickCount();
  // One reason is shown at most, the gravest first: no usable position for too long replaces the
  // whole text, the others are added to it. Four satellites still count as too few, and geometry
  // is mentioned only above 70.
  std::string text = kWaiting;
  if (now - m_dwLastUsable > kNoPositionMs)
    text = kNoPositions;
  else if (m_bNoPosition)
    text += " Check GPS Config.";
  else if (m_bOutOfGeoid)
    text += " Out of Geoid Range";
  else if (satellites != 255 && satellites <= 4)
    text += " Not enough satellites visible.";
  else if (geometry >= 0 && geometry != 0xffff && geometry > 70 && now - m_dwLastModeRequest > kGeometryWaitMs)
    text += " Poor satellite geometry.";
  progress->SetStatusText(text);
}

CSingle3DHexGPSMeasureUpDialog::CSingle3DHexGPSMeasureUpDialog(CWnd* parent) : CGPSMeasureUpDialog(parent, false) {
  const bool antenna = IsAntennaOnly();
  const unsigned shortTime = ReadMinutes(true), longTime = ReadMinutes(false);
  AddEntry(std::make_unique<CGPSNoMeasurement>(
      "Single Antenna GPS Measurements",
      "GPS measurements for a single antenna system require that the receiver is loaded with a valid configuration "
      "file and is outputting RTK (Fixed) High Accuracy positions.\n\nPosition the machine so you can rotate the "
      "machine 360\xC2\xB0 without moving the tracks."));
  // The pole flag marks the pages where the receiver stands on the bipod, so a height has to be
  // taken off. The tooth page uses the short time, the others the long one.
  auto tooth = std::make_unique<CSingleGPSMeasureUpEntry>(
      "Bucket Middle Tooth",
      antenna ? "Position the machine so that the bucket is touching the ground at the full reach of the machine.  "
                "Remove the GPS antenna from the mast and set it up inline with the middle tooth of the bucket using "
                "the bipod."
              : "Position the machine so that the bucket is touching the ground at the full reach of the machine.  "
                "Remove the GPS receiver from the mast and set it up inline with the middle tooth of the bucket using "
                "the bipod.  Connect the receiver to any connector on the sensor harness using the GPS measure-up "
                "cable.",
      C3DMeasureUpEntry::eAsksPoleHeight, 8, shortTime);
  auto boom = std::make_unique<CSingleGPSMeasureUpEntry>(
      "Boom Pin",
      antenna ? "Set up the GPS antenna over the boom pin with the bipod."
              : "Set up the GPS receiver over the boom pin with the bipod. Connect the receiver to any connector on "
                "the sensor harness using the GPS measure-up cable.",
      C3DMeasureUpEntry::eAsksPoleHeight, 8, longTime);
  auto normal = std::make_unique<CSingleGPSMeasureUpEntry>(
      "Normal Position",
      antenna ? "Return the GPS antenna to its normal operating position."
              : "Return the GPS receiver to its normal operating position and reconnect it to the harness.  Do not "
                "use the GPS measure-up cable.",
      0, 3, longTime);
  // The %1 is filled in by the entry's constructor with the number of full turns.
  auto centre = std::make_unique<CCORGPSMeasureUpEntry>(
      "Center of Rotation Measurements",
      "Prepare to slowly rotate the machine 360 degrees %1 times. Do not move the tracks.", 3);
  // The plain pointers must be taken before the moves below, which leave the local owners empty.
  // The wizard owns the entries; these only serve to read the results later.
  m_pBucketTooth = tooth.get();
  m_pBoomPin = boom.get();
  m_pNormalPosition = normal.get();
  m_pFourth = centre.get();
  AddEntry(std::move(tooth));
  AddEntry(std::move(boom));
  AddEntry(std::move(normal));
  AddEntry(std::move(centre));
  AddEntry(std::make_unique<CGPSNoMeasurement>("GPS Measurements Successful",
                                               "GPS measurements have been completed successfully."));
}

// Pitch is tested before roll, so one missing sensor value is reported at a time. Both are
// required because a one-receiver run has no other source for the roll.
bool CSingle3DHexGPSMeasureUpDialog::CheckFirstPage() {
  C3DMeasureUpWizard::CheckFirstPage();
  if (GetBodyPitch() == kNone) {
    calibration::ShowPitchSensorConnectionError(false);
    Log(eTraceInfo, "Hex GPS Measure-up: Error discerning body pitch");
    return false;
  }
  if (GetBodyRoll() == kNone) {
    calibration::ShowSlopeSensorConnectionError(false);
    Log(eTraceInfo, "Hex GPS Measure-up: Error discerning body roll");
    return false;
  }
  Log(eTraceInfo, "Hex GPS Measure-up: Body pitch measured as %lf", GetBodyPitch());
  Log(eTraceInfo, "Hex GPS Measure-up: Body roll measured as %lf", GetBodyRoll());
  return true;
}

namespace {
// Used both for the check and for the writing, so the two cannot assign the pages to different
// fields. The mast comes from the normal position page.
CBodyMeasureUp SingleValues(const C3DMeasureUpEntry& tooth, const C3DMeasureUpEntry& boom,
                            const C3DMeasureUpEntry& normal, const C3DMeasureUpEntry& centre, double pitch,
                            double roll) {
  CBodyMeasureUp values;
  values.m_mast = normal.GetResult();
  values.m_boomPin = boom.GetResult();
  values.m_bucketTooth = tooth.GetResult();
  values.m_centreOfRotation = centre.GetResult();
  values.m_mastOffset = GetMastTopToPhaseCentre(1);
  values.m_dPitch = pitch;
  values.m_dRoll = roll;
  return values;
}
}  // namespace

bool CSingle3DHexGPSMeasureUpDialog::AreResultsStorable() const {
  // A pole page whose antenna height is not known would store the pole's top.
  if (m_pBucketTooth->GetHeightReduction() == kNone || m_pBoomPin->GetHeightReduction() == kNone) return false;
  // The set is judged as a whole: one unusable page blocks all of it.
  return IsBodyMeasureUpStorable(
      SingleValues(*m_pBucketTooth, *m_pBoomPin, *m_pNormalPosition, *m_pFourth, GetBodyPitch(), GetBodyRoll()));
}

void CSingle3DHexGPSMeasureUpDialog::StoreResults(store::CChangeSet* changes) {
  C3DMeasureUpWizard::StoreResults(changes);
  WriteBodyMeasureUp(
      GetCurrentMastMountingLocation() == 1,
      SingleValues(*m_pBucketTooth, *m_pBoomPin, *m_pNormalPosition, *m_pFourth, GetBodyPitch(), GetBodyRoll()), 0.0);
}

// There is no introduction page here, so the first page already measures. The fourth page repeats
// the normal position after a half turn instead of fitting a circle.
CDual3DHexGPSMeasureUpDialog::CDual3DHexGPSMeasureUpDialog(CWnd* parent) : CGPSMeasureUpDialog(parent, true) {
  const unsigned shortTime = ReadMinutes(true), longTime = ReadMinutes(false);
  auto tooth = std::make_unique<CDualGPSMeasureUpEntry>(
      "Bucket Middle Tooth",
      "Position the machine so that the bucket is touching the ground at the full reach of the machine. Remove the "
      "right GPS receiver from the mast and set it up inline with the middle tooth of the bucket using the bipod. "
      "Connect the receiver to any connector on the sensor harness using the GPS measure-up cable.",
      C3DMeasureUpEntry::eAsksPoleHeight, 8, shortTime);
  auto boom = std::make_unique<CDualGPSMeasureUpEntry>(
      "Boom Pin",
      "Set up the GPS receiver over the boom pin with the bipod. Connect the receiver to any connector on the sensor "
      "harness using the GPS measure-up cable.",
      C3DMeasureUpEntry::eAsksPoleHeight, 8, longTime);
  auto normal = std::make_unique<CDualGPSMeasureUpEntry>(
      "Normal Position",
      "Return the GPS receiver to its normal operating position on the right mast and reconnect it to the harness. Do "
      "not use the GPS measure-up cable.",
      0, 2, longTime);
  // The rotation flag makes ProcessReading update the angle display, by which the operator finds
  // the 180 degrees.
  auto rotated = std::make_unique<CDualGPSMeasureUpEntry>("Rotate 180\xC2\xB0",
                                                          "Rotate the machine 180\xC2\xB0. Do not move the tracks.",
                                                          C3DMeasureUpEntry::eShowsRotation, 2, longTime);
  m_pBucketTooth = tooth.get();
  m_pBoomPin = boom.get();
  m_pNormalPosition = normal.get();
  m_pFourth = rotated.get();
  AddEntry(std::move(tooth));
  AddEntry(std::move(boom));
  AddEntry(std::move(normal));
  AddEntry(std::move(rotated));
  AddEntry(std::make_unique<CGPSNoMeasurement>("GPS Measurements Successful",
                                               "GPS measurements have been completed successfully."));
}

// Only the pitch is required, as the roll comes from the half turn. If the pitch is missing, the
// device software decides whether the firmware or the connection is reported.
bool CDual3DHexGPSMeasureUpDialog::CheckFirstPage() {
  C3DMeasureUpWizard::CheckFirstPage();
  if (GetBodyPitch() == kNone) {
    if (IsDeviceSoftwareAcceptable(26))
      calibration::ShowPitchSensorConnectionError(false);
    else
      calibration::ShowPitchSensorFirmwareError(false);
    Log(eTraceInfo, "Hex GPS Measure-up: Error discerning body pitch");
    return false;
  }
  Log(eTraceInfo, "Hex GPS Measure-up: Body pitch measured as %lf", GetBodyPitch());
  return true;
}

// The half turn reverses the part of the vector that is fixed to the body, while a constant height
// error cancels in the difference. Normal (2, 0, 0.4) and rotated (-2, 0, 0.2) give d = (4, 0,
// 0.2), a tilt of about 2.9 degrees. The angle itself has no sign, so it is taken from d.z. Both
// points must be finite.
double RollFromHalfTurn(const C3DCoord& normal, const C3DCoord& rotated) {
  const C3DCoord d = normal - rotated;
  const double roll = C3DCoord::AngleBetween(d, C3DCoord{d.x, d.y, 0});
  return d.z < 0 ? -roll : roll;
}

bool CDual3DHexGPSMeasureUpDialog::AreResultsStorable() const {
  if (m_pBucketTooth->GetHeightReduction() == kNone || m_pBoomPin->GetHeightReduction() == kNone) return false;
  const C3DCoord normal = m_pNormalPosition->GetResult(), rotated = m_pFourth->GetResult();
  CBodyMeasureUp values;
  values.m_mast = normal;
  values.m_boomPin = m_pBoomPin->GetResult();
  values.m_bucketTooth = m_pBucketTooth->GetResult();
  // The rotated vector takes this place only so that the shared check examines it too;
  // StoreResults writes no centre of rotation.
  values.m_centreOfRotation = rotated;
  values.m_mastOffset = GetMastTopToPhaseCentre(2);
  values.m_dPitch = GetBodyPitch();
  values.m_dRoll = IsFinitePoint(normal) && IsFinitePoint(rotated) ? RollFromHalfTurn(normal, rotated) : kNone;
  // The first antenna's offset is not part of the checked set but is stored for the left side, so
  // it is tested separately.
  return IsBodyMeasureUpStorable(values) && IsFinitePoint(GetMastTopToPhaseCentre(1));
}

void CDual3DHexGPSMeasureUpDialog::StoreResults(store::CChangeSet* changes) {
  C3DMeasureUpWizard::StoreResults(changes);
  namespace D = regid::Dimensions;
  CKelvorRegKey* key = GetSectionKey(ESection::eDimensions);
  // Without the section nothing below is written, though the base class has already stored its
  // part.
  if (!key) return;
  const C3DCoord normal = m_pNormalPosition->GetResult(), rotated = m_pFourth->GetResult();
  const C3DCoord tooth = m_pBucketTooth->GetResult(), boom = m_pBoomPin->GetResult();
  // Not tested for finite points here; that was settled in AreResultsStorable, which has to come
  // first.
  const double roll = RollFromHalfTurn(normal, rotated);
  key->SetBool(D::LeftMeasureupDefault, false, eLogAlways);
  key->SetBool(D::RightMeasureupDefault, false, eLogAlways);
  // Two receivers measure no centre of rotation: no value, which zeros would pass for.
  key->SetCoord(D::LeftMeasureupCentreOfRotation, GetInvalidCoord(), eLogAlways);
  key->SetCoord(D::RightMeasureupCentreOfRotation, GetInvalidCoord(), eLogAlways);
  // The left mast is zero because every measured vector starts at the first antenna; the right
  // mast is then the normal vector itself.
  key->SetCoord(D::LeftMeasureupMast, C3DCoord{0, 0, 0}, eLogAlways);
  key->SetCoord(D::RightMeasureupMast, normal, eLogAlways);
  key->SetCoord(D::LeftMeasureupMastOffset, GetMastTopToPhaseCentre(1), eLogAlways);
  key->SetCoord(D::RightMeasureupMastOffset, GetMastTopToPhaseCentre(2), eLogAlways);
  // Tooth and boom pin go unchanged to both sides, since both sides share that origin.
  key->SetCoord(D::LeftMeasureupBucketTipCentre, tooth, eLogAlways);
  key->SetCoord(D::RightMeasureupBucketTipCentre, tooth, eLogAlways);
  key->SetCoord(D::LeftMeasureupBoomPivotRHS, boom, eLogAlways);
  key->SetCoord(D::RightMeasureupBoomPivotRHS, boom, eLogAlways);
  // One body has one roll and one pitch, so both sides receive the same values.
  key->SetDouble(D::LeftMeasureupRoll, roll, eLogAlways);
  key->SetDouble(D::RightMeasureupRoll, roll, eLogAlways);
  key->SetDouble(D::LeftMeasureupPitch, GetBodyPitch(), eLogAlways);
  key->SetDouble(D::RightMeasureupPitch, GetBodyPitch(), eLogAlways);
}

}  // namespace measureup
