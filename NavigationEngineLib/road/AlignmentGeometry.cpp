/*
 * Computes the plan geometry of a road's horizontal elements: straights, arcs and clothoid
 * spirals. From a station, alignment_FindElementAtStation picks the element and
 * alignment_PointOnElement walks along it; from a point, alignment_StationOffset projects onto
 * elements until the foot falls within one. alignment_LocateNearestElement can first place the
 * cursor near the point, so that this walk starts on a suitable element. The cursor carries the
 * current position in each list and one cache of arc or spiral values for the horizontal element,
 * so a change of that position must clear its valid flag. Bearings run clockwise from north, and
 * offsets are positive to the right.
 */
#include "NavigationEngineLib/road/AlignmentGeometry.h"

#include <algorithm>
#include <cmath>

#include "NavigationEngineLib/road/AlignmentVerticalSlots.h"
#include "SharedLib/numeric/Numeric.h"

namespace {

// Allowance for rounding when a station less its element's start comes out a hair longer than the
// element. alignment_PointOnElement also uses it as the cut-off of the spiral series.
constexpr double kBeyondLength = 0.0000001;
// Serves three purposes in projection: the cut-off of the spiral series, the step length at which
// the spiral search has settled, and the distance by which a foot beyond a spiral's end is
// reported as outside.
constexpr double kProjectionTolerance = 0.0001;

bool IsStart(int32_t type) { return type == eAlignmentHorizontalStart || type == eAlignmentVerticalStart; }

// A null road is accepted because alignment_FindElementAtStation reports a bad list number before
// it checks the road pointer.
void Raise(const ALIGNMENT_ROAD* road, uint16_t code) {
  if (road != nullptr && road->callback != nullptr) road->callback(code);
}

// Encodes two choices for alignment_SpiralPoint: 1 and 2 are entry spirals, run from the flatter
// end, while 0 and 3 are run backwards from the sharper end; 2 and 3 are the left-hand ones, which
// are mirrored.
int SpiralKind(const ALIGNMENT_VIEW& view) {
  if (view.kind == eViewEntrySpiral) return view.leftHand ? 2 : 1;
  return view.leftHand ? 3 : 0;
}

// startBearing points from the centre to the arc's start. Travel on a right-hand arc is clockwise
// and so adds to the bearing; on a left-hand arc it subtracts. With radius 100, d = 50 turns the
// bearing by 0.5 radians.
void ArcPoint(bool left, const double* centre, double radius, double startBearing, double d, double* point) {
  const double bearing = startBearing + (left ? -1.0 : 1.0) * d / radius;
  point[0] = centre[0] + radius * std::cos(bearing);
  point[1] = centre[1] + radius * std::sin(bearing);
}

// m_dAlong is not limited to the element: a negative value means the foot lies before the start,
// and one above the length means it lies past the end. Callers use that to reject the element or
// to choose the neighbour to try next.
struct CProjection {
  double m_dAlong = kNoValue;
  double m_dOffset = kNoValue;
  double m_adFoot[2] = {kNoValue, kNoValue};
  double m_dAzimuth = kNoValue;
};

bool ProjectToStraight(const double* start, double azimuth, const double* point, CProjection* result) {
  const double dn = point[0] - start[0];
  const double de = point[1] - start[1];
  // A point this close to the start counts as the start itself, so rounding cannot yield a tiny
  // negative distance there and send the walk back to the previous element.
  if (std::hypot(dn, de) < 0.0005) {
    *result = {0, 0, {start[0], start[1]}, azimuth};
    return true;
  }
  // Rotates the difference into the element's direction. With azimuth 0 and a point 10 north and 3
  // east of the start, the distance along is 10 and the offset 3, to the right.
  result->m_dAlong = dn * std::cos(azimuth) + de * std::sin(azimuth);
  result->m_dOffset = -dn * std::sin(azimuth) + de * std::cos(azimuth);
  result->m_adFoot[0] = start[0] + result->m_dAlong * std::cos(azimuth);
  result->m_adFoot[1] = start[1] + result->m_dAlong * std::sin(azimuth);
  result->m_dAzimuth = azimuth;
  return true;
}

// cache: centre north, centre east, radius, bearing centre to start, deflection, left flag.
bool ProjectToArc(const double* cache, const double* point, CProjection* result) {
  const bool left = cache[5] != 0;
  const double radius = cache[2];
  const double bearing = std::atan2(point[1] - cache[1], point[0] - cache[0]);
  // The angle is measured from the arc's start in the direction of travel, whichever way the arc
  // turns.
  double angle = NormaliseAngle(left ? cache[3] - bearing : bearing - cache[3]);
  // The part of the circle that the arc does not cover is split at its middle: the nearer half
  // counts as past the end, the other as before the start. For a deflection of 1 the split is at
  // 0.5 + pi, about 3.64, so an angle of 6 becomes about -0.28.
  if (angle > cache[4] / 2 + kPi) angle = -(kTwoPi - angle);
  result->m_dAlong = radius * angle;
  ArcPoint(left, cache, radius, cache[3], result->m_dAlong, result->m_adFoot);
  const double fromCentre = std::hypot(point[0] - cache[0], point[1] - cache[1]);
  // The centre lies on the inner side of the curve. Being farther out than the radius therefore
  // means right of a left-hand arc and left of a right-hand one.
  result->m_dOffset = left ? fromCentre - radius : radius - fromCentre;
  const double footBearing = cache[3] + (left ? -1.0 : 1.0) * result->m_dAlong / radius;
  result->m_dAzimuth = NormaliseAngle(footBearing + (left ? -kHalfPi : kHalfPi));
  return true;
}

void SpiralWorld(const double* start, double startAzimuth, double deflection, double x, double y, double* point,
                 double* azimuth) {
  // x runs along the tangent at the spiral's start and y at right angles to its right. Left-hand
  // spirals arrive with y and the deflection already negated.
  point[0] = start[0] + x * std::cos(startAzimuth) + y * std::cos(startAzimuth + kHalfPi);
  point[1] = start[1] + x * std::sin(startAzimuth) + y * std::sin(startAzimuth + kHalfPi);
  *azimuth = NormaliseAngle(startAzimuth + deflection);
}

// cache: thetaL, xL, yL.
bool ProjectToSpiral(const ALIGNMENT_VIEW& view, double length, const double* cache, const double* point,
                     CProjection* result) {
  const int kind = SpiralKind(view);
  const bool entry = kind == 1 || kind == 2;
  const bool leftKind = kind == 2 || kind == 3;
  const double k1 = 1.0 / view.radius;
  // Curvature varies evenly along a clothoid. k1 belongs to the end with the first radius, and dk
  // is the change towards the other end, whose curvature is 0 when there is no second radius.
  const double dk = view.secondRadius == kNoValue ? -k1 : 1.0 / view.secondRadius - k1;
  const double tolerance = kProjectionTolerance;
  // The search begins in the middle and moves s along the spiral until the line from the foot to
  // the point is square to the tangent there.
  double s = length / 2;
  for (int iteration = 0; iteration < 20; ++iteration) {
    double deflection, x, y, foot[2], azimuth;
    alignment_SpiralPoint(kind, view.radius, view.secondRadius, length, s, tolerance, cache[0], cache[1], cache[2],
                          &deflection, &x, &y);
    SpiralWorld(view.startPoint, *view.startAzimuth, deflection, x, y, foot, &azimuth);
    const double dn = point[0] - foot[0];
    const double de = point[1] - foot[1];
    const double v = std::hypot(dn, de);
    // m is the point's direction relative to the tangent. Above pi the point lies to the left,
    // which makes the offset negative.
    const double m = v == 0 ? 0 : NormaliseAngle(std::atan2(de, dn) - azimuth);
    *result = {s, m > kPi ? -v : v, {foot[0], foot[1]}, azimuth};
    if (v == 0) return true;
    // f is 0 at the end with the first radius: the finish of an entry spiral, the start of an exit
    // spiral. An entry spiral from a straight to radius 100 has curvature 0.005 halfway.
    const double f = entry ? 1 - s / length : s / length;
    const double curvature = std::fabs(k1 + f * dk);
    // The step along the tangent, scaled for the curvature by the point's distance beside the
    // tangent (a point ahead or behind on the curve itself needs no scaling).
    double u = v * std::cos(m);
    const double beside = std::fabs(v * std::sin(m)) * curvature;
    const bool outer = leftKind ? m < kPi : m > kPi;
    if (outer) {
      // With curvature 0.01 and a point 50 to the side, the step shrinks to two thirds on the
      // outer side and doubles on the inner side.
      u = u / (1 + beside);
    } else if (beside > 0.95) {
      // Near the centre of curvature the divisor approaches 0 and the step would run away. The
      // search stops here and reports the foot as just outside the end that the step points to.
      result->m_dAlong = u > 0 ? length + tolerance : -tolerance;
      return true;
    } else {
      u = u / (1 - beside);
    }
    // A step past an end goes to that end first; from the end itself it leaves the spiral.
    if (s + u < 0) {
      if (s == 0) {
        result->m_dAlong = -tolerance;
        return true;
      }
      s = 0;
      continue;
    }
    if (s + u > length) {
      if (s == length) {
        result->m_dAlong = length + tolerance;
        return true;
      }
      s = length;
      continue;
    }
    // The result already holds the foot at s, so a remaining step below the tolerance is not
    // applied.
    if (std::fabs(u) < tolerance) return true;
    s += u;
  }
  *result = CProjection{};
  // After twenty rounds without settling, the fields are back at kNoValue, and ProjectOntoElement
  // reports the failure to its caller.
  return false;
}

// Projects onto the horizontal element at the cursor, filling its cached geometry once.
bool ProjectOntoElement(const ALIGNMENT_ROAD* road, ALIGNMENT_CURSOR* cursor, const double* point, CProjection* result,
                        double* length) {
  // alignment_GetElementFields takes a writable record, so a copy is used and the const road stays
  // untouched.
  ALIGNMENT_NODE node = road->lists[0][cursor->position[0]];
  ALIGNMENT_VIEW view;
  if (!alignment_GetElementFields(node.type, &node.record, &view)) {
    Raise(road, 0x304);
    return false;
  }
  *length = alignment_GetElementLength(node.type, node.record);
  if (view.kind == eViewStraight) return ProjectToStraight(view.startPoint, *view.startAzimuth, point, result);
  if (view.kind == eViewArc) {
    // Arcs and spirals lay out the same cache differently, so values left from another element
    // would be misread; valid vouches for the element at position[0] only. Straights need no
    // cache.
    if (!cursor->valid) {
      int32_t direction;
      double radius, arcLength, deflection;
      alignment_GetArcParameters(node.type, node.record, &direction, &radius, &arcLength, &deflection);
      const bool left = direction == 0;
      const double toCentre = *view.startAzimuth + (left ? -kHalfPi : kHalfPi);
      cursor->cache[0] = view.startPoint[0] + radius * std::cos(toCentre);
      cursor->cache[1] = view.startPoint[1] + radius * std::sin(toCentre);
      cursor->cache[2] = radius;
      // The bearing from the centre back to the start is the opposite of the one from the start to
      // the centre. A right-hand arc heading north has its centre due east, so its start is seen
      // due west.
      cursor->cache[3] = toCentre + kPi;
      cursor->cache[4] = deflection;
      cursor->cache[5] = left ? 1 : 0;
      cursor->valid = true;
    }
    return ProjectToArc(cursor->cache, point, result);
  }
  if (view.kind == eViewEntrySpiral || view.kind == eViewExitSpiral) {
    if (!cursor->valid) {
      // Taken at the full length, these are the spiral's total deflection and end point, which
      // exit spirals need in order to be run backwards.
      alignment_SpiralLocal(view.radius, view.secondRadius, *length, *length, kProjectionTolerance, &cursor->cache[0],
                            &cursor->cache[1], &cursor->cache[2]);
      cursor->valid = true;
    }
    if (!ProjectToSpiral(view, *length, cursor->cache, point, result)) {
      Raise(road, 0x307);
      return false;
    }
    return true;
  }
  Raise(road, 0x304);
  return false;
}

double StartStation(const ALIGNMENT_NODE& node) {
  ALIGNMENT_RECORD record = node.record;
  ALIGNMENT_VIEW view;
  if (!alignment_GetElementFields(node.type, &record, &view) || view.startStation == nullptr) return kNoValue;
  return *view.startStation;
}

}  // namespace

// Brings three ways of storing an arc to one set of values through length = radius * deflection: a
// deflection of 0.5 over a length of 50 gives radius 100. The direction is 1 for right and 0 for
// left. A zero divisor yields kNoValue for the derived value. For a type that is not an arc it
// returns 0 and leaves the outputs unset.
int alignment_GetArcParameters(int32_t type, const ALIGNMENT_RECORD& record, int32_t* direction, double* radius,
                               double* length, double* deflection) {
  const double* r = record.r;
  switch (type) {
    case eAlignmentArcDeflectionLength:
      *direction = alignment_SlotInt(record, 1) != 0 ? 1 : 0;
      *radius = r[0] != 0 ? r[2] / r[0] : kNoValue;
      *length = r[2];
      *deflection = r[0];
      return 1;
    case eAlignmentArcRadiusLength:
      *direction = alignment_SlotInt(record, 2) != 0 ? 1 : 0;
      *radius = r[0];
      *length = r[1];
      *deflection = r[0] != 0 ? NormaliseAngle(r[1] / r[0]) : kNoValue;
      return 1;
    case eAlignmentArcRadiusDeflection:
      *direction = alignment_SlotInt(record, 2) != 0 ? 1 : 0;
      *radius = r[0];
      *length = r[0] * r[1];
      *deflection = r[1];
      return 1;
    default: return 0;
  }
}

// A start node has length 0, and kNoValue marks a type without a known length, which callers must
// tell apart from a real one.
double alignment_GetElementLength(int32_t type, const ALIGNMENT_RECORD& record) {
  if (type == eAlignmentHorizontalStart) return 0;
  if (type == eAlignmentStraight || type == eAlignmentSpiral) return record.r[0];
  int32_t direction;
  double radius, length, deflection;
  if (alignment_GetArcParameters(type, record, &direction, &radius, &length, &deflection)) return length;
  return kNoValue;
}

// Sums the power series for a clothoid that starts straight, with a2 the product of radius and
// length. Each term is made from the one before, and the sum ends once a term is within the
// tolerance or after 19 corrections. For l = 100 and a2 = 10000, theta is 0.5, and x goes from 100
// to 97.5 and then to about 97.53, while y settles near 16.37.
void alignment_ClothoidSeries(double l, double a2, double tolerance, double* x, double* y) {
  const double theta = l * l / (2 * a2);
  const double theta2 = theta * theta;
  double term = l;
  double sum = term;
  for (int i = 1; i < 20 && std::fabs(term) > tolerance; ++i) {
    term *= -theta2 * (4 * i - 3) / ((4 * i - 2) * (4 * i + 1) * static_cast<double>(i));
    sum += term;
  }
  *x = sum;
  term = l * l * l / (6 * a2);
  sum = term;
  for (int i = 1; i < 20 && std::fabs(term) > tolerance; ++i) {
    term *= -theta2 * (4 * i - 1) / ((4 * i + 3) * (4 * i + 2) * static_cast<double>(i));
    sum += term;
  }
  *y = sum;
}

// Gives the deflection and position at length u from the end opposite to r1, with x along the
// tangent at that end. Missing input, or u outside 0 to length, leaves the outputs at kNoValue.
void alignment_SpiralLocal(double r1, double r2, double length, double u, double tolerance, double* theta, double* x,
                           double* y) {
  *theta = *x = *y = kNoValue;
  if (r1 == kNoValue || length == kNoValue || u == kNoValue || tolerance == kNoValue || u < 0 || u > length) return;
  if (u == 0) {
    *theta = *x = *y = 0;
    return;
  }
  if (r2 == kNoValue) {
    const double a2 = r1 * length;
    *theta = u * u / (2 * a2);
    alignment_ClothoidSeries(u, a2, tolerance, x, y);
    return;
  }
  // A spiral between two radii is a piece of a longer clothoid that starts straight. For r1 = 100,
  // r2 = 200 and length 50, a2 is 10000 and the piece starts l0 = 50 along it, where the radius is
  // 200, and ends at 100, where it is 100.
  const double a2 = r1 * r2 * length / (r2 - r1);
  const double l0 = std::fabs(a2 / r1) - length;
  const double theta0 = l0 * l0 / (2 * a2);
  double x0, y0, x1, y1;
  alignment_ClothoidSeries(l0, a2, tolerance, &x0, &y0);
  alignment_ClothoidSeries(l0 + u, a2, tolerance, &x1, &y1);
  *theta = (l0 + u) * (l0 + u) / (2 * a2) - theta0;
  // The piece is moved to its own start and turned back by theta0, so that x follows the tangent
  // there. y is taken as the length of what remains, so it is not negative; the side is applied
  // later by alignment_SpiralPoint.
  const double dx = x1 - x0;
  const double dy = y1 - y0;
  *x = dy * std::sin(theta0) + dx * std::cos(theta0);
  *y = std::hypot(dx - *x * std::cos(theta0), dy - *x * std::sin(theta0));
}

// Gives the position at distance s in the direction of travel. thetaL, xL and yL must be the
// alignment_SpiralLocal values at the full length; they are used for exit spirals only.
void alignment_SpiralPoint(int kind, double r1, double r2, double length, double s, double tolerance, double thetaL,
                           double xL, double yL, double* deflection, double* x, double* y) {
  if (s == 0) {
    *deflection = *x = *y = 0;
    return;
  }
  double theta, lx, ly;
  if (kind == 1 || kind == 2) {
    alignment_SpiralLocal(r1, r2, length, s, tolerance, &theta, &lx, &ly);
    *deflection = theta;
    *x = lx;
    *y = ly;
  } else {
    // An exit spiral is the same curve run from its far end, so s = 10 on a length of 50 is the
    // local point at 40. The vector from the end point back to it is then turned so that x follows
    // the tangent at the start of travel.
    alignment_SpiralLocal(r1, r2, length, length - s, tolerance, &theta, &lx, &ly);
    const double cx = xL - lx;
    const double cy = yL - ly;
    const double c = std::hypot(cx, cy);
    const double gamma = std::atan2(cy, cx);
    *deflection = thetaL - theta;
    *x = c * std::cos(thetaL - gamma);
    *y = c * std::sin(thetaL - gamma);
  }
  // The values so far are those of a right-hand spiral. Mirroring it in the starting tangent
  // changes the side and the turning sense but not x.
  if (kind == 2 || kind == 3) {
    *deflection = -*deflection;
    *y = -*y;
  }
}

int alignment_PointOnElement(int32_t type, const ALIGNMENT_RECORD& record, double d, double* azimuth, double* station,
                             double* point) {
  ALIGNMENT_RECORD copy = record;
  ALIGNMENT_VIEW view;
  if (d == kNoValue || d < 0 || !alignment_GetElementFields(type, &copy, &view) || view.startPoint == nullptr) return 0;
  const double length = alignment_GetElementLength(type, record);
  if (length == kNoValue) return 0;
  // An overshoot within the allowance is pulled back to the end, so that a station on the road's
  // last point still succeeds; anything longer fails.
  if (d > length) {
    if (d > length + kBeyondLength) return 0;
    d = length;
  }
  const double* start = view.startPoint;
  const double startAzimuth = *view.startAzimuth;
  // The third value stays as it is at the element's start; the steps below move the point in plan
  // only.
  point[0] = start[0];
  point[1] = start[1];
  point[2] = start[2];
  *azimuth = startAzimuth;
  *station = *view.startStation;
  if (d == 0 || view.kind == eViewHorizontalStart || view.kind == eViewHorizontalPoint) return 1;
  *station += d;
  if (view.kind == eViewStraight) {
    point[0] += d * std::cos(startAzimuth);
    point[1] += d * std::sin(startAzimuth);
    return 1;
  }
  if (view.kind == eViewArc) {
    int32_t direction;
    double radius, arcLength, deflection;
    alignment_GetArcParameters(type, record, &direction, &radius, &arcLength, &deflection);
    const bool left = direction == 0;
    const double toCentre = startAzimuth + (left ? -kHalfPi : kHalfPi);
    const double centre[2] = {start[0] + radius * std::cos(toCentre), start[1] + radius * std::sin(toCentre)};
    ArcPoint(left, centre, radius, toCentre + kPi, d, point);
    *azimuth = NormaliseAngle(startAzimuth + (left ? -1.0 : 1.0) * d / arcLength * deflection);
    return 1;
  }
  // The remaining kinds are treated as spirals. There is no cursor here to cache the end values,
  // so they are worked out on each call, with a finer cut-off than projection uses.
  double thetaL, xL, yL, deflection, x, y;
  alignment_SpiralLocal(view.radius, view.secondRadius, length, length, kBeyondLength, &thetaL, &xL, &yL);
  alignment_SpiralPoint(SpiralKind(view), view.radius, view.secondRadius, length, d, kBeyondLength, thetaL, xL, yL,
                        &deflection, &x, &y);
  SpiralWorld(start, startAzimuth, deflection, x, y, point, azimuth);
  return 1;
}

int alignment_FindElementAtStation(const ALIGNMENT_ROAD* road, ALIGNMENT_CURSOR* cursor, int list, double station) {
  if (list < 0 || list > 4) {
    Raise(road, 0x302);
    return 0;
  }
  // The road's horizontal range must be set whichever list is searched.
  if (road == nullptr || cursor == nullptr || station == kNoValue || road->horizontalStart == kNoValue ||
      road->horizontalEnd == kNoValue || road->lists[list].empty()) {
    return 0;
  }
  const std::vector<ALIGNMENT_NODE>& nodes = road->lists[list];
  // The value that orders a list: the start station for horizontal elements, the vertical key for
  // list 1, and the first record value for the others.
  auto key = [&](int32_t i) {
    const ALIGNMENT_RECORD& r = nodes[i].record;
    if (list == 0) return StartStation(nodes[i]);
    if (list == 1) return alignment_VerticalKey(nodes[i]);
    return r.r[0];
  };
  if (list == 0 && (station < road->horizontalStart || station > road->horizontalEnd)) return 0;
  if (list == 1 && (station < road->verticalStart || station > road->verticalEnd)) return 0;
  const int32_t count = static_cast<int32_t>(nodes.size());
  int32_t first = IsStart(nodes[0].type) ? 1 : 0;
  if (first >= count) return 0;
  if (list >= 2 && station < key(first)) return 0;
  // The search starts from the last position found, so stations asked for in order cost few steps.
  // The clamp brings a position from elsewhere into the list and off the start node.
  int32_t i = std::clamp(cursor->position[list], first, count - 1);
  bool forward = true;
  // At a shared station the answer depends on where the search comes from. With starts at 0, 100
  // and 200, station 100 gives the second element when reached from the first, but the first
  // element when the cursor stood on the third.
  if (key(i) <= station) {
    while (i + 1 < count) {
      const double next = key(i + 1);
      if (next >= station) {
        if (next == station) ++i;
        break;
      }
      ++i;
    }
  } else {
    forward = false;
    while (i > first && key(i) >= station) --i;
    if (key(i) >= station && list >= 2) return 0;
  }
  if (list >= 2 && i == count - 1 && !forward) return 0;
  // A move in any list clears the cache, although the cache describes the horizontal element; the
  // cost is only a new calculation.
  if (cursor->position[list] != i) cursor->valid = false;
  cursor->position[list] = i;
  return 1;
}

// A station outside the road leaves the three outputs at kNoValue and returns 0.
int alignment_PositionAtStation(const ALIGNMENT_ROAD* road, ALIGNMENT_CURSOR* cursor, double station, double* north,
                                double* east, double* azimuth) {
  *north = *east = *azimuth = kNoValue;
  if (!alignment_FindElementAtStation(road, cursor, 0, station)) return 0;
  const ALIGNMENT_NODE& node = road->lists[0][cursor->position[0]];
  double elementStation, point[3];
  if (!alignment_PointOnElement(node.type, node.record, station - StartStation(node), azimuth, &elementStation,
                                point)) {
    *azimuth = kNoValue;
    return 0;
  }
  *north = point[0];
  *east = point[1];
  return 1;
}

// Tries the elements after the first node and keeps the one whose foot lies within it at the
// smallest offset; on a tie the earlier one stays. Without such an element the cursor goes to 0,
// which alignment_StationOffset moves on to 1 when that node is a start.
void alignment_LocateNearestElement(const ALIGNMENT_ROAD* road, ALIGNMENT_CURSOR* cursor, const double* point) {
  if (road == nullptr || cursor == nullptr || road->lists[0].empty()) return;
  const auto& nodes = road->lists[0];
  double best = kNoValue;
  int32_t accepted = -1;
  for (int32_t i = 1; i < static_cast<int32_t>(nodes.size()); ++i) {
    ALIGNMENT_RECORD record = nodes[i].record;
    ALIGNMENT_VIEW view;
    if (!alignment_GetElementFields(nodes[i].type, &record, &view) || view.startPoint == nullptr) continue;
    const double length = alignment_GetElementLength(nodes[i].type, record);
    double box[4] = {view.startPoint[0], view.startPoint[1], view.startPoint[0], view.startPoint[1]};
    if (view.kind == eViewStraight) {
      const double endN = box[0] + length * std::cos(*view.startAzimuth);
      const double endE = box[1] + length * std::sin(*view.startAzimuth);
      box[0] = std::min(box[0], endN), box[1] = std::min(box[1], endE);
      box[2] = std::max(box[2], endN), box[3] = std::max(box[3], endE);
    } else {
      // Boxes may be larger than the element but must not cut any of it off. A spiral cannot get
      // farther from its start than its own length, and an arc lies within its full circle.
      double half = length;
      double centre[2] = {box[0], box[1]};
      if (view.kind == eViewArc) {
        half = std::fabs(view.radius);
        const double toCentre = *view.startAzimuth + (view.leftHand ? -kHalfPi : kHalfPi);
        centre[0] += half * std::cos(toCentre);
        centre[1] += half * std::sin(toCentre);
      }
      box[0] = centre[0] - half, box[1] = centre[1] - half, box[2] = centre[0] + half, box[3] = centre[1] + half;
    }
    // The largest overshoot along one axis is never more than the true distance to the box: 30
    // north and 40 east give 40, not 50. An element skipped for being beyond the best offset
    // therefore could not have been nearer.
    const double outside = std::max({box[0] - point[0], point[0] - box[2], box[1] - point[1], point[1] - box[3], 0.0});
    if (best != kNoValue && outside > best) continue;
    cursor->position[0] = i;
    cursor->valid = false;
    CProjection projection;
    double elementLength;
    if (!ProjectOntoElement(road, cursor, point, &projection, &elementLength)) continue;
    if (projection.m_dAlong < 0 || projection.m_dAlong > elementLength) continue;
    if (best == kNoValue || std::fabs(projection.m_dOffset) < best) {
      best = std::fabs(projection.m_dOffset);
      accepted = i;
    }
  }
  cursor->position[0] = accepted >= 0 ? accepted : 0;
  cursor->valid = false;
}

// Starts at the cursor's element and moves to the neighbour on the side where the foot falls,
// until the foot lies within an element. The cursor stays on the element found, so the next nearby
// point begins there.
int alignment_StationOffset(const ALIGNMENT_ROAD* road, ALIGNMENT_CURSOR* cursor, const double* point, double* station,
                            double* offset, double* footNorth, double* footEast, double* azimuth) {
  *station = *offset = *footNorth = *footEast = *azimuth = kNoValue;
  if (road == nullptr || cursor == nullptr || road->lists[0].size() < 2) return 0;
  const auto& nodes = road->lists[0];
  const int32_t count = static_cast<int32_t>(nodes.size());
  if (cursor->position[0] < 0 || cursor->position[0] >= count) cursor->position[0] = 0, cursor->valid = false;
  if (IsStart(nodes[cursor->position[0]].type)) cursor->position[0] = 1, cursor->valid = false;
  int lastStep = 0;
  // A change of direction ends the walk, so it goes one way and needs no more rounds than the list
  // has nodes.
  for (int32_t steps = 0; steps <= count; ++steps) {
    CProjection projection;
    double length;
    if (!ProjectOntoElement(road, cursor, point, &projection, &length)) return 0;
    if (projection.m_dAlong >= 0 && projection.m_dAlong <= length) {
      *station = StartStation(nodes[cursor->position[0]]) + projection.m_dAlong;
      *offset = projection.m_dOffset;
      *footNorth = projection.m_adFoot[0];
      *footEast = projection.m_adFoot[1];
      *azimuth = projection.m_dAzimuth;
      return 1;
    }
    const int step = projection.m_dAlong > length ? 1 : -1;
    const int32_t current = cursor->position[0];
    if (lastStep != 0 && step != lastStep) {
      // Back where the walk turned: the point lies outside the corner at the shared vertex.
      const int32_t later = std::max(current, current - lastStep);
      ALIGNMENT_RECORD laterRecord = nodes[later].record, earlierRecord = nodes[later - 1].record;
      ALIGNMENT_VIEW laterView, earlierView;
      alignment_GetElementFields(nodes[later].type, &laterRecord, &laterView);
      alignment_GetElementFields(nodes[later - 1].type, &earlierRecord, &earlierView);
      const double* vertex = laterView.startPoint;
      const double dn = point[0] - vertex[0];
      const double de = point[1] - vertex[1];
      // At a corner there is no single tangent to decide the side. The point counts as left if it
      // is left of the earlier element's chord or of the later element's starting direction, and
      // the offset's size is the straight distance to the vertex.
      const double chord = std::atan2(vertex[1] - earlierView.startPoint[1], vertex[0] - earlierView.startPoint[0]);
      const bool leftOfChord = -dn * std::sin(chord) + de * std::cos(chord) < 0;
      const double laterAzimuth = *laterView.startAzimuth;
      const bool leftOfLater = -dn * std::sin(laterAzimuth) + de * std::cos(laterAzimuth) < 0;
      *station = *laterView.startStation;
      *offset = (leftOfChord || leftOfLater ? -1.0 : 1.0) * std::hypot(dn, de);
      *footNorth = vertex[0];
      *footEast = vertex[1];
      *azimuth = laterAzimuth;
      return 1;
    }
    const int32_t next = current + step;
    // Stepping off either end of the road means that the point has no foot on it; the outputs keep
    // kNoValue.
    if (next < 1 || next >= count) return 0;
    cursor->position[0] = next;
    cursor->valid = false;
    lastStep = step;
  }
  return 0;
}
