/*
 * Leads the operator through a valve's extents and turns averaged sensor angles into a range and,
 * for a lift valve, a pivot distance. State 1 is the setup page; 2, 6 and 10 ask for an extent; 3,
 * 7 and 11 wait for a steady angle, 4, 8 and 12 average it; 5, 9 and 13 evaluate the mean; 14
 * reports. OnOK leaves the asking states and OnReading the measuring ones, while the evaluating
 * states run at once inside SetState. Tilt and two-lift valves have two extents and jump from 9 to
 * 14. A failed check returns to 2, silence or a timeout to the current extent's page.
 */
#include "Kelvor/dialogs/valves/ValveCalibrationLimits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Kelvor/dialogs/calibration/AngleSensorMessages.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/trace/Trace.h"
#include "devices/iomanager/CANSensorDiagnostics.h"
#include "devices/sensors/TypicalSensorData.h"

namespace valves {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr const char* kSensorName = "KV755";
constexpr DWORD kReadingMaxAgeMs = 1000;

// The arguments go straight to a printf-style format, so each must match its specifier and a
// std::string has to be passed as c_str().
void Log(const char* format, auto... args) {
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, format, args...);
}

// Replaces the first occurrence of the marker and leaves a text without one unchanged. The
// replaced length is fixed at 2, so a marker must have exactly two characters, like %1.
std::string WithArg(std::string text, const std::string& value, const char* marker = "%1") {
  const size_t at = text.find(marker);
  if (at != std::string::npos) text.replace(at, 2, value);
  return text;
}

std::string Degrees(double radians, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, radians * 180.0 / kPi);
  return text;
}

}  // namespace

// The cast gives null both for an absent record and for one of another type, so either case reads
// as no angle.
std::optional<double> ReadLimitsAngle(const CCANSensorDiagnostics& diagnostics, int deviceId, DWORD now) {
  const auto* record = dynamic_cast<const CTypicalSensorData*>(diagnostics.Get(deviceId).get());
  if (!record) return std::nullopt;
  const int state = record->GetStatus();
  if (state != 0 && state != 5 && state != 19) return std::nullopt;
  // The tick difference is unsigned: it stays right when the counter wraps, and a time stamp later
  // than now gives a huge age and is rejected too.
  if (now - record->GetTimeStamp() >= kReadingMaxAgeMs) return std::nullopt;
  if (!std::isfinite(record->m_dValue) || record->m_dValue == kNoValue) return std::nullopt;
  return record->m_dValue;
}

std::optional<C3DCoord> ReadLimitsBladeTip(const CMachinePosition& position, DWORD now) {
  // The status pointer is tested before it is used, so a position without a status yields no tip.
  if (position.m_nValid != 1 || !position.GetStatus() || !position.GetStatus()->IsHighAccuracy()) return std::nullopt;
  if (now - position.GetTimeStamp() >= kReadingMaxAgeMs) return std::nullopt;
  const C3DCoord& tip = position.GetFocusPoint(position.m_nBladeFocus);
  for (double value : {tip.x, tip.y, tip.z})
    if (!std::isfinite(value) || value == kNoValue) return std::nullopt;
  return tip;
}

// The order is fixed by OnDriveKeyDown: indexes 0 and 1 drive the first valve, 2 and 3 the second,
// and the even index of each pair uses direction 2. An empty caption also disables its key there.
std::array<std::string, 4> GetDriveCaptions(const CLimitsSetup& setup) {
  if (!setup.m_bDeveloperDrive) return {};
  if (setup.m_bTwoLift) return {"Raise\nLeft", "Lower\nLeft", "Raise\nRight", "Lower\nRight"};
  if (setup.m_bDozerKind) return {"Raise", "Lower", "Tilt Down\nto Left", "Tilt Down\nto Right"};
  return {"Raise", "Lower", "", ""};
}

// The setup is copied, so later changes to the caller's struct have no effect. The page is kept by
// reference and can still be called from the destructor, so it must outlive this object.
CValveCalibrationLimits::CValveCalibrationLimits(const CLimitsSetup& setup, ILimitsPage& page)
    : m_setup(setup), m_page(page) {}

CValveCalibrationLimits::~CValveCalibrationLimits() {
  // The valve must not run on once the page has gone.
  StopDrive();
}

bool CValveCalibrationLimits::IsLiftOfLiftTilt() const {
  return !m_setup.m_bTwoLift && m_setup.m_nValveCode == kLiftOrLeftValve;
}
// Any code other than kLiftOrLeftValve counts as tilt here, and as the right valve on a two-lift
// machine; kTiltOrRightValve itself is not compared.
bool CValveCalibrationLimits::IsTiltValve() const {
  return !m_setup.m_bTwoLift && m_setup.m_nValveCode != kLiftOrLeftValve;
}
bool CValveCalibrationLimits::IsPivotMeasured() const { return IsLiftOfLiftTilt(); }

std::string CValveCalibrationLimits::ValveName() const {
  if (m_setup.m_bTwoLift) return m_setup.m_nValveCode == kLiftOrLeftValve ? "Left" : "Right";
  return m_setup.m_nValveCode == kLiftOrLeftValve ? "Lift" : "Tilt";
}

std::string CValveCalibrationLimits::PageTitle() const { return ValveName() + " Valve Calibration Limits"; }

bool CValveCalibrationLimits::IsMeasuring() const {
  switch (m_nState) {
    case 3:
    case 4:
    case 7:
    case 8:
    case 11:
    case 12: return true;
    default: return false;
  }
}

// Gives the asking page of the extent being measured. Going back to 6 or 10 keeps the extents
// already taken, whereas going back to 2 clears them all in EnterFirstExtent.
int CValveCalibrationLimits::BackState() const {
  if (m_nState == 7 || m_nState == 8) return 6;
  if (m_nState == 11 || m_nState == 12) return 10;
  return 2;
}

void CValveCalibrationLimits::Start(DWORD now) {
  m_bStopped = false;
  // Counts as a first reading, which gives the sensor kNoDataMs to report before OnTick calls it
  // silent.
  m_dwLastReading = now;
  m_page.ShowAngle("N/A");
  SetState(1, now, false);
}

// The single way to change state. Because Enter may call Next or SetState again, m_nState can
// already be several states further on when this returns; callers should do nothing afterwards
// that relies on the state they asked for.
void CValveCalibrationLimits::SetState(int state, DWORD now, bool next) {
  // Comes before the range check, so that even a rejected state number ends a running drive.
  StopDrive();
  if (state < 0 || state >= kStateCount) {
    Log("Valve calibration unexpected state %d", state);
    return;
  }
  Log(next ? "Valve Calibration Next State: %d" : "Valve Calibration Set State: %d", state);
  m_nState = state;
  m_dwStateStart = now;
  Enter(now);
}

void CValveCalibrationLimits::Enter(DWORD now) {
  // Every page shows a fresh "Measuring" only while it measures.
  if (!IsMeasuring()) HideMeasuring();
  switch (m_nState) {
    case 1: EnterSetup(); break;
    case 2: EnterFirstExtent(); break;
    case 3:
    case 7:
    case 11: EnterMeasuring(now, false); break;
    case 4:
    case 8:
    case 12: EnterMeasuring(now, true); break;
    case 5:
      // The sums are still those of state 4, since only EnterMeasuring clears them. State 4 is
      // left only with at least kMinimumReadings readings, so the count is not zero.
      m_aExtents[0] = m_dSum / m_nCount;
      Next(now);
      break;
    case 6: EnterSecondExtent(); break;
    case 9: CheckSecond(now); break;
    case 10:
      // The third extent takes no typed height: m_aElevations[2] stays 0, so in manual mode the
      // minimum height is taken as the ground reference.
      m_page.ShowElevationRow(false);
      m_page.SetTexts(PageTitle(), m_strLabel, "1. Lower the blade back to its MINIMUM height.\n2. Press OK.");
      break;
    case 13: CheckThird(now); break;
    case 14: Finish(now); break;
    default: break;
  }
}

void CValveCalibrationLimits::EnterSetup() {
  // OK is ignored until the first tick in this state sets the flag again.
  m_bSetupReady = false;
  m_page.ShowElevationRow(false);
  // Raising the left side makes the slope fall, so the left valve's angles are negated to make the
  // raised extent the larger one, as for the right valve. Raw angles of -0.10 raised and 0.08
  // lowered become 0.10 and -0.08, a range of 0.18 rad.
  m_bNegate = m_setup.m_bTwoLift && m_setup.m_nValveCode == kLiftOrLeftValve;
  std::string caption = ValveName() + " Valve Calibration Setup";
  m_strLabel = IsLiftOfLiftTilt() ? "Current blade pitch:" : "Current blade slope:";
  std::string text;
  if (IsLiftOfLiftTilt()) {
    text = m_setup.m_bScraperKind
               ? "1. Park on a level surface.\n2. Check that the blade pitch DECREASES as the blade is LOWERED.\n3. "
                 "Press OK."
               : "1. Park on a level surface.\n2. Set the blade square to the machine.\n3. Check that the blade pitch "
                 "DECREASES as the blade is LOWERED.\n4. Press OK.";
  } else if (IsTiltValve()) {
    text = m_setup.m_bScraperKind
               ? "1. Park on a level surface.\n2. Raise the blade sufficiently to allow the full range of tilt.\n3. "
                 "Check that blade slope increases as the blade is tilted down to the left (counterclockwise).\n4. "
                 "Press OK."
               : "1. Park on a level surface.\n2. Set the blade square to the machine.\n3. Raise the blade "
                 "sufficiently to allow the full range of tilt.\n4. Check that blade slope increases as the blade is "
                 "tilted down to the left (counterclockwise).\n5. Press OK.";
  } else {
    const bool left = m_setup.m_nValveCode == kLiftOrLeftValve;
    const std::string change = left ? "decreases" : "increases";
    const std::string side = left ? "left (clockwise)" : "right (counterclockwise)";
    text = m_setup.m_bMilling ? "1. Park on a level surface.\n2. Check that the drum slope value " + change +
                                    " as the drum is raised up to the " + side + ".\n3. Press OK."
                              : "1. Park on a level surface.\n2. Center the blade square to the machine.\n3. Check "
                                "that the blade slope value " +
                                    change + " as the blade is raised up to the " + side + ".\n4. Press OK.";
  }
  m_page.SetTexts(caption, m_strLabel, text);
}

void CValveCalibrationLimits::EnterFirstExtent() {
  // Every failed check comes back here, so all results of the earlier attempt are dropped. In
  // particular an old tip must not survive, because StoreTip leaves its slot untouched when the
  // new tip is restless.
  m_aExtents = {kNoValue, kNoValue, kNoValue};
  m_aElevations = {0, 0, 0};
  m_aTips = {};
  m_aTipSpreads = {};
  m_bMeasured3D = false;
  std::string text;
  if (IsLiftOfLiftTilt()) {
    text = WithArg(
        "1. Position the blade approximately %1 above the ground.\n2. Measure the vertical distance from the ground "
        "reference point to blade tip and enter the value below.\n3. Press OK.",
        m_setup.m_bMetric ? "50 mm" : "2 inches");
  } else if (IsTiltValve()) {
    text =
        "\n1. With the blade tilted as far as possible down to the left, lower the blade until the left tip is just "
        "above the ground.\n2. Press OK.";
  } else {
    const bool left = m_setup.m_nValveCode == kLiftOrLeftValve;
    const std::string part = m_setup.m_bMilling ? "drum edge" : "blade tip";
    text = std::string("1. Using both lift rams, raise the ") + (left ? "left " : "right ") + part +
           " up as far as possible and put the " + (left ? "right " : "left ") + part + " on the ground.\n2. Press OK.";
  }
  m_page.SetTexts(PageTitle(), m_strLabel, text);
  m_page.ShowElevationRow(IsLiftOfLiftTilt());
}

void CValveCalibrationLimits::EnterSecondExtent() {
  // The row is hidden first and shown again below for the lift valve, so that the entry starts
  // afresh and does not keep the first extent's height.
  m_page.ShowElevationRow(false);
  std::string text;
  if (IsLiftOfLiftTilt()) {
    text =
        "WARNING: Do not place any part of your body under the blade while performing measurements!\n\n1. Raise the "
        "blade to its MAXIMUM height.\n2. Measure distance from the ground reference point to the blade tip and "
        "enter the value below.\n3. Press OK.";
  } else if (IsTiltValve()) {
    text = "\n1. Tilt the blade (clockwise) to the right-most extent of its tilt limit.\n2. Press OK.";
  } else {
    const bool left = m_setup.m_nValveCode == kLiftOrLeftValve;
    const std::string part = m_setup.m_bMilling ? "drum edge" : "blade tip";
    text = left ? "1. Using the left ram only, lower the left side (counterclockwise) until the left " + part +
                      " is just above the ground.\n2. Press OK."
                : "1. Using the right ram only, lower the right side down (clockwise) until the right " + part +
                      " is just above the ground.\n2. Press OK.";
  }
  m_page.SetTexts(PageTitle(), m_strLabel, text);
  if (IsLiftOfLiftTilt()) m_page.ShowElevationRow(true);
}

// Runs once for the settling state and once for the acquiring state, clearing the sums each time,
// so readings taken while the blade came to rest do not enter the stored mean. Each of the two
// also gets its own full timeout.
void CValveCalibrationLimits::EnterMeasuring(DWORD now, bool acquire) {
  m_nCount = 0;
  m_dSum = m_dSumOfSquares = 0;
  m_nTipCount = 0;
  m_tipSum = m_tipSumOfSquares = C3DCoord{};
  m_dwStateStart = now;
  if (!m_bMeasuringShown) {
    m_page.ShowMeasuring(true);
    m_bMeasuringShown = true;
  }
  // Only the first and second extents raise a save event; the third has none.
  if (acquire && m_nState == 4) m_page.PublishSaveEvent(0);
  if (acquire && m_nState == 8) m_page.PublishSaveEvent(1);
}

void CValveCalibrationLimits::HideMeasuring() {
  if (!m_bMeasuringShown) return;
  m_page.ShowMeasuring(false);
  m_bMeasuringShown = false;
}

int CValveCalibrationLimits::Box(const calibration::MessageTexts& texts) {
  // A box eats the release of a held key: the drive stops before it opens.
  StopDrive();
  return m_page.ShowBox(texts);
}

void CValveCalibrationLimits::LimitsError() {
  const bool tilt = IsTiltValve();
  Box({tilt ? "Tilt Valve Calibration Limits Error" : "Lift Valve Calibration Limits Error",
       "The angle of the blade at the maximum extent must be greater than the angle at the minimum extent.",
       WithArg(tilt ? "Check that the %1 is mounted correctly for blade slope measurement.\n"
                    : "Check that the %1 is mounted correctly for blade pitch measurement.\n",
               kSensorName)});
}

// The minimum is in radians and shown in degrees with one decimal, so 0.0873 reads as 5.0.
void CValveCalibrationLimits::RangeError(double minimum) {
  const bool tilt = IsTiltValve();
  Box({tilt ? "Insufficient Tilt Range Error" : "Insufficient Lift Range Error",
       WithArg(tilt ? "Blade tilt range is too small. There must be at least %1 degrees between extents."
                    : "Blade lift range is too small. The pivot arm must move through at least %1 degrees.",
               Degrees(minimum, 1)),
       WithArg(tilt ? "Check that the %1 is mounted correctly for blade slope measurement.\n"
                    : "Check that the %1 is mounted correctly for blade pitch measurement.\n",
               kSensorName)});
}

void CValveCalibrationLimits::PivotError() {
  Box({"Pivot Distance Error", "Cannot calculate pivot distance.",
       "The blade elevation at the maximum extent must be greater than the blade elevation at the minimum "
       "extent.\n"});
}

// Leaves the extent without a tip when there are too few positions or the spread is too large;
// ChoosePositions then falls back to typed heights. Must run before the next EnterMeasuring clears
// the tip sums.
void CValveCalibrationLimits::StoreTip(int index) {
  if (m_nTipCount < kMinimumReadings) return;
  const double n = m_nTipCount;
  auto variance = [&](double sum, double sumOfSquares) {
    // Population variance from running sums, clamped because rounding can push it just below zero
    // and the root would then be NaN. Five heights of 1.00 and five of 1.02 give (10 * 10.202 -
    // 10.1 * 10.1) / 100 = 0.0001, a spread of 0.01 m, which passes a limit of 0.03.
    return std::max(0.0, (n * sumOfSquares - sum * sum) / (n * n));
  };
  const double horizontal =
      std::sqrt(variance(m_tipSum.x, m_tipSumOfSquares.x) + variance(m_tipSum.y, m_tipSumOfSquares.y));
  const double vertical = std::sqrt(variance(m_tipSum.z, m_tipSumOfSquares.z));
  if (horizontal > m_setup.m_d3DStdDev || vertical > m_setup.m_d3DStdDev) return;
  m_aTips[index] = C3DCoord{m_tipSum.x / n, m_tipSum.y / n, m_tipSum.z / n};
  m_aTipSpreads[index] = {horizontal, vertical};
}

// It is all or nothing: one missing tip turns every position back to its typed height, because
// measured coordinates and heights above the ground reference do not share an origin. With last 2
// the fallback is logged only if the first two extents had been measured, so it is not reported
// twice.
void CValveCalibrationLimits::ChoosePositions(int last) {
  bool measured = true;
  for (int index = 0; index <= last; ++index) measured = measured && m_aTips[index].has_value();
  if (!measured && (last == 1 || m_bMeasured3D))
    Log("Define Calibration Limits - Poor or no 3D Sensor data, using manual measure mode");
  m_bMeasured3D = measured;
  for (int index = 0; index < 3; ++index) {
    if (measured && index <= last)
      m_aPositions[index] = *m_aTips[index];
    else
      m_aPositions[index] = C3DCoord{0, 0, m_aElevations[index]};
    if (!measured) m_aTipSpreads[index] = {0, 0};
  }
}

void CValveCalibrationLimits::CheckSecond(DWORD now) {
  HideMeasuring();
  m_aExtents[1] = m_dSum / m_nCount;
  // The lift valve is measured low first and then high, the others high first and then low, so the
  // roles of the two extents swap.
  const double lower = IsLiftOfLiftTilt() ? m_aExtents[0] : m_aExtents[1];
  const double upper = IsLiftOfLiftTilt() ? m_aExtents[1] : m_aExtents[0];
  const double minimum = IsTiltValve() ? m_setup.m_dMinTiltRange : m_setup.m_dMinLiftRange;
  // Equal extents pass this test and are caught by the range check below, which reports a too
  // small range instead.
  if (lower > upper) {
    LimitsError();
    return SetState(2, now, false);
  }
  const double range = upper - lower;
  // Without a minimum the extents must still differ.
  if (minimum == kNoValue ? range <= 0 : range <= minimum) {
    RangeError(minimum == kNoValue ? 0 : minimum);
    return SetState(2, now, false);
  }
  if (IsPivotMeasured()) ChoosePositions(1);
  // Equal heights are refused as well. This uses whichever positions ChoosePositions has just
  // selected, measured or typed.
  if (IsPivotMeasured() && m_aPositions[0].z >= m_aPositions[1].z) {
    PivotError();
    return SetState(2, now, false);
  }
  if (IsLiftOfLiftTilt()) return Next(now);
  // With only two extents the range is final here; the lift valve gets its range in CheckThird.
  m_dRange = range;
  SetState(14, now, false);
}

// Reached by the lift valve only. The range runs from the maximum (second extent) down to the
// minimum (third), because the first extent was taken with the blade held a little above the
// ground.
void CValveCalibrationLimits::CheckThird(DWORD now) {
  HideMeasuring();
  m_aExtents[2] = m_dSum / m_nCount;
  if (m_aExtents[2] > m_aExtents[1]) {
    LimitsError();
    return SetState(2, now, false);
  }
  const double range = m_aExtents[1] - m_aExtents[2];
  if (range <= m_setup.m_dMinLiftRange) {
    RangeError(m_setup.m_dMinLiftRange);
    return SetState(2, now, false);
  }
  if (IsPivotMeasured()) ChoosePositions(2);
  if (IsPivotMeasured() && m_aPositions[1].z <= m_aPositions[2].z) {
    PivotError();
    return SetState(2, now, false);
  }
  m_dRange = range;
  Next(now);
}

// Computes and checks the pivot distance before anything is reported, so a rejected value neither
// reaches the page's store nor ends the page.
void CValveCalibrationLimits::Finish(DWORD now) {
  const std::string name = ValveName();
  auto logPosition = [&](const char* which, int index) {
    const C3DCoord& point = m_aPositions[index];
    Log("%s: %s position: %.15lg,%.15lg,%.15lg m, (%g, %g)", name.c_str(), which, point.x, point.y, point.z,
        m_aTipSpreads[index][0], m_aTipSpreads[index][1]);
  };
  if (IsPivotMeasured()) {
    const double half = (m_aExtents[1] - m_aExtents[0]) / 2;
    const C3DCoord& first = m_aPositions[0];
    const C3DCoord& second = m_aPositions[1];
    const double chord = std::hypot(first.x - second.x, first.y - second.y, first.z - second.z) / 2;
    // The two tips and the pivot form an isosceles triangle whose equal sides are the pivot
    // distance, so half the chord divided by the sine of half the angle gives that side. Extents
    // of 0.1 and 0.5 rad with heights of 0.05 and 1.05 m give 0.5 / sin(0.2), about 2.52 m.
    const double pivot = chord / std::sin(half);
    // The finite test comes first because a NaN would pass both comparisons.
    if (!std::isfinite(pivot) || pivot < m_setup.m_dPivotMin || pivot > m_setup.m_dPivotMax) {
      Log("Valve Cal: First position: %.15lg,%.15lg,%.15lg m, (%g, %g), Second position: %.15lg,%.15lg,%.15lg m, "
          "(%g, %g), Third elevation: %.15lg,%.15lg,%.15lg m, (%g, %g), Pivot distance: %.15lg",
          first.x, first.y, first.z, m_aTipSpreads[0][0], m_aTipSpreads[0][1], second.x, second.y, second.z,
          m_aTipSpreads[1][0], m_aTipSpreads[1][1], m_aPositions[2].x, m_aPositions[2].y, m_aPositions[2].z,
          m_aTipSpreads[2][0], m_aTipSpreads[2][1], pivot);
      std::string text =
          WithArg("The calculated blade pivot distance must be between %1 and %2.", m_setup.m_strPivotMinText);
      text = WithArg(text, m_setup.m_strPivotMaxText, "%2");
      Box({"Pivot Distance Error", text, "Ensure that your machine's pivot distance is within this constraint.\n"});
      return SetState(2, now, false);
    }
    m_page.StorePivotDistance(pivot);
    m_dPivotDistance = pivot;
  } else {
    // Nothing is measured here: a two-lift machine hands back the stored setting and a tilt valve
    // has no pivot distance.
    m_dPivotDistance = m_setup.m_bTwoLift ? m_setup.m_dCurrentPivotDistance : kNoValue;
  }
  Log("Valve Cal Limits - set limits (%s valve)", name.c_str());
  const char* which[] = {"First", "Second", "Third"};
  // The third extent is still kNoValue for tilt and two-lift valves. It is logged as it stands,
  // since converting 1e308 to degrees would overflow to infinity.
  for (int index = 0; index < 3; ++index)
    Log("%s: %s extent: %.15lg rad (%.15lg deg)", name.c_str(), which[index], m_aExtents[index],
        m_aExtents[index] == kNoValue ? kNoValue : m_aExtents[index] * 180.0 / kPi);
  if (IsPivotMeasured()) {
    for (int index = 0; index < 3; ++index) logPosition(which[index], index);
    Log("%s: Pivot distance: %.15lg", name.c_str(), m_dPivotDistance);
  }
  // Stopping first makes later readings, ticks, tips and drive keys do nothing once the page has
  // been told to end.
  Stop();
  m_page.EndPage(1);
}

// OK has an effect only on the setup page and the asking pages; while measuring it is ignored and
// only readings, silence or the timeout move on.
void CValveCalibrationLimits::OnOK(DWORD now) {
  switch (m_nState) {
    case 1:
      if (m_bSetupReady) Next(now);
      break;
    case 2:
    case 6: {
      if (IsLiftOfLiftTilt()) {
        // An entry that holds no distance keeps the operator on the page.
        const std::optional<double> elevation = m_page.ReadElevation();
        if (!elevation || !std::isfinite(*elevation)) return;
        // State 2 fills the first height and state 6 the second.
        m_aElevations[m_nState == 2 ? 0 : 1] = *elevation;
      }
      Next(now);
      break;
    }
    case 10: Next(now); break;
    default: break;
  }
}

// Ignored while measuring. Only answer 1 abandons; Esc in the box or a program shutdown leaves the
// state as it was, though any running drive has been stopped by Box.
void CValveCalibrationLimits::OnEsc(DWORD now) {
  if (m_nState != 1 && m_nState != 2 && m_nState != 6 && m_nState != 10) return;
  const int answer = Box({PageTitle(), "Are you sure you want to abandon valve calibration?",
                          "Press OK to continue, or press Esc to cancel."});
  (void)now;
  if (answer != 1) return;
  Stop();
  m_page.EndPage(2);
}

// Drives the measuring states: once enough readings are steady it moves on, from settling to
// acquiring or from acquiring to the evaluation.
void CValveCalibrationLimits::OnReading(std::optional<double> angle, DWORD now) {
  if (m_bStopped || m_nState == 0) return;
  // A missing reading does not renew m_dwLastReading, so a sensor that keeps reporting nothing
  // still counts as silent.
  if (!angle) {
    m_page.ShowAngle("N/A");
    return;
  }
  // The operator sees the sensor's own sign; only the statistics use the negated value.
  m_page.ShowAngle(Degrees(*angle, 1));
  m_dwLastReading = now;
  const double value = m_bNegate ? -*angle : *angle;
  if (!IsMeasuring()) return;
  ++m_nCount;
  m_dSum += value;
  m_dSumOfSquares += value * value;
  // The variance covers every reading since the state was entered, not a sliding window, so an
  // early jolt has to be outweighed by later readings or the state times out.
  if (m_nCount >= kMinimumReadings &&
      calibration::ComputeVariance(m_nCount, m_dSum, m_dSumOfSquares) <= m_setup.m_dSettleVariance) {
    // States 4, 8 and 12 map to extents 0, 1 and 2. The tip is stored before Next, since Next
    // changes m_nState and may run the evaluation that needs the tip.
    if (m_nState == 4 || m_nState == 8 || m_nState == 12) StoreTip(m_nState / 4 - 1);
    Next(now);
  }
}

// Tips are summed only while the angle is being averaged, so both describe the same stretch of
// time. A missing tip is skipped and does not disturb the sums.
void CValveCalibrationLimits::OnBladeTip(std::optional<C3DCoord> tip) {
  if (m_bStopped || !tip || !IsPivotMeasured()) return;
  if (m_nState != 4 && m_nState != 8 && m_nState != 12) return;
  ++m_nTipCount;
  m_tipSum = m_tipSum + *tip;
  m_tipSumOfSquares = m_tipSumOfSquares + C3DCoord{tip->x * tip->x, tip->y * tip->y, tip->z * tip->z};
}

// Must be called more often than kDriveValidityMs while a key is held, or the drive lapses between
// renewals. It also opens the setup page for OK and watches the measuring states for silence and
// timeout.
void CValveCalibrationLimits::OnTick(DWORD now) {
  if (m_bStopped || m_nState == 0) return;
  const bool silent = now - m_dwLastReading > kNoDataMs;
  // A drive needs a live sensor: with the sensor silent the operator cannot see the blade move.
  if (IsDriving()) {
    if (silent)
      StopDrive();
    else
      m_page.PublishDrive(m_drive, kDriveValidityMs);
  }
  if (m_nState == 1) {
    m_bSetupReady = true;
    if (silent) m_page.ShowAngle("N/A");
    return;
  }
  // An asking page shows only N/A when the sensor is silent; an error is raised only when a
  // measurement depends on it.
  if (!IsMeasuring()) {
    if (silent) m_page.ShowAngle("N/A");
    return;
  }
  const bool acquire = m_nState == 4 || m_nState == 8 || m_nState == 12;
  if (silent) {
    HideMeasuring();
    if (acquire)
      Log("Valve Calibration - set calibration limits: No AngleSensor data for %u ms", unsigned(kNoDataMs));
    else
      Log("Valve calibration - set calibration limits: No %s data for %u ms", kSensorName, unsigned(kNoDataMs));
    // ShowSensorError does not go through Box, so the drive has to be stopped here.
    StopDrive();
    m_page.ShowSensorError(IsTiltValve() || (!m_setup.m_bDozerKind && !m_setup.m_bScraperKind));
    m_page.ShowAngle("N/A");
    return SetState(BackState(), now, false);
  }
  if (now - m_dwStateStart > kMeasureTimeoutMs) {
    HideMeasuring();
    if (acquire)
      Log("Valve Calibration - set calibration limits: timed out - haven't acquired data within %u ms",
          unsigned(kMeasureTimeoutMs));
    else
      Log("Valve Calibration - set calibration limits: timed out after %u ms!", unsigned(kMeasureTimeoutMs));
    // Taken before the box opens, so the return page does not depend on the state after it closes.
    const int back = BackState();
    Box({IsTiltValve() ? "Slope Sensor Error" : "Pitch Sensor Error", "Too much blade movement.",
         "Wait for the blade to come to rest, then try again.\n"});
    SetState(back, now, false);
  }
}

// The sensor must have reported within kNoDataMs, so a drive cannot start in a condition in which
// OnTick would stop it.
void CValveCalibrationLimits::OnDriveKeyDown(int index, DWORD now) {
  if (!m_setup.m_bDeveloperDrive || m_bStopped || m_nState == 0 || index < 0 || index > 3) return;
  if (GetDriveCaptions(m_setup)[index].empty()) return;
  if (now - m_dwLastReading > kNoDataMs) return;
  // The old drive is stopped before m_drive is overwritten; otherwise its valve would get no stop
  // entry. A repeated press therefore sends a stop and then a new start.
  StopDrive();
  m_drive.m_nValve = index < 2 ? m_setup.m_nFirstDriveValve : m_setup.m_nSecondDriveValve;
  // Each key drives the way its caption says: direction code 2 raises, 1 lowers.
  m_drive.m_nDirection = index % 2 == 0 ? 2 : 1;
  m_drive.m_nDrive = kDriveValue;
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceWarning,
                     "Valve calibration developer drive: valve %d direction %d drive %d", int(m_drive.m_nValve),
                     int(m_drive.m_nDirection), int(m_drive.m_nDrive));
  m_page.PublishDrive(m_drive, kDriveValidityMs);
}

void CValveCalibrationLimits::OnDriveKeyUp() { StopDrive(); }

// Can be called at any time and more than once, since it does nothing when the valve number is 0.
// The stop entry keeps the valve and direction, with drive 0 and validity 0.
void CValveCalibrationLimits::StopDrive() {
  if (m_drive.m_nValve == 0) return;
  CValveDriveEntry stop = m_drive;
  stop.m_nDrive = 0;
  // Cleared before publishing, so a call back into StopDrive from the page finds no drive and
  // sends no second stop.
  m_drive = {};
  m_page.PublishDrive(stop, 0);
  Log("Valve calibration developer drive: valve %d stopped", int(stop.m_nValve));
}

// Leaves m_nState and the results in place, so the getters still work afterwards. Only Start
// clears m_bStopped.
void CValveCalibrationLimits::Stop() {
  StopDrive();
  HideMeasuring();
  m_bStopped = true;
}

}  // namespace valves
