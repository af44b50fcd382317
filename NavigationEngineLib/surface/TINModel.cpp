#include "NavigationEngineLib/surface/TINModel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <new>
#include <string>
#include <type_traits>

#include "SharedLib/trace/Trace.h"
#include "host/kernel/Memory.h"

namespace {

TraceHandle Trace(ETraceLevel level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

// Crossings closer than this in x and in y are one point (a walk stuck at a vertex).
constexpr double kSamePoint = 1e-10;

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
  m_bWalkLinksCurrent = false;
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
  m_bWalkLinksCurrent = false;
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
  MakeStartGrid();
  m_bIndexCurrent.store(true, std::memory_order_release);
}

void CTINModel::MakeStartGrid() const {
  CStartGrid& grid = m_startGrid;
  grid.m_vecTriangles = {};
  grid.m_nColumns = grid.m_nRows = 0;
  grid.m_charge.Reset();
  const size_t count = m_triangles.GetCount();
  // Paged tiles walk from tile to tile: a jump inside one tile would leave the others out.
  if (IsPaged() || count < 64 || count >= kNoStart) return;
  const CWorldRect area = GetIndexExtents();
  const double width = area.m_dMaxX - area.m_dMinX, height = area.m_dMaxY - area.m_dMinY;
  if (!(width > 0 && height > 0)) return;
  // About four triangles a cell.
  const double cell = std::sqrt(width * height / (static_cast<double>(count) / 4));
  const double columns = std::ceil(width / cell), rows = std::ceil(height / cell);
  if (!(cell > 0) || columns * rows > static_cast<double>(count)) return;
  const auto cells = static_cast<size_t>(columns * rows);
  if (!grid.m_charge.Add(cells * sizeof(uint32_t))) return;
  try {
    grid.m_vecTriangles.assign(cells, kNoStart);
  } catch (const std::bad_alloc&) {
    grid.m_charge.Reset();
    return;
  }
  grid.m_dMinX = area.m_dMinX;
  grid.m_dMinY = area.m_dMinY;
  grid.m_dCell = cell;
  grid.m_nColumns = static_cast<uint32_t>(columns);
  grid.m_nRows = static_cast<uint32_t>(rows);
  for (size_t i = 0; i < count; ++i) {
    const CTINTriangle& triangle = m_triangles[i];
    if (!triangle.IsComplete()) continue;
    const C3DCoord inner = triangle.GetInteriorPoint();
    const double column = std::floor((inner.x - grid.m_dMinX) / cell),
                 row = std::floor((inner.y - grid.m_dMinY) / cell);
    if (!(column >= 0 && column < columns && row >= 0 && row < rows)) continue;
    uint32_t& start = grid.m_vecTriangles[static_cast<size_t>(row) * grid.m_nColumns + static_cast<size_t>(column)];
    if (start == kNoStart) start = static_cast<uint32_t>(i);
  }
}

void CTINModel::JumpTowards(CTINDesignLocationHandle& handle, double x, double y) const {
  if (handle.m_dLastX == kNoValue || handle.m_dLastY == kNoValue) return;
  EnsureEdgeIndex();
  const CStartGrid& grid = m_startGrid;
  if (grid.m_nColumns == 0) return;
  const double far = 3 * grid.m_dCell;
  const double dx = x - handle.m_dLastX, dy = y - handle.m_dLastY;
  const double distance2 = dx * dx + dy * dy;
  if (!(distance2 > far * far)) return;
  const double column = std::floor((x - grid.m_dMinX) / grid.m_dCell),
               row = std::floor((y - grid.m_dMinY) / grid.m_dCell);
  if (!(column >= 0 && column < grid.m_nColumns && row >= 0 && row < grid.m_nRows)) return;
  const uint32_t start = grid.m_vecTriangles[static_cast<size_t>(row) * grid.m_nColumns + static_cast<size_t>(column)];
  if (start == kNoStart) return;
  CTINTriangle* triangle = const_cast<CTINTriangle*>(&m_triangles[start]);
  if (triangle == handle.m_pCurrent) return;
  // The walk goes on from inside the start triangle, as from a handle given only a triangle.
  const C3DCoord inner = triangle->GetInteriorPoint();
  handle.m_pCurrent = triangle;
  handle.m_nTriangleIndex = start;
  handle.m_dLastX = inner.x;
  handle.m_dLastY = inner.y;
  handle.m_bInside = true;
  handle.m_bNormalValid = false;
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

// What the walk reads of one triangle of a whole model. Vertices are numbers in the model's
// vertex array, in the triangle's own order (V0 is GetVertex(0)); each across word describes
// edge k (Vk -> Vk+1) in the kAcross* bits below.
struct CTriangleLinks {
  uint32_t m_anVertex[3];
  uint32_t m_anAcross[3];
};

// A vertex as the walk reads it: its x and y, copied from the model's vertex, in a block of its
// own (denser than the vertices, so that more of a machine's neighbourhood stays in the caches).
struct CWalkPoint {
  double x, y;
};

// A side of a triangle between two walk points, with the edge objects' arithmetic.
struct CWalkSide {
  const CWalkPoint* m_pA;
  const CWalkPoint* m_pB;
  ESideOfEdge SideOfEdge(double x, double y) const { return SideOfSegment(*m_pA, *m_pB, x, y); }
  bool IntersectSegments(double s0x, double s0y, double s1x, double s1y, EIntersectMode mode, double& x, double& y,
                         double& u, double& t) const {
    return IntersectSegment(*m_pA, *m_pB, s0x, s0y, s1x, s1y, mode, x, y, u, t);
  }
};

namespace {

constexpr uint32_t kAcrossTriangle = 0x0FFFFFFF;  // the triangle across the edge; all set: none
constexpr uint32_t kNoTriangle = kAcrossTriangle;
constexpr int kAcrossSlotShift = 28;            // the edge's place (0 .. 2) in that triangle
constexpr uint32_t kAcrossFirst = 1u << 30;     // this triangle made the edge: it runs Vk -> Vk+1
constexpr uint32_t kAcrossBoundary = 1u << 31;  // the edge has no second triangle
constexpr uint32_t kNoEdge = 0xFFFFFFFF;

// Finds the number of an element of a chunked array from its address: the chunks sorted by
// address, searched by halves.
template <typename T>
class CChunkLocator {
 public:
  explicit CChunkLocator(const CChunkedArray<T>& array) : m_nCount(array.GetCount()) {
    const size_t chunks = (m_nCount + CChunkedArray<T>::kChunkSize - 1) / CChunkedArray<T>::kChunkSize;
    m_vecChunks.resize(chunks);
    for (size_t c = 0; c < chunks; ++c)
      m_vecChunks[c] = {reinterpret_cast<uintptr_t>(&array[c * CChunkedArray<T>::kChunkSize]), c};
    std::sort(m_vecChunks.begin(), m_vecChunks.end());
  }
  static uint64_t GetBytesFor(size_t count) {
    return (count / CChunkedArray<T>::kChunkSize + 1) * sizeof(std::pair<uintptr_t, size_t>);
  }

  // `near` (in and out) is where in the sorted chunks to look first: surfaces list neighbouring
  // triangles and vertices close together, so a run of lookups mostly stays in one chunk.
  bool Find(const T* element, uint32_t& index, size_t& near) const {
    constexpr uintptr_t kChunkBytes = CChunkedArray<T>::kChunkSize * sizeof(T);
    const auto address = reinterpret_cast<uintptr_t>(element);
    auto it = m_vecChunks.begin() + static_cast<ptrdiff_t>(near < m_vecChunks.size() ? near : 0);
    if (it == m_vecChunks.end() || address < it->first || address - it->first >= kChunkBytes) {
      it = std::upper_bound(m_vecChunks.begin(), m_vecChunks.end(), std::make_pair(address, SIZE_MAX));
      if (it == m_vecChunks.begin()) return false;
      --it;
      near = static_cast<size_t>(it - m_vecChunks.begin());
    }
    const uintptr_t offset = address - it->first;
    if (offset % sizeof(T) != 0 || offset / sizeof(T) >= CChunkedArray<T>::kChunkSize) return false;
    const size_t found = it->second * CChunkedArray<T>::kChunkSize + offset / sizeof(T);
    if (found >= m_nCount) return false;
    index = static_cast<uint32_t>(found);
    return true;
  }
  bool Find(const T* element, uint32_t& index) const {
    size_t near = 0;
    return Find(element, index, near);
  }

 private:
  std::vector<std::pair<uintptr_t, size_t>> m_vecChunks;  // chunk address, chunk number
  size_t m_nCount;
};

// Starts fetching the cache line at `p` for reading. An asm statement, not __builtin_prefetch:
// GCC's dead-code pass drops the builtin from the walk once it is inlined there.
inline void PrefetchForRead(const void* p) {
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(p)));
#else
  __builtin_prefetch(p);
#endif
}

// A crossing as the walk keeps it: the edge left through (or none) and where.
template <typename TEdge>
struct CWalkCrossing {
  TEdge m_edge;
  double m_dX = kNoValue;
  double m_dY = kNoValue;
};

}  // namespace

// One block each for the records and the points: a step then reads them without going through
// a chunk table. Large blocks (host/kernel/Memory.h): a machine's walk reads them at scattered
// places, and huge pages spare it most of the address-translation misses.
struct CLargeBlockDeleter {
  void operator()(void* block) const { host::FreeLargeBlock(block); }
};
template <typename T>
using CLargeBlock = std::unique_ptr<T[], CLargeBlockDeleter>;
// Trivial records: the block's bytes are the objects.
template <typename T>
CLargeBlock<T> MakeLargeBlock(size_t count) {
  static_assert(std::is_trivial_v<T>);
  return CLargeBlock<T>(static_cast<T*>(host::AllocateLargeBlock(count * sizeof(T))));
}

struct CTINModel::CWalkLinks {
  explicit CWalkLinks(const CChunkedArray<CTINTriangle>& triangles) : m_locator(triangles) {}
  CLargeBlock<CTriangleLinks> m_pRecords;  // by triangle number
  CLargeBlock<CWalkPoint> m_pPoints;       // by vertex number
  CChunkLocator<CTINTriangle> m_locator;
  CDesignMemoryCharge m_charge;  // all of the above
};

// The walk over the triangle and edge objects: paged tiles, whose triangles link to copies in
// other tiles, and whole models without links.
class CTINModel::CObjectTopology {
 public:
  using Triangle = CTINTriangle*;
  using Edge = const CTriangleEdge*;
  using Crossing = CWalkCrossing<Edge>;
  static constexpr Edge kNone = nullptr;
  static constexpr bool kMayCrossTiles = true;

  explicit CObjectTopology(const CTINModel& model) : m_model(model) {}
  bool IsPaged() const { return m_model.IsPaged(); }
  static CTINTriangle* GetPointer(Triangle triangle) { return triangle; }
  static void Store(CTINDesignLocationHandle& handle, Triangle triangle) { handle.m_pCurrent = triangle; }
  static bool FromObject(CTINTriangle* object, Triangle& triangle) {
    triangle = object;
    return true;
  }
  static const CTriangleEdge* GetEdgeObject(Edge edge) { return edge; }
  static bool Contains(Triangle triangle, double x, double y) { return triangle->ContainsPoint(x, y); }
  static C3DCoord GetInteriorPoint(Triangle triangle) { return triangle->GetInteriorPoint(); }
  static Crossing FindExit(Triangle triangle, double s0x, double s0y, double s1x, double s1y, Edge excluded) {
    const CSurfaceCrossing exit = FindExitEdge(triangle, s0x, s0y, s1x, s1y, excluded);
    return Crossing{exit.m_pEdge, exit.m_dX, exit.m_dY};
  }
  // The triangle across the edge, or none (also for one that is not complete).
  static Triangle GetAcross(Edge edge, Triangle triangle) {
    CTINTriangle* neighbour = edge->GetOther(triangle);
    return neighbour != nullptr && neighbour->IsComplete() ? neighbour : nullptr;
  }
  static bool IsNone(Triangle triangle) { return triangle == nullptr; }
  static void PrefetchAcross(Triangle) {}

 private:
  const CTINModel& m_model;
};

// The walk over a whole model's links: each step reads the record of the triangle entered and
// its one new vertex, where the objects take the triangle, two or three edges and the vertex.
// An edge is named by the triangle that the walk leaves through it and its place there
// (4 t + k). The arithmetic is the objects' own, on the same points in the same order, so both
// walks end in the same triangle at the same point.
class CTINModel::CLinkedTopology {
 public:
  using Triangle = uint32_t;
  using Edge = uint32_t;
  using Crossing = CWalkCrossing<Edge>;
  static constexpr Edge kNone = kNoEdge;
  static constexpr bool kMayCrossTiles = false;

  CLinkedTopology(const CTINModel& model, const CWalkLinks& links)
      : m_triangles(model.m_triangles),
        m_pVertexChunks(model.m_pVertices->GetChunks()),
        m_pRecords(links.m_pRecords.get()),
        m_pPoints(links.m_pPoints.get()),
        m_links(links) {}
  static constexpr bool IsPaged() { return false; }
  CTINTriangle* GetPointer(Triangle triangle) const { return const_cast<CTINTriangle*>(&m_triangles[triangle]); }
  void Store(CTINDesignLocationHandle& handle, Triangle triangle) const {
    handle.m_pCurrent = GetPointer(triangle);
    handle.m_nTriangleIndex = triangle;
  }
  bool FromObject(const CTINTriangle* object, Triangle& triangle) const {
    return m_links.m_locator.Find(object, triangle);
  }
  const CTriangleEdge* GetEdgeObject(Edge edge) const {
    return edge == kNoEdge ? nullptr : m_triangles[edge >> 2].m_apEdges[edge & 3];
  }
  bool Contains(Triangle triangle, double x, double y) const {
    const CTriangleLinks& links = Record(triangle);
    const CSides& sides = GetSides(triangle, links);
    for (int k = 0; k < 3; ++k) {
      const bool first = (links.m_anAcross[k] & kAcrossFirst) != 0;
      const ESideOfEdge side = sides.m_aSide[k].SideOfEdge(x, y);
      if (first ? side == eSideLeft : side == eSideRight) return false;
    }
    return true;
  }
  C3DCoord GetInteriorPoint(Triangle triangle) const {
    const CTriangleLinks& links = Record(triangle);
    // The first edge's ends in its own direction, as the objects hold them.
    const bool first = (links.m_anAcross[0] & kAcrossFirst) != 0;
    const C3DCoord& a = Vertex(links.m_anVertex[first ? 0 : 1]);
    const C3DCoord& b = Vertex(links.m_anVertex[first ? 1 : 0]);
    const C3DCoord& c = Vertex(links.m_anVertex[2]);
    return {((a.x + b.x) / 2 + c.x) / 2, ((a.y + b.y) / 2 + c.y) / 2, ((a.z + b.z) / 2 + c.z) / 2};
  }
  // As FindExitEdge: the crossing nearest the segment's end, a tie replacing only a boundary edge.
  Crossing FindExit(Triangle triangle, double s0x, double s0y, double s1x, double s1y, Edge excluded) const {
    const CTriangleLinks& links = Record(triangle);
    // The excluded edge is the one entered through: its place here is in the triangle left.
    int skip = -1;
    if (excluded != kNoEdge)
      skip = static_cast<int>(Record(excluded >> 2).m_anAcross[excluded & 3] >> kAcrossSlotShift) & 3;
    const CSides& sides = GetSides(triangle, links);
    Crossing best{kNoEdge};
    double bestU = 0;
    bool bestOnBoundary = false;
    for (int k = 0; k < 3; ++k) {
      if (k == skip) continue;
      double x, y, u, t;
      if (!sides.m_aSide[k].IntersectSegments(s0x, s0y, s1x, s1y, eIntersectWithinBoth, x, y, u, t)) continue;
      if (best.m_edge == kNoEdge || u > bestU || (u == bestU && bestOnBoundary)) {
        best = Crossing{4 * triangle + static_cast<uint32_t>(k), x, y};
        bestU = u;
        bestOnBoundary = (links.m_anAcross[k] & kAcrossBoundary) != 0;
      }
    }
    return best;
  }
  // The walk names an edge by the triangle it stands in, so `triangle` is that one.
  Triangle GetAcross(Edge edge, Triangle) const { return Record(edge >> 2).m_anAcross[edge & 3] & kAcrossTriangle; }
  static bool IsNone(Triangle triangle) { return triangle == kNoTriangle; }
  // Starts fetching the records of the triangles across the edges: the walk goes on into one of
  // them, in this query or (along a machine's path) in one of the next. (Their new vertices are
  // not asked for: that waits for the records, and costs more than it saves.)
  void PrefetchAcross(Triangle triangle) const {
    const CTriangleLinks& links = Record(triangle);
    PrefetchRecord(links.m_anAcross[0]);
    PrefetchRecord(links.m_anAcross[1]);
    PrefetchRecord(links.m_anAcross[2]);
  }

 private:
  // The edges as their objects run: edge k goes Vk -> Vk+1 when this triangle made it, else the
  // other way.
  struct CSides {
    CWalkSide m_aSide[3];
  };
  // The last triangle's are kept: the walk tests each triangle it stands in twice or more.
  const CSides& GetSides(Triangle triangle, const CTriangleLinks& links) const {
    if (triangle == m_nSidesOf) return m_sides;
    m_nSidesOf = triangle;
    const CWalkPoint* v[3] = {&m_pPoints[links.m_anVertex[0]], &m_pPoints[links.m_anVertex[1]],
                              &m_pPoints[links.m_anVertex[2]]};
    CSides& sides = m_sides;
    for (int k = 0; k < 3; ++k) {
      const CWalkPoint* start = v[k];
      const CWalkPoint* end = v[k == 2 ? 0 : k + 1];
      sides.m_aSide[k] = (links.m_anAcross[k] & kAcrossFirst) != 0 ? CWalkSide{start, end} : CWalkSide{end, start};
    }
    return sides;
  }

  void PrefetchRecord(uint32_t across) const {
    if ((across & kAcrossTriangle) != kNoTriangle) PrefetchForRead(&Record(across & kAcrossTriangle));
  }
  const C3DCoord& Vertex(uint32_t index) const {
    return m_pVertexChunks[index / CChunkedArray<C3DCoord>::kChunkSize][index % CChunkedArray<C3DCoord>::kChunkSize];
  }
  const CTriangleLinks& Record(uint32_t triangle) const { return m_pRecords[triangle]; }

  const CChunkedArray<CTINTriangle>& m_triangles;
  const std::unique_ptr<C3DCoord[]>* const m_pVertexChunks;
  const CTriangleLinks* const m_pRecords;
  const CWalkPoint* const m_pPoints;
  const CWalkLinks& m_links;
  mutable Triangle m_nSidesOf = kNoTriangle;
  mutable CSides m_sides;
};

const CTINModel::CWalkLinks* CTINModel::GetWalkLinks() const {
  if (m_bWalkLinksCurrent.load(std::memory_order_acquire)) return m_pWalkLinks.get();
  std::lock_guard<std::mutex> hold(m_indexLock);
  if (!m_bWalkLinksCurrent.load(std::memory_order_relaxed)) {
    m_pWalkLinks.reset();
    m_pWalkLinks = MakeWalkLinks();
    m_bWalkLinksCurrent.store(true, std::memory_order_release);
  }
  return m_pWalkLinks.get();
}

std::unique_ptr<CTINModel::CWalkLinks> CTINModel::MakeWalkLinks() const {
  const size_t count = m_triangles.GetCount();
  if (IsPaged() || !m_bValid || m_pVertices == nullptr || count == 0 || count >= kNoTriangle ||
      m_pVertices->GetCount() > UINT32_MAX)
    return nullptr;
  CDesignMemoryCharge vertexLocatorCharge;
  auto links = std::make_unique<CWalkLinks>(m_triangles);
  const size_t vertexCount = m_pVertices->GetCount();
  const uint64_t blocks = count * sizeof(CTriangleLinks) + vertexCount * sizeof(CWalkPoint);
  if (!links->m_charge.Add(CChunkLocator<CTINTriangle>::GetBytesFor(count) + blocks) ||
      !vertexLocatorCharge.Add(CChunkLocator<C3DCoord>::GetBytesFor(vertexCount)) ||
      !(links->m_pRecords = MakeLargeBlock<CTriangleLinks>(count)) ||
      !(links->m_pPoints = MakeLargeBlock<CWalkPoint>(vertexCount))) {
    WriteTraceIfEnabled(Trace(eTraceInfo), "TIN model: no design memory for the walk's triangle links");
    return nullptr;
  }
  for (size_t v = 0; v < vertexCount; ++v) {
    const C3DCoord& vertex = (*m_pVertices)[v];
    links->m_pPoints[v] = CWalkPoint{vertex.x, vertex.y};
  }
  const CChunkLocator<C3DCoord> vertices(*m_pVertices);
  size_t nearVertex = 0, nearTriangle = 0;
  // Links answer for the objects only where each triangle holds three different edges, each edge
  // runs between the triangle's vertices as its direction says, and the triangle across holds the
  // edge once: what a damaged or folded surface breaks is walked through the objects.
  for (size_t i = 0; i < count; ++i) {
    const CTINTriangle* triangle = &m_triangles[i];
    CTriangleLinks& record = links->m_pRecords[i];
    const CTriangleEdge* const* edges = triangle->m_apEdges;
    if (!triangle->IsComplete() || edges[0] == edges[1] || edges[1] == edges[2] || edges[0] == edges[2]) return nullptr;
    for (int k = 0; k < 3; ++k) {
      const CTriangleEdge* edge = edges[k];
      const bool first = edge->m_pFirst == triangle;
      if (!first && edge->m_pSecond != triangle) return nullptr;
      // Where the edge ends must be where the next one starts.
      const C3DCoord* end = first ? edge->m_pB : edge->m_pA;
      if (end != triangle->GetVertex(k == 2 ? 0 : k + 1)) return nullptr;
      if (!vertices.Find(triangle->GetVertex(k), record.m_anVertex[k], nearVertex)) return nullptr;
      uint32_t across = kNoTriangle;
      uint32_t slot = 0;
      if (const CTINTriangle* neighbour = edge->GetOther(triangle)) {
        if (!neighbour->IsComplete() || !links->m_locator.Find(neighbour, across, nearTriangle)) return nullptr;
        int holding = 0;
        for (uint32_t j = 0; j < 3; ++j)
          if (neighbour->m_apEdges[j] == edge) {
            slot = j;
            ++holding;
          }
        if (holding != 1) return nullptr;
      }
      record.m_anAcross[k] = across | slot << kAcrossSlotShift | (first ? kAcrossFirst : 0) |
                             (edge->m_pSecond == nullptr ? kAcrossBoundary : 0);
    }
  }
  return links;
}

CTINTriangle* CTINModel::Walk(CTINDesignLocationHandle& handle, double worldX, double worldY, double worldZ) const {
  if (worldX == kNoValue || worldY == kNoValue || handle.m_pCurrent == nullptr) return nullptr;
  JumpTowards(handle, worldX - m_dOriginX, worldY - m_dOriginY);
  // Paged tiles have no links.
  if (const CWalkLinks* links = GetWalkLinks()) {
    uint32_t& start = handle.m_nTriangleIndex;
    if ((start < m_triangles.GetCount() && &m_triangles[start] == handle.m_pCurrent) ||
        links->m_locator.Find(handle.m_pCurrent, start))
      return WalkOn(CLinkedTopology(*this, *links), start, handle, worldX, worldY, worldZ);
  }
  return WalkOn(CObjectTopology(*this), handle.m_pCurrent, handle, worldX, worldY, worldZ);
}

template <typename TTopology>
CTINTriangle* CTINModel::WalkOn(const TTopology& topology, typename TTopology::Triangle current,
                                CTINDesignLocationHandle& handle, double worldX, double worldY, double worldZ) const {
  using Triangle = typename TTopology::Triangle;
  using Edge = typename TTopology::Edge;
  using Crossing = typename TTopology::Crossing;
  constexpr Edge kNone = TTopology::kNone;
  const double tx = worldX - m_dOriginX;
  const double ty = worldY - m_dOriginY;
  if (handle.m_dLastX == kNoValue || handle.m_dLastY == kNoValue) {
    // A handle given only a starting triangle starts from inside it.
    const C3DCoord inner = topology.GetInteriorPoint(current);
    handle.m_dLastX = inner.x;
    handle.m_dLastY = inner.y;
    handle.m_bInside = true;
  }
  if (handle.m_dLastX == tx && handle.m_dLastY == ty) return handle.m_bInside ? handle.m_pCurrent : nullptr;
  topology.PrefetchAcross(current);
  if (topology.Contains(current, tx, ty)) {
    handle.m_bInside = true;
    handle.m_dLastX = tx;
    handle.m_dLastY = ty;
    return handle.m_pCurrent;
  }

  auto logLoop = [&](const char* text) {
    WriteTraceIfEnabled(Trace(eTraceError), text, handle.m_dLastX + m_dOriginX, handle.m_dLastY + m_dOriginY, worldX,
                        worldY);
  };
  auto setCurrent = [&](Triangle triangle) {
    current = triangle;
    topology.Store(handle, triangle);
    handle.m_bNormalValid = false;
  };
  // Triangles of a whole model all have one owner; only paged tiles cross to another.
  const bool paged = topology.IsPaged();
  const size_t limit = GetWalkStepLimit();
  size_t totalSteps = 0;
  unsigned count = 0;
  bool tracing = false;
  Triangle remembered{};
  bool haveRemembered = false;
  Edge lastExit = kNone;
  double px = handle.m_dLastX;
  double py = handle.m_dLastY;
  for (;;) {
    if (handle.m_bInside) {
      Crossing exit = topology.FindExit(current, px, py, tx, ty, kNone);
      bool leftSurface = false;
      while (exit.m_edge != kNone) {
        if (++count == 10000) {
          logLoop("TINModel - Walk - 10000 triangles - From (%.15lg,%.15lg) to (%.15lg,%.15lg)");
          count = 0;
          tracing = true;
        }
        // A cycle of up to 16 triangles meets the one remembered; a longer one meets the bound
        // on the number of triangles a walk may enter.
        if ((haveRemembered && current == remembered) || ++totalSteps > limit) {
          logLoop("TINModel - Walk - loop detected - From (%.15lg,%.15lg) to (%.15lg,%.15lg)");
          return nullptr;
        }
        if (count % 16 == 0) {
          remembered = current;
          haveRemembered = true;
        }
        Triangle neighbour = topology.GetAcross(exit.m_edge, current);
        lastExit = exit.m_edge;
        if (TTopology::IsNone(neighbour) && topology.Contains(current, tx, ty)) {
          exit.m_edge = kNone;  // the target lies on the outline of this triangle
          break;
        }
        if (TTopology::IsNone(neighbour)) {
          px = exit.m_dX;
          py = exit.m_dY;
          leftSurface = true;
          break;
        }
        Edge entry = exit.m_edge;
        if constexpr (TTopology::kMayCrossTiles) {
          if (paged && neighbour->GetOwner() != current->GetOwner()) {
            entry = FindCommonEdgeFromNeighbour(current, neighbour);
            if (entry == nullptr) {
              LogWorldPoint("TINModel - Walk - Handle point(%.15lg,%.15lg)", handle.m_dLastX, handle.m_dLastY);
              WriteTraceIfEnabled(Trace(eTraceError), "TINModel - Walk - End point(%.15lg,%.15lg,%.15lg)", worldX,
                                  worldY, worldZ);
            }
            if (!neighbour->IsComplete()) {  // the copy reached has lost an edge: leave here
              px = exit.m_dX;
              py = exit.m_dY;
              leftSurface = true;
              break;
            }
          }
        }
        setCurrent(neighbour);
        topology.PrefetchAcross(neighbour);
        if (tracing) LogTriangleOutline(topology.GetPointer(neighbour), nullptr);
        const Crossing next = topology.FindExit(neighbour, px, py, tx, ty, entry);
        if (next.m_edge == kNone) {
          exit.m_edge = kNone;
        } else if (std::fabs(next.m_dX - exit.m_dX) >= kSamePoint || std::fabs(next.m_dY - exit.m_dY) >= kSamePoint) {
          exit = next;
        } else if (topology.Contains(neighbour, tx, ty)) {
          exit.m_edge = kNone;  // stuck at a vertex, and the target is here
        } else {
          exit.m_edge = next.m_edge;
        }
      }
      if (!leftSurface && !topology.Contains(current, tx, ty)) {
        // Stuck at a vertex with the segment running along an edge: go on from inside the
        // triangle reached, off every line through that vertex.
        const C3DCoord inner = topology.GetInteriorPoint(current);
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
          const C3DCoord inner = topology.GetInteriorPoint(current);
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
    const CSurfaceCrossing crossing = FindBoundaryCrossing(px, py, tx, ty, topology.GetEdgeObject(lastExit));
    Triangle entered{};
    if (crossing.m_pEdge == nullptr || !topology.FromObject(crossing.m_pEdge->m_pFirst, entered)) break;
    if (topology.Contains(entered, tx, ty)) {
      // The target lies on the outline, in the triangle of the edge it crosses last.
      setCurrent(entered);
      handle.m_bInside = true;
      handle.m_dLastX = tx;
      handle.m_dLastY = ty;
      return handle.m_pCurrent;
    }
    // An even count means the target is off the surface, unless the line meets the outline at a
    // vertex (it may run along an edge there, which no count sees): then enter and walk.
    if (!paged && !crossing.m_bOddCount && !crossing.m_bThroughVertex) {
      setCurrent(entered);
      break;
    }
    handle.m_bInside = true;
    setCurrent(entered);
    const C3DCoord inner = topology.GetInteriorPoint(current);
    px = inner.x;
    py = inner.y;
    lastExit = kNone;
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
