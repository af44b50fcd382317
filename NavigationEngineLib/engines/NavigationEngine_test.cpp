/*
 * Checks the answers the engine base class gives when a derived engine overrides little, using an
 * analytic plane engine as the smallest concrete one. The fixture fixes a sloping plane of limited
 * extent and routes each plane normal request through one helper, which leaves normal and
 * reference point in members for the test to inspect. The remaining tests call the default queries
 * directly, then check the blade focus selection and the hand-over from BuildCrossSection to an
 * overridden CreateCrossSectionEntities. Output arguments are mostly preset to a wrong value, so
 * that a default which leaves them untouched fails.
 */
#include "NavigationEngineLib/engines/NavigationEngine.h"

#include <gtest/gtest.h>

#include <cmath>

#include "NavigationEngineLib/guidance/PlanViewDesignEntities.h"
#include "NavigationEngineLib/guidance/SectionDesignEntities.h"
#include "NavigationEngineLib/paging/PagingSchemeMessage.h"
#include "NavigationEngineLib/testing/AnalyticPlaneEngine.h"

namespace {

struct NormalCase {
  const char* name;
  C3DCoord first, second, third;
  // 1 when a normal is found, 0 when there is none.
  int expectedResult;
};

class DefaultPlaneNormal : public ::testing::Test {
 protected:
  // With these slopes the elevation is 10 + 0.02 x - 0.05 y; the points at 500 used below lie
  // beyond the extent of 100.
  DefaultPlaneNormal() {
    m_engine.m_dZ0 = 10;
    m_engine.m_dSlopeX = 0.02;
    m_engine.m_dSlopeY = -0.05;
    m_engine.m_dHalfExtent = 100;
  }
  // Asks for the normal of the plane through the design points at three plan positions. A null
  // extra leaves the reference at the first point. The results stay in m_normal and m_reference,
  // so a test that repeats the call must reset them if it wants to see what that call wrote.
  int Normal(const C3DCoord& first, const C3DCoord* extra, const C3DCoord& second, const C3DCoord& third) {
    return m_engine.GetDesignPlaneNormal(first, &m_handle, extra, m_engine.CreateLocationHandle(), second, &m_handle,
                                         third, &m_handle, m_normal, m_reference);
  }

  CAnalyticPlaneEngine m_engine;
  CDesignLocationHandle m_handle;
  C3DCoord m_normal{kNoValue, kNoValue, kNoValue};
  C3DCoord m_reference{kNoValue, kNoValue, kNoValue};
};

TEST_F(DefaultPlaneNormal, PointsUpwardWhateverTheOrderOfThePoints) {
  // The plane's upward unit normal is (-sx, -sy, 1) normalised.
  const double length = std::sqrt(0.02 * 0.02 + 0.05 * 0.05 + 1);
  const C3DCoord expected{-0.02 / length, 0.05 / length, 1 / length};
  const C3DCoord a{0, 0, 0}, b{1, 0, 0}, c{0, 1, 0};
  // Swapping second and third reverses the sense of rotation and so the raw cross product; the
  // same upward normal is expected both times.
  for (const auto& [second, third] : {std::pair{b, c}, std::pair{c, b}}) {
    ASSERT_EQ(1, Normal(a, nullptr, second, third));
    EXPECT_NEAR(expected.x, m_normal.x, 1e-12);
    EXPECT_NEAR(expected.y, m_normal.y, 1e-12);
    EXPECT_NEAR(expected.z, m_normal.z, 1e-12);
  }
  // The first point was passed with z 0, so the 10 shows that the reference takes its height from
  // the design.
  EXPECT_EQ((C3DCoord{0, 0, 10}), m_reference);
}

TEST_F(DefaultPlaneNormal, ExtraPointMovesTheReferenceToTheMidpoint) {
  const C3DCoord extra{2, 4, 0};
  ASSERT_EQ(1, Normal({0, 0, 0}, &extra, {1, 0, 0}, {0, 1, 0}));
  EXPECT_DOUBLE_EQ(1, m_reference.x);
  EXPECT_DOUBLE_EQ(2, m_reference.y);
  // The design height at the extra point is 10 + 0.04 - 0.2 = 9.84, and halfway to the 10 at the
  // first point is 9.92.
  EXPECT_DOUBLE_EQ(10 + (0.02 * 2 - 0.05 * 4) / 2, m_reference.z);
}

TEST_F(DefaultPlaneNormal, NoNormalOffTheDesignOrFromPointsInALine) {
  const NormalCase cases[] = {
      {"first off the design", {500, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0},
      {"second off the design", {0, 0, 0}, {1, 500, 0}, {0, 1, 0}, 0},
      {"third off the design", {0, 0, 0}, {1, 0, 0}, {0, -500, 0}, 0},
      {"collinear in plan", {0, 0, 0}, {1, 1, 0}, {2, 2, 0}, 0},
      {"coinciding points", {0, 0, 0}, {0, 0, 0}, {1, 1, 0}, 0},
  };
  for (const NormalCase& c : cases) {
    // Reset for each case, so that the check below also proves that a refused call leaves the
    // normal unwritten.
    m_normal = GetInvalidCoord();
    EXPECT_EQ(c.expectedResult, Normal(c.first, nullptr, c.second, c.third)) << c.name;
    EXPECT_TRUE(IsCoordInvalid(m_normal)) << c.name;
  }
  // The three main points are good here; the extra point alone is enough to refuse the normal.
  const C3DCoord offExtra{0, 500, 0};
  EXPECT_EQ(0, Normal({0, 0, 0}, &offExtra, {1, 0, 0}, {0, 1, 0}));
}

TEST_F(DefaultPlaneNormal, AVerticalPlaneThroughThePointsGivesNoNormal) {
  // Points that are almost in a line in plan on a steep plane: the normal is near horizontal.
  m_engine.m_dSlopeX = 1e12;
  // The second point lies 1e9 higher, so the edges' cross product is about (-1e-6, 0, 1e-18): its
  // upward part is only 1e-12 of its length.
  EXPECT_EQ(0, Normal({0, 0, 0}, nullptr, {1e-3, 0, 0}, {0, 1e-15, 0}));
}

TEST(NavigationEngineDefaults, AnswerNoValueAndFreshEmptyResults) {
  CAnalyticPlaneEngine engine;
  CDesignLocationHandle handle;
  EXPECT_EQ(kNoValue, engine.GetDesignAzimuth({0, 0, 0}, &handle));
  double azimuth = 0;
  C3DCoord point{0, 0, 0};
  CBladePointSet blade;
  blade.m_pPoints[0] = blade.m_pPoints[1] = blade.m_pPoints[2] = &point;
  EXPECT_EQ(kNoValue, engine.GetHorizontalOffset(blade, azimuth));
  EXPECT_EQ(kNoValue, engine.GetDistanceToProfile(point));
  EXPECT_FALSE(engine.IsProfileDesign());
  EXPECT_FALSE(engine.HasReferenceSurfaces());
  EXPECT_FALSE(engine.CarriesOwnAlignment());
  EXPECT_EQ(0, engine.GetRoadTemplateMode());
  EXPECT_EQ(nullptr, engine.GetStationingAndOffset(point, &handle, 0));

  std::shared_ptr<CPlanViewDesignEntities> entities = std::make_shared<CPlanViewDesignEntities>();
  // Both outputs start out wrong, a non-null set and a failure, so the default has to clear them
  // itself.
  bool failed = true;
  engine.CreatePlanViewEntities(entities, failed);
  EXPECT_EQ(nullptr, entities);
  EXPECT_FALSE(failed);

  const auto features = engine.CreateFeatureEntities(0, 0);
  ASSERT_NE(nullptr, features);
  EXPECT_EQ(1, features->GetKind());
  EXPECT_TRUE(features->IsReplace());
  EXPECT_EQ(0u, features->GetCount());

  const auto paging = engine.CreatePagingSchemeMessage();
  ASSERT_NE(nullptr, paging);
  EXPECT_EQ(nullptr, paging->GetScheme());
  EXPECT_NE(nullptr, engine.CreateLocationHandle());

  CRoadSectionGeometry geometry;
  // One preset value shows that the default overwrites the geometry with 1e308 instead of leaving
  // it alone.
  geometry.m_adValues[2] = 4;
  std::vector<double> breaks;
  engine.GetRoadSectionGeometry(geometry, point, point, 0, breaks, false);
  for (double value : geometry.m_adValues) EXPECT_EQ(kNoValue, value);
}

TEST(NavigationEngineDefaults, BladePointFocusSelectsTheTip) {
  C3DCoord left{1, 0, 0}, centre{2, 0, 0}, right{3, 0, 0};
  CBladePointSet blade;
  blade.m_pPoints[0] = &left;
  blade.m_pPoints[1] = &centre;
  blade.m_pPoints[2] = &right;
  // Focus 1 picks array element 2 and focus 2 picks element 1; 0 and values out of range, such as
  // 3 and -1, fall back to element 0. Each point's x tells which one was chosen.
  const std::pair<int, double> cases[] = {{0, 1}, {1, 3}, {2, 2}, {3, 1}, {-1, 1}};
  for (const auto& [focus, x] : cases) {
    blade.m_nFocus = focus;
    EXPECT_EQ(x, blade.GetFocusPoint().x) << focus;
  }
}

TEST(NavigationEngineDefaults, BuildCrossSectionKeepsTheDirectionItStartedWith) {
  class CTurningEngine : public CAnalyticPlaneEngine {
   public:
    void CreateCrossSectionEntities(CSectionDesignEntities& section, const C3DCoord&, CDesignLocationHandle*,
                                    double halfWidth) override {
      m_dHalfWidth = halfWidth;
      // Turns the section during the call; the original direction can remain 0.5 only if
      // BuildCrossSection saves it before calling this override.
      section.m_dDirection = 2.0;
    }
    double m_dHalfWidth = 0;
  } engine;
  CSectionDesignEntities section;
  section.m_dDirection = 0.5;
  CDesignLocationHandle handle;
  engine.BuildCrossSection(section, {0, 0, 0}, &handle, 40);
  EXPECT_EQ(0.5, section.m_dOriginalDirection);
  EXPECT_EQ(2.0, section.m_dDirection);
  EXPECT_EQ(40, engine.m_dHalfWidth);
}

}  // namespace
