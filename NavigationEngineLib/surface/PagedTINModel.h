#pragma once
// One tile of a paged surface design: a TIN model whose triangles along the tile's sides are
// also present, as copies, in the neighbouring tiles. The copies of one triangle are linked in a
// ring (each copy points to the next, a lone triangle to itself), so that a walk crosses from
// tile to tile (CTINModel::FindCommonEdgeFromNeighbour) and a tile can go while its neighbours
// stay usable.
//
// A tile stream (little-endian): a 34-byte header ("VKQSRFCE", version 1.1 to 1.4 or 1.6, the
// vertex, edge and triangle counts, the four side-list lengths, the tile origin in whole metres),
// then vertices (easting, northing relative to the tile origin as doubles, elevation as int32 of
// 0.1 mm), edges (vertex A, vertex B, second triangle, first triangle; 0xFFFF none), triangles
// (three edges in vertex order; 0xFFFF none) and the four side lists (triangle numbers along the
// side, in the order of the neighbour's list for the opposite side). Sides: 0 west, 1 south,
// 2 east, 3 north; 0 and 2 are opposite, as are 1 and 3.
//
// All tiles of one design share one origin (the first tile's), which the engine keeps and
// passes to every load. Tiles are loaded on the paging thread; stitching, forgetting and
// releasing are done by the engine that owns the design, one thread at a time.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "NavigationEngineLib/spatial/VectorContainer.h"
#include "NavigationEngineLib/surface/TINModel.h"

class CSimpleStream;
class CPagedTINModel;

class CPagedTINTriangle : public CTINTriangle {
 public:
  CTINTriangle* GetNextCopy() const override { return m_pNextCopy; }
  // Splices the two rings into one; false when the other is already in this ring.
  bool JoinCopies(CTINTriangle* other) override;
  bool HasCopies() const override { return m_pNextCopy != this; }
  // Takes this copy out of its ring, leaving it a ring of its own.
  void UnlinkCopy() override;
  void SetNextCopy(CTINTriangle* next) override { m_pNextCopy = next; }
  const CTINModel* GetOwner() const override { return m_pOwner; }
  void SetOwner(const CTINModel* owner) override { m_pOwner = owner; }

 private:
  CTINTriangle* m_pNextCopy = this;
  const CTINModel* m_pOwner = nullptr;
};

class CPagedTriangleEdge : public CTriangleEdge {
 public:
  // An unresolved edge's first triangle lies in another tile.
  void SetUnresolved(bool unresolved) { m_bUnresolved = unresolved; }
  bool IsUnresolved() const { return m_bUnresolved; }

 private:
  bool m_bUnresolved = false;
};

struct CTileHeader {
  static constexpr size_t kSize = 34;
  uint8_t m_nMajor = 0;
  uint8_t m_nMinor = 0;
  uint16_t m_nVertices = 0;
  uint16_t m_nEdges = 0;
  uint16_t m_nTriangles = 0;
  uint16_t m_anSideLengths[4] = {0, 0, 0, 0};
  int32_t m_nOriginEasting = 0;
  int32_t m_nOriginNorthing = 0;
};

// The origin all tiles of a design share; no value until the first tile is loaded.
struct CSharedTileOrigin {
  double m_dEasting = kNoValue;
  double m_dNorthing = kNoValue;
};

enum ETileLoadResult : int { eTileLoaded = 0, eTileInvalid = 4, eTileOutOfMemory = 5, eTileStopped = 6 };

class CPagedTINModel : public CTINModel {
 public:
  static constexpr uint16_t kNoIndex = 0xFFFF;
  static constexpr int kSideCount = 4;
  static int OppositeSide(int side) { return (side + 2) % kSideCount; }

  CPagedTINModel() = default;
  ~CPagedTINModel() override;
  bool IsPaged() const override { return true; }

  size_t GetTriangleCount() const override { return m_pTriangles ? m_pTriangles->GetCount() : 0; }
  size_t GetEdgeCount() const override { return m_pEdges ? m_pEdges->GetCount() : 0; }
  // Null for a triangle that lacks an edge (never entered).
  CTINTriangle* GetTriangle(size_t index) const override;
  // Any triangle of the tile, complete or not.
  CPagedTINTriangle* GetPagedTriangle(size_t index) const;
  CPagedTriangleEdge* GetPagedEdge(size_t index) const;

  const CTileHeader& GetHeader() const { return m_header; }
  const std::vector<uint16_t>& GetSideList(int side) const { return m_avecSideLists[side]; }
  const std::vector<CPagedTriangleEdge*>& GetUnresolvedEdges() const { return m_vecUnresolved; }
  size_t GetBoundaryEdgeCount() const { return m_boundaryEdges.GetCount(); }

  // The bytes charged to the design memory budget for the tile.
  uint64_t GetChargedBytes() const;

 protected:
  CSpatialContainer<CTriangleEdge>* GetEdgeIndex() const override { return &m_boundaryEdges; }

 private:
  friend int LoadTile(CPagedTINModel& model, CSimpleStream& stream, CSharedTileOrigin& origin,
                      const std::atomic<bool>& stop);
  friend void ReleaseTile(CPagedTINModel& model);
  // Back to an empty tile.
  void Clear();

  CTileHeader m_header;
  std::unique_ptr<CChunkedArray<CPagedTINTriangle>> m_pTriangles;
  std::unique_ptr<CChunkedArray<CPagedTriangleEdge>> m_pEdges;
  std::vector<uint16_t> m_avecSideLists[kSideCount];
  std::vector<CPagedTriangleEdge*> m_vecUnresolved;
  mutable CVectorContainer<CTriangleEdge> m_boundaryEdges;  // the tile's edges with a first triangle only
  CDesignMemoryCharge m_listCharge;                         // side lists and edge lists
};

// Reads a tile stream into an empty tile model: eTileLoaded, eTileInvalid (tag, version, a short
// read, an index out of range, a triangle twice in one side list), eTileOutOfMemory (the design memory budget),
// eTileStopped (the stop flag was set). The first tile sets the shared origin; later tiles are shifted onto it.
// Everything is read and checked before a vertex, edge or triangle block is allocated, and a
// failed load leaves the model empty.
int LoadTile(CPagedTINModel& model, CSimpleStream& stream, CSharedTileOrigin& origin, const std::atomic<bool>& stop);
// 24 V + 28 E + 28 T + 2 (L0 + L1 + L2 + L3) + 1 from the header; 0 when it is not a tile's.
uint32_t EstimateTileMemory(CSimpleStream& stream);
// Links the tile's side triangles with their copies in the loaded neighbours (null: none),
// indexed by side, and resolves the edges whose first triangle only a copy knows. 0, or side + 1
// when a side list's length differs from the neighbour's opposite list (earlier sides are linked).
int StitchNeighbours(CPagedTINModel& model, CPagedTINModel* const neighbours[CPagedTINModel::kSideCount]);
// Before `departing` goes: points this tile's unresolved edges whose first triangle belongs to it
// at that triangle's next complete copy in another tile, or at none.
void ForgetTile(CPagedTINModel& model, const CPagedTINModel& departing);
// Unlinks the side triangles from their rings and frees the tile's objects (the destructor does
// it too).
void ReleaseTile(CPagedTINModel& model);

// The handle's triangle's normal, computed once per triangle.
const C3DCoord& GetHandleNormal(CTINDesignLocationHandle& handle);
// Moves a handle whose triangle lies in the departing tile to a copy elsewhere (normal invalid),
// or clears it when there is none.
void MoveOffDepartingTile(CTINDesignLocationHandle& handle, const CPagedTINModel& departing);
