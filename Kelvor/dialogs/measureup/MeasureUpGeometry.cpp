#include "Kelvor/dialogs/measureup/MeasureUpGeometry.h"

#include <cmath>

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
  const double difference = std::fabs(Wrap(a) - Wrap(b));
  return difference > kPi ? kTwoPi - difference : difference;
}

double PlanarHeading(const C3DCoord& v) {
  if (!IsUsable(v.x) || !IsUsable(v.y) || (v.x == 0 && v.y == 0)) return kNone;
  const double angle = C3DCoord::AngleBetween({v.x, v.y, 0}, {0, 1, 0});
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
  m_dRotation = rotation > kPi ? kTwoPi - rotation : rotation;
}

void CHeadingRotationTracker::Reset() { m_dStartHeading = m_dRotation = kNone; }

bool CHeadingRotationTracker::HasRotatedEnough(int toleranceDegrees) const {
  if (m_dRotation == kNone) {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceWarning, "Heading information was not available!");
    return false;
  }
  return m_dRotation >= (180 - toleranceDegrees) * kPi / 180;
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

}  // namespace measureup
