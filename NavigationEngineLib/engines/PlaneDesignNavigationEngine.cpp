/*
 * Answers elevation, offset, plan view and cross section queries from a single plane design held
 * in memory. LoadDesign reads a design and keeps it if its type suits the engine, and
 * ContinueLoading then closes loading; the queries only read the design. Points outside the
 * boundary, and for the dual slope also points out of reach of the origin, get 1e308, a null
 * record or an untouched section. The dual slope engine has one further piece of state, the
 * horizontal correction flag, which decides whether offsets from the mainfall line are given.
 */
#include "NavigationEngineLib/engines/PlaneDesignNavigationEngine.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "NavigationEngineLib/engines/YVQDesignFile.h"
#include "NavigationEngineLib/guidance/PlanViewDesignEntities.h"
#include "NavigationEngineLib/guidance/SectionDesignEntities.h"
#include "NavigationEngineLib/guidance/StationingAndOffset.h"
#include "SharedLib/trace/Trace.h"

namespace {

TraceHandle Trace(ETraceLevel level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

// The plan-view attributes (element id, kind, visibility) of a design boundary and of the
// mainfall line.
constexpr int32_t kBoundaryElement = 0x7FFFFFFE;
constexpr int32_t kBoundaryKind = 2;
constexpr int32_t kVisible = 1;
// How far the mainfall line reaches each way from the origin when nothing clips it.
constexpr double kMainfallHalfLength = 2000;

// All three coordinates count, z included, even where the caller computes with x and y only.
bool Present(const C3DCoord& point) { return point.x != kNoValue && point.y != kNoValue && point.z != kNoValue; }

double PlanDistance(double ax, double ay, double bx, double by) { return std::hypot(bx - ax, by - ay); }

}  // namespace

// The design is read into a local pointer and moved into the engine only after its type has been
// checked, so a failed load leaves a design held earlier in place. Until ContinueLoading has run,
// another successful call replaces the design.
int CPlaneDesignNavigationEngine::LoadDesign(const std::string& path) {
  if (m_bLoaded) return 1;
  std::unique_ptr<CPlaneDesign> design = ReadYVQDesign(path);
  if (design == nullptr || design->m_nType < m_nFirstType || design->m_nType > m_nLastType) return 1;
  m_pDesign = std::move(design);
  return 0;
}

bool CPlaneDesignNavigationEngine::ContinueLoading() {
  // From here on LoadDesign returns 1 without reading the file.
  m_bLoaded = true;
  return true;
}

C3DCoord CPlaneDesignNavigationEngine::GetFirstVertex(double z) const {
  // The height is passed through even without a boundary, so a level design still reports its
  // elevation while x and y are 1e308.
  if (m_pDesign == nullptr || !m_pDesign->HasBoundary()) return {kNoValue, kNoValue, z};
  const C3DCoord& first = m_pDesign->m_boundary.GetVertex(0);
  return {first.x, first.y, z};
}

bool CPlaneDesignNavigationEngine::AddBoundary(CPlanViewDesignEntities& entities) const {
  // Fewer than three vertices enclose no area; the entities are then left as they were.
  if (m_pDesign == nullptr || !m_pDesign->HasBoundary() || m_pDesign->m_boundary.GetCount() < 3) return false;
  const CBoundaryPolygon& boundary = m_pDesign->m_boundary;
  CPlanViewPolyline& polyline = entities.AddPolyline();
  for (size_t i = 0; i < boundary.GetCount(); ++i)
    polyline.m_vecPoints.push_back({boundary.GetVertex(i).x, boundary.GetVertex(i).y, 0});
  // Repeating the first vertex closes the outline: four corners give five points.
  polyline.m_vecPoints.push_back(polyline.m_vecPoints.front());
  polyline.SetAttributes(kBoundaryElement, kBoundaryKind, kVisible);
  return true;
}

// Builds the drawing in a local set and hands it over only when complete. A null set with failed
// false means there is nothing to draw; failed is true only when memory ran out.
void CPlaneDesignNavigationEngine::CreatePlanViewEntities(std::shared_ptr<CPlanViewDesignEntities>& entities,
                                                          bool& failed) {
  entities.reset();
  failed = false;
  try {
    auto set = std::make_shared<CPlanViewDesignEntities>(0, false);
    if (AddBoundary(*set)) entities = std::move(set);
  } catch (const std::bad_alloc&) {
    failed = true;
  }
}

// ---- Constant elevation

double CConstantElevationNavigationEngine::GetDesignElevation(const C3DCoord& point, CDesignLocationHandle*) {
  // The level does not depend on z, yet a point whose z is 1e308 gets no elevation.
  if (m_pDesign == nullptr || !Present(point) || !m_pDesign->IsInside(point.x, point.y)) return kNoValue;
  return m_pDesign->m_dElevation;
}

bool CConstantElevationNavigationEngine::GetReferencePoint(C3DCoord& point) {
  point = GetFirstVertex(m_pDesign != nullptr ? m_pDesign->m_dElevation : kNoValue);
  return true;
}

// Draws the level as one design point at the centre with a ray to each side, each ray ending where
// the section meets the boundary. Ray angle 0 points along the section direction and pi the
// opposite way, with lengths on that left side negative. The half width only sets how far the
// boundary is searched for. With a boundary from x = 0 to 10, a centre at x = 4, an eastward
// direction and a half width of 20, the rays get lengths 6 and -4; with a half width of 3 no
// boundary is met and both have length 1e308.
void CConstantElevationNavigationEngine::CreateCrossSectionEntities(CSectionDesignEntities& section,
                                                                    const C3DCoord& centre, CDesignLocationHandle*,
                                                                    double halfWidth) {
  // Outside the boundary the section stays untouched, including its kind.
  if (m_pDesign == nullptr || !m_pDesign->IsInside(centre.x, centre.y)) return;
  section.m_nKind = 1;
  const double z = m_pDesign->m_dElevation;
  const double h = section.m_dDirection;
  // The direction is an azimuth, so the sine gives the easting part and the cosine the northing
  // part.
  const double ux = std::sin(h) * halfWidth, uy = std::cos(h) * halfWidth;
  // The distance to the boundary towards one end of the section, 1e308 when it is not met.
  const auto reach = [&](double endX, double endY) {
    double x = 0, y = 0;
    if (!m_pDesign->NearestBoundaryCrossing(centre.x, centre.y, endX, endY, x, y)) return kNoValue;
    return PlanDistance(centre.x, centre.y, x, y);
  };
  const double rightReach = reach(centre.x + ux, centre.y + uy);
  const double leftReach = reach(centre.x - ux, centre.y - uy);
  // 1e308 must keep its sign: negated, it would no longer be equal to the value that stands for a
  // ray without end.
  const double left = leftReach == kNoValue ? kNoValue : -leftReach;
  CSectionPolyline polyline;
  // A centre lying on the boundary has a reach of 0 on the outward side, and a ray of no length is
  // left out.
  if (left == kNoValue || left < -1e-15) polyline.AddRay(0, z, kPi, left);
  if (rightReach == kNoValue || rightReach > 1e-15) polyline.AddRay(0, z, 0, rightReach);
  polyline.AddDesignPoint(0, z);
  section.m_Polylines.push_back(std::move(polyline));
}

// ---- Empty design

double CEmptyDesignNavigationEngine::GetDesignElevation(const C3DCoord&, CDesignLocationHandle*) { return kNoValue; }

bool CEmptyDesignNavigationEngine::GetReferencePoint(C3DCoord& point) {
  point = GetFirstVertex(kNoValue);
  return true;
}

// ---- Dual slope

bool CDualSlopeNavigationEngine::IsOnDesign(double x, double y) const {
  // The null test comes first, so a caller that gets true may dereference m_pDesign. A coordinate
  // of 1e308 fails the reach test, because its square overflows to infinity.
  return m_pDesign != nullptr && m_pDesign->IsWithinReach(x, y) && m_pDesign->IsInside(x, y);
}

double CDualSlopeNavigationEngine::GetDesignElevation(const C3DCoord& point, CDesignLocationHandle*) {
  if (!Present(point) || !IsOnDesign(point.x, point.y)) return kNoValue;
  return m_pDesign->GetPlaneElevation(point.x, point.y);
}

double CDualSlopeNavigationEngine::GetDesignAzimuth(const C3DCoord&, CDesignLocationHandle*) {
  // The mainfall azimuth holds for the whole plane, so the point is not looked at and may even be
  // off the design.
  return m_pDesign != nullptr ? m_pDesign->m_dAzimuth : kNoValue;
}

// Projects the vector from the origin to the blade's focus point onto the direction a quarter turn
// right of the mainfall. With the origin at (2000, 1000) and an eastward mainfall that direction
// is south, and the point (2010, 995) gives -1 * -5 = 5. The azimuth argument is written only when
// an offset is returned.
double CDualSlopeNavigationEngine::GetHorizontalOffset(const CBladePointSet& blade, double& azimuth) {
  const C3DCoord& point = blade.GetFocusPoint();
  // Tested before the correction flag, so a point off the design returns without the warning.
  if (!IsOnDesign(point.x, point.y)) return kNoValue;
  if (!m_bHorizontalCorrection) {
    WriteTraceIfEnabled(Trace(eTraceWarning), "DualSlope Navigation Engine: Horizontal correction turned off");
    return kNoValue;
  }
  const CPlaneDesign& d = *m_pDesign;
  azimuth = d.m_dAzimuth;
  const double normal = WrapAngle(d.m_dAzimuth + kHalfPi, -kPi);
  return std::sin(normal) * (point.x - d.m_dOriginEasting) + std::cos(normal) * (point.y - d.m_dOriginNorthing);
}

bool CDualSlopeNavigationEngine::GetReferencePoint(C3DCoord& point) {
  if (m_pDesign == nullptr) {
    // The result is true even without a design, so only the 1e308 coordinates tell the caller that
    // there is no point.
    point = {kNoValue, kNoValue, kNoValue};
    return true;
  }
  point = {m_pDesign->m_dOriginEasting, m_pDesign->m_dOriginNorthing, m_pDesign->m_dOriginElevation};
  return true;
}

std::shared_ptr<CStationingAndOffset> CDualSlopeNavigationEngine::GetStationingAndOffset(const C3DCoord& point,
                                                                                         CDesignLocationHandle*,
                                                                                         int pointId) {
  // Unlike the elevation query this one accepts a point without z, as station and offset are plan
  // distances.
  if (point.x == kNoValue || point.y == kNoValue || !IsOnDesign(point.x, point.y)) return nullptr;
  auto record = std::make_shared<CStationingAndOffset>();
  record->m_nKind = pointId;
  m_pDesign->GetAlongAndAcross(point.x, point.y, record->m_dStation, record->m_dOffset);
  return record;
}

void CDualSlopeNavigationEngine::SelectGuidanceString(int stringId) {
  const bool none = stringId == kNoGuidanceString || stringId == kNoGuidanceStringAlt;
  // The wanted state is !none, so the flag needs inverting exactly when it equals none. Selecting
  // id 5 and then id 7 therefore toggles once and leaves correction on. The change goes through
  // the virtual toggle, so an override of it takes part here too.
  if (none == m_bHorizontalCorrection) ToggleHorizontalCorrection();
}

bool CDualSlopeNavigationEngine::ToggleHorizontalCorrection() {
  m_bHorizontalCorrection = !m_bHorizontalCorrection;
  return m_bHorizontalCorrection;
}

void CDualSlopeNavigationEngine::CreatePlanViewEntities(std::shared_ptr<CPlanViewDesignEntities>& entities,
                                                        bool& failed) {
  entities.reset();
  failed = false;
  if (m_pDesign == nullptr) return;
  try {
    auto set = std::make_shared<CPlanViewDesignEntities>(0, false);
    // The result is ignored because the mainfall line is drawn with or without a boundary. When
    // there is a boundary, it comes before the line in the set.
    AddBoundary(*set);
    AddMainfallLine(*set);
    entities = std::move(set);
  } catch (const std::bad_alloc&) {
    failed = true;
  }
}

// Starts with a line of 2000 m each way from the origin. A boundary replaces its ends by the
// crossings with the boundary's bounding box; failing that, a second mainfall point outside the
// line's extent stretches it. The design must not be null.
void CDualSlopeNavigationEngine::AddMainfallLine(CPlanViewDesignEntities& entities) const {
  const CPlaneDesign& d = *m_pDesign;
  const double phi = d.m_dAzimuth;
  const double x0 = d.m_dOriginEasting, y0 = d.m_dOriginNorthing;
  // The line's direction, turned to point into the northern half.
  const double turned = (phi > kHalfPi && phi < 3 * kHalfPi) || phi < -kHalfPi ? phi + kPi : phi;
  // Used below only for the line's slope and the signs of its parts; the default ends come from
  // the unturned azimuth.
  const double dx = kMainfallHalfLength * std::sin(turned), dy = kMainfallHalfLength * std::cos(turned);
  const double a = WrapAngle(phi, -kPi);
  double eax = x0 + kMainfallHalfLength * std::sin(a), eay = y0 + kMainfallHalfLength * std::cos(a);
  double ebx = x0 - kMainfallHalfLength * std::sin(a), eby = y0 - kMainfallHalfLength * std::cos(a);

  bool clipped = false;
  const CBoundaryPolygon& boundary = d.m_boundary;
  if (d.HasBoundary() && boundary.GetCount() >= 3) {
    // The clipping uses the bounding box, not the outline itself, so with an irregular boundary
    // the line can extend past the polygon to the box.
    const CWorldRect& box = boundary.GetBounds();
    double kept[2][2];
    int count = 0;
    // A line running exactly north-south would divide by zero here and is left to the horizontal
    // sides.
    if (dx != 0)
      for (double x : {box.m_dMaxX, box.m_dMinX}) {
        const double y = y0 + (x - x0) / dx * dy;
        if (count < 2 && y >= box.m_dMinY && y <= box.m_dMaxY) {
          kept[count][0] = x;
          kept[count++][1] = y;
        }
      }
    // The horizontal sides are tried only when the vertical ones gave fewer than two crossings.
    // For an azimuth of 135 degrees through the centre of a box 40 wide and 20 high, the vertical
    // sides would be met 20 above and below the centre, outside the box, so both crossings come
    // from here: (-10, 10) and (10, -10).
    if (dy != 0 && count < 2)
      for (double y : {box.m_dMaxY, box.m_dMinY}) {
        const double x = x0 + (y - y0) / dy * dx;
        if (count < 2 && x >= box.m_dMinX && x <= box.m_dMaxX) {
          kept[count][0] = x;
          kept[count++][1] = y;
        }
      }
    // With fewer than two crossings the default ends stay.
    if (count == 2) {
      clipped = true;
      // The crossing with the greater northing becomes the last point; with equal northings the
      // first one found does.
      const int upper = kept[1][1] > kept[0][1] ? 1 : 0;
      ebx = kept[upper][0];
      eby = kept[upper][1];
      eax = kept[1 - upper][0];
      eay = kept[1 - upper][1];
    }
  }
  if (!clipped && d.m_dSecondNorthing != kNoValue && d.m_dSecondEasting != kNoValue) {
    CWorldRect box = CWorldRect::FromCorners(eax, eay, ebx, eby);
    // Widens the box around the line to take in the second point and then draws its diagonal,
    // which stays on the mainfall line as long as that point lies on it. For 45 degrees from (0,
    // 0) the ends are at 1414.2 each way; a second point at (3000, 3000) gives a line from
    // (-1414.2, -1414.2) to (3000, 3000).
    if (!box.Contains(d.m_dSecondEasting, d.m_dSecondNorthing)) {
      box.m_dMinX = std::min(box.m_dMinX, d.m_dSecondEasting);
      box.m_dMaxX = std::max(box.m_dMaxX, d.m_dSecondEasting);
      box.m_dMinY = std::min(box.m_dMinY, d.m_dSecondNorthing);
      box.m_dMaxY = std::max(box.m_dMaxY, d.m_dSecondNorthing);
      // Picks the diagonal: parts of equal sign run from south-west to north-east, otherwise the
      // line falls from north-west to south-east.
      const bool sameSign = (dx > 0 && dy > 0) || (dx < 0 && dy < 0);
      eax = box.m_dMinX;
      ebx = box.m_dMaxX;
      eay = sameSign ? box.m_dMinY : box.m_dMaxY;
      eby = sameSign ? box.m_dMaxY : box.m_dMinY;
    }
  }
  // The mainfall line carries its azimuth as the points' z.
  CPlanViewPolyline& line = entities.AddPolyline();
  line.m_vecPoints.push_back({eax, eay, phi});
  line.m_vecPoints.push_back({ebx, eby, phi});
  line.SetAttributes(0, 0, kVisible);
}

// Describes the section by the centre, its crossing with the mainfall line if there is one, and an
// outward ray from the first and the last of these points. Neither the half width nor the boundary
// shortens the rays.
void CDualSlopeNavigationEngine::CreateCrossSectionEntities(CSectionDesignEntities& section, const C3DCoord& centre,
                                                            CDesignLocationHandle*, double) {
  if (!IsOnDesign(centre.x, centre.y)) return;
  section.m_nKind = 1;
  const CPlaneDesign& d = *m_pDesign;
  const double x0 = d.m_dOriginEasting, y0 = d.m_dOriginNorthing, z0 = d.m_dOriginElevation;
  const double ux = std::sin(section.m_dDirection), uy = std::cos(section.m_dDirection);
  // The step from the origin is one metre, so the height difference is itself the tangent of the
  // slope on that side.
  double leftAngle = std::atan(d.GetPlaneElevation(x0 - ux, y0 - uy) - z0);
  double rightAngle = std::atan(d.GetPlaneElevation(x0 + ux, y0 + uy) - z0);

  CSectionPolyline polyline;
  // The height is taken at section.m_Centre while the crossing is computed from the centre
  // argument, so both need the same plan position.
  const double centreZ = d.GetPlaneElevation(section.m_Centre.x, section.m_Centre.y);
  // The section line P + s u meets the mainfall line O + t m where s = ((O - P) x m) / (u x m).
  const double mx = std::sin(d.m_dAzimuth), my = std::cos(d.m_dAzimuth);
  // The cross product of two unit vectors, the sine of the angle between them; near 0 the section
  // runs parallel to the mainfall line and has no usable crossing.
  const double denominator = ux * my - uy * mx;
  bool crossed = false;
  if (std::fabs(denominator) > 1e-12) {
    // For a northward section from (2010, 995) and an eastward mainfall through (2000, 1000) the
    // denominator is -1 and s = -5 / -1 = 5 m ahead.
    const double s = ((x0 - centre.x) * my - (y0 - centre.y) * mx) / denominator;
    const double cx = centre.x + s * ux, cy = centre.y + s * uy;
    // A crossing out of reach of the origin counts as none.
    if (d.IsWithinReach(cx, cy)) {
      crossed = true;
      const double along = (cx - x0) * mx + (cy - y0) * my;
      const double crossZ = z0 + d.m_dMainfallGrade * along;
      // The points must go in from left to right, because the rays below start at the first and
      // the last.
      if (s < 0) polyline.AddDesignPoint(s, crossZ, m_strAlignmentName);
      polyline.AddDesignPoint(0, centreZ);
      if (s >= 0) polyline.AddDesignPoint(s, crossZ, m_strAlignmentName);
    }
  }
  if (!crossed) {
    polyline.AddDesignPoint(0, centreZ);
    const double dx = centre.x - x0, dy = centre.y - y0;
    // At the origin itself there is no bearing, so 0 is used.
    const double bearing = dx != 0 || dy != 0 ? std::atan2(dx, dy) : 0;
    // Without a crossing the section is one straight line: one angle is kept and the other becomes
    // its negative, so a rise of 2 degrees to the right is a fall of 2 degrees to the left.
    if (NormaliseAngle(bearing - d.m_dAzimuth) <= kPi)
      leftAngle = -rightAngle;
    else
      rightAngle = -leftAngle;
  }
  // These refer into the polyline's point vector, so no design point may be added while they are
  // in use.
  const CSectionPoint& first = polyline.m_vecPoints.front();
  const CSectionPoint& last = polyline.m_vecPoints.back();
  // Both angles are positive when the plane rises away from the centre, hence the subtraction from
  // pi on the left.
  polyline.AddRay(first.m_dAlong, first.m_dHeight, kPi - leftAngle);
  polyline.AddRay(last.m_dAlong, last.m_dHeight, rightAngle);
  section.m_Polylines.push_back(std::move(polyline));
}
