/*
 * Checks which methods and settings give a record, and the reach it holds, against values worked
 * out by hand. The fixture supplies one bench and one bucket position, and each test changes only
 * the settings it is about before calling ComputeReachGuidance. The last test calls
 * ComputeReachToSlope directly with simple normals, so its geometry is covered without the method
 * selection.
 */
#include "NavigationEngineLib/processor/ReachGuidance.h"

#include <gtest/gtest.h>

#include <cmath>

#include "NavigationEngineLib/guidance/ReachGuidanceParameters.h"
#include "NavigationEngineLib/testing/AnalyticPlaneEngine.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/testing/TraceCapture.h"

namespace {

// Answers with a fixed distance that no slope formula here would give, and keeps the last point
// asked about, so a test can see both what went in and that the answer came back unchanged.
class CProfileEngine : public CAnalyticPlaneEngine {
 public:
  bool IsProfileDesign() override { return true; }
  double GetDistanceToProfile(const C3DCoord& point) override {
    m_asked = point;
    return -0.5;
  }
  C3DCoord m_asked;
};

class ReachGuidanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The inputs point at the fixture's own values, so later changes to m_values take effect
    // without setting the pointer again.
    m_inputs.m_pValues = &m_values;
    m_values.m_benchPoint = {0, 0, 10};
    m_values.m_dDepth = -1;  // the slope starts 1 m below the bench point
    m_position.LeftPosition = {0, 4, 9.5};
    m_position.m_nBladeFocus = 0;
    m_position.MachOrientation = 0;
  }

  CVerticalGuidanceValues m_values;
  CReachGuidanceInputs m_inputs;
  CMachinePosition m_position{0};
};

}  // namespace

TEST_F(ReachGuidanceTest, DepthAndSlopeNeedABenchAndASlope) {
  m_values.m_nMethod = 13;
  m_values.m_dSlope = std::atan(0.5);
  auto record = ComputeReachGuidance(m_inputs, m_position);
  ASSERT_NE(record, nullptr);
  // ((9.5 - 9) - 4 * 0.5) / 0.5
  EXPECT_NEAR(record->m_dReach, -3, 1e-12);

  m_values.m_dSlope = 0;
  EXPECT_EQ(ComputeReachGuidance(m_inputs, m_position), nullptr);
  // Not zero, but below the 1e-9 limit, so it is treated as no slope.
  m_values.m_dSlope = 5e-10;
  EXPECT_EQ(ComputeReachGuidance(m_inputs, m_position), nullptr);
  m_values.m_dSlope = 0.3;
  m_values.m_benchPoint = {kNoValue, kNoValue, kNoValue};
  EXPECT_EQ(ComputeReachGuidance(m_inputs, m_position), nullptr);
}

TEST_F(ReachGuidanceTest, FullRotationUsesTheSlopePlaneThroughTheBench) {
  m_inputs.m_bFullRotationGuidance = true;
  m_values.m_nMethod = 13;
  m_values.m_dSlope = 0.2;
  m_values.m_bHexRotationBenchOffsetSet = true;
  // An orientation with cosine 0.6 and sine 0.8 splits the 4 m into 2.4 and 3.2, the two figures
  // expected in the trace. The cut is negative here, about 0.5 - 4 * tan(0.2) = -0.31, yet the
  // reach stays positive.
  m_position.MachOrientation = std::acos(0.6);
  CTraceCapture trace;
  auto record = ComputeReachGuidance(m_inputs, m_position);
  ASSERT_NE(record, nullptr);
  // The bucket point is 4 m away in plan; the reach is that distance turned by the orientation.
  EXPECT_NEAR(record->m_dReach, 4 * 0.6, 1e-9);
  EXPECT_TRUE(trace.Contains("cut = "));
  EXPECT_TRUE(trace.Contains("R2S: 4.000000, R2S-sin: 3.200000"));
  EXPECT_TRUE(trace.Contains("R2S-cos: 2.400000"));
}

TEST_F(ReachGuidanceTest, DualSlopeNeedsFullRotationABenchAndAPair) {
  m_values.m_nMethod = 14;
  m_values.m_adDualSlope[0] = 0.1;
  m_values.m_adDualSlope[1] = 0.2;
  m_values.m_b2DBenched = true;
  // Bench, flag and slope pair are already valid, so the null can only come from the missing
  // rotation flag.
  EXPECT_EQ(ComputeReachGuidance(m_inputs, m_position), nullptr);  // no full rotation guidance
  m_inputs.m_bFullRotationGuidance = true;
  auto record = ComputeReachGuidance(m_inputs, m_position);
  ASSERT_NE(record, nullptr);
  // At orientation 0 the cosine is 1, which leaves the full plan distance whatever the two slopes
  // are.
  EXPECT_NEAR(record->m_dReach, 4, 1e-9);

  m_values.m_adDualSlope[1] = kNoValue;
  CTraceCapture trace;
  EXPECT_EQ(ComputeReachGuidance(m_inputs, m_position), nullptr);
  EXPECT_TRUE(trace.Contains("ERROR - Current Dual Slope is NULL - slope-1: 0.100000, slope-2: "));
  m_values.m_b2DBenched = false;
  // The pair is made valid again so that the cleared bench flag alone causes the null.
  m_values.m_adDualSlope[1] = 0.2;
  EXPECT_EQ(ComputeReachGuidance(m_inputs, m_position), nullptr);
}

TEST_F(ReachGuidanceTest, ProfileMethodsAskTheProfileEngine) {
  CProfileEngine engine;
  engine.m_bLoaded = true;
  m_inputs.m_pEngine = &engine;
  // Both ends of the range 0 to 6, and the separate 15.
  for (int method : {0, 6, 15}) {
    m_values.m_nMethod = method;
    auto record = ComputeReachGuidance(m_inputs, m_position);
    ASSERT_NE(record, nullptr) << method;
    EXPECT_EQ(record->m_dReach, -0.5);
  }
  EXPECT_DOUBLE_EQ(engine.m_asked.y, 4);
  // Neighbours of the accepted methods: a widened range would show up here even though the engine
  // is loaded.
  for (int method : {7, 12, 16}) {
    m_values.m_nMethod = method;
    EXPECT_EQ(ComputeReachGuidance(m_inputs, m_position), nullptr) << method;
  }
  engine.m_bLoaded = false;
  m_values.m_nMethod = 0;
  EXPECT_EQ(ComputeReachGuidance(m_inputs, m_position), nullptr);
}

TEST(ReachToSlopeTest, CutOverTheGradientTowardsThePoint) {
  const C3DCoord level{0, 0, 1};
  EXPECT_NEAR(ComputeReachToSlope(level, {3, 4, 2}, 0), 5, 1e-12);
  EXPECT_NEAR(ComputeReachToSlope(level, {3, 4, -2}, 0), 5, 1e-12);
  // Straight above the reference point the plane's own gradient counts.
  const double t = 0.25;
  // The normal of a plane tilted by 0.25 rad. The gradient used is cos(t) / sin(t), about 3.92, so
  // a cut of 2 gives a reach of about 0.51.
  const C3DCoord tilted{0, -std::sin(t), std::cos(t)};
  EXPECT_NEAR(ComputeReachToSlope(tilted, {0, 0, 2}, 0), 2 * std::tan(t), 1e-12);
  // A level plane gives a point above its reference no reach, nor does a vertical plane.
  EXPECT_EQ(ComputeReachToSlope(level, {0, 0, 2}, 0), kNoValue);
  // With n.z at 0 the plane has no height under the point, so the cut itself is unknown.
  EXPECT_EQ(ComputeReachToSlope({1, 0, 0}, {3, 4, 2}, 0), kNoValue);
  EXPECT_EQ(ComputeReachToSlope(level, {3, 4, 0}, 0), kNoValue);  // on the plane: no gradient
}
