#include "NavigationEngineLib/dxfstore/KelvorDrawingDXFReader.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "NavigationEngineLib/canvas/CanvasUnion.h"
#include "NavigationEngineLib/entities/ArcEntity.h"
#include "NavigationEngineLib/entities/GraphicalEntityStore.h"
#include "NavigationEngineLib/entities/LineEntity.h"
#include "NavigationEngineLib/testing/DeviceContextArtist.h"
#include "NavigationEngineLib/testing/DxfExpectedLines.h"
#include "NavigationEngineLib/testing/ScopedDesignMemoryLimit.h"
#include "host/file/testing/TempRoot.h"
#include "host/gdi/Gdi.h"
#include "host/testing/ScreenReference.h"
#include "host/testing/ScreenSize.h"

namespace Plimvar {
namespace {

class KelvorDrawingDXFReaderTest : public host::testing::CTempRootTest {
 protected:
  struct SRead {
    uint32_t code = 0;
    std::unique_ptr<CGraphicalEntityStore> store;
    CIntegerSpace space;
  };

  SRead Read(const std::string& bytes, int units = 1) {
    WriteHost("drawing.dxf", bytes);
    SRead result;
    result.store = std::make_unique<CGraphicalEntityStore>(0, true);
    CKelvorDrawingDXFReader reader(*result.store, "\\drawing.dxf", 4096);
    reader.SetDistanceUnits(units);
    result.code = reader.ReadDrawingFile();
    result.space = reader.GetIntegerSpace();
    return result;
  }

  static std::string Entities(const std::string& tables, const std::vector<std::string>& groups) {
    std::string text = tables + "0\nSECTION\n2\nENTITIES\n";
    for (const std::string& group : groups) text += group + "\n";
    return text + "0\nENDSEC\n0\nEOF\n";
  }
  static std::vector<std::string> Line(const char* layer, double x0, double y0, double x1, double y1) {
    return {"0",  "LINE",
            "8",  layer,
            "10", std::to_string(x0),
            "20", std::to_string(y0),
            "11", std::to_string(x1),
            "21", std::to_string(y1)};
  }
  static std::vector<CGraphicalEntity*> All(CGraphicalEntityStore& store) {
    std::vector<CGraphicalEntity*> all;
    std::unique_ptr<CSpatialIterator<CGraphicalEntity>> it(store.Query(CIntegerRect::FromCentre({0, 0}, 2147483647)));
    for (CGraphicalEntity* e = nullptr; it->Next(e);) all.push_back(e);
    return all;
  }
};

TEST_F(KelvorDrawingDXFReaderTest, PointsAreConvertedIntoTheStoresIntegerSpace) {
  const std::string off =
      "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n1\n0\nLAYER\n2\nOff\n70\n0\n62\n-3\n6\n"
      "CONTINUOUS\n0\nENDTAB\n0\nENDSEC\n";
  struct SCase {
    const char* name;
    std::vector<std::string> groups;
    int units;
    uint32_t code;
    size_t entities;
    CIntegerPoint origin;       // whole metres
    CIntegerPoint secondPoint;  // of the first line, integer units
  };
  auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const SCase cases[] = {
      {"metres, origin at the first point",
       Line("A", 1000.7, 2000.2, 1010.7, 2000.2),
       1,
       0,
       1,
       {1000, 2000},
       {107000, 2000}},
      {"international feet", Line("A", 0, 0, 10, 0), 2, 0, 1, {0, 0}, {30480, 0}},
      {"a line of one point is left out",
       join(Line("A", 5, 5, 5, 5), Line("A", 5, 5, 6, 5)),
       1,
       0,
       1,
       {5, 5},
       {10000, 0}},
      {"layers compare without case", join(Line("OFF", 0, 0, 1, 0), Line("off", 0, 0, 2, 0)), 1, 0, 0, {0, 0}, {}},
      {"a point outside the space ends the read",
       join(Line("A", 0, 0, 300000, 0), Line("A", 0, 0, 1, 0)),
       1,
       kDxfPointOutsideSpace,
       0,
       {0, 0},
       {}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    SRead result = Read(Entities(off, c.groups), c.units);
    EXPECT_EQ(c.code, result.code);
    ASSERT_EQ(c.entities, result.store->GetCount());
    EXPECT_EQ(c.origin.x, result.space.GetOriginX());
    EXPECT_EQ(c.origin.y, result.space.GetOriginY());
    if (c.entities == 0) continue;
    const CGraphicalEntity* line = All(*result.store).front();
    ASSERT_EQ(CGraphicalEntity::eLine, line->GetType());
    EXPECT_EQ(c.secondPoint, static_cast<const CLineEntity*>(line)->GetPoints()[1]);
  }
  EXPECT_NE(0u, Read("0\nSECTION\n2\nENTITIES\n0\nLINE\n10\nnot a number\n0\nENDSEC\n0\nEOF\n").code);
}

// The primitives as the drawing reader calls them, for points no DXF text spells directly (a
// block transform can still make them).
class CPrimitiveReader : public CKelvorDrawingDXFReader {
 public:
  using CKelvorDrawingDXFReader::CKelvorDrawingDXFReader;
  using CKelvorDrawingDXFReader::DrawCircle;
  using CKelvorDrawingDXFReader::DrawLine;
  using CKelvorDrawingDXFReader::DrawPoint;
  using CKelvorDrawingDXFReader::DrawPolyline;
};

TEST_F(KelvorDrawingDXFReaderTest, APointThatIsNotFiniteFailsItsEntity) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const CDxfPoint bad[] = {{kNaN, 0, 0}, {0, kNaN, 0}, {kInf, 0, 0}, {0, -kInf, 0}, {kNaN, kNaN, 0}};
  for (const CDxfPoint& point : bad) {
    SCOPED_TRACE(std::to_string(point.x) + " " + std::to_string(point.y));
    CGraphicalEntityStore store(0, true);
    CPrimitiveReader reader(store, nullptr, 4096);
    const CDxfPoint good{10, 20, 0};
    const CDxfPoint pair[] = {good, point};
    // As the first point (it would set the origin) and after a good one.
    EXPECT_EQ(kDxfPointOutsideSpace, reader.DrawPoint(point, 1));
    EXPECT_EQ(kDxfPointOutsideSpace, reader.DrawLine(point, good, 1));
    EXPECT_EQ(kDxfPointOutsideSpace, reader.DrawLine(good, point, 1));
    EXPECT_EQ(kDxfPointOutsideSpace, reader.DrawCircle(point, good, 1));
    EXPECT_EQ(kDxfPointOutsideSpace, reader.DrawPolyline(2, pair, 1));
    EXPECT_EQ(0u, store.GetCount()) << "nothing is drawn";
    EXPECT_EQ(0u, reader.DrawPoint({10.5, 20.5, kNaN}, 1)) << "the height is not kept";
    EXPECT_EQ(10, reader.GetIntegerSpace().GetOriginX());
    EXPECT_EQ(20, reader.GetIntegerSpace().GetOriginY());
  }
}

TEST_F(KelvorDrawingDXFReaderTest, EntitiesBeyondTheDesignMemoryBudgetEndTheReadAsOutOfMemory) {
  std::vector<std::string> groups;
  for (int i = 0; i < 50; ++i) {
    const std::vector<std::string> line = Line("A", i, 0, i, 1);
    groups.insert(groups.end(), line.begin(), line.end());
  }
  const uint64_t before = CDesignMemoryBudget::GetUsed();
  SRead result;
  {
    CScopedDesignMemoryLimit limit(before + 1000);
    WriteHost("drawing.dxf", Entities("", groups));
    result.store = std::make_unique<CGraphicalEntityStore>(0, true);
    CKelvorDrawingDXFReader reader(*result.store, "\\drawing.dxf", 4096);
    EXPECT_EQ(kDxfOutOfMemory, reader.ReadDrawingFile());
    EXPECT_TRUE(reader.IsOutOfMemory());
    EXPECT_GT(result.store->GetCount(), 0u);
    EXPECT_LT(result.store->GetCount(), 50u);
  }
  EXPECT_EQ(before, CDesignMemoryBudget::GetUsed()) << "the reader's charge ends with it";
}

TEST_F(KelvorDrawingDXFReaderTest, AFileThatCannotBeOpenedIsAReadFailure) {
  CGraphicalEntityStore store(0, true);
  CKelvorDrawingDXFReader reader(store, "\\absent.dxf", 4096);
  EXPECT_EQ(kDxfReadFailure, reader.ReadDrawingFile());
  EXPECT_FALSE(reader.IsOutOfMemory());
}

TEST_F(KelvorDrawingDXFReaderTest, SitePlanDrawnThroughTheCanvasUnionMatchesTheReferenceImage) {
  constexpr int kWidth = 240;
  constexpr int kHeight = 160;
  constexpr int32_t kUnitsPerPixel = 2000;  // 0.2 m a pixel
  SRead result = Read(testing::DxfTestdata("site-plan.dxf"));
  ASSERT_EQ(0u, result.code);
  // The boundary, the kerb (two runs and an arc between), the pad, an arc, four trees of three
  // entities, a point and a label; the line on the switched-off layer is left out.
  EXPECT_EQ(20u, result.store->GetCount());
  ASSERT_EQ(1002, result.space.GetOriginX());
  ASSERT_EQ(2002, result.space.GetOriginY());

  host::testing::CScreenSizeForTest screenSize(kWidth, kHeight);
  CDC window;
  window.Attach(host::CreateScreenDC(POINT{0, 0}, nullptr));
  {
    CCanvasUnion canvas(&window, CRect(0, 0, kWidth, kHeight));
    canvas.Render();
    // The view's top left at (1000, 2033): 2 m west and 31 m north of the origin.
    const CIntegerPoint topLeft{-20000, 310000};
    CDeviceContextArtist renderer(kUnitsPerPixel, topLeft);
    canvas.DrawEntityStore(renderer, result.store.get(),
                           CIntegerRect::FromCorners({topLeft.x, topLeft.y - kHeight * kUnitsPerPixel},
                                                     {topLeft.x + kWidth * kUnitsPerPixel, topLeft.y}));
    renderer.Finish(&canvas.GetBackgroundDC());
    canvas.Render();
    canvas.Present();
  }
  host::DeleteScreenDC(window.Detach());
  host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/dxf/site-plan.png");
}

}  // namespace
}  // namespace Plimvar
