/*
 * Builds one tile of a paged TIN from its stream and ties it to the tiles round it. LoadTile
 * checks the whole body before it makes any objects; StitchNeighbours then joins shared triangles
 * into rings of copies and uses the rings to complete edges whose first triangle lies elsewhere.
 * Before a tile goes, ForgetTile and MoveOffDepartingTile must run while its rings are still
 * whole, because both follow them to a copy that stays. ReleaseTile then takes the tile's
 * triangles out of the rings and frees them.
 */
#include "NavigationEngineLib/surface/PagedTINModel.h"

#include <cmath>
#include <cstring>
#include <new>

#include "NavigationEngineLib/storage/SimpleStream.h"
#include "SharedLib/numeric/Extent.h"

namespace {

constexpr size_t kVertexRecord = 20;
constexpr size_t kEdgeRecord = 8;
constexpr size_t kTriangleRecord = 6;
// Records between looks at the stop flag.
constexpr size_t kStopPollInterval = 256;

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
// Copied bytewise because records are packed: the second vertex starts at offset 20, which is not
// a multiple of 8. The bytes are taken in the machine's own order, so this relies on a
// little-endian machine.
double GetDouble(const uint8_t* p) {
  double value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

bool ReadHeader(CSimpleStream& stream, CTileHeader& header) {
  uint8_t bytes[CTileHeader::kSize];
  if (!stream.Read(bytes, sizeof bytes)) return false;
  if (std::memcmp(bytes, "VKQSRFCE", 8) != 0) return false;
  header.m_nMajor = bytes[8];
  header.m_nMinor = bytes[9];
  if (header.m_nMajor != 1 || header.m_nMinor < 1 || header.m_nMinor > 6 || header.m_nMinor == 5) return false;
  header.m_nVertices = Get16(bytes + 12);
  header.m_nEdges = Get16(bytes + 14);
  header.m_nTriangles = Get16(bytes + 16);
  for (int side = 0; side < CPagedTINModel::kSideCount; ++side)
    header.m_anSideLengths[side] = Get16(bytes + 18 + 2 * side);
  header.m_nOriginEasting = static_cast<int32_t>(Get32(bytes + 26));
  header.m_nOriginNorthing = static_cast<int32_t>(Get32(bytes + 30));
  return true;
}

// Summed as size_t because four 16-bit lengths can reach 262140.
size_t SideListTotal(const CTileHeader& header) {
  size_t total = 0;
  for (uint16_t length : header.m_anSideLengths) total += length;
  return total;
}

// A triangle number of an edge record: below the count, or none.
bool IsTriangleIndex(uint16_t index, const CTileHeader& header) {
  return index < header.m_nTriangles || index == CPagedTINModel::kNoIndex;
}

}  // namespace

// ---- triangles

bool CPagedTINTriangle::JoinCopies(CTINTriangle* other) {
  if (other == nullptr) return false;
  CTINTriangle* copy = this;
  do {
    // Exchanging the next pointers of two members of one ring would split it, so a triangle
    // already in this ring is refused.
    if (copy == other) return false;
    copy = copy->GetNextCopy();
  } while (copy != this);
  // Exchanging the two next pointers merges the rings: with A-B and C-D, joining A to C gives A,
  // D, C, B and back to A.
  CTINTriangle* next = m_pNextCopy;
  m_pNextCopy = other->GetNextCopy();
  other->SetNextCopy(next);
  return true;
}

void CPagedTINTriangle::UnlinkCopy() {
  // The ring is linked one way, so the predecessor is found by going all the way round. A lone
  // triangle is its own predecessor and ends up unchanged.
  CTINTriangle* previous = this;
  while (previous->GetNextCopy() != this) previous = previous->GetNextCopy();
  previous->SetNextCopy(m_pNextCopy);
  m_pNextCopy = this;
}

// ---- the tile model

CPagedTINModel::~CPagedTINModel() { ReleaseTile(*this); }

CPagedTINTriangle* CPagedTINModel::GetPagedTriangle(size_t index) const {
  if (index >= GetTriangleCount()) return nullptr;
  return const_cast<CPagedTINTriangle*>(&(*m_pTriangles)[index]);
}

CPagedTriangleEdge* CPagedTINModel::GetPagedEdge(size_t index) const {
  if (index >= GetEdgeCount()) return nullptr;
  return const_cast<CPagedTriangleEdge*>(&(*m_pEdges)[index]);
}

CTINTriangle* CPagedTINModel::GetTriangle(size_t index) const {
  CPagedTINTriangle* triangle = GetPagedTriangle(index);
  return triangle != nullptr && triangle->IsComplete() ? triangle : nullptr;
}

uint64_t CPagedTINModel::GetChargedBytes() const {
  uint64_t bytes = m_listCharge.GetBytes();
  if (m_pTriangles) bytes += m_pTriangles->GetChargedBytes();
  if (m_pEdges) bytes += m_pEdges->GetChargedBytes();
  if (GetVertices() != nullptr) bytes += GetVertices()->GetChargedBytes();
  return bytes;
}

// Leaves the rings alone: a tile that has been stitched must go through ReleaseTile, or its
// neighbours' triangles would keep pointers to freed copies. The edge index and the unresolved
// list point into the edge blocks, so they are emptied first.
void CPagedTINModel::Clear() {
  m_boundaryEdges.Clear();
  m_vecUnresolved = {};
  for (auto& list : m_avecSideLists) list = {};
  m_pTriangles.reset();
  m_pEdges.reset();
  AdoptVertices(nullptr);
  m_listCharge.Reset();
}

uint32_t EstimateTileMemory(CSimpleStream& stream) {
  CTileHeader header;
  if (!ReadHeader(stream, header)) return 0;
  // The final 1 keeps a valid tile with no contents apart from the 0 that means an unreadable
  // header. Three vertices, three edges and one triangle without side lists give 72 + 84 + 28 + 1
  // = 185.
  return 24u * header.m_nVertices + 28u * header.m_nEdges + 28u * header.m_nTriangles +
         2u * static_cast<uint32_t>(SideListTotal(header)) + 1;
}

int LoadTile(CPagedTINModel& model, CSimpleStream& stream, CSharedTileOrigin& origin, const std::atomic<bool>& stop) {
  model.Clear();
  CTileHeader header;
  if (!ReadHeader(stream, header)) return eTileInvalid;
  model.m_header = header;
  const size_t V = header.m_nVertices, E = header.m_nEdges, T = header.m_nTriangles;
  const size_t L = SideListTotal(header);

  // The whole body, read before anything is built from it: at most 2.4 MB, since every count
  // is 16-bit, and charged while it is held.
  const size_t bodySize = kVertexRecord * V + kEdgeRecord * E + kTriangleRecord * T + 2 * L;
  CDesignMemoryCharge bodyCharge;
  if (!bodyCharge.Add(bodySize)) return eTileOutOfMemory;
  std::unique_ptr<uint8_t[]> body(new (std::nothrow) uint8_t[bodySize + 1]);
  if (!body) return eTileOutOfMemory;
  if (!stream.Read(body.get(), static_cast<UINT>(bodySize))) return eTileInvalid;
  // The tables follow one another without gaps: with 4 vertices, 5 edges and 2 triangles, the
  // edges start at byte 80, the triangles at 120 and the side lists at 132.
  const uint8_t* const vertexTable = body.get();
  const uint8_t* const edgeTable = vertexTable + kVertexRecord * V;
  const uint8_t* const triangleTable = edgeTable + kEdgeRecord * E;
  const uint8_t* const sideTable = triangleTable + kTriangleRecord * T;

  // Every number and coordinate checked first: a tile that names what it does not hold is refused
  // whole.
  for (size_t i = 0; i < V; ++i) {
    const uint8_t* record = vertexTable + kVertexRecord * i;
    if (!std::isfinite(GetDouble(record)) || !std::isfinite(GetDouble(record + 8))) return eTileInvalid;
  }
  for (size_t i = 0; i < E; ++i) {
    const uint8_t* record = edgeTable + kEdgeRecord * i;
    // A vertex has no "none" value: V is at most 65535, so 0xFFFF always fails here, while for a
    // triangle it is allowed.
    if (Get16(record) >= V || Get16(record + 2) >= V || !IsTriangleIndex(Get16(record + 4), header) ||
        !IsTriangleIndex(Get16(record + 6), header))
      return eTileInvalid;
  }
  for (size_t i = 0; i < 3 * T; ++i) {
    const uint16_t edge = Get16(triangleTable + 2 * i);
    if (edge >= E && edge != CPagedTINModel::kNoIndex) return eTileInvalid;
  }
  // A side list pairs its triangles one to one with the neighbour's: a triangle crosses a side
  // once, so one named twice in a list is damage (it would join two triangles of this tile into
  // one ring of copies).
  {
    // One byte per triangle with one bit per side, so a corner triangle may stand in two lists:
    // sides 0 and 1 give 1 + 2 = 3. Only a repeat on the same side is refused.
    std::vector<uint8_t> seenOnSide(T, 0);
    const uint8_t* entry = sideTable;
    for (int side = 0; side < CPagedTINModel::kSideCount; ++side)
      for (uint16_t k = 0; k < header.m_anSideLengths[side]; ++k, entry += 2) {
        const uint16_t index = Get16(entry);
        if (index >= T) continue;  // names no triangle: left unjoined
        const uint8_t bit = static_cast<uint8_t>(1u << side);
        if ((seenOnSide[index] & bit) != 0) return eTileInvalid;
        seenOnSide[index] |= bit;
      }
  }

  // The shared origin: the first tile's, and every later tile shifted onto it.
  const double tileX = header.m_nOriginEasting, tileY = header.m_nOriginNorthing;
  // Set only after the checks above, so a refused tile cannot fix the origin for the whole design.
  if (origin.m_dEasting == kNoValue || origin.m_dNorthing == kNoValue) {
    origin.m_dEasting = tileX;
    origin.m_dNorthing = tileY;
  }
  // With a shared origin of 500000 and a tile origin of 500100 the shift is 100, so a vertex
  // stored at 12.5 becomes 112.5.
  const double shiftX = tileX - origin.m_dEasting, shiftY = tileY - origin.m_dNorthing;
  model.SetOrigin(origin.m_dEasting, origin.m_dNorthing);
  model.m_dTileOriginX = tileX;
  model.m_dTileOriginY = tileY;

  auto fail = [&model](int result) {
    model.Clear();
    return result;
  };
  auto stopped = [&stop](size_t i) { return i % kStopPollInterval == 0 && stop.load(std::memory_order_acquire); };
  auto vertices = std::make_unique<CChunkedArray<C3DCoord>>();
  model.m_pEdges = std::make_unique<CChunkedArray<CPagedTriangleEdge>>();
  model.m_pTriangles = std::make_unique<CChunkedArray<CPagedTINTriangle>>();
  // Room for every record is reserved up front, which is why the results of Append below are used
  // without a null check. The list charge allows one pointer per edge, enough for the unresolved
  // list even if every edge were in it.
  if (!vertices->Reserve(V) || !model.m_pEdges->Reserve(E) || !model.m_pTriangles->Reserve(T) ||
      !model.m_listCharge.Add(2 * L + sizeof(void*) * E))
    return fail(eTileOutOfMemory);
  try {
    for (int side = 0; side < CPagedTINModel::kSideCount; ++side)
      model.m_avecSideLists[side].reserve(header.m_anSideLengths[side]);
  } catch (const std::bad_alloc&) {
    return fail(eTileOutOfMemory);
  }

  CWorldRect extents;
  for (size_t i = 0; i < V; ++i) {
    if (stopped(i)) return fail(eTileStopped);
    const uint8_t* record = vertexTable + kVertexRecord * i;
    C3DCoord& v = *vertices->Append();
    v.x = GetDouble(record) + shiftX;
    v.y = GetDouble(record + 8) + shiftY;
    v.z = static_cast<int32_t>(Get32(record + 16)) * 0.0001;
    // Extents are in full coordinates, so the shared origin is added back to the shifted vertex.
    ExtendExtentByPoint(&extents, v.x + origin.m_dEasting, v.y + origin.m_dNorthing);
  }
  model.SetExtents(extents);
  // All triangles must exist before the edges are read, since edges point at them; their own edge
  // pointers are filled in after the edges.
  for (size_t i = 0; i < T; ++i) model.m_pTriangles->Append()->SetOwner(&model);
  auto triangle = [&model](uint16_t index) -> CTINTriangle* {
    return index == CPagedTINModel::kNoIndex ? nullptr : model.GetPagedTriangle(index);
  };
  for (size_t i = 0; i < E; ++i) {
    if (stopped(i)) return fail(eTileStopped);
    const uint8_t* record = edgeTable + kEdgeRecord * i;
    CPagedTriangleEdge* edge = model.m_pEdges->Append();
    edge->m_pA = &(*vertices)[Get16(record)];
    edge->m_pB = &(*vertices)[Get16(record + 2)];
    edge->m_pSecond = triangle(Get16(record + 4));
    edge->m_pFirst = triangle(Get16(record + 6));
    // An edge with only a first triangle goes into the boundary index. One with only a second
    // waits for a neighbour to supply the first. Edges with both or neither go into no list.
    if (edge->m_pFirst != nullptr && edge->m_pSecond == nullptr) {
      model.m_boundaryEdges.Insert(edge->GetBoundingBox(), edge);
    } else if (edge->m_pFirst == nullptr && edge->m_pSecond != nullptr) {
      edge->SetUnresolved(true);
      model.m_vecUnresolved.push_back(edge);
    }
  }
  for (size_t i = 0; i < T; ++i) {
    if (stopped(i)) return fail(eTileStopped);
    CPagedTINTriangle* t = model.GetPagedTriangle(i);
    for (int k = 0; k < 3; ++k) {
      const uint16_t edge = Get16(triangleTable + kTriangleRecord * i + 2 * k);
      t->m_apEdges[k] = edge == CPagedTINModel::kNoIndex ? nullptr : model.GetPagedEdge(edge);
    }
  }
  const uint8_t* list = sideTable;
  for (int side = 0; side < CPagedTINModel::kSideCount; ++side)
    for (uint16_t k = 0; k < header.m_anSideLengths[side]; ++k, list += 2)
      model.m_avecSideLists[side].push_back(Get16(list));
  // Handing over the array moves only its owner, so the vertex pointers held by the edges stay
  // good.
  model.AdoptVertices(std::move(vertices));
  if (stop.load(std::memory_order_acquire)) return fail(eTileStopped);
  return eTileLoaded;
}

int StitchNeighbours(CPagedTINModel& model, CPagedTINModel* const neighbours[CPagedTINModel::kSideCount]) {
  for (int side = 0; side < CPagedTINModel::kSideCount; ++side) {
    CPagedTINModel* neighbour = neighbours[side];
    if (neighbour == nullptr) continue;
    const std::vector<uint16_t>& mine = model.GetSideList(side);
    const std::vector<uint16_t>& theirs = neighbour->GetSideList(CPagedTINModel::OppositeSide(side));
    // Position k in one list matches position k in the other, so lists of different length cannot
    // be paired. Returning here also skips the edge pass below.
    if (mine.size() != theirs.size()) return side + 1;
    for (size_t k = 0; k < mine.size(); ++k) {
      CPagedTINTriangle* a = model.GetPagedTriangle(mine[k]);
      CPagedTINTriangle* b = neighbour->GetPagedTriangle(theirs[k]);
      // The result is ignored because two copies may already share a ring, as when a corner
      // triangle was joined through another neighbour.
      if (a != nullptr && b != nullptr) a->JoinCopies(b);
    }
  }
  // An edge whose first triangle lies in another tile takes it from whichever copy knows it.
  for (size_t i = 0; i < model.GetTriangleCount(); ++i) {
    CPagedTINTriangle* triangle = model.GetPagedTriangle(i);
    if (!triangle->HasCopies()) continue;
    // Slot k gathers the triangle across edge k from the whole ring, then the second pass hands it
    // to the copies. This relies on the copies of a triangle listing their edges in the same
    // order.
    CTINTriangle* across[3] = {nullptr, nullptr, nullptr};
    CTINTriangle* copy = triangle;
    do {
      for (int k = 0; k < 3; ++k) {
        const CTriangleEdge* edge = copy->m_apEdges[k];
        if (across[k] != nullptr || edge == nullptr) continue;
        CTINTriangle* other = edge->GetOther(copy);
        if (other != nullptr && other->IsComplete()) across[k] = other;
      }
      copy = copy->GetNextCopy();
    } while (copy != triangle);
    do {
      for (int k = 0; k < 3; ++k) {
        // Paged triangles hold only paged edges.
        auto* edge = static_cast<CPagedTriangleEdge*>(copy->m_apEdges[k]);
        // The unresolved mark stays on, and the edge stays in its tile's list, so ForgetTile can
        // find it again later.
        if (edge != nullptr && across[k] != nullptr && edge->IsUnresolved()) edge->m_pFirst = across[k];
      }
      copy = copy->GetNextCopy();
    } while (copy != triangle);
  }
  return 0;
}

void ForgetTile(CPagedTINModel& model, const CPagedTINModel& departing) {
  for (CPagedTriangleEdge* edge : model.GetUnresolvedEdges()) {
    CTINTriangle* const first = edge->m_pFirst;
    if (first == nullptr || first->GetOwner() != &departing) continue;
    // The next copy may lie in the departing tile too (a damaged design can ring two of its
    // triangles together): only a complete copy in a tile that stays can take the edge.
    CTINTriangle* next = first->GetNextCopy();
    while (next != nullptr && next != first && (next->GetOwner() == &departing || !next->IsComplete()))
      next = next->GetNextCopy();
    // Back at the start means no other tile can take the edge. It then has no first triangle until
    // a later stitch supplies one.
    edge->m_pFirst = next != nullptr && next != first ? next : nullptr;
  }
}

void ReleaseTile(CPagedTINModel& model) {
  // Unlinking must precede Clear, which frees the triangles. A corner triangle named by two lists
  // is unlinked twice, which does no harm because the second time it is alone in its ring.
  for (int side = 0; side < CPagedTINModel::kSideCount; ++side)
    for (uint16_t index : model.GetSideList(side))
      if (CPagedTINTriangle* triangle = model.GetPagedTriangle(index)) triangle->UnlinkCopy();
  model.Clear();
}

const C3DCoord& GetHandleNormal(CTINDesignLocationHandle& handle) {
  // The flag must be reset whenever the handle changes triangle, as MoveOffDepartingTile does, or
  // the old normal would be returned. Without a triangle the stored normal is returned as it is.
  if (!handle.m_bNormalValid && handle.m_pCurrent != nullptr) {
    handle.m_normal = handle.m_pCurrent->GetNormal();
    handle.m_bNormalValid = true;
  }
  return handle.m_normal;
}

void MoveOffDepartingTile(CTINDesignLocationHandle& handle, const CPagedTINModel& departing) {
  CTINTriangle* current = handle.m_pCurrent;
  if (current == nullptr || current->GetOwner() != &departing) return;
  // A copy in a tile that stays, complete (one that lost an edge is never entered).
  for (CTINTriangle* copy = current->GetNextCopy(); copy != nullptr && copy != current; copy = copy->GetNextCopy()) {
    if (copy->GetOwner() != &departing && copy->IsComplete()) {
      handle.m_pCurrent = copy;
      handle.m_bNormalValid = false;
      return;
    }
  }
  handle.m_pCurrent = nullptr;
  handle.m_bNormalValid = false;
  handle.ClearPosition();
}
