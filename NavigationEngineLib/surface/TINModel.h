#pragma once
// The triangulated surface model (TIN): vertices and triangles, with a spatial index of the
// edges on the surface's outer boundary. Coordinates inside a model are local doubles in metres:
// x = easting minus the origin easting, y = northing minus the origin northing, z = elevation.
// Log lines print world coordinates (local plus origin).
//
// Triangles are stored clockwise seen from above. A whole model (the navigation engine's) keeps
// one compact record a triangle (its three vertex numbers and what lies across each side) and
// names triangles by number; it is built once (SetVertices, then AddTriangle one by one, then
// FinishTriangles) and afterwards only read, from any number of threads; it takes no lock once
// built. Paged tiles (CPagedTINModel) keep triangle and edge objects, which link to their copies
// in other tiles, and are walked through them. A location handle is used by one thread at a time.
//
// Vertices and records are charged to the design memory budget; a model that the budget cannot
// hold stops growing and is no longer valid.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "NavigationEngineLib/spatial/QuadTreeContainer.h"
#include "NavigationEngineLib/surface/ChunkedArray.h"
#include "NavigationEngineLib/surface/TINDesignLocationHandle.h"
#include "SharedLib/numeric/Coord.h"
#include "SharedLib/numeric/WorldRect.h"

class CTINModel;
class CTINTriangle;

// Where a point lies seen along a segment A -> B.
enum ESideOfEdge : int { eSideRight = 0, eSideLeft = 1, eSideOnLine = 2 };

// How IntersectSegments limits the crossing: 0 both parameters within the segments, 1 within
// the edge and not behind the segment's start, 2 lines only.
enum EIntersectMode : int { eIntersectWithinBoth = 0, eIntersectForwardOfStart = 1, eIntersectLines = 2 };

// The arithmetic of a segment A -> B on any point type with x and y, so that every caller runs
// the same operations in the same order and callers agree exactly.
//
// Where (x, y) lies seen along A -> B.
template <typename TPoint>
inline ESideOfEdge SideOfSegment(const TPoint& a, const TPoint& b, double x, double y) {
  const double d = (b.y - a.y) * (x - a.x) - (y - a.y) * (b.x - a.x);
  if (d < 0) return eSideLeft;
  if (d > 0) return eSideRight;
  return eSideOnLine;
}

// The crossing of A -> B (parameter t) with s0 -> s1 (parameter u); false when the two are
// parallel (|cross product| < 1e-10) or the mode's range test fails. In modes 0 and 1 t is
// clamped to [0, 1] and the point is A + t (B - A).
template <typename TPoint>
inline bool IntersectSegment(const TPoint& a, const TPoint& b, double s0x, double s0y, double s1x, double s1y,
                             EIntersectMode mode, double& x, double& y, double& u, double& t) {
  const double rx = b.x - a.x;
  const double ry = b.y - a.y;
  const double sx = s1x - s0x;
  const double sy = s1y - s0y;
  const double e = rx * sy - ry * sx;
  if (std::fabs(e) < 1e-10) return false;
  const double qx = s0x - a.x;
  const double qy = s0y - a.y;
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
  // The parameters' range, widened by their rounding.
  constexpr double kLow = -1e-15;
  constexpr double kHigh = 1.000000000000001;
  if (mode == eIntersectWithinBoth && !(t >= kLow && t <= kHigh && u >= kLow && u <= kHigh)) return false;
  if (mode == eIntersectForwardOfStart && !(t >= kLow && t <= kHigh && u >= kLow)) return false;
  if (mode != eIntersectLines) t = std::clamp(t, 0.0, 1.0);
  x = a.x + t * rx;
  y = a.y + t * ry;
  return true;
}

struct CLineSegment {
  const C3DCoord* m_pA = nullptr;
  const C3DCoord* m_pB = nullptr;

  // Inline: the walk's containment tests call it three times a triangle.
  ESideOfEdge SideOfEdge(double x, double y) const { return SideOfSegment(*m_pA, *m_pB, x, y); }
  // IntersectSegment on this segment's ends. Inline: each step of the walk calls it two or three
  // times.
  bool IntersectSegments(double s0x, double s0y, double s1x, double s1y, EIntersectMode mode, double& x, double& y,
                         double& u, double& t) const {
    return IntersectSegment(*m_pA, *m_pB, s0x, s0y, s1x, s1y, mode, x, y, u, t);
  }
  double GetMinX() const;
  double GetMinY() const;
  double GetMaxX() const;
  double GetMaxY() const;
  CWorldRect GetBoundingBox() const { return CWorldRect(GetMinX(), GetMinY(), GetMaxX(), GetMaxY()); }
};

// An edge of a paged tile (no virtual functions: a tile holds about 1.5 a triangle; what only
// paged tiles keep lives in CPagedTriangleEdge), or one of a whole model's boundary edges, which
// name no triangle objects (both triangles null).
class CTriangleEdge : public CLineSegment {
 public:
  // The triangle across the edge from `triangle`, or null.
  CTINTriangle* GetOther(const CTINTriangle* triangle) const { return triangle == m_pFirst ? m_pSecond : m_pFirst; }
  double HeightAlongEdge(double t) const { return m_pA->z + (m_pB->z - m_pA->z) * t; }

  CTINTriangle* m_pFirst = nullptr;   // the triangle that created the edge
  CTINTriangle* m_pSecond = nullptr;  // the neighbour across it, null on the boundary
};

class CTINTriangle {
 public:
  virtual ~CTINTriangle() = default;
  // Copies of one triangle in several paged tiles; none in a whole model.
  virtual CTINTriangle* GetNextCopy() const { return nullptr; }
  virtual bool JoinCopies(CTINTriangle*) { return false; }
  virtual bool HasCopies() const { return false; }
  virtual void UnlinkCopy() {}
  virtual void SetNextCopy(CTINTriangle*) {}
  virtual const CTINModel* GetOwner() const { return nullptr; }
  virtual void SetOwner(const CTINModel*) {}

  // The start vertex of edge k (0 .. 2) in the triangle's own direction.
  const C3DCoord* GetVertex(int k) const {
    const CTriangleEdge* edge = m_apEdges[k];
    return edge->m_pFirst == this ? edge->m_pA : edge->m_pB;
  }
  CTINTriangle* GetNeighbour(const CTriangleEdge* edge) const { return edge->GetOther(this); }
  // Inside or on an edge line.
  bool ContainsPoint(double x, double y) const;
  // (V1 - V0) x (V2 - V0).
  C3DCoord GetNormal() const;
  // ((A + B) / 2 + C) / 2 with A, B the ends of the first edge and C the third vertex.
  C3DCoord GetInteriorPoint() const;
  // Whether any edge has no second triangle.
  bool IsEdgeTriangle() const;
  // Whether all three edges are there; a triangle without them is never entered.
  bool IsComplete() const { return m_apEdges[0] != nullptr && m_apEdges[1] != nullptr && m_apEdges[2] != nullptr; }

  CTriangleEdge* m_apEdges[3] = {nullptr, nullptr, nullptr};  // V0->V1, V1->V2, V2->V0
};

// The exit of a segment from a triangle, or a boundary crossing.
struct CSurfaceCrossing {
  CTriangleEdge* m_pEdge = nullptr;
  double m_dX = kNoValue;
  double m_dY = kNoValue;
  double m_dT = kNoValue;         // along the edge A -> B
  double m_dU = kNoValue;         // along the segment
  bool m_bOddCount = false;       // boundary crossings: the segment's end lies inside the surface
  bool m_bThroughVertex = false;  // boundary crossings: one of them lies at an end of its edge
};

// A whole model's triangle: its vertices (numbers in the vertex array, clockwise) and, for each
// side k (Vk -> Vk+1), an across word: the triangle across and that side's place there, or on
// the boundary the boundary edge's number once the edge index is made. 24 bytes.
struct CTINTriangleRecord {
  static constexpr uint32_t kAcrossNumber = 0x0FFFFFFF;  // the triangle across, or the boundary edge
  static constexpr int kAcrossSlotShift = 28;            // the side's place (0 .. 2) in the triangle across
  static constexpr uint32_t kAcrossFirst = 1u << 30;     // this triangle made the edge: it runs Vk -> Vk+1
  static constexpr uint32_t kAcrossBoundary = 1u << 31;  // no triangle across

  uint32_t m_anVertex[3];
  uint32_t m_anAcross[3];
};

class CTINModel {
 public:
  // No triangle (a whole model's triangle numbers).
  static constexpr uint32_t kNoTriangle = UINT32_MAX;

  CTINModel();
  virtual ~CTINModel();
  CTINModel(const CTINModel&) = delete;
  CTINModel& operator=(const CTINModel&) = delete;
  virtual bool IsPaged() const { return false; }

  void SetOrigin(double easting, double northing) {
    m_dOriginX = easting;
    m_dOriginY = northing;
  }
  double GetOriginX() const { return m_dOriginX; }
  double GetOriginY() const { return m_dOriginY; }
  // The tile origin a paged tile keeps (zero for a whole model).
  double GetTileOriginX() const { return m_dTileOriginX; }
  double GetTileOriginY() const { return m_dTileOriginY; }
  void SetExtents(const CWorldRect& extents) { m_extents = extents; }
  const CWorldRect& GetExtents() const { return m_extents; }
  bool IsValid() const { return m_bValid; }

  // Takes the vertices (local); the edge index is built over the extents minus the origin, grown
  // by 1 m on every side. Call after SetOrigin and SetExtents.
  void SetVertices(std::unique_ptr<CChunkedArray<C3DCoord>> vertices);
  const CChunkedArray<C3DCoord>* GetVertices() const { return m_pVertices.get(); }
  // Makes room for `count` triangles at once (the file says how many), so that building copies
  // no records; false when the budget or the heap refuses (the model stays as it was).
  bool ReserveTriangles(size_t count);
  // Adds the triangle V0, V1, V2 (clockwise, numbers of this model's vertices) and matches its
  // sides with the sides so far; false, with the model no longer valid, when memory runs out or
  // a number names no vertex.
  bool AddTriangle(uint32_t v0, uint32_t v1, uint32_t v2);
  // Ends building: the build-time side map goes; a surface too large for the caches that its
  // file lists in no local order has its vertices and triangles put in space-filling order
  // (neighbours near each other in memory, so that a walk reads few cache lines; the numbers
  // change); the edge index takes the boundary edges and the start grid is made.
  void FinishTriangles();
  // The fewest triangles put in space-filling order.
  static constexpr uint32_t kOrderedFrom = 16384;
  // A file lists triangles in local order when half their neighbours lie at most this many
  // records away.
  static constexpr uint32_t kLocalDistance = 256;

  virtual size_t GetTriangleCount() const { return m_nTriangles; }
  virtual size_t GetEdgeCount() const { return m_nEdges; }
  size_t CountEdgeTriangles() const;
  // The edges with one triangle (a whole model's name no triangle objects).
  void CollectBoundaryEdges(std::vector<CTriangleEdge*>& edges) const;
  // The bytes charged to the design memory budget for the vertices, the records, the boundary
  // edges and their index, and the start grid.
  uint64_t GetChargedBytes() const;

  // A whole model's triangles, by number (< GetTriangleCount()).
  const CTINTriangleRecord& GetRecord(uint32_t triangle) const { return m_pRecords[triangle]; }
  const C3DCoord& GetVertex(uint32_t number) const {
    if (m_pVertexBlock != nullptr) return m_pVertexBlock[number];
    return m_pVertexChunks[number / CChunkedArray<C3DCoord>::kChunkSize][number % CChunkedArray<C3DCoord>::kChunkSize];
  }
  // Vertex k (0 .. 2) of the triangle.
  const C3DCoord& GetTriangleVertex(uint32_t triangle, int k) const {
    return GetVertex(m_pRecords[triangle].m_anVertex[k]);
  }
  // The triangle across side k (Vk -> Vk+1), or kNoTriangle.
  uint32_t GetNeighbour(uint32_t triangle, int k) const;
  // Inside or on a side's line.
  bool ContainsPoint(uint32_t triangle, double x, double y) const;
  // (V1 - V0) x (V2 - V0).
  C3DCoord GetNormal(uint32_t triangle) const;
  // ((A + B) / 2 + C) / 2 with A, B the ends of the first side and C the third vertex.
  C3DCoord GetInteriorPoint(uint32_t triangle) const;
  bool IsEdgeTriangle(uint32_t triangle) const;
  // The height on the triangle's plane at the local point; 1e308 when the plane is vertical.
  double HeightOnPlane(uint32_t triangle, const C3DCoord& normal, double x, double y) const;
  double HeightOnPlaneAtWorld(uint32_t triangle, const C3DCoord& normal, double worldX, double worldY) const {
    return HeightOnPlane(triangle, normal, worldX - m_dOriginX, worldY - m_dOriginY);
  }
  // The triangle under the world target, walking a whole model from the handle's triangle
  // (m_nTriangleIndex); updates the handle. kNoTriangle off the surface or for a handle without
  // a triangle of this model.
  uint32_t Locate(CTINDesignLocationHandle& handle, double worldX, double worldY) const;
  // The surface points along the line from the start to the end point (world), starting in
  // triangle `start`: every side crossing, then the end point.
  void DesignElevations(uint32_t start, double startX, double startY, double endX, double endY,
                        std::vector<C3DCoord>& points) const;
  void LogTriangleOutline(uint32_t triangle, const char* prefix) const;

  // Paged tiles' triangle objects. A whole model has none: null.
  virtual CTINTriangle* GetTriangle(size_t index) const;
  CTINTriangle* GetFirstTriangle() const { return GetTriangle(0); }
  // The triangle at (random mod count); null for a model without triangles.
  CTINTriangle* GetRandomTriangle(uint32_t random) const;
  // The height on the triangle's plane at the local point; 1e308 when the plane is vertical.
  static double HeightOnPlane(const CTINTriangle* triangle, const C3DCoord& normal, double x, double y);
  double HeightOnPlaneAtWorld(const CTINTriangle* triangle, const C3DCoord& normal, double worldX,
                              double worldY) const {
    return HeightOnPlane(triangle, normal, worldX - m_dOriginX, worldY - m_dOriginY);
  }
  // The edge (other than `excluded`) through which the local segment leaves the triangle: of
  // the edges it crosses, the crossing nearest the segment's end.
  static CSurfaceCrossing FindExitEdge(const CTINTriangle* triangle, double s0x, double s0y, double s1x, double s1y,
                                       const CTriangleEdge* excluded);
  // The boundary crossing of the local segment nearest its end (edge null when none).
  CSurfaceCrossing FindBoundaryCrossing(double s0x, double s0y, double s1x, double s1y,
                                        const CTriangleEdge* excluded) const;
  // The triangle object under the world target, walking a paged tile from the handle's triangle
  // (m_pCurrent); updates the handle. Null for a whole model.
  CTINTriangle* Walk(CTINDesignLocationHandle& handle, double worldX, double worldY, double worldZ = kNoValue) const;
  // DesignElevations over triangle objects.
  void DesignElevations(const CTINTriangle* start, double startX, double startY, double endX, double endY,
                        std::vector<C3DCoord>& points) const;
  // The edge of `neighbour` (or of a copy of it, which `neighbour` then becomes) whose other
  // triangle is a copy of `triangle` in the same tile; null when there is none.
  static CTriangleEdge* FindCommonEdgeFromNeighbour(const CTINTriangle* triangle, CTINTriangle*& neighbour);
  void LogTriangleOutline(const CTINTriangle* triangle, const char* prefix) const;

  // The most triangles a walk enters before it counts as a loop.
  size_t GetWalkStepLimit() const { return 2 * GetTriangleCount() + 64; }

 protected:
  // The edges with one triangle, searched by the walk's boundary crossings.
  virtual CSpatialContainer<CTriangleEdge>* GetEdgeIndex() const;
  // Takes the vertices without any edge index (paged tiles keep their own).
  void AdoptVertices(std::unique_ptr<CChunkedArray<C3DCoord>> vertices) {
    m_pVertices = std::move(vertices);
    m_pVertexChunks = m_pVertices != nullptr ? m_pVertices->GetChunks() : nullptr;
    m_pVertexBlock = m_pVertices != nullptr ? m_pVertices->GetContiguous() : nullptr;
  }
  void SetValid(bool valid) { m_bValid = valid; }

  double m_dTileOriginX = 0;
  double m_dTileOriginY = 0;

 private:
  void EnsureEdgeIndex() const;
  // Far jumps: a coarse grid over the surface whose cells name a triangle lying in them, made
  // with the edge index. A walk to a target many cells away starts from the target's cell
  // instead of walking the whole way from the handle's triangle.
  struct CStartGrid {
    double m_dMinX = 0, m_dMinY = 0, m_dCell = 0;
    uint32_t m_nColumns = 0, m_nRows = 0;
    std::vector<uint32_t> m_vecTriangles;  // by cell, row by row; kNoTriangle where none lies
    CDesignMemoryCharge m_charge;
  };
  void MakeStartGrid() const;
  // Moves the handle onto the start triangle of the target's cell when that is much nearer the
  // target than the handle's last point (local coordinates).
  void JumpTowards(CTINDesignLocationHandle& handle, double x, double y) const;
  // The two ways the walk reads the surface: through the triangle and edge objects (paged tiles)
  // or through a whole model's records.
  class CObjectTopology;
  class CRecordTopology;
  template <typename TTopology>
  bool WalkOn(const TTopology& topology, typename TTopology::Triangle current, CTINDesignLocationHandle& handle,
              double worldX, double worldY, double worldZ) const;
  template <typename TTopology>
  bool FindCornerBeyond(const TTopology& topology, const CTriangleEdge& left, double x, double y, double tx, double ty,
                        typename TTopology::Triangle& corner) const;
  template <typename TTopology>
  bool FindTriangleAtOutline(const TTopology& topology, double tx, double ty,
                             typename TTopology::Triangle& triangle) const;
  bool GrowRecords(size_t count);
  // Puts vertices and triangles in the order of their places along a Hilbert curve (in place);
  // false when the heap refuses the temporary tables (the model stays consistent).
  bool PutInSpaceFillingOrder();
  bool IsListedLocally() const;
  void LogOutOfMemory() const;
  CWorldRect GetIndexExtents() const;
  void LogWorldPoint(const char* format, double x, double y) const;

  struct CBlockDeleter {
    void operator()(void* block) const;
  };

  double m_dOriginX = 0;
  double m_dOriginY = 0;
  CWorldRect m_extents;
  std::unique_ptr<CChunkedArray<C3DCoord>> m_pVertices;
  // m_pVertices' chunk table, and its elements when they lie in one block (a whole model's
  // vertices do not grow once taken).
  C3DCoord* const* m_pVertexChunks = nullptr;
  const C3DCoord* m_pVertexBlock = nullptr;
  // A whole model's records, one block in the triangles' order.
  std::unique_ptr<CTINTriangleRecord[], CBlockDeleter> m_pRecords;
  uint32_t m_nTriangles = 0;
  size_t m_nRecordCapacity = 0;
  size_t m_nEdges = 0;
  CDesignMemoryCharge m_recordCharge;
  bool m_bValid = true;
  // While building: the sides that have one triangle so far, by their two vertex numbers (low
  // in the high half), as triangle number times 4 plus the side's place.
  mutable std::unordered_multimap<uint64_t, uint32_t> m_mapOpenSides;
  // A whole model's boundary edges (made when building ends) with their triangle (number times 4
  // plus the side's place), and the index over them.
  mutable std::vector<CTriangleEdge> m_vecBoundary;
  mutable std::vector<uint32_t> m_vecBoundarySides;
  mutable CDesignMemoryCharge m_boundaryCharge;
  // The boundary edges, filled when building ends (or on the first query after it).
  mutable std::unique_ptr<CQuadTreeContainer<CTriangleEdge>> m_pEdgeIndex;
  mutable CStartGrid m_startGrid;  // made and read as the edge index is
  mutable std::atomic<bool> m_bIndexCurrent{false};
  mutable std::mutex m_indexLock;  // making the edge index
};
