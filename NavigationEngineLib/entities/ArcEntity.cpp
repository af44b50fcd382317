/*
 * Loads, measures, offsets and bounds arcs and circles held as three integer vertices: start at
 * index 0, end at 1, centre at 2. The sweep runs clockwise from vertex 0 to vertex 1; reversal
 * changes the direction of travel, not the stored order. Constructors and ReadRecord must leave
 * all three vertices in place, because the other methods index them unchecked. A circle is an arc
 * whose two ends coincide, which lets it use the arc's extent code.
 */
#include "NavigationEngineLib/entities/ArcEntity.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "NavigationEngineLib/entities/ForegroundArtist.h"
#include "NavigationEngineLib/guidance/SectionCutLine.h"
#include "NavigationEngineLib/storage/SimpleStream.h"
#include "SharedLib/numeric/Numeric.h"

namespace {

int32_t ReadInt32(const uint8_t* p) {
  // Little-endian whatever the host; widening each byte to unsigned first keeps the shift by 24
  // out of a sign bit.
  return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
}

// Within 10 degrees of the target, angles in [0, 2 pi) without wrap-around.
bool IsNear(double angle, double target) { return std::fabs(angle - target) < 0.17453292519943295; }

// Quadrants of GetPointAngle's range: 1 [0, pi/2], 2 (pi/2, pi], 3 [-pi, -pi/2], 4 (-pi/2, 0).
int QuadrantOf(double angle) {
  if (angle >= 0) return angle <= kHalfPi ? 1 : 2;
  return angle <= -kHalfPi ? 3 : 4;
}

// The quadrant a clockwise sweep enters on leaving q.
int NextClockwise(int quadrant) { return quadrant == 1 ? 4 : quadrant - 1; }

// The saturated square of a distance in doubles, truncated toward zero.
int64_t SquareOfDistance(double distance) {
  const double square = distance * distance;
  // The negated test also catches NaN. Casting 2^63 or more to int64_t would be undefined, and the
  // result stays one below kNoDistance so that a far entity is not mistaken for none.
  if (!(square < 9.2233720368547748e18)) return CGraphicalEntity::kNoDistance - 1;
  return static_cast<int64_t>(square);
}

int64_t ExactSquaredDistance(const CIntegerPoint& p, const CIntegerPoint& q) {
  // The differences are taken in 64 bits because two 32-bit coordinates can lie almost 2^32 apart.
  return CGraphicalEntity::SquaredDistanceToRelativeSegment(0, 0, int64_t{p.x} - q.x, int64_t{p.y} - q.y);
}

}  // namespace

CArcEntity::CArcEntity() { m_vecPoints.resize(3); }

// The parameters come end first, but the vertices are stored start first.
CArcEntity::CArcEntity(const CIntegerPoint& end, const CIntegerPoint& start, const CIntegerPoint& centre,
                       bool smallSweep)
    : m_bSmallSweep(smallSweep) {
  m_vecPoints = {start, end, centre};
  UpdateExtent();
}

double CArcEntity::GetPointAngle(const CIntegerPoint& q, const CIntegerPoint& c) {
  const int64_t dx = int64_t{q.x} - c.x, dy = int64_t{q.y} - c.y;
  // The axis directions get exact constants, so QuadrantOf's comparisons with kHalfPi hold without
  // rounding. A point on the centre itself yields -kHalfPi.
  if (dx == 0) return dy > 0 ? kHalfPi : -kHalfPi;
  if (dy == 0) return dx > 0 ? 0.0 : kPi;
  return std::atan2(static_cast<double>(dy), static_cast<double>(dx));
}

void CArcEntity::GetAngles(double& start, double& end) const {
  start = GetPointAngle(m_vecPoints[0], m_vecPoints[2]);
  end = GetPointAngle(m_vecPoints[1], m_vecPoints[2]);
}

void CArcEntity::Draw(CForegroundArtist& artist, CDC* dc) {
  SelectOwnPen(artist, dc);
  artist.DrawArcEntity(dc, *this);
}

int64_t CArcEntity::GetSquaredDistance(const CIntegerPoint& p) const {
  double s = 0, e = 0;
  GetAngles(s, e);
  const double a = GetPointAngle(p, m_vecPoints[2]);
  // Going clockwise the angle falls from s to e. If s < e the sweep crosses the jump at pi: with s
  // = -3 and e = 3, an angle of 3.1 is within and 0 is not. Outside the sweep the nearer end point
  // decides.
  const bool within = (s > e && e < a && a < s) || (s < e && (a > e || a < s));
  if (!within) return std::min(ExactSquaredDistance(p, m_vecPoints[0]), ExactSquaredDistance(p, m_vecPoints[1]));
  // Both distances are below 2^33, so their truncations and difference are exact in 64 bits.
  const int64_t difference = static_cast<int64_t>(GetRadius()) - static_cast<int64_t>(p.DistanceTo(m_vecPoints[2]));
  return SquaredDistanceToRelativeSegment(0, 0, difference, 0);
}

// The result is the radial direction at the end of travel, not the tangent: outward from the
// centre, or turned by pi to point inward when the arc is reversed.
double CArcEntity::GetEndDirection() const {
  const CIntegerPoint& end = m_vecPoints[IsReversed() ? 0 : 1];
  return WrapAngle(GetPointAngle(end, m_vecPoints[2]) - (IsReversed() ? kPi : 0.0), -kPi);
}

double CArcEntity::GetStartDirection() const {
  const CIntegerPoint& start = m_vecPoints[IsReversed() ? 1 : 0];
  return WrapAngle(GetPointAngle(start, m_vecPoints[2]) - (IsReversed() ? kPi : 0.0), -kPi);
}

CGraphicalEntity* CArcEntity::CreateOffsetCopy(const CEntityOffset& offset, double, double) const {
  // The direction at stored vertex 0 and at stored vertex 1, whichever way the arc is travelled.
  double atStart = GetStartDirection(), atEnd = GetEndDirection();
  // The getters answer in order of travel; swapping them back pairs each direction with its stored
  // vertex, otherwise each end would move along the other's radius.
  if (IsReversed()) std::swap(atStart, atEnd);
  const double move = -static_cast<double>(offset.m_nHorizontalOffset);
  CIntegerPoint start = m_vecPoints[0], end = m_vecPoints[1];
  start.MovePolar(atStart, move);
  end.MovePolar(atEnd, move);
  // The centre is kept and the constructor works out a new extent. The copy is a bare new with no
  // owner here.
  auto* copy = new CArcEntity(end, start, m_vecPoints[2], m_bSmallSweep);
  copy->SetReversed(IsReversed());
  return copy;
}

void CArcEntity::UpdateExtent() {
  const CIntegerPoint& start = m_vecPoints[0];
  const CIntegerPoint& end = m_vecPoints[1];
  const CIntegerPoint& c = m_vecPoints[2];
  double rawStart = 0, rawEnd = 0;
  GetAngles(rawStart, rawEnd);
  const double s = NormaliseAngle(rawStart), e = NormaliseAngle(rawEnd);
  const double sx = static_cast<double>(int64_t{start.x} - c.x), sy = static_cast<double>(int64_t{start.y} - c.y);
  const double ex = static_cast<double>(int64_t{end.x} - c.x), ey = static_cast<double>(int64_t{end.y} - c.y);

  // Per-axis radii, each from an angle whose cosine or sine is far enough from zero.
  double rx = 0, ry = 0;
  // Dividing by a cosine near zero would magnify rounding, so the start is tried, then the end; if
  // both lie near the vertical axis, the sine gives the radius instead.
  if (!IsNear(s, kHalfPi) && !IsNear(s, 3 * kHalfPi))
    rx = std::fabs(sx / std::cos(s));
  else if (!IsNear(e, kHalfPi) && !IsNear(e, 3 * kHalfPi))
    rx = std::fabs(ex / std::cos(e));
  else
    rx = std::fabs(sy / std::sin(s));
  if (!IsNear(s, 0) && !IsNear(s, kPi))
    ry = std::fabs(sy / std::sin(s));
  else if (!IsNear(e, 0) && !IsNear(e, kPi))
    ry = std::fabs(ey / std::sin(e));
  else
    ry = std::fabs(sx / std::cos(s));

  // Minimum x, minimum y, maximum x, maximum y.
  double left = std::min(start.x, end.x), bottom = std::min(start.y, end.y);
  double right = std::max(start.x, end.x), top = std::max(start.y, end.y);
  const double cx = c.x, cy = c.y;
  // Coinciding ends have equal angles, so the quadrant walk would find no crossing; the flag tells
  // a full turn from an arc of no length.
  if (start == end && !m_bSmallSweep) {
    left = std::min(left, cx - rx);
    right = std::max(right, cx + rx);
    bottom = std::min(bottom, cy - ry);
    top = std::max(top, cy + ry);
  } else {
    auto pass = [&](int quadrant) {
      switch (quadrant) {  // the axis direction at the quadrant's lower boundary
        case 1: right = cx + rx; break;
        case 2: top = cy + ry; break;
        case 3: left = cx - rx; break;
        default: bottom = cy - ry; break;
      }
    };
    const int qs = QuadrantOf(rawStart), qe = QuadrantOf(rawEnd);
    // Within one quadrant, e > s means the clockwise sweep goes nearly all the way round, as from
    // 10 to 20 degrees, and touches all four extremes. Otherwise it crosses no axis.
    if (qs == qe) {
      if (e > s)
        for (int q = 1; q <= 4; ++q) pass(q);
    } else {
      // From 100 degrees (quadrant 2) to -10 (quadrant 4) the walk leaves 2 and 1, setting top and
      // right.
      for (int q = qs; q != qe; q = NextClockwise(q)) pass(q);
    }
  }
  m_extent = CIntegerRect::FromCorners({CIntegerPoint::Truncate(left), CIntegerPoint::Truncate(bottom)},
                                       {CIntegerPoint::Truncate(right), CIntegerPoint::Truncate(top)});
}

LWKReadError::ERR CArcEntity::ReadRecord(const EntityAbortCallback& abort, CSimpleStream& stream) {
  uint8_t header[27];  // width, colour code, unused, extent (bytes 3-18), centre (19-26)
  if (!stream.Read(header, sizeof header)) return LWKReadError::eFileInvalid;
  const CIntegerPoint centre{ReadInt32(header + 19), ReadInt32(header + 23)};
  if (const auto status = ReadPoints(abort, stream, 2, nullptr, GetElevations(), GetCrossSlopeList());
      status != LWKReadError::eNoError) {
    m_vecPoints.resize(3);  // an arc always has its three vertices
    return status;
  }
  uint8_t unused[12];
  if (!stream.Read(unused, sizeof unused)) {
    m_vecPoints.resize(3);
    return LWKReadError::eFileInvalid;
  }
  // The record's rectangle covers the curve; widened to the end points (not the centre), a bad
  // rectangle cannot hide the arc from searches.
  m_extent = ExtentOfRecord(CIntegerRect::FromCorners({ReadInt32(header + 3), ReadInt32(header + 7)},
                                                      {ReadInt32(header + 11), ReadInt32(header + 15)}),
                            "CArcEntity");
  // Appended only after the extent is made, and it restores the third vertex, so the failure
  // return below needs no resize.
  m_vecPoints.push_back(centre);
  if (EntityStationList* stations = GetStationing(); stations != nullptr) {
    double both[2];
    if (!stream.Read(both, sizeof both)) return LWKReadError::eFileInvalid;
    stations->assign(both, both + 2);
  }
  SetColour(ColourFromFileCode(header[1]));
  SetLineWidth(header[0]);
  double s = 0, e = 0;
  GetAngles(s, e);
  // This makes s - e the clockwise sweep: s = -3, e = 3 gives about 0.28, below pi/4 and therefore
  // small. Coinciding ends give 0, also small.
  if (s < e) s += kTwoPi;
  m_bSmallSweep = s - e < kPi / 4;
  return LWKReadError::eNoError;
}

void CArcEntity::CollectSegments(CSectionCutLine& cutLine) const {
  if (!m_extent.Overlaps(cutLine.GetExtents())) return;
  double s = 0, e = 0;
  GetAngles(s, e);
  // The end angle goes first, since angles rise from end to start.
  cutLine.IntersectArc(GetID(), m_vecPoints[2], static_cast<double>(m_vecPoints[0].SquaredDistanceTo(m_vecPoints[2])),
                       e, s, 1);
}

CCircleEntity::CCircleEntity(const CIntegerPoint& centre, int32_t radius) {
  const CIntegerPoint onCircle{CIntegerPoint::Wrap(int64_t{centre.x} + radius), centre.y};
  m_vecPoints = {onCircle, onCircle, centre};
  UpdateExtent();
}

int64_t CCircleEntity::GetSquaredDistance(const CIntegerPoint& p) const {
  // Squaring makes inside and outside alike: 3 units either way gives 9.
  return SquareOfDistance(p.DistanceTo(m_vecPoints[2]) - GetRadius());
}

CGraphicalEntity* CCircleEntity::CreateOffsetCopy(const CEntityOffset& offset, double, double) const {
  // A positive offset enlarges the circle; the radius is truncated to whole units before it is
  // added.
  const int64_t radius = static_cast<int64_t>(GetRadius()) + offset.m_nHorizontalOffset;
  return new CCircleEntity(m_vecPoints[2], CIntegerPoint::Wrap(radius));
}

LWKReadError::ERR CCircleEntity::ReadRecord(const EntityAbortCallback&, CSimpleStream& stream) {
  uint8_t record[15];  // width, colour code, unused, centre (bytes 3-10), radius (11-14)
  if (!stream.Read(record, sizeof record)) return LWKReadError::eFileInvalid;
  const CIntegerPoint centre{ReadInt32(record + 3), ReadInt32(record + 7)};
  float radius = 0;
  std::memcpy(&radius, record + 11, sizeof radius);
  // The file's radius becomes units of 0.0001, so 2.0 gives 20000.
  const double units = std::trunc(static_cast<double>(radius) / 0.0001);
  // The circle's bounding box must stay inside the integer range.
  auto inRange = [](double v) { return v >= -2147483648.0 && v <= 2147483647.0; };
  // Checked in doubles before the cast, so the integer sums below cannot overflow. A refused
  // record leaves the entity unchanged.
  if (!std::isfinite(units) || !inRange(centre.x + units) || !inRange(centre.x - units) || !inRange(centre.y + units) ||
      !inRange(centre.y - units))
    return LWKReadError::eFileInvalid;
  const auto r = static_cast<int32_t>(units);
  const CIntegerPoint onCircle{centre.x + r, centre.y};
  m_vecPoints = {onCircle, onCircle, centre};
  SetColour(ColourFromFileCode(record[1]));
  SetLineWidth(record[0]);
  m_extent = CIntegerRect::FromCorners({centre.x + r, centre.y + r}, {centre.x - r, centre.y - r});
  return LWKReadError::eNoError;
}
