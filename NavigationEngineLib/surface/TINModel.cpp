#include "NavigationEngineLib/surface/TINModel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "SharedLib/trace/Trace.h"

namespace {

TraceHandle Trace(ETraceLevel level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

constexpr double kRangeLow = -1e-15;
constexpr double kRangeHigh = 1.000000000000001;
// Crossings closer than this in x and in y are one point (a walk stuck at a vertex).
constexpr double kSamePoint = 1e-10;

bool InRange(double value) { return value >= kRangeLow && value <= kRangeHigh; }

// The three vertices in the triangle's own order.
void GetVertices(const CTINTriangle* triangle, const C3DCoord* vertices[3]) {
  for (int k = 0; k < 3; ++k) vertices[k] = triangle->GetVertex(k);
}

CTINTriangle* NextCopy(CTINTriangle* triangle) {
  CTINTriangle* next = triangle->GetNextCopy();
  return next != nullptr ? next : triangle;
}

unsigned Identity(const void* pointer) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(pointer)); }

}  // namespace

bool CLineSegment::IntersectSegments(double s0x, double s0y, double s1x, double s1y, EIntersectMode mode, double& x,
                                     double& y, double& u, double& t) const {
  const double rx = m_pB->x - m_pA->x;
  const double ry = m_pB->y - m_pA->y;
  const double sx = s1x - s0x;
  const double sy = s1y - s0y;
  const double e = rx * sy - ry * sx;
  if (std::fabs(e) < 1e-10) return false;
  const double qx = s0x - m_pA->x;
  const double qy = s0y - m_pA->y;
  const double tn = qx * sy - qy * sx;
  const double un = qx * ry - qy * rx;
  if (mode != eIntersectLines) {
    // Crossings far outside the range are refused before dividing: a margin of 1e-9 lies well
    // beyond the rounding of the quotients, so only what the exact test below refuses goes here.
    const double scale = e > 0 ? e : -e;
    const double tq = e > 0 ? tn : -tn;
    const double uq = e > 0 ? un : -un;
    if (tq < -1e-9 * scale || tq > (1 + 1e-9) * scale || uq < -1e-9 * scale) return false;
    if (mode == eIntersectWithinBoth && uq > (1 + 1e-9) * scale) return false;
  }
  t = tn / e;
  u = un / e;
  if (mode == eIntersectWithinBoth && !(InRange(t) && InRange(u))) return false;
  if (mode == eIntersectForwardOfStart && !(InRange(t) && u >= kRangeLow)) return false;
  if (mode != eIntersectLines) t = std::clamp(t, 0.0, 1.0);
  x = m_pA->x + t * rx;
  y = m_pA->y + t * ry;
  return true;
}

double CLineSegment::GetMinX() const { return std::min(m_pA->x, m_pB->x); }
double CLineSegment::GetMinY() const { return std::min(m_pA->y, m_pB->y); }
double CLineSegment::GetMaxX() const { return std::max(m_pA->x, m_pB->x); }
double CLineSegment::GetMaxY() const { return std::max(m_pA->y, m_pB->y); }

bool CTINTriangle::ContainsPoint(double x, double y) const {
  for (const CTriangleEdge* edge : m_apEdges) {
    const ESideOfEdge side = edge->SideOfEdge(x, y);
    if (edge->m_pFirst == this ? side == eSideLeft : side == eSideRight) return false;
  }
  return true;
}

C3DCoord CTINTriangle::GetNormal() const {
  const C3DCoord* v[3];
  GetVertices(this, v);
  const C3DCoord a = *v[1] - *v[0];
  const C3DCoord b = *v[2] - *v[0];
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

C3DCoord CTINTriangle::GetInteriorPoint() const {
  const CTriangleEdge* first = m_apEdges[0];
  const C3DCoord& c = *GetVertex(2);
  return {((first->m_pA->x + first->m_pB->x) / 2 + c.x) / 2, ((first->m_pA->y + first->m_pB->y) / 2 + c.y) / 2,
          ((first->m_pA->z + first->m_pB->z) / 2 + c.z) / 2};
}

bool CTINTriangle::IsEdgeTriangle() const {
  return std::any_of(std::begin(m_apEdges), std::end(m_apEdges),
                     [](const CTriangleEdge* edge) { return edge->m_pSecond == nullptr; });
}

size_t CTINModel::CEdgeKeyHash::operator()(const CEdgeKey& key) const {
  const auto low = reinterpret_cast<uintptr_t>(key.m_pLow);
  const auto high = reinterpret_cast<uintptr_t>(key.m_pHigh);
  return std::hash<uintptr_t>()(low * 0x9E3779B97F4A7C15ull ^ (high + (high >> 7)));
}

CTINModel::CTINModel() = default;
CTINModel::~CTINModel() = default;

CWorldRect CTINModel::GetIndexExtents() const {
  if (m_extents.m_bEmpty) return CWorldRect(-1, -1, 1, 1);
  return CWorldRect(m_extents.m_dMinX - m_dOriginX - 1, m_extents.m_dMinY - m_dOriginY - 1,
                    m_extents.m_dMaxX - m_dOriginX + 1, m_extents.m_dMaxY - m_dOriginY + 1);
}

void CTINModel::SetVertices(std::unique_ptr<CChunkedArray<C3DCoord>> vertices) {
  m_pVertices = std::move(vertices);
  m_pEdgeIndex = std::make_unique<CQuadTreeContainer<CTriangleEdge>>(GetIndexExtents());
  m_bIndexCurrent = false;
}

CSpatialContainer<CTriangleEdge>* CTINModel::GetEdgeIndex() const {
  EnsureEdgeIndex();
  return m_pEdgeIndex.get();
}

CTINTriangle* CTINModel::AddTriangle(const C3DCoord* v0, const C3DCoord* v1, const C3DCoord* v2) {
  if (!m_bValid) return nullptr;
  CTINTriangle* triangle = m_triangles.Append();
  if (triangle == nullptr) {
    m_bValid = false;
    WriteTraceIfEnabled(Trace(eTraceError), "TIN model: out of design memory after %lu triangles",
                        static_cast<unsigned long>(m_triangles.GetCount()));
    return nullptr;
  }
  m_bIndexCurrent = false;
  const double area2 = (v1->x - v0->x) * (v2->y - v0->y) - (v1->y - v0->y) * (v2->x - v0->x);
  const bool zeroArea = area2 == 0;
  const C3DCoord* corners[3] = {v0, v1, v2};
  for (int k = 0; k < 3; ++k) {
    const C3DCoord* start = corners[k];
    const C3DCoord* end = corners[(k + 1) % 3];
    const CEdgeKey key{std::min(start, end, std::less<>()), std::max(start, end, std::less<>())};
    CTriangleEdge* shared = nullptr;
    auto [first, last] = m_mapOpenEdges.equal_range(key);
    for (auto it = first; it != last; ++it) {
      CTriangleEdge* candidate = it->second;
      if (candidate->m_pA == end && candidate->m_pB == start) {
        shared = candidate;
      } else if (zeroArea) {
        shared = candidate;  // a sliver folds onto its neighbour without making the surface fold
      } else {
        m_bValid = false;
        WriteTraceIfEnabled(Trace(eTraceError), "TIN design contains over-vertical face at NE %.15lg, %.15lg",
                            candidate->m_pA->y + m_dOriginY, candidate->m_pA->x + m_dOriginX);
        continue;
      }
      m_mapOpenEdges.erase(it);
      break;
    }
    if (shared != nullptr) {
      shared->m_pSecond = triangle;
      triangle->m_apEdges[k] = shared;
      continue;
    }
    CTriangleEdge* edge = m_edges.Append();
    if (edge == nullptr) {
      m_bValid = false;
      WriteTraceIfEnabled(Trace(eTraceError), "TIN model: out of design memory after %lu triangles",
                          static_cast<unsigned long>(m_triangles.GetCount()));
      // The triangle stays counted but unusable: give it no half-made edges to be walked into.
      for (int j = 0; j < k; ++j) {
        CTriangleEdge* made = triangle->m_apEdges[j];
        if (made->m_pSecond == triangle) made->m_pSecond = nullptr;
      }
      return nullptr;
    }
    edge->m_pA = start;
    edge->m_pB = end;
    edge->m_pFirst = triangle;
    triangle->m_apEdges[k] = edge;
    m_mapOpenEdges.emplace(key, edge);
  }
  return triangle;
}

void CTINModel::FinishTriangles() const {
  EnsureEdgeIndex();
  std::lock_guard<std::mutex> hold(m_indexLock);
  decltype(m_mapOpenEdges)().swap(m_mapOpenEdges);
}

void CTINModel::EnsureEdgeIndex() const {
  if (m_bIndexCurrent.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> hold(m_indexLock);
  if (m_bIndexCurrent.load(std::memory_order_relaxed)) return;
  if (m_pEdgeIndex == nullptr) m_pEdgeIndex = std::make_unique<CQuadTreeContainer<CTriangleEdge>>(GetIndexExtents());
  m_pEdgeIndex->Clear();
  // The edges with one triangle, in the order they were made.
  for (size_t i = 0; i < m_edges.GetCount(); ++i) {
    CTriangleEdge& edge = const_cast<CTriangleEdge&>(m_edges[i]);
    if (edge.m_pSecond == nullptr && edge.m_pFirst != nullptr) m_pEdgeIndex->Insert(edge.GetBoundingBox(), &edge);
  }
  m_bIndexCurrent.store(true, std::memory_order_release);
}

CTINTriangle* CTINModel::GetTriangle(size_t index) const {
  if (index >= m_triangles.GetCount()) return nullptr;
  CTINTriangle* triangle = const_cast<CTINTriangle*>(&m_triangles[index]);
  // A triangle left without edges when memory ran out is never handed out.
  return triangle->m_apEdges[2] != nullptr ? triangle : nullptr;
}

CTINTriangle* CTINModel::GetRandomTriangle(uint32_t random) const {
  if (m_triangles.GetCount() == 0) return nullptr;
  return GetTriangle(random % m_triangles.GetCount());
}

size_t CTINModel::CountEdgeTriangles() const {
  size_t count = 0;
  for (size_t i = 0; i < GetTriangleCount(); ++i) {
    const CTINTriangle* triangle = GetTriangle(i);
    if (triangle != nullptr && triangle->IsEdgeTriangle()) ++count;
  }
  return count;
}

void CTINModel::CollectBoundaryEdges(std::vector<CTriangleEdge*>& edges) const {
  std::unique_ptr<CSpatialIterator<CTriangleEdge>> it(GetEdgeIndex()->Query(GetIndexExtents()));
  CTriangleEdge* edge = nullptr;
  while (it->Next(edge)) edges.push_back(edge);
}

double CTINModel::HeightOnPlane(const CTINTriangle* triangle, const C3DCoord& normal, double x, double y) {
  if (normal.z == 0) return kNoValue;
  const C3DCoord& v = *triangle->GetVertex(0);
  return v.z + (normal.x * (v.x - x) + normal.y * (v.y - y)) / normal.z;
}

CSurfaceCrossing CTINModel::FindExitEdge(const CTINTriangle* triangle, double s0x, double s0y, double s1x, double s1y,
                                         const CTriangleEdge* excluded) {
  CSurfaceCrossing best;
  for (CTriangleEdge* edge : triangle->m_apEdges) {
    if (edge == excluded) continue;
    double x, y, u, t;
    if (!edge->IntersectSegments(s0x, s0y, s1x, s1y, eIntersectWithinBoth, x, y, u, t)) continue;
    // Nearest the segment's end is the largest u; a tie replaces only a boundary edge.
    if (best.m_pEdge == nullptr || u > best.m_dU || (u == best.m_dU && best.m_pEdge->m_pSecond == nullptr))
      best = CSurfaceCrossing{edge, x, y, t, u, false};
  }
  return best;
}

CSurfaceCrossing CTINModel::FindBoundaryCrossing(double s0x, double s0y, double s1x, double s1y,
                                                 const CTriangleEdge* excluded) const {
  const CWorldRect box = CWorldRect::FromCorners(s0x, s0y, s1x, s1y);
  CSurfaceCrossing best;
  size_t crossings = 0;
  bool touchesVertex = false;
  const C3DCoord s0{s0x, s0y, 0}, s1{s1x, s1y, 0};
  const CLineSegment segment{&s0, &s1};
  std::unique_ptr<CSpatialIterator<CTriangleEdge>> it(GetEdgeIndex()->Query(box));
  CTriangleEdge* edge = nullptr;
  while (it->Next(edge)) {
    if (edge == excluded || !edge->GetBoundingBox().Intersects(box)) continue;
    // An edge whose triangle cannot be entered leads nowhere.
    if (edge->m_pFirst == nullptr || !edge->m_pFirst->IsComplete()) continue;
    double x, y, u, t;
    if (!edge->IntersectSegments(s0x, s0y, s1x, s1y, eIntersectWithinBoth, x, y, u, t)) continue;
    // Parity by the half-open rule: an edge counts when exactly one of its ends lies left of the
    // segment's line, so a line through a boundary vertex counts the two edges there once when the
    // outline crosses it and not at all (or twice) when it only touches.
    if (t <= 0 || t >= 1) touchesVertex = true;
    if ((segment.SideOfEdge(edge->m_pA->x, edge->m_pA->y) == eSideLeft) !=
        (segment.SideOfEdge(edge->m_pB->x, edge->m_pB->y) == eSideLeft))
      ++crossings;
    if (best.m_pEdge == nullptr || u > best.m_dU) best = CSurfaceCrossing{edge, x, y, t, u, false};
  }
  best.m_bOddCount = crossings % 2 == 1;
  best.m_bThroughVertex = touchesVertex;
  return best;
}

void CTINModel::LogWorldPoint(const char* format, double x, double y) const {
  WriteTraceIfEnabled(Trace(eTraceError), format, x + m_dOriginX, y + m_dOriginY);
}

CTINTriangle* CTINModel::Walk(CTINDesignLocationHandle& handle, double worldX, double worldY, double worldZ) const {
  if (worldX == kNoValue || worldY == kNoValue || handle.m_pCurrent == nullptr) return nullptr;
  const double tx = worldX - m_dOriginX;
  const double ty = worldY - m_dOriginY;
  if (handle.m_dLastX == kNoValue || handle.m_dLastY == kNoValue) {
    // A handle given only a starting triangle starts from inside it.
    const C3DCoord inner = handle.m_pCurrent->GetInteriorPoint();
    handle.m_dLastX = inner.x;
    handle.m_dLastY = inner.y;
    handle.m_bInside = true;
  }
  if (handle.m_dLastX == tx && handle.m_dLastY == ty) return handle.m_bInside ? handle.m_pCurrent : nullptr;
  if (handle.m_pCurrent->ContainsPoint(tx, ty)) {
    handle.m_bInside = true;
    handle.m_dLastX = tx;
    handle.m_dLastY = ty;
    return handle.m_pCurrent;
  }

  auto logLoop = [&](const char* text) {
    WriteTraceIfEnabled(Trace(eTraceError), text, handle.m_dLastX + m_dOriginX, handle.m_dLastY + m_dOriginY, worldX,
                        worldY);
  };
  auto setCurrent = [&handle](CTINTriangle* triangle) {
    handle.m_pCurrent = triangle;
    handle.m_bNormalValid = false;
  };
  // Triangles of a whole model all have one owner; only paged tiles cross to another.
  const bool paged = IsPaged();
  const size_t limit = GetWalkStepLimit();
  size_t totalSteps = 0;
  unsigned count = 0;
  bool tracing = false;
  const CTINTriangle* remembered = nullptr;
  const CTriangleEdge* lastExit = nullptr;
  double px = handle.m_dLastX;
  double py = handle.m_dLastY;
  for (;;) {
    if (handle.m_bInside) {
      CSurfaceCrossing exit = FindExitEdge(handle.m_pCurrent, px, py, tx, ty, nullptr);
      bool leftSurface = false;
      while (exit.m_pEdge != nullptr) {
        if (++count == 10000) {
          logLoop("TINModel - Walk - 10000 triangles - From (%.15lg,%.15lg) to (%.15lg,%.15lg)");
          count = 0;
          tracing = true;
        }
        // A cycle of up to 16 triangles meets the one remembered; a longer one meets the bound
        // on the number of triangles a walk may enter.
        if (handle.m_pCurrent == remembered || ++totalSteps > limit) {
          logLoop("TINModel - Walk - loop detected - From (%.15lg,%.15lg) to (%.15lg,%.15lg)");
          return nullptr;
        }
        if (count % 16 == 0) remembered = handle.m_pCurrent;
        CTINTriangle* neighbour = exit.m_pEdge->GetOther(handle.m_pCurrent);
        if (neighbour != nullptr && !neighbour->IsComplete()) neighbour = nullptr;
        lastExit = exit.m_pEdge;
        if (neighbour == nullptr && handle.m_pCurrent->ContainsPoint(tx, ty)) {
          exit.m_pEdge = nullptr;  // the target lies on the outline of this triangle
          break;
        }
        if (neighbour == nullptr) {
          px = exit.m_dX;
          py = exit.m_dY;
          leftSurface = true;
          break;
        }
        const CTriangleEdge* entry = exit.m_pEdge;
        if (paged && neighbour->GetOwner() != handle.m_pCurrent->GetOwner()) {
          entry = FindCommonEdgeFromNeighbour(handle.m_pCurrent, neighbour);
          if (entry == nullptr) {
            LogWorldPoint("TINModel - Walk - Handle point(%.15lg,%.15lg)", handle.m_dLastX, handle.m_dLastY);
            WriteTraceIfEnabled(Trace(eTraceError), "TINModel - Walk - End point(%.15lg,%.15lg,%.15lg)", worldX, worldY,
                                worldZ);
          }
          if (!neighbour->IsComplete()) {  // the copy reached has lost an edge: leave here
            px = exit.m_dX;
            py = exit.m_dY;
            leftSurface = true;
            break;
          }
        }
        setCurrent(neighbour);
        if (tracing) LogTriangleOutline(neighbour, nullptr);
        const CSurfaceCrossing next = FindExitEdge(neighbour, px, py, tx, ty, entry);
        if (next.m_pEdge == nullptr) {
          exit.m_pEdge = nullptr;
        } else if (std::fabs(next.m_dX - exit.m_dX) >= kSamePoint || std::fabs(next.m_dY - exit.m_dY) >= kSamePoint) {
          exit = next;
        } else if (neighbour->ContainsPoint(tx, ty)) {
          exit.m_pEdge = nullptr;  // stuck at a vertex, and the target is here
        } else {
          exit.m_pEdge = next.m_pEdge;
        }
      }
      if (!leftSurface && !handle.m_pCurrent->ContainsPoint(tx, ty)) {
        // Stuck at a vertex with the segment running along an edge: go on from inside the
        // triangle reached, off every line through that vertex.
        const C3DCoord inner = handle.m_pCurrent->GetInteriorPoint();
        px = inner.x;
        py = inner.y;
        if (++totalSteps > limit) {
          logLoop("TINModel - Walk - loop detected - From (%.15lg,%.15lg) to (%.15lg,%.15lg)");
          return nullptr;
        }
        continue;
      }
      if (!leftSurface) {
        if (tx == exit.m_dX && ty == exit.m_dY) {
          const C3DCoord inner = handle.m_pCurrent->GetInteriorPoint();
          handle.m_dLastX = inner.x;
          handle.m_dLastY = inner.y;
        } else {
          handle.m_dLastX = tx;
          handle.m_dLastY = ty;
        }
        return handle.m_bInside ? handle.m_pCurrent : nullptr;
      }
    }
    // Off the surface (or just left it at px, py): where does the line to the target come back?
    if (++totalSteps > limit) {
      logLoop("TINModel - Walk - loop detected - From (%.15lg,%.15lg) to (%.15lg,%.15lg)");
      return nullptr;
    }
    const CSurfaceCrossing crossing = FindBoundaryCrossing(px, py, tx, ty, lastExit);
    if (crossing.m_pEdge == nullptr) break;
    if (crossing.m_pEdge->m_pFirst->ContainsPoint(tx, ty)) {
      // The target lies on the outline, in the triangle of the edge it crosses last.
      setCurrent(crossing.m_pEdge->m_pFirst);
      handle.m_bInside = true;
      handle.m_dLastX = tx;
      handle.m_dLastY = ty;
      return handle.m_pCurrent;
    }
    // An even count means the target is off the surface, unless the line meets the outline at a
    // vertex (it may run along an edge there, which no count sees): then enter and walk.
    if (!IsPaged() && !crossing.m_bOddCount && !crossing.m_bThroughVertex) {
      setCurrent(crossing.m_pEdge->m_pFirst);
      break;
    }
    handle.m_bInside = true;
    setCurrent(crossing.m_pEdge->m_pFirst);
    const C3DCoord inner = handle.m_pCurrent->GetInteriorPoint();
    px = inner.x;
    py = inner.y;
    lastExit = nullptr;
  }
  handle.m_bInside = false;
  handle.m_dLastX = tx;
  handle.m_dLastY = ty;
  return nullptr;
}

void CTINModel::DesignElevations(const CTINTriangle* start, double startX, double startY, double endX, double endY,
                                 std::vector<C3DCoord>& points) const {
  if (start == nullptr) return;
  const double s0x = startX - m_dOriginX;
  const double s0y = startY - m_dOriginY;
  const double s1x = endX - m_dOriginX;
  const double s1y = endY - m_dOriginY;
  CTINTriangle* current = const_cast<CTINTriangle*>(start);
  const CTriangleEdge* excluded = nullptr;
  // Each triangle along a straight line is entered once; more steps mean a damaged surface.
  for (size_t step = 0; step <= GetWalkStepLimit(); ++step) {
    const CSurfaceCrossing exit = FindExitEdge(current, s0x, s0y, s1x, s1y, excluded);
    if (exit.m_pEdge == nullptr) {
      if (!current->ContainsPoint(s1x, s1y)) return;
      const double z = HeightOnPlane(current, current->GetNormal(), s1x, s1y);
      if (z != kNoValue) points.push_back({endX, endY, z});
      return;
    }
    points.push_back({exit.m_dX + m_dOriginX, exit.m_dY + m_dOriginY, exit.m_pEdge->HeightAlongEdge(exit.m_dT)});
    CTINTriangle* neighbour = exit.m_pEdge->GetOther(current);
    if (neighbour == nullptr || !neighbour->IsComplete()) return;
    excluded = exit.m_pEdge;
    if (neighbour->GetOwner() != current->GetOwner()) {
      excluded = FindCommonEdgeFromNeighbour(current, neighbour);
      if (excluded == nullptr) {
        WriteTraceIfEnabled(Trace(eTraceError), "TINModel - DesignElevations - Start point (%.15lg,%.15lg)", startX,
                            startY);
        WriteTraceIfEnabled(Trace(eTraceError), "TINModel - DesignElevations - End   point (%.15lg,%.15lg)", endX,
                            endY);
        return;
      }
      if (!neighbour->IsComplete()) return;
    }
    current = neighbour;
  }
}

CTriangleEdge* CTINModel::FindCommonEdgeFromNeighbour(const CTINTriangle* triangle, CTINTriangle*& neighbour) {
  CTINTriangle* const firstTriangle = const_cast<CTINTriangle*>(triangle);
  CTINTriangle* const firstNeighbour = neighbour;
  CTINTriangle* t = firstTriangle;
  CTINTriangle* n = firstNeighbour;
  while (n->GetOwner() != t->GetOwner()) {
    t = NextCopy(t);
    if (t != firstTriangle) continue;
    n = NextCopy(n);
    if (n != firstNeighbour) continue;
    WriteTraceIfEnabled(Trace(eTraceFatal), "FindCommonEdgeFromNeighbour failed!");
    auto logCopies = [](CTINTriangle* first, const char* format) {
      CTINTriangle* copy = first;
      do {
        const CTINModel* owner = copy->GetOwner();
        WriteTraceIfEnabled(Trace(eTraceFatal), format, Identity(copy), Identity(owner),
                            owner != nullptr ? owner->GetTileOriginX() : 0.0,
                            owner != nullptr ? owner->GetTileOriginY() : 0.0);
        if (owner != nullptr) owner->LogTriangleOutline(copy, nullptr);
        copy = NextCopy(copy);
      } while (copy != first);
    };
    logCopies(firstTriangle, "FindCommonEdgeFromNeighbour: Triangle = %x, Owner = %x [%.15lg, %.15lg]");
    logCopies(firstNeighbour, "FindCommonEdgeFromNeighbour: Neighbour Triangle = %x, Owner = %x [%.15lg, %.15lg]");
    return nullptr;
  }
  neighbour = n;
  for (CTriangleEdge* edge : n->m_apEdges)
    if (edge != nullptr && edge->GetOther(n) == t) return edge;
  return nullptr;
}

void CTINModel::LogTriangleOutline(const CTINTriangle* triangle, const char* prefix) const {
  std::string line = prefix != nullptr ? std::string(prefix) + " line " : std::string("line ");
  char text[96];
  for (int k = 0; k < 3; ++k) {
    const C3DCoord* v = triangle->GetVertex(k);
    snprintf(text, sizeof text, "%.5lf,%.5lf ", v->x + m_dOriginX, v->y + m_dOriginY);
    line += text;
  }
  line += "close";
  WriteTraceIfEnabled(Trace(eTraceInfo), "%s", line.c_str());
}
