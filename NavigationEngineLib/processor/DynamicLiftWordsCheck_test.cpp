// Dynamic lift offsets: the nearest lift breaks either side of the guidance point, measured from
// the engine's left and right references, and the two markers along the road's cross direction.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "NavigationEngineLib/engines/RoadNavigationEngine.h"
#include "NavigationEngineLib/guidance/DynamicLiftOffsets.h"
#include "NavigationEngineLib/guidance/PlanViewDesignEntities.h"
#include "NavigationEngineLib/processor/DynamicLiftOffsets.h"
#include "NavigationEngineLib/processor/NavigationProcessorServices.h"
#include "SharedLib/position/MachinePosition.h"

namespace {

// Stands in for a road engine: whatever tips it is handed, it answers with the fixed section
// values and breaks below, so every expected number can be worked out by hand.
class CLiftTemplateEngine : public CNavigationEngine {
 public:
  double GetDesignElevation(const C3DCoord&, CDesignLocationHandle*) override { return 0; }
  int LoadDesign(const std::string&) override { return 0; }
  bool ContinueLoading() override { return true; }
  bool HasHorizontalGuidanceLine() override { return false; }
  bool GetReferencePoint(C3DCoord&) override { return false; }
  int GetRoadTemplateMode() override { return 1; }
  void GetRoadSectionGeometry(CRoadSectionGeometry& geometry, const C3DCoord&, const C3DCoord&, double focusAlongBlade,
                              std::vector<double>& breakOffsets, bool) override {
    // Kept so that a test can check which guidance point offset reached the engine.
    m_dFocusAlongBlade = focusAlongBlade;
    for (int i = 0; i < 5; ++i) geometry.m_adValues[i] = m_adValues[i];
    breakOffsets = m_vecBreaks;
  }
  // left reference, right reference, across, left marker, right marker
  double m_adValues[5] = {-1.0, 2.0, 3.0, 0.8, -0.6};
  // Two breaks lie on either side of zero, so the tests fail if an outer one (-2.5 or 4.5) is
  // taken instead of the nearest.
  std::vector<double> m_vecBreaks = {-2.5, -0.4, 0.5, 4.5};
  double m_dFocusAlongBlade = kNoValue;
};

// A 3 m blade along x with a road bearing of 0.5 rad. The position is held as const, so a test
// that needs another one replaces the whole object.
struct DynamicLiftWordsCheck : ::testing::Test {
  DynamicLiftWordsCheck() : handle(nullptr, 10) {
    auto p = std::make_shared<CMachinePosition>(1000);
    p->LeftPosition = {0, 0, 5};
    p->RightPosition = {3, 0, 5};
    p->CentrePosition = {1.5, 0, 5};
    position = p;
    values.m_adInsets[0] = 1.0;  // the guidance point 1 m in from the left tip: (1, 0)
    handle.m_dAzimuth = 0.5;
  }
  CDynamicLiftOffsetRecords Compute() { return ComputeDynamicLiftOffsets(engine, &handle, position, values, 3.0); }
  // Returns void because the ASSERT macros leave the function they stand in; a failed one ends
  // this helper, not the test that called it.
  static void ExpectEmpty(const CDynamicLiftOffsetRecords& records) {
    ASSERT_TRUE(records.m_pOffsets);
    EXPECT_EQ(records.m_pOffsets->m_dLeft, 1e308);
    EXPECT_EQ(records.m_pOffsets->m_dRight, 1e308);
    ASSERT_TRUE(records.m_pMarkers);
    EXPECT_EQ(records.m_pMarkers->GetKind(), 2);
    EXPECT_EQ(records.m_pMarkers->GetCount(), 0u);
  }
  CLiftTemplateEngine engine;
  CRoadDesignLocationHandle handle;
  std::shared_ptr<const CMachinePosition> position;
  CVerticalGuidanceValues values;
};

TEST_F(DynamicLiftWordsCheck, NearestBreaksEitherSideAgainstTheReferences) {
  const CDynamicLiftOffsetRecords records = Compute();
  EXPECT_DOUBLE_EQ(engine.m_dFocusAlongBlade, 1.0);
  ASSERT_TRUE(records.m_pOffsets);
  // The nearest breaks are -0.4 and 0.5, the references -1.0 and 2.0, so the distances are 0.6 on
  // the left and -1.5 on the right.
  EXPECT_NEAR(records.m_pOffsets->m_dLeft, -0.4 - (-1.0), 1e-12);
  EXPECT_NEAR(records.m_pOffsets->m_dRight, 0.5 - 2.0, 1e-12);
}

TEST_F(DynamicLiftWordsCheck, MarkersLieAcrossTheRoadFromTheGuidancePoint) {
  const CDynamicLiftOffsetRecords records = Compute();
  ASSERT_TRUE(records.m_pMarkers);
  EXPECT_EQ(records.m_pMarkers->GetKind(), 2);
  ASSERT_EQ(records.m_pMarkers->GetCount(), 2u);
  // The cross direction has sine 0.878 and cosine -0.479, which puts the left marker near (1.70,
  // -0.38) and the right one near (0.47, 0.29).
  const double across = 0.5 + kHalfPi;
  const struct {
    int id;
    double d;
  } expected[] = {{2000, 0.8}, {2001, -0.6}};
  for (size_t i = 0; i < 2; ++i) {
    const CPlanViewPolyline& marker = records.m_pMarkers->GetPolyline(i);
    EXPECT_EQ(marker.GetElementID(), expected[i].id);
    EXPECT_EQ(marker.GetKind(), 2);
    ASSERT_EQ(marker.m_vecPoints.size(), 1u);
    EXPECT_NEAR(marker.m_vecPoints[0].x, 1 + expected[i].d * std::sin(across), 1e-12) << expected[i].id;
    EXPECT_NEAR(marker.m_vecPoints[0].y, 0 + expected[i].d * std::cos(across), 1e-12) << expected[i].id;
    EXPECT_DOUBLE_EQ(marker.m_vecPoints[0].z, 0.5) << "the marker carries the road bearing";
  }
}

TEST_F(DynamicLiftWordsCheck, EmptyFormsWithoutPositionBearingOrMarkerValues) {
  {
    SCOPED_TRACE("no recent position");
    position.reset();
    ExpectEmpty(Compute());
  }
  position = std::make_shared<CMachinePosition>(1000);
  {
    SCOPED_TRACE("unknown bearing");
    handle.m_dAzimuth = kNoValue;
    // The tips are given again because the first case dropped the position; with them known, the
    // bearing is what forces the empty form.
    auto p = std::make_shared<CMachinePosition>(1000);
    p->LeftPosition = {0, 0, 5};
    p->RightPosition = {3, 0, 5};
    position = p;
    ExpectEmpty(Compute());
  }
  {
    SCOPED_TRACE("no fifth value");
    // The bearing has to be known again here, or the case would pass on the bearing check without
    // testing the marker value.
    handle.m_dAzimuth = 0.5;
    engine.m_adValues[4] = kNoValue;
    ExpectEmpty(Compute());
  }
}

}  // namespace
