/*
 * Works out the mitred band around a straight segment and the height profile where a section line
 * cuts it. Build places two corner points on each side from the half turns to the neighbouring
 * elements. The append methods pass those points to a plan-view outline, while the edge and cap
 * methods pass them to a CCrossSectionBuilder. AddSegmentCrossSection drives one cut, and because
 * the builder appends crossings in the order they are found, the order of its calls decides the
 * order of the profile.
 */
#include "NavigationEngineLib/guidance/lines/DesignBoundary.h"

#include <algorithm>
#include <cmath>

#include "NavigationEngineLib/guidance/PlanViewDesignEntities.h"
#include "NavigationEngineLib/guidance/lines/GuidableElement.h"
#include "SharedLib/numeric/Numeric.h"

namespace {

double Dot2(const C3DCoord& a, const C3DCoord& b) { return a.x * b.x + a.y * b.y; }
C3DCoord Unit(double azimuth) { return {std::sin(azimuth), std::cos(azimuth), 0}; }

// Half the turn from the neighbour's direction into the segment's; 0 where the neighbour has no
// direction (a gap, or no neighbour).
double HalfTurn(double neighbourDirection, double direction) {
  if (neighbourDirection == 1e308) return 0;
  // Wrapping before halving keeps the result within a quarter turn: 350 against 10 degrees differs
  // by 340, wraps to -20 and gives -10.
  return WrapAngle(neighbourDirection - direction, -kPi) / 2;
}

}  // namespace

// ---- cross-section builder

CCrossSectionBuilder::CCrossSectionBuilder(CCrossSectionDesignEntities& target, double x0, double y0, double halfWidth)
    : m_pTarget(&target),
      m_dX0(x0),
      m_dY0(y0),
      m_dCos(std::cos(target.GetSectionDirection())),
      m_dSin(std::sin(target.GetSectionDirection())),
      m_dHalfWidth(halfWidth) {}

// Signed distance from the section line, positive to the left of its direction; Cross needs only
// its sign and ratio.
double CCrossSectionBuilder::Across(const C3DCoord& p) const { return (p.y - m_dY0) * m_dSin - (p.x - m_dX0) * m_dCos; }

double CCrossSectionBuilder::Along(const C3DCoord& p) const { return (p.y - m_dY0) * m_dCos + (p.x - m_dX0) * m_dSin; }

bool CCrossSectionBuilder::Cross(const C3DCoord& p1, const C3DCoord& p2) {
  const double a = Across(p1), b = Across(p2);
  const C3DCoord* from = &p1;
  const C3DCoord* to = &p2;
  double k = 0;
  // k is the fraction of the way from the positive end to the negative one, so the result doesn't
  // depend on the order of p1 and p2. With a = 3 and b = -1, k is 0.75. An end exactly on the line
  // gives no crossing.
  if (a > 0 && b < 0) {
    k = a / (a - b);
  } else if (b > 0 && a < 0) {
    k = b / (b - a);
    std::swap(from, to);
  } else {
    return false;
  }
  const double along = Along(*from) + k * (Along(*to) - Along(*from));
  const double height = (from->z - m_dZ0) + k * (to->z - from->z);
  // The point is kept even beyond the half-width, because Finish needs it to interpolate the
  // height at the edge; the return value only tells the caller whether to walk on.
  m_vecProfile.push_back({along, height, kPointIdentifier, std::string(), 0, kPointColour});
  return std::fabs(along) <= m_dHalfWidth;
}

void CCrossSectionBuilder::ReverseProfile() { std::reverse(m_vecProfile.begin(), m_vecProfile.end()); }

void CCrossSectionBuilder::Finish() {
  // An end beyond the half-width moves onto it, its height taken on the line to its neighbour.
  auto clip = [this](CSectionPoint& q, const CSectionPoint& n) {
    // Equal distances along the section would make the division below divide by zero, so such an
    // end stays where it is.
    if ((q.m_dAlong >= -m_dHalfWidth && q.m_dAlong <= m_dHalfWidth) || q.m_dAlong == n.m_dAlong) return;
    const double edge = q.m_dAlong < -m_dHalfWidth ? -m_dHalfWidth : m_dHalfWidth;
    // With a half-width of 10, an end at 14 with height 2 and a neighbour at 4 with height 1 moves
    // to 10 with height 1 + 1 * 6 / 10 = 1.6.
    q.m_dHeight = n.m_dHeight + (q.m_dHeight - n.m_dHeight) * (edge - n.m_dAlong) / (q.m_dAlong - n.m_dAlong);
    q.m_dAlong = edge;
  };
  if (m_vecProfile.size() >= 2) {
    clip(m_vecProfile.front(), m_vecProfile[1]);
    clip(m_vecProfile.back(), m_vecProfile[m_vecProfile.size() - 2]);
  }
  if (!m_vecProfile.empty()) m_pTarget->AddProfile(std::move(m_vecProfile));
  m_vecProfile = SectionProfile();
}

// ---- a segment's corridor piece

void CSegmentDesignBoundary::Build(const CGuidableElement& segment, const CDesignBoundaryParameters& parameters) {
  const double zs = segment.GetStartElevation(), ze = segment.GetEndElevation();
  // 1e308 marks a missing value. The early returns here and below come before any point is
  // written, so earlier points survive them.
  if (zs == 1e308 || ze == 1e308) return;
  const double s = segment.GetDirectionAt(0);
  if (s == 1e308) return;
  C3DCoord S, E;
  parameters.m_space.IntegerToWorld(segment.GetStartPoint(), &S.x, &S.y);
  parameters.m_space.IntegerToWorld(segment.GetEndPoint(), &E.x, &E.y);
  const C3DCoord chord = E - S;
  const double L = std::sqrt(Dot2(chord, chord));
  if (L == 0) return;

  const double w = parameters.m_dHalfWidth;
  const C3DCoord n = Unit(s - kPi / 2) * w;  // to the left
  const C3DCoord u = Unit(s);
  const CGuidableElement* previous = segment.GetPrevious();
  const CGuidableElement* next = segment.GetNext();
  const double cs = previous ? HalfTurn(previous->GetDirectionAt(1), s) : 0;
  const double ce = next ? HalfTurn(next->GetDirectionAt(0), s) : 0;
  // Shifts along the segment that put its corners on the line bisecting the turn. After a
  // northbound element, an eastbound segment has cs = -45 degrees and ms = -w: the outer left
  // corner moves back by w, the inner right one forward by w.
  const double ms = w * std::tan(cs), me = w * std::tan(ce);
  const double dz = ze - zs;

  auto at = [](const C3DCoord& p, double z) { return C3DCoord{p.x, p.y, z}; };
  m_vecLeft = {at(S + n + u * ms, zs + dz * ms / L), at(E + n + u * me, ze + dz * me / L)};
  m_vecRight = {at(S - n - u * ms, zs - dz * ms / L), at(E - n - u * me, ze - dz * me / L)};

  // The height of a point moved off its mitre, taken along the segment's own grade.
  auto heightAt = [&](const C3DCoord& p) {
    const double t = Dot2(p - S, chord) / (L * L);
    return zs * (1 - t) + ze * t;
  };
  // A side that runs backwards (the mitre shifts of its two ends overlap) collapses to the point
  // where the two mitre lines meet.
  for (std::vector<C3DCoord>* side : {&m_vecLeft, &m_vecRight}) {
    const C3DCoord A = (*side)[0], B = (*side)[1];
    // With L = 10, ms = 20 and me = -20, the left side would span 10 - 20 - 20 = -30 along the
    // chord, so it is collapsed.
    if (Dot2(chord, B - A) >= 0) continue;
    const C3DCoord d1 = A - S, d2 = B - E;
    const double cross = d1.x * d2.y - d1.y * d2.x;
    // Parallel mitre lines have no meeting point, so the side keeps its two points.
    if (cross == 0) continue;
    const C3DCoord se = E - S;
    const double t1 = (se.x * d2.y - se.y * d2.x) / cross;
    C3DCoord X = S + d1 * t1;
    X.z = heightAt(X);
    (*side)[0] = (*side)[1] = X;
  }

  const double G = parameters.m_dMitreLimitRadius + L;
  auto limit = [&](C3DCoord& p, const C3DCoord& from, double alpha) {
    p = from + Unit(alpha) * G;
    p.z = heightAt(p);
  };
  // Only a shift into the segment, longer than G, is limited. The angle is that of the mitre line
  // itself, so the corner stays on it at distance G from the segment's end.
  if (Dot2(m_vecLeft[0] - S, chord) / L > G) limit(m_vecLeft[0], S, s - kPi + cs + kPi / 2);
  if (Dot2(m_vecRight[0] - S, chord) / L > G) limit(m_vecRight[0], S, s - kPi + cs - kPi / 2);
  if (-Dot2(m_vecLeft.back() - E, chord) / L > G) limit(m_vecLeft.back(), E, s + ce - kPi / 2);
  if (-Dot2(m_vecRight.back() - E, chord) / L > G) limit(m_vecRight.back(), E, s + ce + kPi / 2);
}

void CSegmentDesignBoundary::AppendLeft(CPlanViewPolyline& polyline) const {
  for (const C3DCoord& p : m_vecLeft) polyline.AppendPoint(p.x, p.y);
}

void CSegmentDesignBoundary::AppendRightReversed(CPlanViewPolyline& polyline) const {
  for (auto it = m_vecRight.rbegin(); it != m_vecRight.rend(); ++it) polyline.AppendPoint(it->x, it->y);
}

void CSegmentDesignBoundary::EdgeCrossings(CCrossSectionBuilder& builder) const {
  for (size_t i = 1; i < m_vecLeft.size(); ++i) builder.Cross(m_vecLeft[i - 1], m_vecLeft[i]);
  for (size_t i = 1; i < m_vecRight.size(); ++i) builder.Cross(m_vecRight[i - 1], m_vecRight[i]);
}

bool CSegmentDesignBoundary::CrossStartCap(CCrossSectionBuilder& builder) const {
  return !m_vecLeft.empty() && !m_vecRight.empty() && builder.Cross(m_vecRight.front(), m_vecLeft.front());
}

bool CSegmentDesignBoundary::CrossEndCap(CCrossSectionBuilder& builder) const {
  return !m_vecLeft.empty() && !m_vecRight.empty() && builder.Cross(m_vecLeft.back(), m_vecRight.back());
}

void AddSegmentCrossSection(const CGuidableElement& segment, const CSegmentDesignBoundary& boundary,
                            CCrossSectionBuilder& builder) {
  boundary.EdgeCrossings(builder);
  // The walk back goes on only while each element reports that the section continues through it.
  if (boundary.CrossStartCap(builder))
    for (const CGuidableElement* e = segment.GetPrevious(); e != nullptr && e->ContinueCrossSectionBackward(builder);
         e = e->GetPrevious()) {
    }
  // Backward crossings were appended outwards from the segment; reversing puts the farthest first,
  // so the forward walk can append at the other end.
  builder.ReverseProfile();
  if (boundary.CrossEndCap(builder))
    for (const CGuidableElement* e = segment.GetNext(); e != nullptr && e->ContinueCrossSectionForward(builder);
         e = e->GetNext()) {
    }
  builder.Finish();
}
