/*
 * Measures how far the machine is from avoidance zones and turns that distance into a state.
 * UpdateState in the base class loads the warning distances when needed, clears the old measure,
 * lets the derived zone's UpdateDistance fill it in if the zone meets the window, and picks the
 * state with some hysteresis. Polygon zones measure in plan and go negative inside; service lines
 * measure in three dimensions between the blade edge and the line's surface. Geometry is held in
 * integer units relative to a space origin, so Translate must move both together.
 */
#include "NavigationEngineLib/avoidance/AvoidanceZone.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include "NavigationEngineLib/entities/ForegroundArtist.h"
#include "NavigationEngineLib/entities/PolygonEntity.h"
#include "NavigationEngineLib/guidance/lines/GuidableElementLayers.h"
#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/position/MachinePosition.h"
#include "host/mfc/DC.h"

namespace {

constexpr double kEpsilon = 1e-9;
constexpr double kMemoryTestWarning = 20;
constexpr double kMemoryTestBuffer = 1;
const CWorldRect kWholeRange(-2147483647.0, -2147483647.0, 2147483647.0, 2147483647.0);

// Guards g_source, which may be replaced on one thread while another asks for distances.
std::mutex g_sourceLock;
std::function<CAvoidanceDistances()> g_source;

// Infinity and NaN count as missing too, as does a large negative number, since the magnitude is
// compared.
bool HasValue(double v) { return std::fabs(v) < kAvoidanceNoValue && !std::isnan(v); }
bool HasValue(const C3DCoord& p) { return HasValue(p.x) && HasValue(p.y) && HasValue(p.z); }

double Reduce(double angle) {
  // fmod keeps the sign of its first argument, so a negative angle needs one more turn: -pi/2
  // becomes 3pi/2.
  double a = std::fmod(angle, kTwoPi);
  if (a < 0) a += kTwoPi;
  return a;
}

C3DCoord Add(const C3DCoord& a, const C3DCoord& b, double s) { return {a.x + s * b.x, a.y + s * b.y, a.z + s * b.z}; }
C3DCoord Sub(const C3DCoord& a, const C3DCoord& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double Distance3D(const CSegmentPointPair& p) { return Length(Sub(p.m_first, p.m_second)); }

// The points a polygon zone is tested with: the machine outline when the calculator gave one,
// else the two blade (bucket) edge points.
std::vector<std::pair<double, double>> ReferencePoints(const CMachinePosition& position) {
  std::vector<std::pair<double, double>> points;
  // The clamp keeps a count outside the array's size from reading past the outline.
  const int count = std::clamp(position.m_nOutlinePointCount, 0, CMachinePosition::kMaxOutlinePoints);
  for (int i = 0; i < count; ++i) points.emplace_back(position.m_adOutline[i][0], position.m_adOutline[i][1]);
  // The fallback needs just x and y, so a blade point without an elevation still serves a polygon
  // zone.
  if (points.empty())
    for (const C3DCoord* p : {&position.LeftPosition, &position.RightPosition})
      if (HasValue(p->x) && HasValue(p->y)) points.emplace_back(p->x, p->y);
  return points;
}

bool Meets(const CIntegerRect& a, const CIntegerRect& b) { return ExtentsMeet(a, b); }

// Takes the accumulated shift off a rectangle, giving the coordinates it would have had before the
// zone was moved.
CWorldRect RectKey(const CIntegerRect& rect, double shiftX, double shiftY) {
  return CWorldRect(rect.left - shiftX, rect.top - shiftY, rect.right - shiftX, rect.bottom - shiftY);
}

}  // namespace

bool ExtentsMeet(const CIntegerRect& a, const CIntegerRect& b) {
  // Shared edges count as meeting: a right edge at 10 meets a left edge at 10. An empty rectangle
  // meets nothing.
  return !a.empty && !b.empty && a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

void SetAvoidanceDistanceSource(std::function<CAvoidanceDistances()> source) {
  std::lock_guard<std::mutex> lock(g_sourceLock);
  g_source = std::move(source);
}

CAvoidanceDistances GetAvoidanceDistances() {
  std::function<CAvoidanceDistances()> source;
  {
    // The function is copied under the lock and called after it is released, so a slow source does
    // not hold up others, and a source that calls SetAvoidanceDistanceSource does not deadlock.
    std::lock_guard<std::mutex> lock(g_sourceLock);
    source = g_source;
  }
  return source ? source() : CAvoidanceDistances{};
}

// ---- CGuidableAvoidancePolygon ----

CGuidableAvoidancePolygon::CGuidableAvoidancePolygon(const CPolygonEntity& polygon, const CIntegerSpace& space)
    : CGuidableLine(space), m_vecPoints(polygon.GetPoints()) {
  SetClosed(true);
  SetUserValue(kUserValue);
  // Repeats the first point at the end if needed, because the loops here and in IsInside take
  // edges as neighbouring pairs. A triangle given as three points is stored as four and yields
  // three edges.
  if (!m_vecPoints.empty() && !(m_vecPoints.back() == m_vecPoints.front())) m_vecPoints.push_back(m_vecPoints.front());
  CGuidableLineBuilder builder;
  builder.m_space = space;
  for (size_t i = 0; i + 1 < m_vecPoints.size(); ++i) {
    CGuidableElementParameters parameters(false, &builder);
    parameters.m_startPoint = m_vecPoints[i];
    parameters.m_endPoint = m_vecPoints[i + 1];
    CreateGuidableSegment(parameters);
  }
  SetElements(builder.m_pHead, builder.m_pTail);
  // Head and tail must be different elements: an empty chain or a single segment encloses nothing
  // and leaves the polygon invalid.
  m_bValid = builder.m_pHead != nullptr && builder.m_pHead != builder.m_pTail;
}

CGuidableAvoidancePolygon::~CGuidableAvoidancePolygon() = default;

// Even-odd test: counts the edges crossed by a ray running from the point towards greater x. In a
// square from 0 to 10, the point (5, 5) has one crossing to its right, at x = 10, so it is inside.
bool CGuidableAvoidancePolygon::IsInside(const CIntegerPoint& point) const {
  const double px = point.x, py = point.y;
  bool inside = false;
  for (size_t i = 0; i + 1 < m_vecPoints.size(); ++i) {
    const double ax = m_vecPoints[i].x, ay = m_vecPoints[i].y;
    const double bx = m_vecPoints[i + 1].x, by = m_vecPoints[i + 1].y;
    // Comparing both ends with the same strict test counts a vertex on the ray once where the
    // outline passes through, and skips level edges, so the division by by - ay never meets zero.
    if ((ay > py) != (by > py) && px < ax + (py - ay) * (bx - ax) / (by - ay)) inside = !inside;
  }
  return inside;
}

double CGuidableAvoidancePolygon::GetDistance(double x, double y, double* direction) const {
  // A point outside the integer space is turned away before conversion, and so reads as having no
  // distance.
  if (!m_bValid || !GetIntegerSpace().ContainsWorldPoint(x, y)) return kAvoidanceNoValue;
  const CIntegerPoint point = GetIntegerSpace().WorldToInteger(x, y);
  // 1e308 marks a result that the search did not set; it is tested again below for both distance
  // and parameter.
  double distance = 1e308, parameter = 1e308;
  EElementLocation code = eNotComputed;
  const CGuidableElement* element = FindBestElementAt(point, distance, parameter, code);
  if (!element || distance == 1e308) return kAvoidanceNoValue;
  if (direction) {
    *direction = parameter == 1e308 ? element->GetDirectionAtPoint(point)
                                    : element->GetDirectionAt(std::clamp(parameter, 0.0, 1.0));
  }
  // The sign is decided apart from the search: 2.5 m from the nearest edge gives 2.5 outside and
  // -2.5 inside.
  const double metres = std::fabs(distance) * CIntegerSpace::kUnit;
  return IsInside(point) ? -metres : metres;
}

// ---- geometry ----

CSegmentPointPair ClosestPoints(const C3DCoord& a0, const C3DCoord& a1, const C3DCoord& b0, const C3DCoord& b1) {
  // Finds s and t, both from 0 to 1, that bring a0 + s*u and b0 + t*v closest. Each is kept as
  // numerator and denominator until the end, so the range checks need no division. With a from
  // (0,0,0) to (4,0,0) and b from (6,3,0) to (6,9,0), s is cut to 1, t comes out negative and is
  // cut to 0, and the pair is (4,0,0) and (6,3,0).
  const C3DCoord u = Sub(a1, a0), v = Sub(b1, b0), w = Sub(a0, b0);
  const double a = Dot(u, u), b = Dot(u, v), c = Dot(v, v), d = Dot(u, w), e = Dot(v, w);
  const double D = a * c - b * b;
  double sN, sD, tN, tD;
  // Parallel segments, or one without length, have no single solution: s is fixed at 0 and t
  // becomes the projection of a0 on b.
  if (D < kEpsilon) {
    sN = 0, sD = 1, tN = e, tD = c;
  } else {
    sD = tD = D;
    sN = b * e - c * d;
    tN = a * e - b * d;
    // When s is cut to an end of a, t has to be worked out again for that end: e / c at a0, (e +
    // b) / c at a1.
    if (sN < 0) {
      sN = 0, tN = e, tD = c;
    } else if (sN > sD) {
      sN = sD, tN = e + b, tD = c;
    }
  }
  // Cutting t moves the best s as well, so s is recomputed for the chosen end of b and cut to its
  // own range.
  if (tN < 0) {
    tN = 0;
    if (-d < 0)
      sN = 0;
    else if (-d > a)
      sN = sD;
    else
      sN = -d, sD = a;
  } else if (tN > tD) {
    tN = tD;
    if (b - d < 0)
      sN = 0;
    else if (b - d > a)
      sN = sD;
    else
      sN = b - d, sD = a;
  }
  // A numerator near zero gives 0 without dividing, which also covers a segment without length,
  // whose denominator is 0.
  const double s = std::fabs(sN) < kEpsilon ? 0 : sN / sD;
  const double t = std::fabs(tN) < kEpsilon ? 0 : tN / tD;
  return {Add(a0, u, s), Add(b0, v, t)};
}

double GetPairBearing(const CSegmentPointPair& pair) {
  if (!HasValue(pair.m_first) || !HasValue(pair.m_second)) return kAvoidanceNoValue;
  const double dx = pair.m_second.x - pair.m_first.x, dy = pair.m_second.y - pair.m_first.y;
  // One point straight above the other has no direction in plan.
  if (dx == 0 && dy == 0) return kAvoidanceNoValue;
  // With dx as the first argument the angle runs from the +y axis towards +x: a point due +x gives
  // pi/2.
  return Reduce(std::atan2(dx, dy));
}

double GetTraversalStartElevation(const CGraphicalEntity& entity) {
  const int32_t* value = entity.GetEndElevationValue(!entity.IsReversed());
  // Elevations are stored in ten-thousandths: 125000 gives 12.5. A null pointer becomes the
  // no-value mark.
  return value ? *value / 10000.0 : kAvoidanceNoValue;
}

// ---- CAvoidanceZoneEntity ----

CAvoidanceZoneEntity::CAvoidanceZoneEntity(int32_t identifier) : m_nIdentifier(identifier) {}

void CAvoidanceZoneEntity::LoadDistances() {
  m_bDistancesLoaded = true;
  if (m_pOwner && m_pOwner->IsMemoryTestMode()) {
    m_dWarning = kMemoryTestWarning;
    m_dBuffer = kMemoryTestBuffer;
  } else {
    const CAvoidanceDistances distances = GetAvoidanceDistances();
    m_dWarning = distances.m_dWarning;
    m_dBuffer = distances.m_dBuffer;
  }
  // Derived limits, stored once per load. With the memory test's 20 and 1 they are 60, 21 and 61.
  m_dThreeWarning = 3 * m_dWarning;
  m_dWarningPlusBuffer = m_dWarning + m_dBuffer;
  m_dThreeWarningPlusBuffer = m_dThreeWarning + m_dBuffer;
}

void CAvoidanceZoneEntity::ClearMeasure() {
  m_dDistance = kAvoidanceNoValue;
  m_dBearing = kAvoidanceNoValue;
  m_nearestPoint = {kAvoidanceNoValue, kAvoidanceNoValue, kAvoidanceNoValue};
}

void CAvoidanceZoneEntity::ResetState() {
  // The state being left is kept as the previous one before it is overwritten.
  m_nPreviousState = m_nState.load(std::memory_order_relaxed);
  ClearMeasure();
  m_nState.store(eClear, std::memory_order_relaxed);
}

void CAvoidanceZoneEntity::UpdateState(const CMachinePosition& position, const CIntegerRect& window) {
  // The old state is read first because the choice below depends on it.
  const int previous = m_nState.load(std::memory_order_relaxed);
  m_nPreviousState = previous;
  if (!m_bDistancesLoaded) LoadDistances();
  // Cleared even if the zone misses the window, so a zone out of reach has no distance and becomes
  // eClear rather than keeping an old one.
  ClearMeasure();
  if (Meets(GetExtent(), window)) UpdateDistance(position, window);
  const double d = m_dDistance;
  // The buffer stops flicker at a limit. With warning 20 and buffer 1, a distance of 20.5 stays
  // eWarning after eWarning but is eNear otherwise, and 60.5 stays eNear after eNear but is eClear
  // otherwise. At 0.5 the state is eLeaving after eInside or eLeaving, else eWarning.
  int state;
  if (!HasValue(d))
    state = eClear;
  else if (d < 0)
    state = eInside;
  else if (d < m_dWarning)
    state = (previous == eLeaving || previous == eInside) && d < m_dBuffer ? eLeaving : eWarning;
  else if (d < m_dThreeWarning)
    state = previous == eWarning && d < m_dWarningPlusBuffer ? eWarning : eNear;
  else
    state = previous == eNear && d < m_dThreeWarningPlusBuffer ? eNear : eClear;
  // Relaxed order covers the state alone: a thread that reads it gets no guarantee about the
  // measure fields written before it.
  m_nState.store(state, std::memory_order_relaxed);
}

// ---- CAvoidanceZoneEntity_2DPolygon ----

CAvoidanceZoneEntity_2DPolygon::CAvoidanceZoneEntity_2DPolygon(int32_t identifier, CPolygonEntity* polygon,
                                                               const CIntegerSpace& space)
    : CAvoidanceZoneEntity(identifier),
      m_pPolygon(polygon),
      m_extent(polygon->GetExtent()),
      m_space(space),
      m_pGuidable(std::make_unique<CGuidableAvoidancePolygon>(*polygon, space)) {
  // The zone holds its own reference, given back in the destructor. The polygon must not be null,
  // as the initialisers have already used it.
  m_pPolygon->AddReference();
  m_pPolygon->SetID(identifier);
}

CAvoidanceZoneEntity_2DPolygon::~CAvoidanceZoneEntity_2DPolygon() { CGraphicalEntity::Release(m_pPolygon); }

void CAvoidanceZoneEntity_2DPolygon::UpdateDistance(const CMachinePosition& position, const CIntegerRect&) {
  // Returning early leaves the cleared measure, which UpdateState reads as eClear.
  if (!m_pGuidable->IsValid()) return;
  double best = kAvoidanceNoValue, bestDirection = kAvoidanceNoValue;
  C3DCoord nearest{kAvoidanceNoValue, kAvoidanceNoValue, kAvoidanceNoValue};
  for (const auto& [x, y] : ReferencePoints(position)) {
    double direction = kAvoidanceNoValue;
    const double d = m_pGuidable->GetDistance(x, y, &direction);
    // The smallest signed value wins, so one point inside decides for the whole machine: 3.0 and
    // -0.2 give -0.2. A point without a distance never beats the start value.
    if (d < best) {
      best = d;
      bestDirection = direction;
      nearest = {x, y, 0};
    }
  }
  if (!HasValue(best)) return;
  double bearing = kAvoidanceNoValue;
  // The edge's direction less a quarter turn is square to the edge; taking off the machine's
  // orientation makes it relative to the machine.
  if (HasValue(bestDirection) && HasValue(position.MachOrientation))
    bearing = Reduce(bestDirection - kPi / 2 - position.MachOrientation);
  SetMeasure(best, bearing, nearest);
}

// Moving the points by +20000 units lowers the origin by 2 m, so world positions stay put. The
// division drops fractions of a metre, so offsets must be multiples of 10000.
void CAvoidanceZoneEntity_2DPolygon::Translate(const CIntegerPoint& offset) {
  m_pPolygon->Translate(offset);
  m_extent = m_pPolygon->GetExtent();
  // Whole metres: the set moves between spaces whose origins are whole metres apart.
  m_space = CIntegerSpace(m_space.GetOriginX() - offset.x / 10000, m_space.GetOriginY() - offset.y / 10000);
  // Rebuilt because the guidable polygon copied the points and the space at construction.
  m_pGuidable = std::make_unique<CGuidableAvoidancePolygon>(*m_pPolygon, m_space);
  InvalidateDistances();
}

void CAvoidanceZoneEntity_2DPolygon::Draw(const CIntegerRect& window, CForegroundArtist& artist, CDC* dc) {
  if (!Meets(m_extent, window)) return;
  // The area is filled while the state is anything but eClear, so it follows the last UpdateState
  // or ResetState.
  m_pPolygon->SetFilled(GetState() != eClear);
  m_pPolygon->Draw(artist, dc);
}

// ---- CAvoidanceZoneEntity_UndergroundServices3DLine ----

CAvoidanceZoneEntity_UndergroundServices3DLine::CAvoidanceZoneEntity_UndergroundServices3DLine(
    int32_t identifier, const CIntegerSpace& space, double radius)
    : CAvoidanceZoneEntity(identifier), m_dRadius(radius), m_space(space), m_tree(kWholeRange) {}

CAvoidanceZoneEntity_UndergroundServices3DLine::~CAvoidanceZoneEntity_UndergroundServices3DLine() {
  for (CGraphicalEntity* segment : m_vecSegments) CGraphicalEntity::Release(segment);
}

// Tree keys stay in the coordinates used before the first Translate, for stored lines and search
// windows alike.
CWorldRect CAvoidanceZoneEntity_UndergroundServices3DLine::KeyOf(const CIntegerRect& rect) const {
  return m_bShifted ? RectKey(rect, m_dShiftX, m_dShiftY) : RectKey(rect, 0, 0);
}

bool CAvoidanceZoneEntity_UndergroundServices3DLine::AddSegment(CGraphicalEntity* line) {
  // A refused line gets no reference and no id, so it stays entirely with the caller.
  if (!line || line->GetElevations() == nullptr) return false;
  line->SetID(GetIdentifier());
  line->AddReference();
  m_vecSegments.push_back(line);
  m_tree.Insert(KeyOf(line->GetExtent()), line);
  // Marked stale before the owner is told, so a GetExtent call made during ReindexZone includes
  // the new line.
  m_bExtentCurrent = false;
  InvalidateDistances();
  if (GetOwner()) GetOwner()->ReindexZone(this);
  return true;
}

// The caller owns the iterator; both uses here put it in a unique_ptr.
CSpatialIterator<CGraphicalEntity>* CAvoidanceZoneEntity_UndergroundServices3DLine::QuerySegments(
    const CIntegerRect& window) {
  return m_tree.Query(KeyOf(window));
}

CIntegerRect CAvoidanceZoneEntity_UndergroundServices3DLine::GetExtent() const {
  if (m_bExtentCurrent) return m_extent;
  CIntegerRect extent;
  for (const CGraphicalEntity* segment : m_vecSegments) extent.IncludeRect(segment->GetExtent());
  // Growing by the radius lets a window that touches the line's body but not its axis still reach
  // UpdateDistance. The cap keeps the cast within 32 bits.
  const double grow = std::min(m_dRadius / CIntegerSpace::kUnit, 2147483647.0);
  extent.Inflate(static_cast<int32_t>(grow));
  m_extent = extent;
  m_bExtentCurrent = true;
  return m_extent;
}

void CAvoidanceZoneEntity_UndergroundServices3DLine::UpdateDistance(const CMachinePosition& position,
                                                                    const CIntegerRect& window) {
  const C3DCoord& a0 = position.LeftPosition;
  const C3DCoord& a1 = position.RightPosition;
  // Works with the blade edge alone and needs both ends complete with elevation; the machine
  // outline plays no part.
  if (!HasValue(a0) || !HasValue(a1)) return;
  std::vector<CGraphicalEntity*> candidates;
  // Short lists are scanned directly; from kTreeSearchSegments on, the tree narrows the candidates
  // first.
  if (m_vecSegments.size() < kTreeSearchSegments) {
    candidates = m_vecSegments;
  } else {
    std::unique_ptr<CSpatialIterator<CGraphicalEntity>> it(QuerySegments(window));
    CGraphicalEntity* segment = nullptr;
    while (it->Next(segment)) candidates.push_back(segment);
  }
  double best = std::numeric_limits<double>::max();
  CSegmentPointPair kept;
  bool found = false;
  for (const CGraphicalEntity* segment : candidates) {
    if (!Meets(segment->GetExtent(), window) || segment->GetPoints().size() < 2) continue;
    const EntityElevationList* elevations = segment->GetElevations();
    // Takes the entity as one straight line from its first to its last point; points between them
    // do not count.
    C3DCoord ends[2];
    for (int i = 0; i < 2; ++i) {
      const int index = i == 0 ? 0 : int(segment->GetPoints().size()) - 1;
      m_space.IntegerToWorld(segment->GetPoints()[index], &ends[i].x, &ends[i].y);
      ends[i].z = elevations && index < int(elevations->size()) ? (*elevations)[index] / 10000.0 : kAvoidanceNoValue;
    }
    // Without an elevation at both ends there is no three-dimensional distance, so the segment is
    // passed over.
    if (!HasValue(ends[0].z) || !HasValue(ends[1].z)) continue;
    const CSegmentPointPair pair = ClosestPoints(a0, a1, ends[0], ends[1]);
    const double d = Distance3D(pair);
    if (d < best) {
      best = d;
      kept = pair;
      found = true;
    }
  }
  if (!found || !HasValue(kept.m_first) || !HasValue(kept.m_second)) return;
  double bearing = GetPairBearing(kept);
  if (HasValue(bearing))
    bearing = HasValue(position.MachOrientation) ? Reduce(bearing - position.MachOrientation) : kAvoidanceNoValue;
  // The distance was to the axis, so the radius comes off: 1.5 m with a radius of 0.5 gives 1.0,
  // and below zero the blade is within the line. The point stored is the one on the blade.
  SetMeasure(best - m_dRadius, bearing, kept.m_first);
}

void CAvoidanceZoneEntity_UndergroundServices3DLine::Translate(const CIntegerPoint& offset) {
  for (CGraphicalEntity* segment : m_vecSegments) segment->Translate(offset);
  if (!m_extent.empty) m_extent.Offset(offset.x, offset.y);
  // The tree is not rebuilt; the summed shift is taken off in KeyOf. A line stored at left 30000
  // and moved by 20000 now lies at 50000, and its key is still 30000.
  m_bShifted = true;
  m_dShiftX += offset.x;
  m_dShiftY += offset.y;
  m_space = CIntegerSpace(m_space.GetOriginX() - offset.x / 10000, m_space.GetOriginY() - offset.y / 10000);
  InvalidateDistances();
}

void CAvoidanceZoneEntity_UndergroundServices3DLine::Draw(const CIntegerRect& window, CForegroundArtist& artist,
                                                          CDC* dc) {
  const int32_t unitsPerPixel = std::max<int32_t>(artist.GetUnitsPerPixel(), 1);
  const double radiusUnits = m_dRadius / CIntegerSpace::kUnit;
  // Line width in pixels for the full diameter, made odd so that it has a centre pixel. A radius
  // of 5000 units at 1000 per pixel gives 10, cut to 9, and end circles of radius 4.
  int width = static_cast<int>(std::min(2 * radiusUnits / unitsPerPixel, 1e6));
  bool circles = true;
  if (width <= 0) {
    width = 1;
    circles = false;
  } else if (width % 2 == 0) {
    --width;
  }
  const int circleRadius = circles ? width / 2 : 0;
  CIntegerRect widened = window;
  // Widened by the radius, so a line whose axis lies just outside the window is still drawn where
  // its body reaches in.
  widened.Inflate(static_cast<int32_t>(std::min(radiusUnits, 1e9)));
  std::unique_ptr<CSpatialIterator<CGraphicalEntity>> it(QuerySegments(widened));
  CGraphicalEntity* segment = nullptr;
  const bool warn = GetState() != eClear;
  HPEN pen = nullptr;
  HBRUSH brush = nullptr;
  if (warn && circleRadius > 0) {
    pen = CreatePen(PS_SOLID, 1, RGB(150, 16, 239));
    brush = CreateSolidBrush(RGB(150, 16, 239));
  }
  while (it->Next(segment)) {
    if (!Meets(segment->GetExtent(), widened)) continue;
    if (!warn) {
      segment->Draw(artist, dc);
      continue;
    }
    // The warning look is lent to the shared entity for one Draw call, then its own colour and
    // width are put back.
    const int colour = segment->GetColour();
    const int32_t lineWidth = segment->GetLineWidth();
    segment->SetColour(kDrawColour);
    segment->SetLineWidth(width);
    segment->Draw(artist, dc);
    segment->SetColour(colour);
    segment->SetLineWidth(lineWidth);
    if (circleRadius <= 0) continue;
    HGDIOBJ oldPen = SelectObject(dc->GetSafeHdc(), pen);
    HGDIOBJ oldBrush = SelectObject(dc->GetSafeHdc(), brush);
    for (int i = 0; i < 2; ++i) {
      const CIntegerPoint p = artist.ToScreen(i == 0 ? segment->GetPoints().front() : segment->GetPoints().back());
      // Ellipse leaves out the right and bottom edges of its box, hence the + 1: radius 4 covers 9
      // pixels, matching the line width.
      dc->Ellipse(p.x - circleRadius, p.y - circleRadius, p.x + circleRadius + 1, p.y + circleRadius + 1);
    }
    // The old objects go back into the device context first, since a pen or brush must not be
    // deleted while selected.
    SelectObject(dc->GetSafeHdc(), oldPen);
    SelectObject(dc->GetSafeHdc(), oldBrush);
  }
  if (pen) DeleteObject(pen);
  if (brush) DeleteObject(brush);
}
