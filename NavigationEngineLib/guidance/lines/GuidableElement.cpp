/*
 * Computes where points lie against the pieces of a guidable line, and their directions,
 * curvature, points and crossings with a section cut line. Linking comes first: the base
 * constructor stores the previous element, after which a derived constructor can read its start
 * point and derive bounds, radius, chord length or sweep from it. Locate gives parameter, offset
 * and location code in one call, while IsOnRight answers the side separately. The cached values
 * are not recomputed later, so a predecessor's end point must be final before the next element is
 * built.
 */
#include "NavigationEngineLib/guidance/lines/GuidableElement.h"

#include <algorithm>
#include <cmath>

#include "NavigationEngineLib/entities/ArcEntity.h"
#include "NavigationEngineLib/entities/SmoothedPolylineEntity.h"
#include "NavigationEngineLib/guidance/SectionCutLine.h"
#include "SharedLib/numeric/Numeric.h"

namespace {

// The double marker 1e308 does not fit in a float, so the cross slopes have their own.
constexpr float kNoCrossSlope = 1e38f;

struct CVector {
  double x;
  double y;
};

// p minus q, widened to 64 bits first because two 32-bit coordinates of opposite sign can differ
// by more than 32 bits hold.
CVector Difference(const CIntegerPoint& p, const CIntegerPoint& q) {
  return {static_cast<double>(int64_t{p.x} - q.x), static_cast<double>(int64_t{p.y} - q.y)};
}

// Turns the counter-clockwise angle from +x into a clockwise one from +y: (1, 0) gives pi/2 and
// (0, 1) gives 0. The result is not normalised; (-1, 0) gives -pi/2.
double AzimuthOf(double dx, double dy) { return kHalfPi - std::atan2(dy, dx); }

// A point built from doubles, each coordinate truncated toward zero.
CIntegerPoint PointOf(double x, double y) { return {CIntegerPoint::Truncate(x), CIntegerPoint::Truncate(y)}; }

}  // namespace

CGuidableElement::CGuidableElement(CGuidableElement* previous) : m_pPrevious(previous) {
  if (previous) previous->m_pNext = this;
}

double CGuidableElement::GetDirectionAtPoint(const CIntegerPoint&) const { return 1e308; }
double CGuidableElement::GetStartStation() const { return 1e308; }
double CGuidableElement::GetEndStation() const { return 1e308; }

// A missing station gives no length rather than a difference with the marker.
double CGuidableElement::GetStationLength() const {
  const double start = GetStartStation(), end = GetEndStation();
  return start == 1e308 || end == 1e308 ? 1e308 : end - start;
}

double CGuidableElement::GetStationAt(double parameter) const {
  const double length = GetStationLength();
  return length == 1e308 ? 1e308 : GetStartStation() + length * parameter;
}

// A joint's slopes are held once, as the end value of the element before it.
GuidableCrossSlopes CGuidableElement::GetStartCrossSlopes() const {
  return m_pPrevious ? m_pPrevious->GetEndCrossSlopes() : GuidableCrossSlopes{kNoCrossSlope, kNoCrossSlope};
}
GuidableCrossSlopes CGuidableElement::GetEndCrossSlopes() const { return {kNoCrossSlope, kNoCrossSlope}; }
double CGuidableElement::GetParameterAt(const CIntegerPoint&) const { return 1e308; }
double CGuidableElement::GetStartElevation() const { return m_pPrevious ? m_pPrevious->GetEndElevation() : 1e308; }
double CGuidableElement::GetEndElevation() const { return 1e308; }

// ---- start point

double CStartPoint::GetDirectionAt(double) const { return GetNext() ? GetNext()->GetDirectionAt(0) : 1e308; }
double CStartPoint::GetCurvatureAt(double) const { return GetNext() ? GetNext()->GetCurvatureAt(0) : 1e308; }
// Without a following element there is no side to tell, and the answer is false.
bool CStartPoint::IsOnRight(const CIntegerPoint& point) const { return GetNext() && GetNext()->IsOnRight(point); }

double CStartPoint::Locate(const CIntegerPoint& point, double& parameter, double& offset,
                           EElementLocation& code) const {
  parameter = 0;
  code = eAlongside;
  offset = point.DistanceTo(m_point);
  return offset;
}

// ---- straight segment

CGuidableLineSegment::CGuidableLineSegment(CGuidableElement* previous, const CIntegerPoint& end)
    : CGuidableElement(previous), m_end(end) {
  m_bounds = CIntegerRect::FromCorners(GetStartPoint(), m_end);
}

double CGuidableLineSegment::GetDirectionAt(double) const {
  const CVector d = Difference(m_end, GetStartPoint());
  // atan2(0, 0) is 0 and would pass for a heading of pi/2, so a zero-length segment gives the
  // marker instead.
  return d.x == 0 && d.y == 0 ? 1e308 : AzimuthOf(d.x, d.y);
}

void CGuidableLineSegment::GetPointAt(CIntegerPoint& point, double parameter) const {
  const CIntegerPoint s = GetStartPoint();
  const CVector d = Difference(m_end, s);
  point = PointOf(s.x + parameter * d.x, s.y + parameter * d.y);
}

// In integers, as the side of a point exactly on the line must not depend on rounding.
bool CGuidableLineSegment::IsOnRight(const CIntegerPoint& point) const {
  const CIntegerPoint s = GetStartPoint();
  const int64_t dx = int64_t{m_end.x} - s.x, dy = int64_t{m_end.y} - s.y;
  const int64_t wx = int64_t{point.x} - s.x, wy = int64_t{point.y} - s.y;
  // A segment along y has no dx to divide by. Going up, the right side is larger x; going down, or
  // with zero length, smaller x.
  if (dx == 0) return dy <= 0 ? wx < 0 : wx > 0;
  // The height of the line at the point's x, relative to the start. Each difference can take 33
  // bits, so the product needs more than 64. For a segment (0, 0) to (10, 10) and the point (4,
  // 2), c is 4 and 2 < 4 puts the point on the right; a point with wy equal to c is not on the
  // right.
  const __int128 c = static_cast<__int128>(wx) * dy / dx;
  return dx < 0 ? wy > c : wy < c;
}

void CGuidableLineSegment::CollectSegments(CSectionCutLine& cutLine) const {
  if (m_bounds.Overlaps(cutLine.GetExtents())) cutLine.IntersectSegment(kCutLineIdentifier, GetStartPoint(), m_end);
}

double CGuidableLineSegment::Locate(const CIntegerPoint& point, double& parameter, double& offset,
                                    EElementLocation& code) const {
  const CIntegerPoint s = GetStartPoint();
  const CVector d = Difference(m_end, s), w = Difference(point, s);
  const double squaredLength = d.x * d.x + d.y * d.y;
  const double toStart = std::hypot(w.x, w.y);
  // Without a length there is nothing to project on, and the divisions below would give NaN; the
  // segment is treated as a point.
  if (squaredLength == 0) {
    parameter = 0;
    offset = toStart;
    code = eAlongside;
    return toStart;
  }
  // Projection on the segment and perpendicular distance to its infinite line. Past an end the
  // offset stays perpendicular while the return value is the distance to that end: for (0, 0) to
  // (10, 0) and the point (13, 4), the parameter is 1.3, the offset 4 and the result 5.
  parameter = (d.x * w.x + d.y * w.y) / squaredLength;
  offset = std::fabs(d.x * w.y - d.y * w.x) / std::sqrt(squaredLength);
  if (parameter > 1) {
    code = eAfterEnd;
    return point.DistanceTo(m_end);
  }
  if (parameter < 0) {
    code = eBeforeStart;
    return toStart;
  }
  code = eAlongside;
  return offset;
}

double CGuidableLineSegment::GetLength() const { return GetStartPoint().DistanceTo(m_end); }

// ---- gap

double CNonGuidableGap::Locate(const CIntegerPoint& point, double& parameter, double& offset,
                               EElementLocation& code) const {
  // Only the two ends count, so a point beside the gap is never alongside it; at equal distances
  // the end wins.
  const double a = point.DistanceTo(GetStartPoint()), b = point.DistanceTo(GetEndPoint());
  if (b > a) {
    parameter = 0;
    code = eBeforeStart;
    offset = a;
  } else {
    parameter = 1;
    code = eAfterEnd;
    offset = b;
  }
  return offset;
}

// ---- smoothed segment

CGuidableSmoothedLineSegment::CGuidableSmoothedLineSegment(CGuidableElement* previous, const CIntegerPoint& end,
                                                           double a, double b)
    : CGuidableLineSegment(previous, end), m_dA(a), m_dB(b) {
  m_dSquaredChordLength = static_cast<double>(GetStartPoint().SquaredDistanceTo(end));
  m_dChordLength = std::sqrt(m_dSquaredChordLength);
  // The rectangle covers the curve, not only the chord, so that the full search never skips a
  // span whose bulge lies nearer than its chord: grown by the largest |h| (at a root of h') in
  // chord lengths.
  double bulge = 0;
  // Coefficients of h'(u) = qa u^2 + qb u + qc, whose roots are the extremes of h.
  const double qa = 3 * (a + b), qb = -2 * (2 * a + b), qc = a;
  auto consider = [&](double u) {
    // Roots outside the chord do not matter, and at u = 0 and 1 the offset is 0.
    if (u > 0 && u < 1) bulge = std::max(bulge, std::fabs(SmoothedSegmentOffset(a, b, u)));
  };
  // With a + b near 0 the quadratic formula would divide by almost nothing, so the linear root is
  // used: a = 1, b = -1 gives u = 0.5 and a bulge of 0.25 chord lengths.
  if (std::fabs(qa) < 1e-12) {
    if (qb != 0) consider(-qc / qb);
  } else if (const double disc = qb * qb - 4 * qa * qc; disc >= 0) {
    consider((-qb + std::sqrt(disc)) / (2 * qa));
    consider((-qb - std::sqrt(disc)) / (2 * qa));
  }
  // Scaled from chord lengths to integer units and rounded up. The bulge is at right angles to the
  // chord, so growing the rectangle on all sides covers it for any chord direction.
  if (bulge > 0) m_bounds.Inflate(CIntegerPoint::Truncate(std::ceil(bulge * m_dChordLength)) + 1);
}

double CGuidableSmoothedLineSegment::GetDirectionAt(double parameter) const {
  const CVector d = Difference(GetEndPoint(), GetStartPoint());
  if (d.x == 0 && d.y == 0) return 1e308;
  // This is h'(parameter), the slope against the chord; its arctangent turns the heading
  // counter-clockwise from the chord's.
  const double slope = m_dA - 2 * (2 * m_dA + m_dB) * parameter + 3 * (m_dA + m_dB) * parameter * parameter;
  return NormaliseAngle(kHalfPi - (std::atan2(d.y, d.x) + std::atan(slope)));
}

void CGuidableSmoothedLineSegment::GetPointAt(CIntegerPoint& point, double parameter) const {
  const CIntegerPoint s = GetStartPoint();
  const CVector d = Difference(GetEndPoint(), s);
  const double h = SmoothedSegmentOffset(m_dA, m_dB, parameter);
  // (-d.y, d.x) is the chord turned a quarter left at full length, so h in chord lengths scales it
  // directly: chord (1000, 0) from the origin with h = 0.25 at 0.5 gives (500, 250).
  point = PointOf(s.x + parameter * d.x - h * d.y, s.y + parameter * d.y + h * d.x);
}

void CGuidableSmoothedLineSegment::CollectSegments(CSectionCutLine& cutLine) const {
  if (m_bounds.Overlaps(cutLine.GetExtents()))
    IntersectSmoothedSegment(cutLine, kCutLineIdentifier, GetStartPoint(), GetEndPoint(), m_dA, m_dB);
}

double CGuidableSmoothedLineSegment::Locate(const CIntegerPoint& point, double& parameter, double& offset,
                                            EElementLocation& code) const {
  if (m_dSquaredChordLength == 0) return CGuidableLineSegment::Locate(point, parameter, offset, code);
  const CIntegerPoint s = GetStartPoint();
  const CVector d = Difference(GetEndPoint(), s), w = Difference(point, s);
  // The point in the chord's own frame, u along it and v to its left, both in chord lengths: chord
  // (1000, 0) and the point (500, 300) from its start give 0.5 and 0.3.
  const double u = (w.x * d.x + w.y * d.y) / m_dSquaredChordLength;
  const double v = (d.x * w.y - d.y * w.x) / m_dSquaredChordLength;
  double t = 0;
  const double k = SolveSmoothedOffset(m_dA, m_dB, u, v, t, true);
  parameter = k == 1e308 ? 1e308 : t;
  offset = k == 1e308 ? 1e308 : k * m_dChordLength;
  // Here t exactly 0 or 1 already counts as beyond the end, whereas a straight segment calls those
  // parameters alongside. The failed solve must be tested first, as t means nothing then.
  code = k == 1e308 ? eNotComputed : t >= 1 ? eAfterEnd : t <= 0 ? eBeforeStart : eAlongside;
  return offset;
}

// ---- arc

CGuidableArc::CGuidableArc(CGuidableElement* previous, const CIntegerPoint& end, const CIntegerPoint& centre,
                           bool clockwise)
    : CGuidableElement(previous), m_end(end), m_centre(centre), m_bClockwise(clockwise) {
  const CIntegerPoint s = GetStartPoint();
  // The radius comes from the start alone; the end's distance from the centre is not compared with
  // it.
  m_dSquaredRadius = static_cast<double>(s.SquaredDistanceTo(centre));
  m_dRadius = std::sqrt(m_dSquaredRadius);
  const CVector toStart = Difference(s, centre), toEnd = Difference(end, centre);
  m_dStartPseudoAngle = ComputePseudoAngle(toStart.x, toStart.y);
  m_dEndPseudoAngle = ComputePseudoAngle(toEnd.x, toEnd.y);
  // Start minus end is the clockwise sweep: from pi/2 to 0 it is pi/2, and the counter-clockwise
  // arc between the same points gets 3 pi/2. Equal angles give 0 clockwise but a full turn
  // counter-clockwise.
  double sweep = CArcEntity::GetPointAngle(s, centre) - CArcEntity::GetPointAngle(end, centre);
  if (sweep < 0) sweep += kTwoPi;
  m_dSweep = clockwise ? sweep : kTwoPi - sweep;

  m_bounds = CIntegerRect::FromCorners(s, end);
  const int32_t ri = CIntegerPoint::Truncate(m_dRadius + 0.5);
  // The circle's extreme points at pseudo-angles 0, 2, 4 and 6; the order must match 2.0 * i
  // below. An arc can bulge past the rectangle of its two ends only at these points.
  const CIntegerPoint extremes[4] = {{ri, 0}, {0, ri}, {-ri, 0}, {0, -ri}};
  for (int i = 0; i < 4; ++i)
    if (SpanTest(2.0 * i) == eAlongside) m_bounds.IncludePoint(centre + extremes[i]);
}

EElementLocation CGuidableArc::SpanTest(double x) const {
  const double p0 = m_dStartPseudoAngle, p1 = m_dEndPseudoAngle;
  // Tests the counter-clockwise span from start to end, which passes through 0 when p0 is not
  // below p1: from 6 to 2, x = 7 is inside. A clockwise arc covers the complement, hence the
  // comparison with the flag. The ends themselves are thus alongside for a clockwise arc but not
  // for a counter-clockwise one.
  const bool between = p0 < p1 ? p0 < x && x < p1 : x > p0 || x < p1;
  if (between != m_bClockwise) return eAlongside;
  // The shorter way round a turn of 8: 7.5 and 0.5 are 1 apart, not 7.
  auto distance = [x](double p) {
    const double d = std::fabs(x - p);
    return d > 4 ? 8 - d : d;
  };
  return distance(p1) < distance(p0) ? eAfterEnd : eBeforeStart;
}

double CGuidableArc::GetDirectionAtPoint(const CIntegerPoint& point) const {
  const double theta = CArcEntity::GetPointAngle(point, m_centre);
  // The tangent is at right angles to the radius: at angle 0 a clockwise arc heads along pi,
  // toward -y, and a counter-clockwise one along 0.
  return m_bClockwise ? kPi - theta : -theta;
}

double CGuidableArc::GetDirectionAt(double parameter) const {
  if (parameter == 0) return GetDirectionAtPoint(GetStartPoint());
  if (parameter == 1) return GetDirectionAtPoint(m_end);
  return 1e308;
}

double CGuidableArc::GetCurvatureAt(double) const { return m_dRadius > 0 ? 1 / m_dRadius : 1e308; }

void CGuidableArc::GetPointAt(CIntegerPoint& point, double parameter) const {
  const CIntegerPoint s = GetStartPoint();
  const CVector a = Difference(s, m_centre), b = Difference(m_end, m_centre);
  // With x passed first, atan2 gives an azimuth from +y, which is why x takes the sine and y the
  // cosine below.
  const double alpha0 = std::atan2(a.x, a.y);
  double alpha1 = std::atan2(b.x, b.y);
  // A turn is added or removed so that interpolation follows the arc's sense: clockwise from 3
  // pi/4 to -3 pi/4 becomes 3 pi/4 to 5 pi/4, with its middle at pi.
  if (m_bClockwise && alpha1 < alpha0) alpha1 += kTwoPi;
  if (!m_bClockwise && alpha1 > alpha0) alpha1 -= kTwoPi;
  const double alpha = alpha0 + parameter * (alpha1 - alpha0);
  point = PointOf(m_centre.x + m_dRadius * std::sin(alpha), m_centre.y + m_dRadius * std::cos(alpha));
}

bool CGuidableArc::IsOnRight(const CIntegerPoint& point) const {
  const double squared = static_cast<double>(point.SquaredDistanceTo(m_centre));
  // Clockwise travel has the centre on its right. A point exactly on the circle is not on the
  // right in either sense.
  return m_bClockwise ? squared < m_dSquaredRadius : squared > m_dSquaredRadius;
}

void CGuidableArc::CollectSegments(CSectionCutLine& cutLine) const {
  if (!m_bounds.Overlaps(cutLine.GetExtents())) return;
  // Both calls pass the angles in counter-clockwise order, so a clockwise arc swaps its ends.
  if (m_bClockwise)
    cutLine.IntersectArc(kCutLineIdentifier, m_centre, m_dSquaredRadius, m_dEndPseudoAngle, m_dStartPseudoAngle, 0);
  else
    cutLine.IntersectArc(kCutLineIdentifier, m_centre, m_dSquaredRadius, m_dStartPseudoAngle, m_dEndPseudoAngle, 0);
}

double CGuidableArc::Locate(const CIntegerPoint& point, double& parameter, double& offset,
                            EElementLocation& code) const {
  parameter = 1e308;
  // The offset stays radial even when the point lies beyond an end; the return value is then the
  // distance to that end.
  offset = std::fabs(point.DistanceTo(m_centre) - m_dRadius);
  const CVector v = Difference(point, m_centre);
  code = SpanTest(ComputePseudoAngle(v.x, v.y));
  if (code == eAlongside) return offset;
  return point.DistanceTo(code == eAfterEnd ? m_end : GetStartPoint());
}

double CGuidableArc::GetParameterAt(const CIntegerPoint& point) const {
  if (m_dSweep == 0) return 1e308;
  const double start = CArcEntity::GetPointAngle(GetStartPoint(), m_centre);
  const double at = CArcEntity::GetPointAngle(point, m_centre);
  const double delta = m_bClockwise ? start - at : at - start;
  if (delta >= 0) return delta / m_dSweep;
  // A clearly negative difference has wrapped past angle 0: clockwise from 0.1 to 6.2 gives -6.1,
  // and a turn makes it about 0.18. Down to -0.001 it is taken as rounding at the start and gives
  // 0, not almost a full turn. Points outside the arc can give more than 1.
  if (delta < -0.001) return (delta + kTwoPi) / m_dSweep;
  return 0;
}

// ---- circle

CGuidableCircle::CGuidableCircle(const CIntegerPoint& centre, const CIntegerPoint& pointOnCircle)
    : CStartPoint(centre), m_dRadius(centre.DistanceTo(pointOnCircle)) {}

// Parameters run counter-clockwise but travel is clockwise, so the azimuth falls as the parameter
// grows: pi at 0, -pi/2 at 0.75.
double CGuidableCircle::GetDirectionAt(double parameter) const { return (0.5 - parameter) * kTwoPi; }
double CGuidableCircle::GetCurvatureAt(double) const { return m_dRadius > 0 ? 1 / m_dRadius : 1e308; }

void CGuidableCircle::GetPointAt(CIntegerPoint& point, double parameter) const {
  point = PointOf(m_point.x + m_dRadius * std::cos(kTwoPi * parameter),
                  m_point.y + m_dRadius * std::sin(kTwoPi * parameter));
}

bool CGuidableCircle::IsOnRight(const CIntegerPoint& point) const { return point.DistanceTo(m_point) < m_dRadius; }

void CGuidableCircle::CollectSegments(CSectionCutLine& cutLine) const {
  if (m_bounds.Overlaps(cutLine.GetExtents())) cutLine.IntersectCircle(kCutLineIdentifier, m_point, m_dRadius);
}

double CGuidableCircle::Locate(const CIntegerPoint& point, double& parameter, double& offset,
                               EElementLocation& code) const {
  const CVector v = Difference(point, m_point);
  // atan2 gives negative angles below the centre, which the added turn moves up: straight down is
  // -0.25 and becomes 0.75. At the centre itself the parameter is 0 and the offset the radius.
  parameter = std::atan2(v.y, v.x) / kTwoPi;
  if (parameter < 0) parameter += 1;
  code = eAlongside;
  offset = std::fabs(std::hypot(v.x, v.y) - m_dRadius);
  return offset;
}

double CGuidableCircle::GetLength() const { return kTwoPi * m_dRadius; }
