/*
 * Turns blade tip heights and a design plane into height differences, events and valve or
 * blade-centre values. ComputeValues stores the left and right differences; UpdateEvents holds
 * them against the tolerance and Layout converts them into outputs, so ComputeValues has to run
 * first for a position. Layout also hands on the beyond-limit flag of the latest UpdateEvents
 * call, and in the two-valve layout it overwrites the stored differences with its own terms. Time
 * comes in as an argument in milliseconds; no clock is read here.
 */
#include "gnc/navcalc/NavigationCalculation.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr BYTE kLeft = 4;
constexpr BYTE kRight = 1;

// The negated comparison makes NaN count as none too, because a comparison with NaN is false.
bool None(double value) { return !(std::fabs(value) < kNoValue); }

}  // namespace

// The ring has one slot more than the filter length, which the callers keep at 1 or above, so the
// divisor is never zero. With length 2 the samples 0.08, 0.02 and 0 return 0.08, 0.05 and 0.01:
// the third pushes out the first.
double CNavigationCalculation::CRunningAverage::Add(double value) {
  // One slot stays free, so the ring holds at most the filter length.
  const size_t capacity = m_values.size();
  m_values[m_uNext] = value;
  m_uNext = (m_uNext + 1) % capacity;
  m_uCount = std::min(m_uCount + 1, capacity - 1);
  double sum = 0;
  for (size_t i = 1; i <= m_uCount; ++i) sum += m_values[(m_uNext + capacity - i) % capacity];
  return sum / static_cast<double>(m_uCount);
}

CNavigationCalculation::CNavigationCalculation(const CNavigationCalculationSettings& settings, CPublish publish)
    : m_settings(settings),
      m_publish(std::move(publish)),
      m_leftAverage(std::max(settings.m_uFilterLength, 1u)),
      m_rightAverage(std::max(settings.m_uFilterLength, 1u)) {
  Reload(settings);
}

// The last differences, the grade event and the alarm state carry over a reload.
void CNavigationCalculation::Reload(const CNavigationCalculationSettings& settings) {
  m_settings = settings;
  const double w = settings.m_dBladeWidth, p = settings.m_dPivotDistance;
  // Share of the left-right difference that Layout moves between the valves: width 4 and pivot
  // distance 2 give ((4 - 2) / 2) / 4 = 0.25.
  m_dValveRatio = !None(w) && !None(p) && w != 0 ? ((w - p) / 2) / w : kNoValue;
  m_leftAverage = CRunningAverage(std::max(settings.m_uFilterLength, 1u));
  m_rightAverage = CRunningAverage(std::max(settings.m_uFilterLength, 1u));
}

// Solves the plane equation for z. With point (0, 0, 10) and normal (-0.01, 0, 1), x = -2 gives 10
// - 0.02 = 9.98.
double CNavigationCalculation::DesignHeight(const CPlane& plane, double x, double y) {
  if (None(plane.m_normal.z) || std::fabs(plane.m_normal.z) < 1e-9 || None(x) || None(y)) return kNoValue;
  return plane.m_point.z -
         ((x - plane.m_point.x) * plane.m_normal.x + (y - plane.m_point.y) * plane.m_normal.y) / plane.m_normal.z;
}

bool CNavigationCalculation::ComputeValues(const CPlane& plane, const C3DCoord& leftTip, const C3DCoord& rightTip,
                                           const C3DCoord& centre, int leftSource, int rightSource, int laserCatcher,
                                           CValues& values) {
  // Cleared ahead of every return, so a failed position cannot leave the previous differences for
  // UpdateEvents and Layout.
  m_dLastLeft = m_dLastRight = kNoValue;
  values = CValues();
  if (plane.m_nKind != 1 && plane.m_nKind != 2 && plane.m_nKind != 4) {
    if (m_settings.m_bCatcherCapability) values.m_nLaserCatcher = laserCatcher;
    return false;
  }
  values.m_dLeftDesign = DesignHeight(plane, leftTip.x, leftTip.y);
  values.m_dRightDesign = DesignHeight(plane, rightTip.x, rightTip.y);
  values.m_dCentreDesign = DesignHeight(plane, centre.x, centre.y);
  // A missing centre height does not fail the call. Design heights already found stay in values
  // even when it returns false.
  if (None(values.m_dLeftDesign) || None(values.m_dRightDesign) || None(leftTip.z) || None(rightTip.z)) return false;
  values.m_dLeft = values.m_dLeftDesign - leftTip.z;
  values.m_dRight = values.m_dRightDesign - rightTip.z;
  // Laser and sonic sides are guided by their own sensors: no 3D value to average for display.
  if (leftSource != 3 && leftSource != 4) values.m_dLeftAverage = m_leftAverage.Add(values.m_dLeft);
  if (rightSource != 3 && rightSource != 4) values.m_dRightAverage = m_rightAverage.Add(values.m_dRight);
  values.m_nLaserCatcher = laserCatcher;
  m_dLastLeft = values.m_dLeft;
  m_dLastRight = values.m_dRight;
  return true;
}

// With a tolerance of 0.01, 0.0099 gives 1, 0.01 gives 2 and 0.04 gives 3: a value exactly on a
// bound belongs to the outer band.
int CNavigationCalculation::GradeEventFor(double d) const {
  const double e = m_settings.m_dTolerance;
  if (None(d) || d <= -4 * e || d >= 4 * e) return 3;
  if (-e < d && d < e) return 1;
  return d <= 0 ? 0 : 2;
}

void CNavigationCalculation::UpdateEvents(DWORD now, double d, BYTE active, bool singleValue) {
  const int grade = GradeEventFor(d);
  if (grade != m_nLastGradeEvent) {
    m_nLastGradeEvent = grade;
    if (m_publish) m_publish(eGradeEvent, grade);
  }
  const double e = m_settings.m_dTolerance;
  const double limit = m_settings.m_dDeviationLimit;
  bool within = true;
  bool beyondLeft = false, beyondRight = false, suppress = false;
  if (active != 0 && m_settings.m_bSingleGuidance) {
    // Under automatic control a missing guidance value is never within tolerance.
    within = !None(d) && std::fabs(d) <= e;
    beyondLeft = !None(d) && std::fabs(d) > limit;
  } else {
    bool leftTested = false, rightTested = false;
    if (active & kLeft) {
      if (None(m_dLastLeft)) {
        within = false;
      } else {
        leftTested = true;
        if (std::fabs(m_dLastLeft) > e) within = false;
        beyondLeft = std::fabs(m_dLastLeft) > limit;
      }
    }
    if (active & kRight) {
      if (None(m_dLastRight)) {
        within = false;
      } else {
        rightTested = true;
        if (std::fabs(m_dLastRight) > e) within = false;
        beyondRight = std::fabs(m_dLastRight) > limit;
      }
    }
    // With both sides measured, the single value overrides the per-side verdicts, and one that is
    // too far negative holds the alarm back.
    if (leftTested && rightTested && singleValue) {
      within = !None(d) && std::fabs(d) <= e;
      if (!None(d) && std::fabs(d) > e && d < 0) suppress = true;
    }
  }
  if (singleValue) {
    // Only the positive direction counts here: with a limit of 0.2, 0.25 is beyond it, while -0.25
    // suppresses the alarm instead.
    m_bBeyondLimit = !None(d) && std::fabs(d) > limit && d >= 0;
    if (!None(d) && std::fabs(d) > limit && d < 0) suppress = true;
  } else {
    m_bBeyondLimit = beyondLeft || beyondRight;
  }
  if (within != m_bWithin) {
    m_bWithin = within;
    if (within) {
      if (m_publish) m_publish(eAutoControlsEvent, 2);
    } else {
      // Leaving tolerance re-arms the alarm and starts its delay; later calls that are still
      // outside keep this start time.
      m_bAlarmRaised = false;
      m_dwOutOfToleranceSince = now;
    }
  }
  if (active != 0) {
    // Unsigned subtraction keeps the elapsed time right when the millisecond counter wraps.
    // Suppression blocks only the raising, not the running delay.
    if (!suppress && !m_bWithin && !m_bAlarmRaised && now - m_dwOutOfToleranceSince > kAlarmDelayMs) {
      if (m_publish) m_publish(eAutoControlsEvent, 1);
      m_bAlarmRaised = true;
    }
  } else if (m_bAlarmRaised) {
    if (m_publish) m_publish(eAutoControlsEvent, 2);
    m_bAlarmRaised = false;
  }
}

// An alarm already raised is left alone, and so is the start time when no side is active.
void CNavigationCalculation::OnControlsStateChanged(DWORD now, BYTE active) {
  if (active != 0 && !m_bWithin && !m_bAlarmRaised) m_dwOutOfToleranceSince = now;
}

CNavigationCalculation::CLayoutOutputs CNavigationCalculation::Layout(const CLayoutInputs& in) {
  CLayoutOutputs out;
  out.m_bBeyondLimit = m_bBeyondLimit;
  const double left = m_dLastLeft, right = m_dLastRight;
  if (None(left) || None(right) || !in.m_bStatusHealthy) return out;
  const double w = m_settings.m_dBladeWidth;
  if (m_settings.m_nLayout == CNavigationCalculationSettings::eBladeCentre) {
    if (None(w)) return out;
    out.m_bComputed = true;
    if (m_settings.m_bPerSideGuidance) {
      out.m_dCentre = in.m_nSideIndicator == 0 ? left : in.m_nSideIndicator == 1 ? right : (left + right) / 2;
    } else {
      out.m_dCentre = (left + right) / 2;
    }
    if (in.m_nMethod == 7) out.m_dCentre = 0;
    const bool noSlope =
        in.m_nMethod == 11 || (in.m_nMethod == 0 && !m_settings.m_b3DGuidance && !m_settings.m_bCrossSlopeSensor);
    if (!noSlope && !None(in.m_dLeftDesign) && !None(in.m_dRightDesign)) {
      // The design heights cancel out of the slope's numerator, leaving right minus left; they
      // still act through h on the divisor f.
      const double h = (right + in.m_dRightDesign) - (left + in.m_dLeftDesign);
      const double squares = w * w - h * h;
      // The floor avoids the root of a negative number and a division by zero when h reaches the
      // blade width.
      const double f = squares < 1e-9 ? 0.001 : std::sqrt(squares);
      out.m_dCrossSlope = 10000 * (h - (in.m_dRightDesign - in.m_dLeftDesign)) / f;
    }
    return out;
  }
  if (m_settings.m_nLayout != CNavigationCalculationSettings::eTwoLiftValves || None(w) || w == 0 ||
      None(m_dValveRatio))
    return out;
  out.m_bComputed = true;
  const BYTE active = in.m_bActive & (kLeft | kRight);
  const double p = m_settings.m_dPivotDistance;
  bool pivot = false, slopeCheck = true;
  double x = 0, y = 0;  // right and left terms
  if (active == kLeft) {
    // When pivoting, the term is the difference to the other tip, and the other side's term stays
    // 0.
    pivot = in.m_nLeftSource == 1 || (in.m_nLeftSource == 2 && in.m_nSideIndicator != 0);
    y = pivot ? left - right : left;
    slopeCheck = pivot;
  } else if (active == kRight) {
    pivot = in.m_nRightSource == 1 || (in.m_nRightSource == 2 && in.m_nSideIndicator != 1);
    x = pivot ? right - left : right;
    slopeCheck = pivot;
  } else {
    y = left;
    x = right;
  }
  const double diff = x - y;
  if (pivot) {
    out.m_dLeft = -diff * p / w;
    out.m_dRight = diff * p / w;
  } else {
    // Left 0.04 and right 0 with ratio 0.25 give 0.03 and 0.01.
    out.m_dLeft = y + m_dValveRatio * diff;
    out.m_dRight = x - m_dValveRatio * diff;
  }
  if (in.m_nLeftSource == 0 || !(active & kLeft)) out.m_dLeft = 0;
  if (in.m_nRightSource == 0 || !(active & kRight)) out.m_dRight = 0;
  // A second Layout call without a new ComputeValues starts from these terms, which differ from
  // the measured differences when one side is active.
  m_dLastLeft = y;
  m_dLastRight = x;
  // Uses the differences read on entry, not the terms. Left 0.5 and right 0 over 4 m is 12.5 %,
  // beyond a limit of 1 % for a deadband of 0.5.
  if (slopeCheck && m_settings.m_dDeadbandPercentage > 0 &&
      std::fabs(left - right) / w * 100 > 2 * m_settings.m_dDeadbandPercentage) {
    if (std::fabs(out.m_dRight) < std::fabs(out.m_dLeft)) {
      out.m_bFirstFlag = true;
    } else {
      out.m_bSecondFlag = true;
    }
  }
  return out;
}
