/*
 * Turns positions and headings into the quantities the measure-up needs: the angle between
 * headings, the rotation since a start heading, the mean of the points and the number of completed
 * swings. The trackers keep state between calls and start afresh only on Reset. Angles are in
 * radians, and kNone marks a value that is not there yet; unusable input is mostly skipped so that
 * it cannot disturb what was gathered.
 */
#include "Kelvor/dialogs/measureup/MeasureUpGeometry.h"

#include <cmath>

#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/trace/Trace.h"

namespace measureup {

namespace {

constexpr double kNone = 1e308;

double Wrap(double angle) {
  double wrapped = std::fmod(angle, kTwoPi);
  if (wrapped < 0) wrapped += kTwoPi;
  return wrapped;
}

bool IsUsable(double value) { return value != kNone && std::isfinite(value); }

}  // namespace

double AngularDifference(double a, double b) {
  if (!IsUsable(a) || !IsUsable(b)) return kNone;
  // Takes the shorter way round: 350 and 10 degrees differ by 340, which becomes 20.
  const double difference = std::fabs(Wrap(a) - Wrap(b));
  return difference > kPi ? kTwoPi - difference : difference;
}

double PlanarHeading(const C3DCoord& v) {
  if (!IsUsable(v.x) || !IsUsable(v.y) || (v.x == 0 && v.y == 0)) return kNone;
  const double angle = C3DCoord::AngleBetween({v.x, v.y, 0}, {0, 1, 0});
  // AngleBetween has no sign, so a vector pointing west is mirrored: (-1, 0) gives 270 degrees,
  // not 90.
  return v.x < 0 ? kTwoPi - angle : angle;
}

void CHeadingRotationTracker::Update(double x, double y) {
  if (!IsUsable(x) || !IsUsable(y) || (x == 0 && y == 0)) return;
  // atan2(x, y): clockwise from +y, wrapped into [-pi, pi).
  double heading = std::atan2(x, y);
  if (heading >= kPi) heading -= kTwoPi;
  if (m_dStartHeading == kNone) {
    m_dStartHeading = heading;
    m_dRotation = 0;
    return;
  }
  const double rotation = Wrap(heading - m_dStartHeading);
  // Folded to at most half a turn, so turning on to 190 degrees reads as 170.
  m_dRotation = rotation > kPi ? kTwoPi - rotation : rotation;
}

void CHeadingRotationTracker::Reset() { m_dStartHeading = m_dRotation = kNone; }

bool CHeadingRotationTracker::HasRotatedEnough(int toleranceDegrees) const {
  if (m_dRotation == kNone) {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceWarning, "Heading information was not available!");
    return false;
  }
  // The rotation comes from two headings and may fall a rounding short of a turn of exactly the
  // tolerated angle; a nanoradian is far below anything a heading can show.
  return m_dRotation >= (180 - toleranceDegrees) * kPi / 180 - 1e-9;
}

bool CObservationAverage::Add(const C3DCoord& point) {
  if (!IsUsable(point.x) || !IsUsable(point.y) || !IsUsable(point.z)) return false;
  m_sum = m_sum + point;
  ++m_nCount;
  return true;
}

void CObservationAverage::Reset() {
  m_nCount = 0;
  m_sum = {};
}

C3DCoord CObservationAverage::GetMean() const {
  if (m_nCount == 0) return GetInvalidCoord();
  return m_sum * (1.0 / static_cast<double>(m_nCount));
}

void CSwingCounter::Reset() {
  m_bDirection = false;
  m_dStart = m_dExtreme = kNone;
  m_nSwings = 0;
}

// Returns false until a start heading is set and the body has turned by more than the minimum arc,
// which fixes the direction.
bool CSwingCounter::Update(double firstHeading, double lastHeading, double* progress, bool* completed) {
  *completed = false;
  *progress = 0;
  if (m_dStart == kNone) {
    m_dStart = firstHeading;
    return false;
  }
  if (m_dExtreme == kNone) {
    const double turned = AngularDifference(lastHeading, m_dStart);
    if (turned == kNone || turned <= m_dMinimumArc) return false;
    m_dExtreme = lastHeading;
    m_bDirection = WrapAngle(lastHeading - m_dStart, -kPi) > 0;
    return false;
  }
  if (IsUsable(lastHeading)) {
    const double w = WrapAngle(m_bDirection ? lastHeading - m_dExtreme : m_dExtreme - lastHeading, -kPi);
    if (w < -m_dMinimumArc) {
      WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, "Hex Measureup (%s): Changing direction from %d to %d",
                         m_pszName, m_bDirection ? 1 : 0, m_bDirection ? 0 : 1);
      // The turning point becomes the new start, so the arc of an unfinished swing is dropped.
      // Smaller backward movements count as jitter and leave the extreme alone.
      m_dStart = m_dExtreme;
      m_bDirection = !m_bDirection;
      m_dExtreme = lastHeading;
    } else if (w > 0) {
      m_dExtreme = lastHeading;
    }
  }
  double b = WrapAngle(m_bDirection ? m_dExtreme - m_dStart : m_dStart - m_dExtreme, 0);
  if (b == kNone) b = 0;
  if (b > m_dSwingArc) {
    ++m_nSwings;
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, "Hex Measureup (%s): Swing %d completed", m_pszName,
                       m_nSwings);
    // The next swing starts at the heading reached, so any overshoot is not credited to it.
    m_dStart = m_dExtreme;
    b = 0;
    *completed = true;
  }
  *progress = b;
  return true;
}

}  // namespace measureup
