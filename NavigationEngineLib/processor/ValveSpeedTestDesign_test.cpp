#include "NavigationEngineLib/processor/ValveSpeedTestDesign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "NavigationEngineLib/guidance/DesignPlaneParameters.h"
#include "SharedLib/numeric/Geometry.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/testing/TraceCapture.h"

namespace {

// A blade 4 m wide from (left) to (right), its centre the guidance point, heading `heading`.
std::shared_ptr<CMachinePosition> Blade(const C3DCoord& left, const C3DCoord& right, double heading = 0) {
  auto position = std::make_shared<CMachinePosition>(1234, 2);
  position->LeftPosition = left;
  position->RightPosition = right;
  position->CentrePosition = (left + right) * 0.5;
  position->MachOrientation = heading;
  return position;
}

TEST(ValveSpeedTestDesign, ALevelBladeGivesALevelPlaneThroughBothTips) {
  CTraceCapture trace;
  // A blade across +x drives towards +y.
  CValveSpeedTestDesign design(Blade({-2, 10, 100}, {2, 10, 100}), 0);
  ASSERT_TRUE(design.ComputeDirection());
  EXPECT_NEAR(0, design.GetAzimuth(), 1e-12);
  const auto plane = design.CreateDesignPlane();
  ASSERT_NE(nullptr, plane);
  EXPECT_EQ(2, plane->m_nResult);
  EXPECT_EQ(1234u, plane->m_dwTimeStamp);
  EXPECT_EQ((C3DCoord{0, 10, 100}), plane->m_point);
  EXPECT_NEAR(0, plane->m_normal.x, 1e-12);
  EXPECT_NEAR(0, plane->m_normal.y, 1e-12);
  EXPECT_NEAR(1, plane->m_normal.z, 1e-12);
  EXPECT_TRUE(trace.Contains("Creating valve speed horizontal test design"));
}

TEST(ValveSpeedTestDesign, ASlopingTestRisesForwardAndKeepsTheTips) {
  CTraceCapture trace;
  const C3DCoord left{0, 2, 50}, right{0, -2, 50};  // a blade driving towards +x (east)
  CValveSpeedTestDesign design(Blade(left, right, std::numbers::pi / 2), 0.1);
  ASSERT_TRUE(design.ComputeDirection());
  EXPECT_NEAR(std::numbers::pi / 2, design.GetAzimuth(), 1e-12);
  const auto plane = design.CreateDesignPlane();
  ASSERT_NE(nullptr, plane);
  EXPECT_TRUE(trace.Contains("Creating valve speed sloping test design"));
  for (const C3DCoord& tip : {left, right})
    EXPECT_NEAR(50, GetPlaneElevation(tip.x, tip.y, plane->m_point, plane->m_normal), 1e-9);
  EXPECT_NEAR(50 + std::tan(0.1) * 10, GetPlaneElevation(10, 0, plane->m_point, plane->m_normal), 1e-9);
}

TEST(ValveSpeedTestDesign, HorizontalCorrectionTurnsWithTheHeading) {
  CValveSpeedTestDesign design(Blade({-2, 0, 0}, {2, 0, 0}), 0);
  ASSERT_TRUE(design.ComputeDirection());
  // Half a metre to the right of the start line (+x), driving on or turned around.
  const struct {
    double heading;
    double expected;
  } cases[] = {{0, 0.5}, {1.5, 0.5}, {1.6, -0.5}, {std::numbers::pi, -0.5}, {kNoValue, 0.5}};
  for (const auto& c : cases) {
    auto later = Blade({-1.5, 7, 0}, {2.5, 7, 0}, c.heading);
    later->MachOrientation = c.heading;
    later->BladeOrientation = kNoValue;
    EXPECT_NEAR(c.expected, design.GetHorizontalCorrection(*later), 1e-12) << c.heading;
  }
}

// A blade square to north-west travel: the direction is the blade's plan normal, the correction
// the signed distance across that line.
TEST(ValveSpeedTestDesign, AnObliqueBladeGivesItsNormalAndTheDistanceAcrossIt) {
  CValveSpeedTestDesign design(Blade({0, 0, 0}, {2, 2, 0}, 7 * std::numbers::pi / 4), 0);
  ASSERT_TRUE(design.ComputeDirection());
  EXPECT_NEAR(std::atan2(-1.0, 1.0), design.GetAzimuth(), 1e-12);
  // One metre along the blade line towards the right tip, from the start's centre (1, 1).
  auto later = Blade({0.7071067811865476, 0.7071067811865476, 0}, {2.7071067811865476, 2.7071067811865476, 0},
                     7 * std::numbers::pi / 4);
  EXPECT_NEAR(1.0, design.GetHorizontalCorrection(*later), 1e-12);
}

TEST(ValveSpeedTestDesign, CoincidingTipsGiveNoDirectionAndNoDesign) {
  CTraceCapture trace;
  CValveSpeedTestDesign design(Blade({3, 4, 5}, {3, 4, 6}), 0);
  EXPECT_FALSE(design.ComputeDirection());
  EXPECT_EQ(0, design.GetAzimuth());
  EXPECT_EQ(nullptr, design.CreateDesignPlane());
  EXPECT_TRUE(trace.Contains("spans no plane"));
  // Without a direction the correction is the plan distance from the start.
  EXPECT_NEAR(5, design.GetHorizontalCorrection(*Blade({6, 8, 0}, {6, 8, 0})), 1e-12);
}

}  // namespace
