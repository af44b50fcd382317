/*
 * Reads cross slopes off a guided element and compares headings. Absent inputs are caught before
 * any arithmetic, so a sentinel never turns into a plausible number.
 */
#include "Kavren/kerb/KerbGuidance.h"

#include <cmath>

#include "Kavren/messages/NoValue.h"
#include "NavigationEngineLib/guidance/lines/GuidableElement.h"

namespace kavren {

namespace {

// The limit sits below the single-precision 1e38 marker, so the marker, infinities and NaN count
// as absent.
bool IsPresent(float value) { return std::isfinite(value) && std::fabs(value) < 1e37f; }

float Interpolate(float start, float end, double t) {
  if (!IsPresent(end)) return kNoFloatValue;
  if (!IsPresent(start) || !(t >= 0 && t <= 1)) return end;
  return static_cast<float>(start + (end - start) * t);
}

}  // namespace

std::pair<float, float> CrossSlopesAt(const CGuidableElementLocation& result) {
  if (!result.m_pElement) return {kNoFloatValue, kNoFloatValue};
  const GuidableCrossSlopes start = result.m_pElement->GetStartCrossSlopes();
  const GuidableCrossSlopes end = result.m_pElement->GetEndCrossSlopes();
  const double t = result.m_dParameter;
  return {Interpolate(start.first, end.first, t), Interpolate(start.second, end.second, t)};
}

double CrossSlopeTangent(float radians) {
  if (!IsPresent(radians)) return kNoValue;
  return std::tan(static_cast<double>(radians));
}

bool IsHeadingReversed(double heading, double direction) {
  if (!(std::fabs(heading) < 1e300) || !(std::fabs(direction) < 1e300)) return false;
  // fmod keeps the dividend's sign, hence the shift into [0, 2 pi): 0.1 against 6.2 gives -6.1,
  // then about 0.18, not reversed.
  double d = std::fmod(heading - direction, 2 * M_PI);
  if (d < 0) d += 2 * M_PI;
  return d > M_PI / 2 && d < 3 * M_PI / 2;
}

}  // namespace kavren
