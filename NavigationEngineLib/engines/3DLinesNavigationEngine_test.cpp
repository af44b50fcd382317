#include "NavigationEngineLib/engines/3DLinesNavigationEngine.h"

#include <gtest/gtest.h>

#include <cmath>

#include "NavigationEngineLib/entities/GuidableGraphicalEntityList.h"
#include "NavigationEngineLib/entities/LineworkEntityFactory.h"
#include "NavigationEngineLib/guidance/PlanViewDesignEntities.h"
#include "NavigationEngineLib/guidance/StationingAndOffset.h"
#include "NavigationEngineLib/guidance/search/BestElementResult.h"
#include "NavigationEngineLib/testing/LineworkBytes.h"
#include "host/file/testing/TempRoot.h"

namespace {

// A 3D line (or a line of another subtype) from (0, 0) at 10 m to (20, 0) at 12 m and on to
// (20, 20) at 12 m, stationed 0, 20, 40.
std::shared_ptr<const CGuidableLine> Line(int32_t subtype = C3DLinesNavigationEngine::k3DDesignLine) {
  CGuidableGraphicalEntityList list(0, false);
  CGraphicalEntity* polyline =
      CreateLineworkEntity(eLineworkPolyline, kLineworkHasElevations | kLineworkHasStations, false);
  for (CIntegerPoint p : {CIntegerPoint{0, 0}, CIntegerPoint{200000, 0}, CIntegerPoint{200000, 200000}})
    polyline->AddPoint(p);
  polyline->GetElevations()->assign({100000, 120000, 120000});
  polyline->GetStationing()->assign({0, 20, 40});
  list.PushBack(polyline);
  CGraphicalEntity::Release(polyline);
  return std::make_shared<CGuidableLine>(list, CIntegerSpace(), 0, true, subtype, 0);
}

class ThreeDLinesEngineTest : public ::testing::Test {
 protected:
  // The line with a distance limit of 1.5 m and an offset limit of 2 m, its handle on the
  // element the search found.
  std::shared_ptr<const CGuidableLine> Guide(double x, double y, double distanceLimit = 1.5) {
    auto line = Line();
    m_engine.OnGuidableLine(line, distanceLimit, 2);
    Seed(line, x, y);
    return line;
  }
  void Seed(const std::shared_ptr<const CGuidableLine>& line, double x, double y, uint32_t lineId = 0) {
    m_engine.OnBestElementResult(
        std::make_shared<CBestElementResult>(line, line->FindBestElement(x, y), lineId ? lineId : line->GetLineID()));
  }
  double Elevation(double x, double y) { return m_engine.GetDesignElevation({x, y, 0}, nullptr); }

  C3DLinesNavigationEngine m_engine;
};

TEST_F(ThreeDLinesEngineTest, WithoutALineNothingIsAnswered) {
  EXPECT_NE(0, m_engine.LoadDesign("\\NoSuchFolder\\lines.jxl"));
  C3DCoord point{1, 1, 1};
  EXPECT_FALSE(m_engine.GetReferencePoint(point));
  EXPECT_EQ((C3DCoord{0, 0, 0}), point);
  EXPECT_EQ(1e308, Elevation(5, 0));
  EXPECT_EQ(nullptr, m_engine.GetStationingAndOffset({5, 0, 0}, nullptr, 3));
  std::shared_ptr<CPlanViewDesignEntities> entities = std::make_shared<CPlanViewDesignEntities>();
  bool failed = true;
  m_engine.CreatePlanViewEntities(entities, failed);
  EXPECT_EQ(nullptr, entities);
  EXPECT_FALSE(failed);
  EXPECT_EQ(1e308, m_engine.GetOffsetLimit());
}

TEST_F(ThreeDLinesEngineTest, ElevationsComeFromTheLineWithinItsTwoLimits) {
  const auto line = Guide(10, 1);
  EXPECT_NEAR(11, Elevation(10, 1), 1e-9);
  EXPECT_NEAR(11, Elevation(10, -1.4), 1e-9);
  // Beyond the distance limit, and beyond the offset limit.
  EXPECT_EQ(1e308, Elevation(10, 1.6));
  Guide(10, 1, 5);
  EXPECT_NEAR(11, Elevation(10, 1.9), 1e-9);
  EXPECT_EQ(1e308, Elevation(10, 2.1));
  // Outside the corner: 1.41 m from the corner, within 1.5 m but not within 1.3 m; the first
  // leg's grade carries on past its end.
  Seed(Guide(21, -1), 21, -1);
  EXPECT_NEAR(12.1, Elevation(21, -1), 1e-9);
  Seed(Guide(21, -1, 1.3), 21, -1);
  EXPECT_EQ(1e308, Elevation(21, -1));
  // A line of another subtype leaves the current one as it is.
  const auto current = m_engine.GetLine();
  m_engine.OnGuidableLine(Line(0), 5, 5);
  EXPECT_EQ(current, m_engine.GetLine());
  EXPECT_EQ(2, m_engine.GetOffsetLimit());
  EXPECT_EQ(1.3, m_engine.GetDistanceLimit());
  (void)line;
}

TEST_F(ThreeDLinesEngineTest, AResultOfAnotherLineIsNotTaken) {
  const auto line = Line();
  m_engine.OnGuidableLine(line, 1.5, 2);
  Seed(line, 10, 1, line->GetLineID() + 1);
  EXPECT_EQ(1e308, Elevation(10, 1));
  Seed(line, 10, 1);
  EXPECT_NEAR(11, Elevation(10, 1), 1e-9);
}

TEST_F(ThreeDLinesEngineTest, StationAndOffsetComeFromTheLocatedElement) {
  Guide(10, 1);
  const auto stationing = m_engine.GetStationingAndOffset({10, 1, 0}, nullptr, 3);
  ASSERT_NE(nullptr, stationing);
  EXPECT_EQ(3, stationing->m_nKind);
  EXPECT_NEAR(10, stationing->m_dStation, 1e-9);
  EXPECT_NEAR(1, std::fabs(stationing->m_dOffset), 1e-9);
  std::shared_ptr<CPlanViewDesignEntities> entities;
  bool failed = true;
  m_engine.CreatePlanViewEntities(entities, failed);
  EXPECT_FALSE(failed);
  ASSERT_NE(nullptr, entities);
  EXPECT_GT(entities->GetCount(), 0u);
}

class ThreeDLinesDesignTest : public host::testing::CTempRootTest {};

TEST_F(ThreeDLinesDesignTest, TheLineworkDesignGivesTheReferencePoint) {
  // Grid origin (100, 200), 40 m cells, holding 3D linework.
  WriteHost("lines.jxl", lwk::CContainer(lwk::ContainerHeader(3, 100, 200, 40, 0x01)).Flat());
  C3DLinesNavigationEngine engine;
  ASSERT_EQ(0, engine.LoadDesign("\\lines.jxl"));
  EXPECT_TRUE(engine.ContinueLoading());
  EXPECT_TRUE(engine.IsLoaded());
  C3DCoord point;
  ASSERT_TRUE(engine.GetReferencePoint(point));
  EXPECT_EQ((C3DCoord{100, 200, 0}), point);
}

}  // namespace
