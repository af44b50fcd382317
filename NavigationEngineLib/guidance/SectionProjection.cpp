/*
 * Chooses the direction a section is built along and converts plan points to section coordinates.
 * Azimuths are compared only after whole turns are removed, so callers may pass directions outside
 * one turn.
 */
#include "NavigationEngineLib/guidance/SectionProjection.h"

#include <cmath>
#include <numbers>

#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/units/Utilities.h"

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// The angle moved by whole turns into [low, low + 2 pi).
double NormaliseFrom(double angle, double low) {
  // fmod keeps the sign of its dividend, so a negative remainder needs one more turn.
  angle = std::fmod(angle - low, kTwoPi);
  if (angle < 0) angle += kTwoPi;
  return angle + low;
}

}  // namespace

std::optional<double> GetBladeSectionDirection(double direction, const C3DCoord& leftTip, const C3DCoord& rightTip) {
  // Taking x before y gives an azimuth clockwise from +y: tips (0, 0) and (4, 0) give pi/2.
  const double blade = std::atan2(rightTip.x - leftTip.x, rightTip.y - leftTip.y);
  // The turn between the two, whole turns aside: the tip-to-tip azimuth comes out in (-pi, pi].
  if (std::fabs(NormaliseFrom(direction - blade, -std::numbers::pi)) > kSectionAlongBladeLimit) return blade;
  return std::nullopt;
}

bool IsSectionTowards(bool facingDesign, double designAzimuth, double heading) {
  if (!facingDesign || designAzimuth == kNoValue || heading == kNoValue) return true;
  return !IsHeadingReversed(designAzimuth, heading);
}

std::pair<double, double> ProjectToSection(const C3DCoord& point, const C3DCoord& centre, double direction,
                                           bool towards, double slope) {
  const double dx = point.x - centre.x;
  const double dy = point.y - centre.y;
  const double distance = std::hypot(dx, dy);
  if (distance == 0) return {0, point.z};
  const double alpha = NormaliseFrom(direction, 0);
  const double beta = NormaliseFrom(std::atan2(dx, dy), alpha - std::numbers::pi);
  // Cosine is even, so the swap leaves the distance alone and reverses just the slope term: 2 m
  // beside at slope 0.1 turns 4.8 into 5.2.
  const double gamma = towards ? alpha - beta : beta - alpha;
  const double elevation = slope == kNoValue ? point.z : point.z - distance * std::sin(gamma) * slope;
  return {distance * std::cos(gamma), elevation};
}
