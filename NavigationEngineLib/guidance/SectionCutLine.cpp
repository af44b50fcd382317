/*
 * Finds where a straight cut through a centre point crosses segments, arcs and circles. Each
 * crossing is kept as a fraction t along the cut, 0 at m_end1, 0.5 at the centre and 1 at m_end2,
 * with the identifier of what was crossed. The intersect methods work out t and pass it to
 * AddIntersection, which decides whether crossings of one identifier are merged.
 */
#include "NavigationEngineLib/guidance/SectionCutLine.h"

#include <cmath>

#include "SharedLib/numeric/IntegerSpace.h"
#include "SharedLib/numeric/Numeric.h"

namespace {

// Strictly between start and end, through zero when start is not below end.
bool IsStrictlyBetween(double start, double end, double angle) {
  // From 5 to 1 the sweep passes zero, so 5.5 and 0.5 lie inside and 3 does not. Equal bounds let
  // through every angle but the bound itself.
  if (start < end) return start < angle && angle < end;
  return angle > start || angle < end;
}

}  // namespace

CSectionCutLine::CSectionCutLine(int32_t centreX, int32_t centreY, double bearing, double halfLength, int keepAll)
    : m_nKeepAll(keepAll) {
  bearing = WrapAngle(bearing, -kPi);
  const double h = halfLength / CIntegerSpace::kUnit;
  const CIntegerPoint centre(centreX, centreY);
  // The bearing runs clockwise from +y, hence sine for x and cosine for y: 0 points along +y.
  const CIntegerPoint reach(CIntegerPoint::Truncate(h * std::sin(bearing)),
                            CIntegerPoint::Truncate(h * std::cos(bearing)));
  // The same truncated reach is used both ways, so the centre stays at t = 0.5, which the merging
  // relies on.
  m_end2 = centre + reach;
  m_end1 = centre - reach;
  m_extents.IncludePoint(m_end1);
  m_extents.IncludePoint(m_end2);
}

void CSectionCutLine::IntersectSegment(int32_t identifier, const CIntegerPoint& a, const CIntegerPoint& b) {
  // Widened to double before subtracting, as the difference of two int32 values can overflow.
  const double dx = static_cast<double>(m_end2.x) - m_end1.x, dy = static_cast<double>(m_end2.y) - m_end1.y;
  const double ex = static_cast<double>(b.x) - a.x, ey = static_cast<double>(b.y) - a.y;
  const double cross = dx * ey - dy * ex;
  // Also drops zero-length segments and ones lying along the cut, and keeps the divisions below
  // from dividing by zero.
  if (std::fabs(cross) <= 1e-10) return;  // parallel
  const double ax = static_cast<double>(a.x) - m_end1.x, ay = static_cast<double>(a.y) - m_end1.y;
  // For a cut from (0, -10) to (0, 10) and a segment from (-5, 0) to (5, 0), cross is -200 and
  // both t and u are 0.5.
  const double t = (ax * ey - ay * ex) / cross;  // along the cut line
  const double u = (ax * dy - ay * dx) / cross;  // along the segment
  if (t >= 0 && t <= 1 && u >= 0 && u <= 1) AddIntersection(t, identifier);
}

std::vector<double> CSectionCutLine::CircleRoots(const CIntegerPoint& centre, double squaredRadius) const {
  const double dx = static_cast<double>(m_end2.x) - m_end1.x, dy = static_cast<double>(m_end2.y) - m_end1.y;
  const double fx = static_cast<double>(m_end1.x) - centre.x, fy = static_cast<double>(m_end1.y) - centre.y;
  const double a = dx * dx + dy * dy, b = 2 * (dx * fx + dy * fy), c = fx * fx + fy * fy - squaredRadius;
  std::vector<double> roots;
  const double discriminant = b * b - 4 * a * c;
  // A cut without length would divide by zero, a negative discriminant means the line misses the
  // circle, and the last test stops overflow and NaN.
  if (a == 0 || discriminant < 0 || !std::isfinite(discriminant)) return roots;
  const double root = std::sqrt(discriminant);
  const double t1 = (-b - root) / (2 * a), t2 = (-b + root) / (2 * a);
  if (t1 >= 0 && t1 <= 1) roots.push_back(t1);
  // A tangent has two equal roots and is counted once.
  if (discriminant > 0 && t2 >= 0 && t2 <= 1) roots.push_back(t2);
  return roots;
}

void CSectionCutLine::IntersectArc(int32_t identifier, const CIntegerPoint& centre, double squaredRadius,
                                   double startAngle, double endAngle, int mathematicalAngles) {
  for (double t : CircleRoots(centre, squaredRadius)) {
    const double x = m_end1.x + t * (static_cast<double>(m_end2.x) - m_end1.x) - centre.x;
    const double y = m_end1.y + t * (static_cast<double>(m_end2.y) - m_end1.y) - centre.y;
    // The caller's start and end angles must be in the measure chosen here, since they are
    // compared with no conversion.
    const double angle = mathematicalAngles ? std::atan2(y, x) : ComputePseudoAngle(x, y);
    if (IsStrictlyBetween(startAngle, endAngle, angle)) AddIntersection(t, identifier);
  }
}

void CSectionCutLine::IntersectCircle(int32_t identifier, const CIntegerPoint& centre, double radius) {
  for (double t : CircleRoots(centre, radius * radius)) AddIntersection(t, identifier);
}

void CSectionCutLine::AddIntersection(double t, int32_t identifier) {
  // When merging, an identifier keeps only its crossing nearest the centre: with 0.2 held, 0.6
  // replaces it, being 0.1 from the middle instead of 0.3. On a tie the first stays.
  if (!m_nKeepAll && identifier < kFirstUnmergedIdentifier) {
    for (CIntersection& existing : m_vecIntersections) {
      if (existing.m_nIdentifier != identifier) continue;
      if (std::fabs(t - 0.5) < std::fabs(existing.m_dT - 0.5)) existing.m_dT = t;
      return;
    }
  }
  m_vecIntersections.push_back({t, identifier});
}
