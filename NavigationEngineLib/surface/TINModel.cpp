#include "NavigationEngineLib/surface/TINModel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>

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

namespace {

constexpr uint32_t kAcrossNumber = CTINTriangleRecord::kAcrossNumber;
constexpr int kAcrossSlotShift = CTINTriangleRecord::kAcrossSlotShift;
constexpr uint32_t kAcrossFirst = CTINTriangleRecord::kAcrossFirst;
constexpr uint32_t kAcrossBoundary = CTINTriangleRecord::kAcrossBoundary;
constexpr uint32_t kNoEdge = 0xFFFFFFFF;

int NextSide(int k) { return k == 2 ? 0 : k + 1; }

// Blocks of 2 MiB and more are large blocks (host/kernel/Memory.h): a machine's walk reads the
// records at scattered places, and huge pages spare it most of the address-translation misses.
// Smaller ones come from the heap as they are.
constexpr size_t kLargeBlock = size_t{2} << 20;
void* AllocateBlock(size_t bytes) {
  return bytes >= kLargeBlock ? host::AllocateLargeBlock(bytes) : std::malloc(bytes);
}

}  // namespace

// Both kinds of block go back with free().
void CTINModel::CBlockDeleter::operator()(void* block) const { host::FreeLargeBlock(block); }

CTINModel::CTINModel() = default;
CTINModel::~CTINModel() = default;

CWorldRect CTINModel::GetIndexExtents() const {
  if (m_extents.m_bEmpty) return CWorldRect(-1, -1, 1, 1);
  return CWorldRect(m_extents.m_dMinX - m_dOriginX - 1, m_extents.m_dMinY - m_dOriginY - 1,
                    m_extents.m_dMaxX - m_dOriginX + 1, m_extents.m_dMaxY - m_dOriginY + 1);
}

void CTINModel::SetVertices(std::unique_ptr<CChunkedArray<C3DCoord>> vertices) {
  AdoptVertices(std::move(vertices));
  m_pEdgeIndex = std::make_unique<CQuadTreeContainer<CTriangleEdge>>(GetIndexExtents());
  m_bIndexCurrent = false;
}

CSpatialContainer<CTriangleEdge>* CTINModel::GetEdgeIndex() const {
  EnsureEdgeIndex();
  return m_pEdgeIndex.get();
}

bool CTINModel::GrowRecords(size_t count) {
  if (count <= m_nRecordCapacity) return true;
  if (count >= kAcrossNumber) return false;
  const uint64_t bytes = count * sizeof(CTINTriangleRecord);
  CDesignMemoryCharge charge;
  if (!charge.Add(bytes)) return false;
  std::unique_ptr<CTINTriangleRecord[], CBlockDeleter> grown(static_cast<CTINTriangleRecord*>(AllocateBlock(bytes)));
  if (grown == nullptr) return false;
  if (m_nTriangles > 0) std::memcpy(grown.get(), m_pRecords.get(), m_nTriangles * sizeof(CTINTriangleRecord));
  m_pRecords = std::move(grown);
  m_nRecordCapacity = count;
  m_recordCharge = std::move(charge);
  return true;
}

bool CTINModel::ReserveTriangles(size_t count) { return GrowRecords(count); }

void CTINModel::LogOutOfMemory() const {
  WriteTraceIfEnabled(Trace(eTraceError), "TIN model: out of design memory after %lu triangles",
                      static_cast<unsigned long>(m_nTriangles));
}

bool CTINModel::AddTriangle(uint32_t v0, uint32_t v1, uint32_t v2) {
  if (!m_bValid) return false;
  const size_t vertexCount = m_pVertices != nullptr ? m_pVertices->GetCount() : 0;
  if (v0 >= vertexCount || v1 >= vertexCount || v2 >= vertexCount) {
    m_bValid = false;
    WriteTraceIfEnabled(Trace(eTraceError), "TIN model: a triangle names a vertex beyond the %lu there are",
                        static_cast<unsigned long>(vertexCount));
    return false;
  }
  if (m_nTriangles == m_nRecordCapacity && !GrowRecords(std::max<size_t>(256, 2 * m_nRecordCapacity))) {
    m_bValid = false;
    LogOutOfMemory();
    return false;
  }
  m_bIndexCurrent = false;
  const uint32_t triangle = m_nTriangles;
  CTINTriangleRecord& record = m_pRecords[triangle];
  // Every side starts as a boundary side of its own, so that a side the heap leaves unmatched
  // below leads nowhere.
  constexpr uint32_t kOpen = kAcrossNumber | kAcrossFirst | kAcrossBoundary;
  record = CTINTriangleRecord{{v0, v1, v2}, {kOpen, kOpen, kOpen}};
  const C3DCoord &a = GetVertex(v0), &b = GetVertex(v1), &c = GetVertex(v2);
  const double area2 = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  const bool zeroArea = area2 == 0;
  try {
    for (int k = 0; k < 3; ++k) {
      const uint32_t start = record.m_anVertex[k];
      const uint32_t end = record.m_anVertex[NextSide(k)];
      const uint64_t key = uint64_t{std::min(start, end)} << 32 | std::max(start, end);
      bool shared = false;
      auto [first, last] = m_mapOpenSides.equal_range(key);
      for (auto it = first; it != last; ++it) {
        const uint32_t other = it->second >> 2;
        const int slot = static_cast<int>(it->second & 3);
        CTINTriangleRecord& candidate = m_pRecords[other];
        const uint32_t candidateStart = candidate.m_anVertex[slot];
        if (!(candidateStart == end && candidate.m_anVertex[NextSide(slot)] == start) && !zeroArea) {
          // A sliver folds onto its neighbour without making the surface fold; anything else does.
          m_bValid = false;
          const C3DCoord& at = GetVertex(candidateStart);
          WriteTraceIfEnabled(Trace(eTraceError), "TIN design contains over-vertical face at NE %.15lg, %.15lg",
                              at.y + m_dOriginY, at.x + m_dOriginX);
          continue;
        }
        candidate.m_anAcross[slot] = triangle | static_cast<uint32_t>(k) << kAcrossSlotShift | kAcrossFirst;
        record.m_anAcross[k] = other | static_cast<uint32_t>(slot) << kAcrossSlotShift;
        m_mapOpenSides.erase(it);
        shared = true;
        break;
      }
      if (shared) continue;
      m_mapOpenSides.emplace(key, triangle << 2 | static_cast<uint32_t>(k));
      ++m_nEdges;
    }
  } catch (const std::bad_alloc&) {
    // The triangle stays (its neighbours may already name it), and the model is no longer valid.
    ++m_nTriangles;
    m_bValid = false;
    LogOutOfMemory();
    return false;
  }
  ++m_nTriangles;
  return true;
}

void CTINModel::FinishTriangles() {
  decltype(m_mapOpenSides)().swap(m_mapOpenSides);
  if (m_bValid && m_nTriangles >= kOrderedFrom && !IsListedLocally() && PutInSpaceFillingOrder())
    m_bIndexCurrent = false;
  EnsureEdgeIndex();
}

namespace {

// The place of a point of the area along a Hilbert curve through a grid of 65536 x 65536 cells:
// points near each other along the curve lie near each other in the area.
uint32_t HilbertCode(const CWorldRect& area, double x, double y) {
  const auto scaled = [](double value, double low, double high) {
    const double f = high > low ? (value - low) / (high - low) : 0;
    return static_cast<uint32_t>(std::clamp(f, 0.0, 1.0) * 65535.0);
  };
  uint32_t cx = scaled(x, area.m_dMinX, area.m_dMaxX), cy = scaled(y, area.m_dMinY, area.m_dMaxY);
  uint32_t code = 0;
  for (uint32_t s = 1u << 15; s > 0; s >>= 1) {
    const uint32_t rx = (cx & s) != 0 ? 1 : 0, ry = (cy & s) != 0 ? 1 : 0;
    code += s * s * ((3 * rx) ^ ry);
    // Turn the quadrant so that the curve's lower levels run on from this one.
    if (ry == 0) {
      if (rx == 1) {
        cx = 0xFFFF - cx;
        cy = 0xFFFF - cy;
      }
      std::swap(cx, cy);
    }
  }
  return code;
}

// The new place of each element when they are sorted by their codes (ties keep their order).
std::vector<uint32_t> PlacesByCode(std::vector<uint64_t>& codes) {
  std::sort(codes.begin(), codes.end());
  std::vector<uint32_t> places(codes.size());
  for (size_t i = 0; i < codes.size(); ++i) places[codes[i] & 0xFFFFFFFF] = static_cast<uint32_t>(i);
  return places;
}

// Moves element i to places[i], following each cycle of the permutation once.
template <typename TAt>
void Permute(size_t count, const std::vector<uint32_t>& places, TAt at) {
  std::vector<bool> moved(count, false);
  for (size_t i = 0; i < count; ++i) {
    if (moved[i]) continue;
    auto carried = at(i);
    for (size_t j = i;;) {
      moved[j] = true;
      const size_t to = places[j];
      if (to == i) {
        at(i) = carried;
        break;
      }
      std::swap(carried, at(to));
      j = to;
    }
  }
}

}  // namespace

bool CTINModel::IsListedLocally() const {
  // The distances in the triangle array from about 1024 triangles spread over it to their
  // neighbours: in a file listed region by region (or row by row) most neighbours lie a few
  // records away; in one listed in no order, a third of the array away.
  std::vector<uint32_t> distances;
  const uint32_t step = std::max<uint32_t>(1, m_nTriangles / 1024);
  for (uint32_t t = 0; t < m_nTriangles; t += step)
    for (int k = 0; k < 3; ++k) {
      const uint32_t across = GetNeighbour(t, k);
      if (across != kNoTriangle) distances.push_back(across > t ? across - t : t - across);
    }
  if (distances.empty()) return true;
  const auto middle = distances.begin() + static_cast<ptrdiff_t>(distances.size() / 2);
  std::nth_element(distances.begin(), middle, distances.end());
  return *middle <= kLocalDistance;
}

bool CTINModel::PutInSpaceFillingOrder() {
  const size_t vertexCount = m_pVertices->GetCount();
  if (vertexCount > UINT32_MAX) return false;
  const CWorldRect area = GetIndexExtents();
  try {
    std::vector<uint64_t> codes(vertexCount);
    for (size_t v = 0; v < vertexCount; ++v) {
      const C3DCoord& vertex = GetVertex(static_cast<uint32_t>(v));
      codes[v] = uint64_t{HilbertCode(area, vertex.x, vertex.y)} << 32 | v;
    }
    std::vector<uint32_t> places = PlacesByCode(codes);
    CChunkedArray<C3DCoord>& vertices = *m_pVertices;
    Permute(vertexCount, places, [&](size_t i) -> C3DCoord& { return vertices[i]; });
    for (uint32_t t = 0; t < m_nTriangles; ++t)
      for (uint32_t& v : m_pRecords[t].m_anVertex) v = places[v];
    codes.resize(m_nTriangles);
    for (uint32_t t = 0; t < m_nTriangles; ++t) {
      const C3DCoord inner = GetInteriorPoint(t);
      codes[t] = uint64_t{HilbertCode(area, inner.x, inner.y)} << 32 | t;
    }
    places = PlacesByCode(codes);
    Permute(m_nTriangles, places, [&](size_t i) -> CTINTriangleRecord& { return m_pRecords[i]; });
    for (uint32_t t = 0; t < m_nTriangles; ++t)
      for (uint32_t& across : m_pRecords[t].m_anAcross)
        if ((across & kAcrossBoundary) == 0) across = (across & ~kAcrossNumber) | places[across & kAcrossNumber];
  } catch (const std::bad_alloc&) {
    // Each permutation takes its tables before it moves anything, and the vertices' new order
    // alone leaves a consistent model.
    return false;
  }
  return true;
}

void CTINModel::EnsureEdgeIndex() const {
  if (m_bIndexCurrent.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> hold(m_indexLock);
  if (m_bIndexCurrent.load(std::memory_order_relaxed)) return;
  if (m_pEdgeIndex == nullptr) m_pEdgeIndex = std::make_unique<CQuadTreeContainer<CTriangleEdge>>(GetIndexExtents());
  m_pEdgeIndex->Clear();
  m_vecBoundary = {};
  m_vecBoundarySides = {};
  m_boundaryCharge.Reset();
  size_t count = 0;
  for (uint32_t t = 0; t < m_nTriangles; ++t)
    for (uint32_t across : m_pRecords[t].m_anAcross) count += (across & kAcrossBoundary) != 0 ? 1 : 0;
  bool made = count < kAcrossNumber && m_boundaryCharge.Add(count * (sizeof(CTriangleEdge) + sizeof(uint32_t)));
  if (made) {
    try {
      m_vecBoundary.reserve(count);
      m_vecBoundarySides.reserve(count);
    } catch (const std::bad_alloc&) {
      made = false;
    }
  }
  if (!made) {
    m_boundaryCharge.Reset();
    WriteTraceIfEnabled(Trace(eTraceError), "TIN model: no design memory for the %lu boundary edges",
                        static_cast<unsigned long>(count));
  }
  // Each boundary side's across word takes its edge's number; the edges go into the index in the
  // triangles' order.
  for (uint32_t t = 0; t < m_nTriangles && made; ++t) {
    CTINTriangleRecord& record = m_pRecords[t];
    for (int k = 0; k < 3; ++k) {
      uint32_t& across = record.m_anAcross[k];
      if ((across & kAcrossBoundary) == 0) continue;
      across = (across & ~kAcrossNumber) | static_cast<uint32_t>(m_vecBoundary.size());
      CTriangleEdge edge;
      edge.m_pA = &GetVertex(record.m_anVertex[k]);
      edge.m_pB = &GetVertex(record.m_anVertex[NextSide(k)]);
      m_vecBoundary.push_back(edge);
      m_vecBoundarySides.push_back(t << 2 | static_cast<uint32_t>(k));
    }
  }
  for (CTriangleEdge& edge : m_vecBoundary) m_pEdgeIndex->Insert(edge.GetBoundingBox(), &edge);
  MakeStartGrid();
  m_bIndexCurrent.store(true, std::memory_order_release);
}

void CTINModel::MakeStartGrid() const {
  CStartGrid& grid = m_startGrid;
  grid.m_vecTriangles = {};
  grid.m_nColumns = grid.m_nRows = 0;
  grid.m_charge.Reset();
  const size_t count = m_nTriangles;
  if (count < 64) return;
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
    grid.m_vecTriangles.assign(cells, kNoTriangle);
  } catch (const std::bad_alloc&) {
    grid.m_charge.Reset();
    return;
  }
  grid.m_dMinX = area.m_dMinX;
  grid.m_dMinY = area.m_dMinY;
  grid.m_dCell = cell;
  grid.m_nColumns = static_cast<uint32_t>(columns);
  grid.m_nRows = static_cast<uint32_t>(rows);
  for (uint32_t i = 0; i < count; ++i) {
    const C3DCoord inner = GetInteriorPoint(i);
    const double column = std::floor((inner.x - grid.m_dMinX) / cell),
                 row = std::floor((inner.y - grid.m_dMinY) / cell);
    if (!(column >= 0 && column < columns && row >= 0 && row < rows)) continue;
    uint32_t& start = grid.m_vecTriangles[static_cast<size_t>(row) * grid.m_nColumns + static_cast<size_t>(column)];
    if (start == kNoTriangle) start = i;
  }
}

void CTINModel::JumpTowards(CTINDesignLocationHandle& handle, double x, double y) const {
  if (handle.m_dLastX == kNoValue || handle.m_dLastY == kNoValue) return;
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
  if (start == kNoTriangle || start == handle.m_nTriangleIndex) return;
  // The walk goes on from inside the start triangle, as from a handle given only a triangle.
  const C3DCoord inner = GetInteriorPoint(start);
  handle.m_nTriangleIndex = start;
  handle.m_dLastX = inner.x;
  handle.m_dLastY = inner.y;
  handle.m_bInside = true;
  handle.m_bNormalValid = false;
}

uint32_t CTINModel::GetNeighbour(uint32_t triangle, int k) const {
  const uint32_t across = m_pRecords[triangle].m_anAcross[k];
  return (across & kAcrossBoundary) != 0 ? kNoTriangle : across & kAcrossNumber;
}

bool CTINModel::ContainsPoint(uint32_t triangle, double x, double y) const {
  const CTINTriangleRecord& record = m_pRecords[triangle];
  for (int k = 0; k < 3; ++k) {
    const C3DCoord& start = GetVertex(record.m_anVertex[k]);
    const C3DCoord& end = GetVertex(record.m_anVertex[NextSide(k)]);
    // The side as its edge runs: from the triangle that made it.
    if ((record.m_anAcross[k] & kAcrossFirst) != 0) {
      if (SideOfSegment(start, end, x, y) == eSideLeft) return false;
    } else if (SideOfSegment(end, start, x, y) == eSideRight) {
      return false;
    }
  }
  return true;
}

C3DCoord CTINModel::GetNormal(uint32_t triangle) const {
  const CTINTriangleRecord& record = m_pRecords[triangle];
  const C3DCoord& v0 = GetVertex(record.m_anVertex[0]);
  const C3DCoord a = GetVertex(record.m_anVertex[1]) - v0;
  const C3DCoord b = GetVertex(record.m_anVertex[2]) - v0;
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

C3DCoord CTINModel::GetInteriorPoint(uint32_t triangle) const {
  const CTINTriangleRecord& record = m_pRecords[triangle];
  // The first side's ends in its edge's direction.
  const bool first = (record.m_anAcross[0] & kAcrossFirst) != 0;
  const C3DCoord& a = GetVertex(record.m_anVertex[first ? 0 : 1]);
  const C3DCoord& b = GetVertex(record.m_anVertex[first ? 1 : 0]);
  const C3DCoord& c = GetVertex(record.m_anVertex[2]);
  return {((a.x + b.x) / 2 + c.x) / 2, ((a.y + b.y) / 2 + c.y) / 2, ((a.z + b.z) / 2 + c.z) / 2};
}

bool CTINModel::IsEdgeTriangle(uint32_t triangle) const {
  const CTINTriangleRecord& record = m_pRecords[triangle];
  return std::any_of(std::begin(record.m_anAcross), std::end(record.m_anAcross),
                     [](uint32_t across) { return (across & kAcrossBoundary) != 0; });
}

double CTINModel::HeightOnPlane(uint32_t triangle, const C3DCoord& normal, double x, double y) const {
  if (normal.z == 0) return kNoValue;
  const C3DCoord& v = GetTriangleVertex(triangle, 0);
  return v.z + (normal.x * (v.x - x) + normal.y * (v.y - y)) / normal.z;
}

CTINTriangle* CTINModel::GetTriangle(size_t) const { return nullptr; }

CTINTriangle* CTINModel::GetRandomTriangle(uint32_t random) const {
  const size_t count = GetTriangleCount();
  if (count == 0) return nullptr;
  return GetTriangle(random % count);
}

size_t CTINModel::CountEdgeTriangles() const {
  size_t count = 0;
  if (!IsPaged()) {
    for (uint32_t t = 0; t < m_nTriangles; ++t) count += IsEdgeTriangle(t) ? 1 : 0;
    return count;
  }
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

uint64_t CTINModel::GetChargedBytes() const {
  return (m_pVertices != nullptr ? m_pVertices->GetChargedBytes() : 0) + m_recordCharge.GetBytes() +
         m_boundaryCharge.GetBytes() + m_startGrid.m_charge.GetBytes();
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
    // A tile's edge whose triangle cannot be entered leads nowhere (a whole model's edges name
    // no triangle objects; all its triangles can be entered).
    if (IsPaged() && (edge->m_pFirst == nullptr || !edge->m_pFirst->IsComplete())) continue;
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

namespace {

// Starts fetching the cache line at `p` for reading. An asm statement, not __builtin_prefetch:
// GCC's dead-code pass drops the builtin from the walk once it is inlined there.
inline void PrefetchForRead(const void* p) {
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(p)));
#else
  __builtin_prefetch(p);
#endif
}

}  // namespace

namespace {

// A crossing as the walk keeps it: the edge left through (or none), where, and how far along
// the edge from its start.
template <typename TEdge>
struct CWalkCrossing {
  TEdge m_edge;
  double m_dX = kNoValue;
  double m_dY = kNoValue;
  double m_dT = kNoValue;
};

}  // namespace

// The walk over the triangle and edge objects of paged tiles, whose triangles link to copies in
// other tiles.
class CTINModel::CObjectTopology {
 public:
  using Triangle = CTINTriangle*;
  using Edge = const CTriangleEdge*;
  using Crossing = CWalkCrossing<Edge>;
  static constexpr Edge kNone = nullptr;
  static constexpr bool kMayCrossTiles = true;

  explicit CObjectTopology(const CTINModel& model) : m_model(model) {}
  bool IsPaged() const { return m_model.IsPaged(); }
  void LogOutline(Triangle triangle) const { m_model.LogTriangleOutline(triangle, nullptr); }
  static void Store(CTINDesignLocationHandle& handle, Triangle triangle) { handle.m_pCurrent = triangle; }
  static bool FromBoundaryEdge(const CTriangleEdge* edge, Triangle& triangle) {
    triangle = edge->m_pFirst;
    return triangle != nullptr;
  }
  static const CTriangleEdge* GetEdgeObject(Edge edge) { return edge; }
  static bool Contains(Triangle triangle, double x, double y) { return triangle->ContainsPoint(x, y); }
  static C3DCoord GetInteriorPoint(Triangle triangle) { return triangle->GetInteriorPoint(); }
  static Crossing FindExit(Triangle triangle, double s0x, double s0y, double s1x, double s1y, Edge excluded) {
    const CSurfaceCrossing exit = FindExitEdge(triangle, s0x, s0y, s1x, s1y, excluded);
    return Crossing{exit.m_pEdge, exit.m_dX, exit.m_dY, exit.m_dT};
  }
  // The triangle across the edge, or none (also for one that is not complete).
  static Triangle GetAcross(Edge edge, Triangle triangle) {
    CTINTriangle* neighbour = edge->GetOther(triangle);
    return neighbour != nullptr && neighbour->IsComplete() ? neighbour : nullptr;
  }
  static bool IsNone(Triangle triangle) { return triangle == nullptr; }
  static Triangle GetNeighbour(Triangle triangle, int k) { return GetAcross(triangle->m_apEdges[k], triangle); }
  static void PrefetchAcross(Triangle) {}

 private:
  const CTINModel& m_model;
};

// The walk over a whole model's records: each step reads the record of the triangle entered and
// its one new vertex. An edge is named by the triangle that the walk leaves through it and its
// place there (4 t + k). Each side is tested in its edge's direction (from the triangle that
// made it), so that the two triangles of an edge see it alike.
class CTINModel::CRecordTopology {
 public:
  using Triangle = uint32_t;
  using Edge = uint32_t;
  using Crossing = CWalkCrossing<Edge>;
  static constexpr Edge kNone = kNoEdge;
  static constexpr bool kMayCrossTiles = false;

  explicit CRecordTopology(const CTINModel& model) : m_model(model), m_pRecords(model.m_pRecords.get()) {}
  static constexpr bool IsPaged() { return false; }
  void LogOutline(Triangle triangle) const { m_model.LogTriangleOutline(triangle, nullptr); }
  static void Store(CTINDesignLocationHandle& handle, Triangle triangle) { handle.m_nTriangleIndex = triangle; }
  bool FromBoundaryEdge(const CTriangleEdge* edge, Triangle& triangle) const {
    const std::vector<CTriangleEdge>& edges = m_model.m_vecBoundary;
    if (edges.empty() || edge < edges.data() || edge >= edges.data() + edges.size()) return false;
    triangle = m_model.m_vecBoundarySides[static_cast<size_t>(edge - edges.data())] >> 2;
    return true;
  }
  const CTriangleEdge* GetEdgeObject(Edge edge) const {
    if (edge == kNoEdge) return nullptr;
    const uint32_t across = Record(edge >> 2).m_anAcross[edge & 3];
    const size_t number = across & kAcrossNumber;
    if ((across & kAcrossBoundary) == 0 || number >= m_model.m_vecBoundary.size()) return nullptr;
    return &m_model.m_vecBoundary[number];
  }
  bool Contains(Triangle triangle, double x, double y) const {
    const CTINTriangleRecord& record = Record(triangle);
    const CSides& sides = GetSides(triangle, record);
    for (int k = 0; k < 3; ++k) {
      const bool first = (record.m_anAcross[k] & kAcrossFirst) != 0;
      const ESideOfEdge side = sides.m_aSide[k].SideOfEdge(x, y);
      if (first ? side == eSideLeft : side == eSideRight) return false;
    }
    return true;
  }
  C3DCoord GetInteriorPoint(Triangle triangle) const { return m_model.GetInteriorPoint(triangle); }
  // As FindExitEdge: the crossing nearest the segment's end, a tie replacing only a boundary edge.
  Crossing FindExit(Triangle triangle, double s0x, double s0y, double s1x, double s1y, Edge excluded) const {
    const CTINTriangleRecord& record = Record(triangle);
    // The excluded edge is the one entered through: its place here is in the triangle left.
    int skip = -1;
    if (excluded != kNoEdge)
      skip = static_cast<int>(Record(excluded >> 2).m_anAcross[excluded & 3] >> kAcrossSlotShift) & 3;
    const CSides& sides = GetSides(triangle, record);
    Crossing best{kNoEdge};
    double bestU = 0;
    bool bestOnBoundary = false;
    for (int k = 0; k < 3; ++k) {
      if (k == skip) continue;
      double x, y, u, t;
      if (!sides.m_aSide[k].IntersectSegments(s0x, s0y, s1x, s1y, eIntersectWithinBoth, x, y, u, t)) continue;
      if (best.m_edge == kNoEdge || u > bestU || (u == bestU && bestOnBoundary)) {
        best = Crossing{4 * triangle + static_cast<uint32_t>(k), x, y, t};
        bestU = u;
        bestOnBoundary = (record.m_anAcross[k] & kAcrossBoundary) != 0;
      }
    }
    return best;
  }
  // The height at t along the edge from its start.
  double HeightAlongEdge(Edge edge, double t) const {
    const CTINTriangleRecord& record = Record(edge >> 2);
    const int k = static_cast<int>(edge & 3);
    const bool first = (record.m_anAcross[k] & kAcrossFirst) != 0;
    const C3DCoord& a = Vertex(record.m_anVertex[first ? k : NextSide(k)]);
    const C3DCoord& b = Vertex(record.m_anVertex[first ? NextSide(k) : k]);
    return a.z + (b.z - a.z) * t;
  }
  // The walk names an edge by the triangle it stands in, so `triangle` is that one.
  Triangle GetAcross(Edge edge, Triangle) const {
    const uint32_t across = Record(edge >> 2).m_anAcross[edge & 3];
    return (across & kAcrossBoundary) != 0 ? kNoTriangle : across & kAcrossNumber;
  }
  static bool IsNone(Triangle triangle) { return triangle == kNoTriangle; }
  Triangle GetNeighbour(Triangle triangle, int k) const {
    return GetAcross(4 * triangle + static_cast<uint32_t>(k), triangle);
  }
  // Starts fetching the records of the triangles across the sides: the walk goes on into one of
  // them, in this query or (along a machine's path) in one of the next. (Their new vertices are
  // not asked for: that waits for the records, and costs more than it saves.)
  void PrefetchAcross(Triangle triangle) const {
    const CTINTriangleRecord& record = Record(triangle);
    PrefetchRecord(record.m_anAcross[0]);
    PrefetchRecord(record.m_anAcross[1]);
    PrefetchRecord(record.m_anAcross[2]);
  }

 private:
  // The sides as their edges run.
  struct CSides {
    CLineSegment m_aSide[3];
  };
  // The last triangle's are kept: the walk tests each triangle it stands in twice or more.
  const CSides& GetSides(Triangle triangle, const CTINTriangleRecord& record) const {
    if (triangle == m_nSidesOf) return m_sides;
    m_nSidesOf = triangle;
    const C3DCoord* v[3] = {&Vertex(record.m_anVertex[0]), &Vertex(record.m_anVertex[1]),
                            &Vertex(record.m_anVertex[2])};
    for (int k = 0; k < 3; ++k) {
      const C3DCoord* start = v[k];
      const C3DCoord* end = v[NextSide(k)];
      m_sides.m_aSide[k] =
          (record.m_anAcross[k] & kAcrossFirst) != 0 ? CLineSegment{start, end} : CLineSegment{end, start};
    }
    return m_sides;
  }
  void PrefetchRecord(uint32_t across) const {
    if ((across & kAcrossBoundary) == 0) PrefetchForRead(&Record(across & kAcrossNumber));
  }
  const C3DCoord& Vertex(uint32_t index) const { return m_model.GetVertex(index); }
  const CTINTriangleRecord& Record(uint32_t triangle) const { return m_pRecords[triangle]; }

  const CTINModel& m_model;
  const CTINTriangleRecord* const m_pRecords;
  mutable Triangle m_nSidesOf = kNoTriangle;
  mutable CSides m_sides;
};

CTINTriangle* CTINModel::Walk(CTINDesignLocationHandle& handle, double worldX, double worldY, double worldZ) const {
  if (worldX == kNoValue || worldY == kNoValue || handle.m_pCurrent == nullptr) return nullptr;
  return WalkOn(CObjectTopology(*this), handle.m_pCurrent, handle, worldX, worldY, worldZ) ? handle.m_pCurrent
                                                                                           : nullptr;
}

uint32_t CTINModel::Locate(CTINDesignLocationHandle& handle, double worldX, double worldY) const {
  if (worldX == kNoValue || worldY == kNoValue || handle.m_nTriangleIndex >= m_nTriangles) return kNoTriangle;
  EnsureEdgeIndex();
  JumpTowards(handle, worldX - m_dOriginX, worldY - m_dOriginY);
  return WalkOn(CRecordTopology(*this), handle.m_nTriangleIndex, handle, worldX, worldY, kNoValue)
             ? handle.m_nTriangleIndex
             : kNoTriangle;
}

namespace {

// The triangles round a point of the outline: a breadth-first search from `start` over at most
// kFanSearch triangles for one that holds (x, y). A vertex of the outline may have triangles with
// no boundary edge of their own around it.
template <typename TTopology>
bool FindTriangleNear(const TTopology& topology, typename TTopology::Triangle start, double x, double y,
                      typename TTopology::Triangle& found) {
  constexpr size_t kFanSearch = 32;
  std::vector<typename TTopology::Triangle> seen{start};
  for (size_t i = 0; i < seen.size() && seen.size() <= kFanSearch; ++i) {
    if (topology.Contains(seen[i], x, y)) {
      found = seen[i];
      return true;
    }
    for (int k = 0; k < 3; ++k) {
      const auto neighbour = topology.GetNeighbour(seen[i], k);
      if (!TTopology::IsNone(neighbour) && std::find(seen.begin(), seen.end(), neighbour) == seen.end())
        seen.push_back(neighbour);
    }
  }
  return false;
}

}  // namespace

// The exit point (x, y) is an end of `left` (within kNearVertex): the triangle round that vertex
// that holds the target, or the point just past the vertex towards it. False when the exit is not at a vertex or the
// line leaves the surface there.
template <typename TTopology>
bool CTINModel::FindCornerBeyond(const TTopology& topology, const CTriangleEdge& left, double x, double y, double tx,
                                 double ty, typename TTopology::Triangle& corner) const {
  constexpr double kNearVertex = 1e-8;  // metres
  constexpr double kPastVertex = 1e-6;  // metres
  const C3DCoord* vertex = nullptr;
  for (const C3DCoord* end : {left.m_pA, left.m_pB})
    if (std::fabs(end->x - x) < kNearVertex && std::fabs(end->y - y) < kNearVertex) vertex = end;
  if (vertex == nullptr) return false;
  const double dx = tx - vertex->x, dy = ty - vertex->y;
  const double length = std::hypot(dx, dy);
  if (!(length > 0)) return false;
  const double step = std::min(length, kPastVertex) / length;
  const double qx = vertex->x + dx * step, qy = vertex->y + dy * step;
  const CWorldRect box = CWorldRect::FromCorners(vertex->x - kNearVertex, vertex->y - kNearVertex,
                                                 vertex->x + kNearVertex, vertex->y + kNearVertex);
  std::unique_ptr<CSpatialIterator<CTriangleEdge>> it(GetEdgeIndex()->Query(box));
  CTriangleEdge* edge = nullptr;
  while (it->Next(edge)) {
    if (edge == &left) continue;
    const bool atVertex = (edge->m_pA->x == vertex->x && edge->m_pA->y == vertex->y) ||
                          (edge->m_pB->x == vertex->x && edge->m_pB->y == vertex->y);
    if (!atVertex || (IsPaged() && (edge->m_pFirst == nullptr || !edge->m_pFirst->IsComplete()))) continue;
    typename TTopology::Triangle triangle{};
    if (!topology.FromBoundaryEdge(edge, triangle)) continue;
    if (FindTriangleNear(topology, triangle, tx, ty, corner) || FindTriangleNear(topology, triangle, qx, qy, corner))
      return true;
  }
  return false;
}

// A triangle that holds the target, round a boundary edge within kNearOutline of it.
template <typename TTopology>
bool CTINModel::FindTriangleAtOutline(const TTopology& topology, double tx, double ty,
                                      typename TTopology::Triangle& triangle) const {
  constexpr double kNearOutline = 1e-8;  // metres
  const CWorldRect box =
      CWorldRect::FromCorners(tx - kNearOutline, ty - kNearOutline, tx + kNearOutline, ty + kNearOutline);
  std::unique_ptr<CSpatialIterator<CTriangleEdge>> it(GetEdgeIndex()->Query(box));
  CTriangleEdge* edge = nullptr;
  while (it->Next(edge)) {
    if (!edge->GetBoundingBox().Intersects(box)) continue;
    if (IsPaged() && (edge->m_pFirst == nullptr || !edge->m_pFirst->IsComplete())) continue;
    typename TTopology::Triangle start{};
    if (topology.FromBoundaryEdge(edge, start) && FindTriangleNear(topology, start, tx, ty, triangle)) return true;
  }
  return false;
}

// Whether the target lies on the surface; the handle's triangle is where the walk ended.
template <typename TTopology>
bool CTINModel::WalkOn(const TTopology& topology, typename TTopology::Triangle current,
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
  if (handle.m_dLastX == tx && handle.m_dLastY == ty) return handle.m_bInside;
  topology.PrefetchAcross(current);
  if (topology.Contains(current, tx, ty)) {
    handle.m_bInside = true;
    handle.m_dLastX = tx;
    handle.m_dLastY = ty;
    return true;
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
          return false;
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
        if (tracing) topology.LogOutline(neighbour);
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
          return false;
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
        return handle.m_bInside;
      }
    }
    // Off the surface (or just left it at px, py): where does the line to the target come back?
    if (++totalSteps > limit) {
      logLoop("TINModel - Walk - loop detected - From (%.15lg,%.15lg) to (%.15lg,%.15lg)");
      return false;
    }
    const CTriangleEdge* leftThrough = topology.GetEdgeObject(lastExit);
    Triangle entered{};
    // Left at the end of a boundary edge: the line goes on from that vertex into a triangle of
    // another boundary edge there, or off the surface. What is left of the line may cross no
    // edge at all (it starts at the vertex), so neither the crossings nor their count see it.
    if (leftThrough && FindCornerBeyond(topology, *leftThrough, px, py, tx, ty, entered)) {
      setCurrent(entered);
      handle.m_bInside = true;
      if (topology.Contains(entered, tx, ty)) {
        handle.m_dLastX = tx;
        handle.m_dLastY = ty;
        return true;
      }
      const C3DCoord inner = topology.GetInteriorPoint(current);
      px = inner.x;
      py = inner.y;
      lastExit = kNone;
      continue;
    }
    const CSurfaceCrossing crossing = FindBoundaryCrossing(px, py, tx, ty, leftThrough);
    const bool crossed = crossing.m_pEdge != nullptr && topology.FromBoundaryEdge(crossing.m_pEdge, entered);
    if (crossed && topology.Contains(entered, tx, ty)) {
      // The target lies on the outline, in the triangle of the edge it crosses last.
      setCurrent(entered);
      handle.m_bInside = true;
      handle.m_dLastX = tx;
      handle.m_dLastY = ty;
      return true;
    }
    // No crossing, or an even count, means the target is off the surface, unless the line meets
    // the outline at a vertex (it may run along an edge there, which no count sees): then enter
    // and walk. A target on the outline itself (or within rounding of it) is in the triangle of a
    // boundary edge beside it, whatever the line crossed on its way: a line that runs along an
    // edge or ends on one gives no count to go by.
    if (!crossed || (!paged && !crossing.m_bOddCount && !crossing.m_bThroughVertex)) {
      Triangle beside{};
      if (FindTriangleAtOutline(topology, tx, ty, beside)) {
        setCurrent(beside);
        handle.m_bInside = true;
        handle.m_dLastX = tx;
        handle.m_dLastY = ty;
        return true;
      }
      if (crossed) setCurrent(entered);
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
  return false;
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

void CTINModel::DesignElevations(uint32_t start, double startX, double startY, double endX, double endY,
                                 std::vector<C3DCoord>& points) const {
  if (start >= m_nTriangles) return;
  const double s0x = startX - m_dOriginX;
  const double s0y = startY - m_dOriginY;
  const double s1x = endX - m_dOriginX;
  const double s1y = endY - m_dOriginY;
  const CRecordTopology topology(*this);
  uint32_t current = start;
  uint32_t excluded = kNoEdge;
  // Each triangle along a straight line is entered once; more steps mean a damaged surface.
  for (size_t step = 0; step <= GetWalkStepLimit(); ++step) {
    const CRecordTopology::Crossing exit = topology.FindExit(current, s0x, s0y, s1x, s1y, excluded);
    if (exit.m_edge == kNoEdge) {
      if (!ContainsPoint(current, s1x, s1y)) return;
      const double z = HeightOnPlane(current, GetNormal(current), s1x, s1y);
      if (z != kNoValue) points.push_back({endX, endY, z});
      return;
    }
    points.push_back(
        {exit.m_dX + m_dOriginX, exit.m_dY + m_dOriginY, topology.HeightAlongEdge(exit.m_edge, exit.m_dT)});
    const uint32_t neighbour = topology.GetAcross(exit.m_edge, current);
    if (neighbour == kNoTriangle) return;
    excluded = exit.m_edge;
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

void CTINModel::LogTriangleOutline(uint32_t triangle, const char* prefix) const {
  std::string line = prefix != nullptr ? std::string(prefix) + " line " : std::string("line ");
  char text[96];
  for (int k = 0; k < 3; ++k) {
    const C3DCoord& v = GetTriangleVertex(triangle, k);
    snprintf(text, sizeof text, "%.5lf,%.5lf ", v.x + m_dOriginX, v.y + m_dOriginY);
    line += text;
  }
  line += "close";
  WriteTraceIfEnabled(Trace(eTraceInfo), "%s", line.c_str());
}
