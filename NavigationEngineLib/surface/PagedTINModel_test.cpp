/*
 * Loads tiles cut from larger triangulated surfaces, joins them at their borders and compares the
 * result with the uncut surface or with a plain scan of the loaded triangles. CTileSet plays the
 * engine's part: its tiles share one origin, which the first loaded tile fixes, and stitching
 * links triangles that lie in more than one tile into rings of copies. Walks then pass from tile
 * to tile through a handle that keeps its triangle between queries. Dropping a tile has its own
 * order: the other tiles forget it, handles move off it, and then it is released. Further tests
 * alter bytes of a fixture to see which streams are refused and what stays behind.
 */
#include "NavigationEngineLib/surface/PagedTINModel.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "NavigationEngineLib/storage/DesignMemoryBudget.h"
#include "NavigationEngineLib/surface/TINFileReader.h"
#include "NavigationEngineLib/testing/ByteStream.h"
#include "NavigationEngineLib/testing/ScopedDesignMemoryLimit.h"
#include "host/file/testing/TempRoot.h"

namespace {

constexpr double kOriginE = 512000, kOriginN = 6700000;  // the fixtures' TIN origin and grid origin
constexpr int kTiles = 4;                                // 4 x 4 tiles of 100 m

// A file that can't be opened gives an empty vector, not an error. Load relies on this when it is
// handed its own bytes along with an empty folder name.
std::vector<uint8_t> ReadFixture(const std::string& name) {
  std::ifstream in(std::string(QUENRIX_TESTDATA_DIR) + "/surface/" + name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A triangle by its three world vertices, rounded to the millimetre, sorted.
using CCorners = std::array<std::array<long long, 2>, 3>;
// The model's origin is added back first, so the same triangle compares equal whether it comes
// from a tile or from the whole surface. Rounding hides the small differences that the two origins
// leave: local x 12.3456 on 512000 becomes 512012346. Sorting removes the effect of the start
// vertex and the winding.
CCorners Corners(const CTINModel& model, const CTINTriangle* triangle) {
  CCorners corners;
  for (int k = 0; k < 3; ++k) {
    const C3DCoord* v = triangle->GetVertex(k);
    corners[k] = {std::llround((v->x + model.GetOriginX()) * 1000), std::llround((v->y + model.GetOriginY()) * 1000)};
  }
  std::sort(corners.begin(), corners.end());
  return corners;
}

// The 16 tiles of one fixture folder, loaded and stitched one after the other as an engine does.
struct CTileSet {
  CSharedTileOrigin m_origin;
  std::map<std::pair<int, int>, std::unique_ptr<CPagedTINModel>> m_mapTiles;

  CPagedTINModel* At(int x, int y) const {
    const auto it = m_mapTiles.find({x, y});
    return it == m_mapTiles.end() ? nullptr : it->second.get();
  }
  // The neighbours go in as west, south, east, north, and the place in this array is the side
  // number. A tile that isn't loaded is passed as null. The tile at (x, y) itself must be loaded,
  // as it is dereferenced.
  int Stitch(int x, int y) {
    CPagedTINModel* const neighbours[4] = {At(x - 1, y), At(x, y - 1), At(x + 1, y), At(x, y + 1)};
    return StitchNeighbours(*At(x, y), neighbours);
  }
  // With bytes given, they replace the fixture's content and the folder is of no account. A tile
  // enters the map just when it loaded, so after a refusal At still returns what it did before.
  int Load(const std::string& folder, int x, int y, uint16_t id, std::vector<uint8_t>* bytes = nullptr) {
    std::vector<uint8_t> data =
        ReadFixture(folder + "/" + std::to_string(x) + "X" + std::to_string(y) + "X" + std::to_string(id) + ".ZRV");
    if (bytes != nullptr) data = *bytes;
    CByteStream stream(std::move(data));
    auto tile = std::make_unique<CPagedTINModel>();
    const std::atomic<bool> stop{false};
    // The shared origin goes into each load: the first tile sets it and later ones are shifted
    // onto it.
    const int result = LoadTile(*tile, stream, m_origin, stop);
    if (result == eTileLoaded) m_mapTiles[{x, y}] = std::move(tile);
    return result;
  }
  void LoadAll(const std::string& folder, uint16_t id) {
    // From the middle outwards, so that the first tile is not the one at the grid origin.
    const int order[kTiles] = {2, 1, 3, 0};
    // The order runs (2, 2), (2, 1), (2, 3), (2, 0), then the column x = 1, and so on.
    for (int x : order)
      for (int y : order) {
        ASSERT_EQ(eTileLoaded, Load(folder, x, y, id)) << x << "," << y;
        // Stitching after each load joins a tile to the neighbours already there; a neighbour that
        // comes later joins from its own side. So (2, 2) finds nobody, and (2, 1) then links its
        // north side to it.
        ASSERT_EQ(0, Stitch(x, y));
      }
  }
  // Every complete triangle of every tile whose corners contain the world point.
  std::set<CCorners> Containing(double x, double y) const {
    std::set<CCorners> found;
    for (const auto& [key, tile] : m_mapTiles)
      for (size_t i = 0; i < tile->GetTriangleCount(); ++i)
        if (const CTINTriangle* t = tile->GetTriangle(i);
            t && t->ContainsPoint(x - tile->GetOriginX(), y - tile->GetOriginY()))
          found.insert(Corners(*tile, t));
    return found;
  }
  // Walks from the handle's triangle in its own tile.
  const CTINTriangle* Walk(CTINDesignLocationHandle& handle, double x, double y) const {
    if (handle.m_pCurrent == nullptr) return nullptr;
    return handle.m_pCurrent->GetOwner()->Walk(handle, x, y);
  }
};

class PagedTINModelTest : public host::testing::CTempRootTest {
 protected:
  // The whole surface as the TIN reader builds it.
  std::unique_ptr<CTINModel> LoadWhole(const std::string& name) {
    const std::vector<uint8_t> bytes = ReadFixture(name);
    WriteHost("whole.tin", std::string(bytes.begin(), bytes.end()));
    CTINFileReader reader;
    auto model = std::make_unique<CTINModel>();
    if (!reader.ReadHeader("\\whole.tin")) return nullptr;
    reader.SetModelExtents(*model);
    if (!reader.ReadVertices(*model)) return nullptr;
    // ReadNextTriangle returns true both at the end and after a failure, so the loop ends either
    // way and HasError tells the two apart.
    while (!reader.ReadNextTriangle(*model)) {
    }
    return reader.HasError() ? nullptr : std::move(model);
  }
};

// Comparing sets of world corners makes the triangle numbering and the copies at tile borders
// irrelevant. A triangle that is lost in cutting or that the surface doesn't have makes the sets
// differ.
TEST_F(PagedTINModelTest, TilesCutFromOneSurfaceHoldItsTrianglesOnTheFirstTilesOrigin) {
  for (const auto& [tin, folder, id] :
       {std::tuple{"delaunay-c8-v8-n4-t4.tin", "tiles-convex", 0}, std::tuple{"delaunay-hole.tin", "tiles-hole", 2}}) {
    SCOPED_TRACE(folder);
    const auto whole = LoadWhole(tin);
    ASSERT_NE(nullptr, whole);
    CTileSet tiles;
    tiles.LoadAll(folder, static_cast<uint16_t>(id));
    // The first tile loaded is (2, 2): its origin is everyone's.
    EXPECT_EQ(kOriginE + 200, tiles.m_origin.m_dEasting);
    EXPECT_EQ(kOriginN + 200, tiles.m_origin.m_dNorthing);
    // Beside the shared origin a tile keeps its own south-west corner: (1, 0) starts at 512100,
    // 6700000.
    EXPECT_EQ(kOriginE + 100, tiles.At(1, 0)->GetTileOriginX());
    EXPECT_EQ(kOriginN, tiles.At(1, 0)->GetTileOriginY());
    std::set<CCorners> wholeSet, tileSet;
    for (uint32_t i = 0; i < whole->GetTriangleCount(); ++i) {
      CCorners corners;
      for (int k = 0; k < 3; ++k) {
        const C3DCoord& v = whole->GetTriangleVertex(i, k);
        corners[k] = {std::llround((v.x + whole->GetOriginX()) * 1000),
                      std::llround((v.y + whole->GetOriginY()) * 1000)};
      }
      std::sort(corners.begin(), corners.end());
      wholeSet.insert(corners);
    }
    for (const auto& [key, tile] : tiles.m_mapTiles) {
      EXPECT_EQ(tiles.m_origin.m_dEasting, tile->GetOriginX());
      for (size_t i = 0; i < tile->GetTriangleCount(); ++i) tileSet.insert(Corners(*tile, tile->GetTriangle(i)));
    }
    EXPECT_EQ(wholeSet, tileSet) << "the tiles hold the surface's triangles, shifted onto one origin";
  }
}

// One handle is carried through the whole path, so each walk starts where the last one ended, as a
// moving machine would have it. The scan in Containing gives the expected answer.
TEST_F(PagedTINModelTest, WalksAcrossTileEdgesFindTheTrianglesOfTheWholeSurface) {
  CTileSet tiles;
  tiles.LoadAll("tiles-convex", 0);
  CTINDesignLocationHandle handle;
  handle.m_pCurrent = tiles.At(0, 0)->GetFirstTriangle();
  size_t crossings = 0;
  // A machine path that sweeps the inner surface in rows 20 m apart, in steps of 0.1 to 3 m, and
  // then every vertex of the surface, with tile sides, vertices and shared edges on the way.
  std::vector<std::pair<double, double>> targets;
  // The fixed seed repeats the same steps from run to run, so a failing point can be found again.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> step(0.1, 3);
  for (int row = 0; row < 15; ++row) {
    const double y = 60 + 20 * row;
    // Odd rows run backwards through 400 - x: row 0 ends near x = 340 and row 1 starts there, so
    // the path turns without a long jump. The rows lie at y = 60, 80, up to 340.
    for (double x = 60; x <= 340; x += step(random)) targets.emplace_back(row % 2 ? 400 - x : x, y);
  }
  for (const auto& [key, tile] : tiles.m_mapTiles)
    for (size_t i = 0; i < tile->GetVertices()->GetCount(); ++i) {
      const C3DCoord& v = (*tile->GetVertices())[i];
      // Keeps vertices less than 140 m from the centre (200, 200) in both directions. One at (350,
      // 200) is 150 m away and is left out.
      if (std::fabs(v.x + tile->GetOriginX() - kOriginE - 200) < 140 &&
          std::fabs(v.y + tile->GetOriginY() - kOriginN - 200) < 140)
        targets.emplace_back(v.x + tile->GetOriginX() - kOriginE, v.y + tile->GetOriginY() - kOriginN);
    }
  const CTINModel* lastOwner = handle.m_pCurrent->GetOwner();
  for (const auto& [x, y] : targets) {
    const double worldX = kOriginE + x, worldY = kOriginN + y;
    const std::set<CCorners> expected = tiles.Containing(worldX, worldY);
    ASSERT_FALSE(expected.empty()) << x << "," << y << " lies on the surface";
    const CTINTriangle* found = tiles.Walk(handle, worldX, worldY);
    ASSERT_NE(nullptr, found) << x << "," << y;
    // On a side or a vertex several triangles can contain the point, and the walk may settle on
    // whichever it likes, so membership in the set is tested and not one fixed triangle.
    EXPECT_TRUE(expected.count(Corners(*found->GetOwner(), found))) << x << "," << y;
    // A crossing is a change of owner between two results. The 15 rows each pass x = 100, 200 and
    // 300, which puts 45 tile borders on the path even before the vertices.
    if (found->GetOwner() != lastOwner) ++crossings;
    lastOwner = found->GetOwner();
  }
  EXPECT_GT(crossings, 20u) << "the walks went from tile to tile";
}

// StitchNeighbours returns 0 when the sides with a neighbour match, otherwise the number of the
// failing side plus one: 1 for west, 3 for east.
TEST_F(PagedTINModelTest, ASideListMismatchStopsStitchingAtThatSide) {
  CTileSet tiles;
  ASSERT_EQ(eTileLoaded, tiles.Load("tiles-convex", 1, 1, 0));
  ASSERT_EQ(eTileLoaded, tiles.Load("tiles-convex", 0, 1, 0));
  // (2, 1) with its west list one entry short.
  std::vector<uint8_t> bytes = ReadFixture("tiles-convex/2X1X0.ZRV");
  uint16_t west;
  std::memcpy(&west, bytes.data() + 18, 2);
  // With more than one entry, the shortened list still has something to compare and to check
  // below.
  ASSERT_GT(west, 1);
  const uint16_t shorter = west - 1;
  std::memcpy(bytes.data() + 18, &shorter, 2);
  uint16_t counts[3];
  std::memcpy(counts, bytes.data() + 12, 6);
  // The stream holds a 34-byte header, vertices of 20 bytes, edges of 8 and triangles of 6, then
  // the side lists with west first. The counts of these three tables stand at byte 12, and the
  // length of the west list at byte 18.
  const size_t westList = 34 + 20 * counts[0] + 8 * counts[1] + 6 * counts[2];
  // Takes out the last two-byte entry, in step with the lowered count, so that the tile still
  // loads and the mismatch shows up in stitching. With west = 5, bytes 8 and 9 of the list go.
  bytes.erase(bytes.begin() + static_cast<long>(westList + 2 * shorter),
              bytes.begin() + static_cast<long>(westList + 2 * west));
  ASSERT_EQ(eTileLoaded, tiles.Load("", 2, 1, 0, &bytes));

  EXPECT_EQ(0, tiles.Stitch(0, 1));
  EXPECT_EQ(1, tiles.Stitch(2, 1)) << "side 0 (west) of (2, 1) does not match the east list of (1, 1)";
  for (uint16_t index : tiles.At(2, 1)->GetSideList(0))
    EXPECT_FALSE(tiles.At(2, 1)->GetPagedTriangle(index)->HasCopies()) << "those triangles stay unjoined";
  // The border between (0, 1) and (1, 1) was already joined from the other side; meeting it again
  // here is no failure, and the sides are taken in order until the east one stops the call.
  EXPECT_EQ(3, tiles.Stitch(1, 1)) << "(1, 1) links its west side, then finds its east side short";
  for (uint16_t index : tiles.At(1, 1)->GetSideList(0))
    EXPECT_TRUE(tiles.At(1, 1)->GetPagedTriangle(index)->HasCopies());
}

// Covers the two outcomes for a handle: its triangle lives on in another tile, or it goes with the
// departing one.
TEST_F(PagedTINModelTest, DroppingATileMovesHandlesToACopyOrClearsThem) {
  CTileSet tiles;
  tiles.LoadAll("tiles-convex", 0);
  CPagedTINModel* departing = tiles.At(1, 1);
  // One handle on a side triangle (it has copies), one on a triangle of this tile alone.
  CTINDesignLocationHandle shared, alone;
  // Later triangles overwrite earlier ones, so each handle ends on the last triangle of its kind.
  for (size_t i = 0; i < departing->GetTriangleCount(); ++i) {
    CTINTriangle* t = departing->GetTriangle(i);
    (t->HasCopies() ? shared : alone).m_pCurrent = t;
  }
  ASSERT_NE(nullptr, shared.m_pCurrent);
  const CCorners sharedCorners = Corners(*departing, shared.m_pCurrent);
  // Gives the handle a position and a valid normal, so that the checks after the move can show the
  // normal was dropped.
  shared.m_dLastX = shared.m_dLastY = 1;
  GetHandleNormal(shared);
  EXPECT_TRUE(shared.m_bNormalValid);

  // The tiles that stay must let go first, while the departing triangles still exist. The handles
  // come next, since they find their copy through the departing triangle, and ReleaseTile is last.
  for (const auto& [key, tile] : tiles.m_mapTiles)
    if (tile.get() != departing) ForgetTile(*tile, *departing);
  MoveOffDepartingTile(shared, *departing);
  MoveOffDepartingTile(alone, *departing);
  ReleaseTile(*departing);
  // This destroys the tile. From here on departing serves as an address to compare with and must
  // not be dereferenced.
  tiles.m_mapTiles.erase({1, 1});

  ASSERT_NE(nullptr, shared.m_pCurrent);
  EXPECT_NE(departing, shared.m_pCurrent->GetOwner());
  EXPECT_EQ(sharedCorners, Corners(*shared.m_pCurrent->GetOwner(), shared.m_pCurrent)) << "the same triangle";
  EXPECT_FALSE(shared.m_bNormalValid);
  // Passes exactly when the handle has no triangle: then the expression yields departing,
  // otherwise null.
  ASSERT_NE(nullptr, alone.m_pCurrent == nullptr ? departing : nullptr) << "a triangle of the tile alone";
  EXPECT_FALSE(alone.m_bInside);
  EXPECT_EQ(kNoValue, alone.m_dLastX);
  // No triangle left points into the departed tile, and walks over what stays still agree.
  for (const auto& [key, tile] : tiles.m_mapTiles) {
    for (size_t i = 0; i < tile->GetTriangleCount(); ++i) {
      const CTINTriangle* t = tile->GetPagedTriangle(i);
      // The copies form a ring that leads back to the triangle itself. A triangle without copies
      // is its own next copy, so the loop body doesn't run for it.
      for (const CTINTriangle* copy = t->GetNextCopy(); copy != t; copy = copy->GetNextCopy())
        EXPECT_NE(departing, copy->GetOwner());
    }
    for (const CTriangleEdge* edge : tile->GetUnresolvedEdges()) {
      const CTINModel* owner = edge->m_pFirst != nullptr ? edge->m_pFirst->GetOwner() : nullptr;
      EXPECT_NE(departing, owner);
    }
  }
  CTINDesignLocationHandle walker;
  walker.m_pCurrent = tiles.At(3, 3)->GetFirstTriangle();
  // The line y = 330 runs through tiles (2, 3) and (3, 3), which are both still loaded.
  for (double x = 250; x <= 340; x += 2.5) {
    const CTINTriangle* found = tiles.Walk(walker, kOriginE + x, kOriginN + 330);
    ASSERT_NE(nullptr, found);
    EXPECT_TRUE(tiles.Containing(kOriginE + x, kOriginN + 330).count(Corners(*found->GetOwner(), found)));
  }
}

// A ring of copies that holds two triangles of the departing tile (what a damaged design makes):
// an edge that leaves with the tile never moves onto the other one, which goes with it.
TEST_F(PagedTINModelTest, ForgettingATileMovesNoEdgeOntoAnotherOfItsTriangles) {
  CTileSet tiles;
  tiles.LoadAll("tiles-convex", 0);
  CPagedTINModel* departing = tiles.At(1, 1);
  CPagedTriangleEdge* moved = nullptr;
  // Looks for an open edge of a staying tile whose first triangle belongs to the departing one;
  // that is the pointer ForgetTile has to replace.
  for (const auto& [key, tile] : tiles.m_mapTiles)
    for (CPagedTriangleEdge* edge : tile->GetUnresolvedEdges())
      if (tile.get() != departing && edge->m_pFirst != nullptr && edge->m_pFirst->GetOwner() == departing) moved = edge;
  ASSERT_NE(nullptr, moved);
  CTINTriangle* lone = nullptr;
  for (size_t i = 0; i < departing->GetTriangleCount() && lone == nullptr; ++i)
    if (!departing->GetPagedTriangle(i)->HasCopies()) lone = departing->GetPagedTriangle(i);
  ASSERT_NE(nullptr, lone);
  // The lone triangle becomes the next copy of the edge's triangle.
  CTINTriangle* first = moved->m_pFirst;
  // lone takes over the rest of the ring before first is turned to it; the other way round the
  // rest would be lost. A ring first, B becomes first, lone, B, so the next copy is now also in
  // the departing tile and the search has to go on to B.
  lone->SetNextCopy(first->GetNextCopy());
  first->SetNextCopy(lone);

  for (const auto& [key, tile] : tiles.m_mapTiles)
    if (tile.get() != departing) ForgetTile(*tile, *departing);
  ASSERT_NE(nullptr, moved->m_pFirst) << "the triangle has copies in the tiles that stay";
  EXPECT_NE(departing, moved->m_pFirst->GetOwner());
  EXPECT_TRUE(moved->m_pFirst->IsComplete());
  // The damaged ring goes with the tile.
  first->SetNextCopy(lone->GetNextCopy());
  lone->SetNextCopy(lone);
  ReleaseTile(*departing);
}

// Each case changes one thing in a good stream, so the result can be put down to that change. A
// refused load must leave no triangles, no vertices and no memory charged.
TEST_F(PagedTINModelTest, BadStreamsAreRefusedWholeAndLeaveNothing) {
  const std::vector<uint8_t> good = ReadFixture("tiles-hole/1X1X2.ZRV");
  uint16_t counts[3];
  std::memcpy(counts, good.data() + 12, 6);
  // Byte offsets of the edge and triangle tables. With 10 vertices and 17 edges they are 34 + 200
  // = 234 and 234 + 136 = 370.
  const size_t edges = 34 + 20 * counts[0], triangles = edges + 8 * counts[1];
  auto put16 = [](std::vector<uint8_t>& b, size_t at, uint16_t v) { std::memcpy(b.data() + at, &v, 2); };
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> change;
    int result;
  };
  const Case cases[] = {
      {"as cut", [](auto&) {}, eTileLoaded},
      {"version 1.1", [](auto& b) { b[9] = 1; }, eTileLoaded},
      {"version 1.4", [](auto& b) { b[9] = 4; }, eTileLoaded},
      {"version 1.5", [](auto& b) { b[9] = 5; }, eTileInvalid},
      {"version 1.0", [](auto& b) { b[9] = 0; }, eTileInvalid},
      {"version 1.7", [](auto& b) { b[9] = 7; }, eTileInvalid},
      {"version 2.6", [](auto& b) { b[8] = 2; }, eTileInvalid},
      {"tag", [](auto& b) { b[0] = 'X'; }, eTileInvalid},
      {"short header", [](auto& b) { b.resize(33); }, eTileInvalid},
      {"short side list", [](auto& b) { b.pop_back(); }, eTileInvalid},
      {"edge vertex = vertex count", [&](auto& b) { put16(b, edges + 2, counts[0]); }, eTileInvalid},
      {"edge triangle = triangle count", [&](auto& b) { put16(b, edges + 4, counts[2]); }, eTileInvalid},
      {"triangle edge = edge count", [&](auto& b) { put16(b, triangles + 2, counts[1]); }, eTileInvalid},
      {"triangle edge none", [&](auto& b) { put16(b, triangles + 2, 0xFFFF); }, eTileLoaded},
      {"coordinate not a number",
       [](auto& b) {
         // Offset 34 + 8 is the second double of the first vertex record.
         const double nan = std::numeric_limits<double>::quiet_NaN();
         std::memcpy(b.data() + 34 + 8, &nan, 8);
       },
       eTileInvalid},
      {"counts beyond the stream", [&](auto& b) { put16(b, 12, 0xFFFE); }, eTileInvalid},
      // A side list pairs one to one: its second entry naming its first triangle again is damage.
      {"a triangle twice in a side list",
       [&](auto& b) {
         const size_t list = triangles + 6 * counts[2];
         // Puts the list together from its low and high byte and writes the first entry over the
         // second.
         put16(b, list + 2, static_cast<uint16_t>(b[list] | b[list + 1] << 8));
       },
       eTileInvalid},
      // A corner triangle lies on two sides and is named once in each list.
      {"a triangle on two sides",
       [&](auto& b) {
         uint16_t west;
         std::memcpy(&west, b.data() + 18, 2);
         const size_t list = triangles + 6 * counts[2];
         // Two bytes per west entry further on, the next side's list begins; its first entry now
         // names the first west triangle.
         put16(b, list + 2 * west, static_cast<uint16_t>(b[list] | b[list + 1] << 8));
       },
       eTileLoaded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = good;
    c.change(bytes);
    CByteStream stream(bytes);
    CPagedTINModel tile;
    CSharedTileOrigin origin;
    const std::atomic<bool> stop{false};
    EXPECT_EQ(c.result, LoadTile(tile, stream, origin, stop));
    if (c.result != eTileLoaded) {
      EXPECT_EQ(0u, tile.GetTriangleCount());
      EXPECT_EQ(nullptr, tile.GetVertices());
      // The tile is still alive here, so a refused load must have given its memory back itself and
      // not left that to the destructor.
      EXPECT_EQ(0u, CDesignMemoryBudget::GetUsed());
    }
  }
  {
    CByteStream stream(good);
    CPagedTINModel tile;
    CSharedTileOrigin origin;
    const std::atomic<bool> stop{true};
    EXPECT_EQ(eTileStopped, LoadTile(tile, stream, origin, stop));
    EXPECT_EQ(0u, tile.GetTriangleCount());
  }
  {
    // Leaves 4096 bytes above what is in use, which is too little for this tile, so the load runs
    // out partway.
    const CScopedDesignMemoryLimit limit(CDesignMemoryBudget::GetUsed() + 4096);
    CByteStream stream(good);
    CPagedTINModel tile;
    CSharedTileOrigin origin;
    const std::atomic<bool> stop{false};
    EXPECT_EQ(eTileOutOfMemory, LoadTile(tile, stream, origin, stop));
    EXPECT_EQ(0u, CDesignMemoryBudget::GetUsed());
  }
  CByteStream header(good);
  // The estimate is 24 bytes per vertex, 28 per edge and 28 per triangle, plus the bytes of the
  // side lists and one. Multiplying by 2 and dividing by 2 cancel out: 40 entries take 80 bytes
  // and add 81.
  EXPECT_EQ(
      24u * counts[0] + 28u * counts[1] + 28u * counts[2] + 2u * (good.size() - triangles - 6 * counts[2]) / 2 + 1,
      EstimateTileMemory(header));
  // 20 bytes are fewer than the 34 of the header, and the estimate is then 0.
  CByteStream bad(std::vector<uint8_t>(good.begin(), good.begin() + 20));
  EXPECT_EQ(0u, EstimateTileMemory(bad));
}

TEST_F(PagedTINModelTest, ATriangleThatLostAnEdgeIsNeverEntered) {
  // Every triangle of (1, 1) in turn loses its second edge; walks across the tile never stop in
  // it nor read through it.
  const std::vector<uint8_t> good = ReadFixture("tiles-convex/1X1X0.ZRV");
  uint16_t counts[3];
  std::memcpy(counts, good.data() + 12, 6);
  const size_t triangles = 34 + 20 * counts[0] + 8 * counts[1];
  for (uint16_t broken = 0; broken < counts[2]; ++broken) {
    SCOPED_TRACE(broken);
    std::vector<uint8_t> bytes = good;
    const uint16_t none = 0xFFFF;
    // A triangle record is three two-byte edge numbers, and + 2 picks the second. With the table
    // at 370, triangle 3 is changed at 370 + 18 + 2 = 390.
    std::memcpy(bytes.data() + triangles + 6 * broken + 2, &none, 2);
    CTileSet tiles;
    ASSERT_EQ(eTileLoaded, tiles.Load("", 1, 1, 0, &bytes));
    for (auto [x, y] : {std::pair{0, 1}, std::pair{2, 1}, std::pair{1, 0}, std::pair{1, 2}}) {
      ASSERT_EQ(eTileLoaded, tiles.Load("tiles-convex", x, y, 0));
      tiles.Stitch(x, y);
    }
    // GetPagedTriangle returns the object even when it lacks an edge, while GetTriangle hides it
    // behind null. The raw pointer is needed to see that walks keep off it.
    const CPagedTINTriangle* lost = tiles.At(1, 1)->GetPagedTriangle(broken);
    EXPECT_EQ(nullptr, tiles.At(1, 1)->GetTriangle(broken));
    CTINDesignLocationHandle handle;
    handle.m_pCurrent = tiles.At(0, 1)->GetFirstTriangle();
    for (double x = 10; x < 290; x += 1.7) {
      // y jumps about between 100 and 200 while x creeps east: x = 10 gives y = 170, and x = 15.1
      // gives 105.7. The walks so cross the middle tile in many directions.
      const CTINTriangle* found = tiles.Walk(handle, kOriginE + x, kOriginN + 100 + std::fmod(x * 7, 100));
      EXPECT_NE(lost, found);
      // A walk may also end without a result, so the triangle it leaves in the handle is checked
      // as well.
      EXPECT_NE(lost, handle.m_pCurrent);
    }
  }
}

}  // namespace
