#include "NavigationEngineLib/engines/ZJWNavigationEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <random>

#include "NavigationEngineLib/engines/TINNavigationEngine.h"
#include "NavigationEngineLib/guidance/SectionDesignEntities.h"
#include "NavigationEngineLib/surface/TINDesignLocationHandle.h"
#include "NavigationEngineLib/testing/ByteStream.h"
#include "NavigationEngineLib/testing/ContainerBytes.h"
#include "NavigationEngineLib/testing/LineworkBytes.h"
#include "SharedLib/testing/TraceCapture.h"
#include "host/file/testing/TempRoot.h"

namespace {

constexpr int32_t kOriginE = 512000, kOriginN = 6700000;  // the tile fixtures' grid: 4 x 4 pages of 100 m

std::vector<uint8_t> ReadFixture(const std::string& name) {
  std::ifstream in(std::string(QUENRIX_TESTDATA_DIR) + "/surface/" + name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

struct CSurfaceRecord {
  uint8_t m_nFlags;
  uint16_t m_nId;
  std::string m_strName;
};
struct COffsetRecord {
  uint16_t m_nId;
  double m_dOffset;
  std::string m_strName;
};

std::vector<uint8_t> IndexBytes(uint8_t major, uint8_t minor, uint16_t grid,
                                const std::vector<CSurfaceRecord>& surfaces,
                                const std::vector<COffsetRecord>& offsets = {}) {
  CContainerBytes b;
  b.Text("VKQINDEX").Byte(major).Byte(minor).I32(kOriginE).I32(kOriginN).U16(grid);
  b.U16(static_cast<uint32_t>(surfaces.size()));
  const bool flagged = minor >= 2;
  for (const CSurfaceRecord& s : surfaces) {
    if (flagged) b.Byte(s.m_nFlags);
    b.U16(s.m_nId);
    if (flagged) b.U16(0xBEEF);  // the value the engine skips
    b.Name(s.m_strName);
  }
  b.U16(static_cast<uint32_t>(offsets.size()));
  for (const COffsetRecord& o : offsets) b.U16(o.m_nId).F64(o.m_dOffset).Name(o.m_strName);
  return b.Get();
}

// A page stream with only its header: the densest-page choice reads no further.
std::vector<uint8_t> PageHeader(uint16_t triangles, const char* tag = "VKQSRFCE") {
  CContainerBytes b;
  b.Text(tag).Byte(1).Byte(4).U16(0).U16(0).U16(0).U16(triangles);
  for (int side = 0; side < 4; ++side) b.U16(0);
  b.I32(0).I32(0);
  return b.Get();
}

std::string PageName(int x, int y, int id) {
  return std::to_string(x) + "X" + std::to_string(y) + "X" + std::to_string(id) + ".ZRV";
}

TEST(ZJWIndexTest, VersionsTagAndShortReads) {
  const std::vector<CSurfaceRecord> one = {{0, 3, "Design"}};
  struct Case {
    uint8_t major, minor;
    int result;
  } cases[] = {{1, 0, 2}, {1, 1, 0}, {1, 2, 0}, {1, 3, 0}, {1, 4, 0}, {1, 5, 1}, {1, 6, 0}, {1, 7, 1}, {2, 1, 1}};
  for (const Case& c : cases) {
    CByteStream stream(IndexBytes(c.major, c.minor, 100, one));
    CZJWIndex index;
    EXPECT_EQ(c.result, ReadZJWIndex(stream, index)) << int{c.major} << "." << int{c.minor};
  }
  std::vector<uint8_t> good = IndexBytes(1, 4, 100, one);
  std::vector<uint8_t> tag = good;
  tag[7] = 'Y';
  CZJWIndex index;
  CByteStream wrongTag(tag);
  EXPECT_EQ(1, ReadZJWIndex(wrongTag, index));
  for (size_t cut = 0; cut < good.size(); ++cut) {
    CByteStream shortStream(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(cut)));
    EXPECT_EQ(1, ReadZJWIndex(shortStream, index)) << "cut at " << cut;
  }
  CByteStream none(IndexBytes(1, 4, 100, {}));
  EXPECT_EQ(1, ReadZJWIndex(none, index)) << "a surface count of 0";
}

TEST(ZJWIndexTest, SurfacePairsAndOffsetSurfacesBecomeReferenceEntries) {
  // A plain surface, a pair given second half first, and an offset surface.
  CByteStream stream(IndexBytes(1, 6, 50, {{0, 1, "Plain"}, {1, 8, "Half B"}, {2, 7, "Pair"}}, {{9, -0.25, "Sub"}}));
  CZJWIndex index;
  ASSERT_EQ(0, ReadZJWIndex(stream, index));
  EXPECT_EQ(50, index.m_nGridSize);
  EXPECT_EQ(kOriginE, index.m_nOriginEasting);
  ASSERT_EQ(3u, index.m_vecEntries.size());
  const CReferenceSurfaceEntry& plain = index.m_vecEntries[0];
  EXPECT_EQ("Plain", plain.m_strName);
  EXPECT_EQ(eDesignReferenceSurface, plain.m_nType);
  EXPECT_EQ(1, plain.m_nSurface);
  EXPECT_EQ(1, plain.m_nSideSlopeSurface);
  const CReferenceSurfaceEntry& pair = index.m_vecEntries[1];
  EXPECT_EQ("Pair", pair.m_strName) << "named by the record that completed the pair";
  EXPECT_EQ(ePagedReferenceSurfacePair, pair.m_nType);
  EXPECT_EQ(7, pair.m_nSurface);
  EXPECT_EQ(7, pair.m_nAlternateSurface);
  EXPECT_EQ(8, pair.m_nSideSlopeSurface) << "the second half carries the side slopes";
  const CReferenceSurfaceEntry& offset = index.m_vecEntries[2];
  EXPECT_EQ(eOffsetReferenceSurface, offset.m_nType);
  EXPECT_EQ(-0.25, offset.m_dOffset);
  EXPECT_EQ(9, offset.m_nSurface);

  // Version 1.1 has no flags bytes: every surface is a plain one.
  CByteStream old(IndexBytes(1, 1, 50, {{2, 4, "Old"}}));
  ASSERT_EQ(0, ReadZJWIndex(old, index));
  ASSERT_EQ(1u, index.m_vecEntries.size());
  EXPECT_EQ(eDesignReferenceSurface, index.m_vecEntries[0].m_nType);
  EXPECT_EQ(4, index.m_vecEntries[0].m_nSurface);
}

class ZJWEngineTest : public host::testing::CTempRootTest {
 protected:
  // A flat container with the 16 pages of the convex fixture surface (id 0).
  std::string WriteDesign(const std::string& name, uint16_t grid = 100, uint8_t minor = 4,
                          const std::map<std::string, std::vector<uint8_t>>& replaced = {}) {
    lwk::CContainer container(IndexBytes(1, minor, grid, {{0, 0, "Design"}}));
    for (int x = 0; x < 4; ++x)
      for (int y = 0; y < 4; ++y) {
        const std::string page = PageName(x, y, 0);
        const auto it = replaced.find(page);
        container.Page(page, it != replaced.end() ? it->second : ReadFixture("tiles-convex/" + page));
      }
    WriteHost(name, container.Flat());
    return "\\" + name;
  }
  std::unique_ptr<CZJWNavigationEngine> Loaded(const std::string& path) {
    auto engine = std::make_unique<CZJWNavigationEngine>();
    EXPECT_EQ(0, engine->LoadDesign(path));
    EXPECT_TRUE(engine->ContinueLoading());
    EXPECT_TRUE(engine->m_bLoaded);
    return engine;
  }
  void Page(CZJWNavigationEngine& engine, int x, int y) {
    const std::atomic<bool> stop{false};
    auto entry = engine.GetScheme()->LoadPage(CPageKey{int16_t(x), int16_t(y), 0, ePageSurfaceTile, 0}, stop);
    ASSERT_NE(nullptr, entry);
    ASSERT_EQ(0u, entry->m_nResult);
    engine.OnPagedEntry(entry);
  }
  // The surface the pages were cut from, whole: the oracle of the paged answers.
  void LoadWholeSurface(CTINNavigationEngine& oracle) {
    const std::vector<uint8_t> whole = ReadFixture("delaunay-c8-v8-n4-t4.tin");
    WriteHost("whole.tin", std::string(whole.begin(), whole.end()));
    ASSERT_EQ(0, oracle.LoadDesign("\\whole.tin"));
    while (!oracle.m_bLoaded) ASSERT_TRUE(oracle.ContinueLoading());
  }
  void PageAllButTheLastRow(CZJWNavigationEngine& engine) {
    for (int x = 0; x < 4; ++x)
      for (int y = 0; y < 3; ++y) Page(engine, x, y);
  }
  void Unload(CZJWNavigationEngine& engine, int x, int y) {
    engine.OnPagedEntry(
        engine.GetScheme()->CreateUnloadEntry(CPageKey{int16_t(x), int16_t(y), 0, ePageSurfaceTile, 0}));
  }
};

TEST_F(ZJWEngineTest, PagedElevationsMatchTheWholeSurfaceAndStopAtMissingPages) {
  CTraceCapture capture;
  auto engine = Loaded(WriteDesign("design.zjw"));
  EXPECT_TRUE(capture.Contains("JXD paging details: Origin (512000E 6700000N)   Grid size 100m"));
  CTINNavigationEngine oracle;
  LoadWholeSurface(oracle);
  PageAllButTheLastRow(*engine);
  auto handle = engine->CreateLocationHandle();
  std::mt19937 random(11);
  std::uniform_real_distribution<double> along(60, 340);
  int compared = 0, off = 0;
  for (int i = 0; i < 2000; ++i) {
    const C3DCoord p{kOriginE + along(random), kOriginN + along(random), 0};
    const double expected = oracle.GetDesignElevation(p, nullptr);
    const double got = engine->GetDesignElevation(p, handle.get());
    if (got == kNoValue) {
      // Row 3 is not loaded; only the triangles of row 2 that cross its north side reach into it.
      EXPECT_GE(p.y, kOriginN + 300) << p.x - kOriginE << "," << p.y - kOriginN;
      EXPECT_EQ(nullptr, static_cast<CTINDesignLocationHandle*>(handle.get())->m_pCurrent) << "the handle is cleared";
      ++off;
      continue;
    }
    ASSERT_NE(kNoValue, expected);
    // Pages hold elevations in whole 0.1 mm; the whole surface holds them as read.
    EXPECT_NEAR(expected, got, 1e-4) << p.x - kOriginE << "," << p.y - kOriginN;
    ++compared;
  }
  EXPECT_GT(off, 200);
  EXPECT_GT(compared, 1000);
  // Beyond the 16-bit page numbers no page can be named: off the design, not another page.
  EXPECT_EQ(kNoValue, engine->GetDesignElevation({kOriginE + 100.0 * 40000, kOriginN + 50, 0}, handle.get()));
}

TEST_F(ZJWEngineTest, SectionsRunAcrossThePagesPresentAndEndWhereTheyDo) {
  auto engine = Loaded(WriteDesign("design.zjw"));
  CTINNavigationEngine oracle;
  LoadWholeSurface(oracle);
  PageAllButTheLastRow(*engine);
  auto handle = engine->CreateLocationHandle();

  struct SCase {
    const char* name;
    double x, y, direction;  // centre from the origin (m), azimuth
    double left;             // the section's left end along it
    double right[2];         // the least and the most its right end may be
  };
  const SCase cases[] = {
      {"across four pages", 150, 150, 0.3, -80, {80, 80}},
      // Row 2 holds whole triangles, some reaching past its north side at 40 m.
      {"north into the missing row: it ends with the last page's triangles", 210, 260, 0, -80, {40, 60}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    CSectionDesignEntities section;
    section.m_dDirection = c.direction;
    section.m_nKind = 5;
    engine->BuildCrossSection(section, {kOriginE + c.x, kOriginN + c.y, 0}, handle.get(), 80);
    EXPECT_EQ(0, section.m_nKind);
    ASSERT_EQ(1u, section.m_Polylines.size());
    const std::vector<CSectionPoint>& points = section.m_Polylines[0].m_vecPoints;
    ASSERT_GT(points.size(), 4u);
    for (size_t i = 0; i < points.size(); ++i) {
      if (i > 0) {
        EXPECT_GE(points[i].m_dAlong, points[i - 1].m_dAlong - 1e-9) << i;
      }
      const C3DCoord at{kOriginE + c.x + std::sin(c.direction) * points[i].m_dAlong,
                        kOriginN + c.y + std::cos(c.direction) * points[i].m_dAlong, 0};
      // Pages hold elevations in whole 0.1 mm.
      EXPECT_NEAR(oracle.GetDesignElevation(at, nullptr), points[i].m_dHeight, 1e-4) << points[i].m_dAlong;
    }
    EXPECT_NEAR(c.left, points.front().m_dAlong, 1e-6);
    EXPECT_GE(points.back().m_dAlong, c.right[0] - 1e-6);
    EXPECT_LE(points.back().m_dAlong, c.right[1] + 1e-6);
  }

  // A centre on a page that is not loaded has no section.
  CSectionDesignEntities off;
  off.m_dDirection = 0;
  engine->BuildCrossSection(off, {kOriginE + 210, kOriginN + 350, 0}, handle.get(), 80);
  EXPECT_TRUE(off.m_Polylines.empty());
  CZJWNavigationEngine unloaded;
  unloaded.BuildCrossSection(off, {kOriginE + 150, kOriginN + 150, 0}, nullptr, 80);
  EXPECT_TRUE(off.m_Polylines.empty());
}

TEST_F(ZJWEngineTest, TwiceLoadedOtherDesignsAndUnloadedPages) {
  auto engine = Loaded(WriteDesign("design.zjw"));
  Page(*engine, 1, 1);
  CTraceCapture capture;
  Page(*engine, 1, 1);
  EXPECT_EQ(1u, capture.Count("ZJW page (1,1)[0] already loaded!"));
  EXPECT_EQ(1u, engine->GetPageCount());

  // A page made by another design's scheme is dropped.
  auto other = Loaded(WriteDesign("other.zjw"));
  const std::atomic<bool> stop{false};
  engine->OnPagedEntry(other->GetScheme()->LoadPage(CPageKey{2, 1, 0, ePageSurfaceTile, 0}, stop));
  EXPECT_TRUE(
      capture.Contains("NavigationEngine: Page \"(2,1)[0]\" discarded because it comes from a different design"));
  EXPECT_EQ(1u, engine->GetPageCount());

  auto handle = engine->CreateLocationHandle();
  auto* tin = static_cast<CTINDesignLocationHandle*>(handle.get());
  const C3DCoord inside{kOriginE + 150.0, kOriginN + 150.0, 0};
  ASSERT_NE(kNoValue, engine->GetDesignElevation(inside, handle.get()));
  ASSERT_NE(nullptr, tin->m_pCurrent);
  Unload(*engine, 1, 1);
  EXPECT_EQ(0u, engine->GetPageCount());
  EXPECT_EQ(nullptr, tin->m_pCurrent) << "no handle keeps a triangle of the unloaded page";
  EXPECT_FALSE(tin->m_bValid);
  EXPECT_EQ(kNoValue, engine->GetDesignElevation(inside, handle.get()));
  Page(*engine, 1, 1);
  EXPECT_NE(kNoValue, engine->GetDesignElevation(inside, handle.get())) << "a fresh search finds the page again";
}

// With verbose paging logging every arriving and leaving page is logged; unloading all pages
// empties the table and lets every handle search afresh.
TEST_F(ZJWEngineTest, VerbosePagingLogsPagesInAndOutAndUnloadAllClearsTheHandles) {
  auto engine = Loaded(WriteDesign("design.zjw"));
  CTraceCapture capture;
  Page(*engine, 0, 0);
  EXPECT_FALSE(capture.Contains("SL(0,0)[0]")) << "quiet without verbose paging logging";
  engine->m_bVerbosePagingLogging = true;
  Page(*engine, 1, 1);
  const auto loaded = capture.Matching("SL(1,1)[0] ");
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_NE(loaded[0].find("ms("), std::string::npos) << loaded[0];
  EXPECT_NE(loaded[0].find("ms)"), std::string::npos) << loaded[0];
  Unload(*engine, 1, 1);
  EXPECT_EQ(capture.Count("SU(1,1)[0] in "), 1u);

  Page(*engine, 1, 1);
  auto handle = engine->CreateLocationHandle();
  auto* tin = static_cast<CTINDesignLocationHandle*>(handle.get());
  ASSERT_NE(kNoValue, engine->GetDesignElevation({kOriginE + 150.0, kOriginN + 150.0, 0}, handle.get()));
  ASSERT_NE(nullptr, tin->m_pCurrent);
  auto all = std::make_shared<CZJWPagedEntry>("all", engine->GetScheme()->GetId(), ePagedEntryUnloadAll, CPageKey{});
  engine->OnPagedEntry(all);
  EXPECT_EQ(0u, engine->GetPageCount());
  EXPECT_EQ(nullptr, tin->m_pCurrent);
  EXPECT_EQ(kNoValue, engine->GetDesignElevation({kOriginE + 150.0, kOriginN + 150.0, 0}, handle.get()));
}

// Side lists that pair several triangles of one page with one triangle of its neighbour: page
// (0,1) whose east list names one triangle for every entry. Stitched, it rang several triangles of
// (1,1) together as copies of one, and unloading (1,1) left an edge of (0,1) on one of them, freed
// with it, which the next unload read. The damaged page is refused, and the pages around it load,
// unload and answer as before.
TEST_F(ZJWEngineTest, APageWhoseSideListsDoNotPairOneToOneIsRefused) {
  std::vector<uint8_t> damaged = ReadFixture("tiles-convex/" + PageName(0, 1, 0));
  const auto at16 = [&damaged](size_t at) { return size_t(damaged[at] | damaged[at + 1] << 8); };
  const size_t lists = 34 + 20 * at16(12) + 8 * at16(14) + 6 * at16(16);
  const size_t east = lists + 2 * at16(18) + 2 * at16(20);
  ASSERT_GE(at16(22), 2u);
  for (size_t k = 1; k < at16(22); ++k) {
    damaged[east + 2 * k] = damaged[east];
    damaged[east + 2 * k + 1] = damaged[east + 1];
  }
  auto engine = Loaded(WriteDesign("design.zjw", 100, 4, {{PageName(0, 1, 0), damaged}}));
  Page(*engine, 1, 1);
  CTraceCapture capture;
  const std::atomic<bool> stop{false};
  auto entry = engine->GetScheme()->LoadPage(CPageKey{0, 1, 0, ePageSurfaceTile, 0}, stop);
  ASSERT_NE(nullptr, entry);
  EXPECT_EQ(uint32_t(eTileInvalid), entry->m_nResult);
  EXPECT_EQ(nullptr, entry->m_pModel);
  EXPECT_TRUE(capture.Contains("ZJWNavigationEngine: Invalid page (0,1)[0]"));
  engine->OnPagedEntry(entry);
  Page(*engine, 0, 2);
  auto handle = engine->CreateLocationHandle();
  const C3DCoord inside{kOriginE + 150.0, kOriginN + 150.0, 0};
  EXPECT_NE(kNoValue, engine->GetDesignElevation(inside, handle.get()));
  Unload(*engine, 1, 1);
  Unload(*engine, 0, 2);
  EXPECT_EQ(kNoValue, engine->GetDesignElevation(inside, handle.get()));
  Unload(*engine, 0, 1);
  EXPECT_EQ(0u, engine->GetPageCount());
}

TEST_F(ZJWEngineTest, LoadFailuresAndTheStartPosition) {
  CZJWNavigationEngine version10;
  lwk::CContainer old(IndexBytes(1, 0, 100, {{0, 0, "Design"}}));
  WriteHost("old.zjw", old.Flat());
  EXPECT_EQ(2, version10.LoadDesign("\\old.zjw"));
  CZJWNavigationEngine missing;
  EXPECT_EQ(1, missing.LoadDesign("\\none.zjw"));

  // A grid of 0 m cannot be paged: the load fails instead of reporting a design that never answers.
  CTraceCapture capture;
  CZJWNavigationEngine zero;
  ASSERT_EQ(0, zero.LoadDesign(WriteDesign("zero.zjw", 0)));
  EXPECT_FALSE(zero.ContinueLoading());
  EXPECT_FALSE(zero.m_bLoaded);
  EXPECT_EQ(nullptr, zero.CreatePagingSchemeMessage());

  auto engine = Loaded(WriteDesign("design.zjw"));
  EXPECT_EQ(1, engine->LoadDesign("\\design.zjw")) << "already loaded";
  C3DCoord start;
  ASSERT_TRUE(engine->GetReferencePoint(start));
  // The start lies on the surface's first listed page (0X0X0) with the surface's elevation there.
  EXPECT_GE(start.x, kOriginE);
  EXPECT_LT(start.x, kOriginE + 100);
  EXPECT_GE(start.y, kOriginN);
  EXPECT_LT(start.y, kOriginN + 100);
  Page(*engine, 0, 0);
  EXPECT_NEAR(engine->GetDesignElevation(start, nullptr), start.z, 1e-9);

  std::vector<CReferenceSurfaceEntry> entries;
  engine->GetReferenceSurfaces(entries);
  EXPECT_EQ(1u, entries.size());
  EXPECT_FALSE(engine->GetReferencePoint(start)) << "the entries went to the caller";
}

TEST_F(ZJWEngineTest, DensestPagesOnAHandWorkedLayout) {
  // Page sizes are 28 bytes a triangle + 1: (0,0) 29, (1,1) 57, (4,1) 281. Bounds: columns 0..4,
  // rows 0..1. Centre (2,0) scores 57 (its 3 x 3) + 281 (ring page (4,1)) = 338, the first 338 in
  // the scan; (3,0), (2,1) and (3,1) also score 338 but do not beat it. An invalid page (0,1) and
  // the other surface's dense page count for nothing.
  lwk::CContainer container(IndexBytes(1, 4, 100, {{0, 0, "Design"}}));
  container.Page(PageName(0, 0, 0), PageHeader(1))
      .Page(PageName(1, 1, 0), PageHeader(2))
      .Page(PageName(4, 1, 0), PageHeader(10))
      .Page(PageName(0, 1, 0), PageHeader(50, "VKQSRFCX"))
      .Page(PageName(9, 9, 1), PageHeader(500));
  WriteHost("dense.zjw", container.Flat());
  auto engine = Loaded("\\dense.zjw");
  std::vector<CPageKey> keys;
  engine->GetScheme()->SelectDensestPages(0, keys);
  const std::vector<std::pair<int, int>> expected = {{1, -1}, {1, 0},  {1, 1}, {2, -1}, {2, 0},
                                                     {2, 1},  {3, -1}, {3, 0}, {3, 1},  {4, 1}};
  ASSERT_EQ(expected.size(), keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(expected[i], (std::pair<int, int>{keys[i].x, keys[i].y})) << i;
    EXPECT_EQ(0, keys[i].id);
    EXPECT_EQ(ePageSurfaceTile, keys[i].kind);
  }
  std::vector<CPageKey> none;
  engine->GetScheme()->SelectDensestPages(5, none);
  EXPECT_TRUE(none.empty()) << "a surface without pages";
}

}  // namespace
