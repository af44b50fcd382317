/*
 * Checks the calculator's grade events, alarm timing, display averages and both blade layouts
 * against values worked out by hand. The fixture holds the settings and collects published events
 * in order. A test adjusts the settings, makes a calculator, feeds it a position and then looks at
 * the outputs or the event list. Times are plain numbers passed in, so the delays are tested
 * without waiting.
 */
#include "gnc/navcalc/NavigationCalculation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

using CEvents = std::vector<std::pair<int, int>>;
// Plain ints, so that expected events can be written as pairs of ints in CEvents.
constexpr int kGrade = CNavigationCalculation::eGradeEvent;
constexpr int kAuto = CNavigationCalculation::eAutoControlsEvent;

class NavigationCalculationTest : public ::testing::Test {
 public:
  // These numbers fix the expected results below: grade bands end at 0.01 and 0.04, the valve
  // ratio is (4 - 2) / 2 / 4 = 0.25, and the averages hold two samples.
  NavigationCalculationTest() {
    m_settings.m_dTolerance = 0.01;
    m_settings.m_dDeviationLimit = 0.2;
    m_settings.m_dBladeWidth = 4;
    m_settings.m_dPivotDistance = 2;
    m_settings.m_uFilterLength = 2;
  }
  // The calculator copies the settings, so a test has to change m_settings before this call. The
  // callback keeps a pointer to the fixture, which must outlive the calculator.
  CNavigationCalculation Make() {
    return CNavigationCalculation(m_settings, [this](CNavigationCalculation::EEventKind kind, int value) {
      m_events.push_back({kind, value});
    });
  }
  // A level plane at 10 m and the blade tips at the given heights.
  static bool Values(CNavigationCalculation& c, double leftZ, double rightZ, CNavigationCalculation::CValues& v,
                     int leftSource = 2, int rightSource = 2) {
    // On this plane each difference is simply 10 minus the tip height: a tip at 9.96 gives 0.04.
    CNavigationCalculation::CPlane plane{1, {0, 0, 10}, {0, 0, 1}};
    return c.ComputeValues(plane, {-2, 0, leftZ}, {2, 0, rightZ}, {0, 0, (leftZ + rightZ) / 2}, leftSource, rightSource,
                           0, v);
  }

  CNavigationCalculationSettings m_settings;
  CEvents m_events;
};

TEST_F(NavigationCalculationTest, GradeEventsFollowTheGuidanceValueAgainstTheTolerance) {
  auto c = Make();
  struct {
    double d;
    int event;
  } rows[] = {{0.0, 1}, {0.0099, 1}, {0.01, 2}, {-0.01, 0}, {0.0399, 2}, {0.04, 3}, {-0.04, 3}, {kNoValue, 3}};
  for (const auto& row : rows) EXPECT_EQ(c.GradeEventFor(row.d), row.event) << row.d;
  // Only changes are published; the first follows the initial 3.
  m_events.clear();
  // 0.5 is far off and gives 3, equal to the initial grade event, so this call publishes no grade
  // event. 0.001 then stays in the band of 0.0 and is silent as well.
  c.UpdateEvents(0, 0.5, 0, false);
  c.UpdateEvents(0, 0.0, 0, false);
  c.UpdateEvents(0, 0.001, 0, false);
  c.UpdateEvents(0, -0.02, 0, false);
  EXPECT_EQ(m_events, (CEvents{{kAuto, 2}, {kGrade, 1}, {kGrade, 0}}))
      << "the first call without automatics also ends the alarm raised at construction";
}

TEST_F(NavigationCalculationTest, OutOfToleranceUnderAutomaticsAlarmsAfterMoreThan3000Ms) {
  auto c = Make();
  CNavigationCalculation::CValues v;
  ASSERT_TRUE(Values(c, 9.95, 10.0, v));  // left 5 cm low
  // A call without automatics uses up the alarm flag set at construction; its event 2 is then
  // cleared from the list.
  c.UpdateEvents(1000, 0.05, 0, false);
  m_events.clear();
  // The left difference of 0.05 exceeds 0.01, so the delay starts at 1000.
  c.UpdateEvents(1000, 0.05, 4, false);
  EXPECT_FALSE(c.IsWithinTolerance());
  c.UpdateEvents(4000, 0.05, 4, false);
  EXPECT_EQ(m_events, CEvents{}) << "3000 ms is not yet too long";
  c.UpdateEvents(4001, 0.05, 4, false);
  // The alarm flag is now set, so staying outside does not publish event 1 again.
  c.UpdateEvents(5000, 0.05, 4, false);
  EXPECT_EQ(m_events, (CEvents{{kAuto, 1}}));
  // With no active side the per-side checks are skipped, which counts as within tolerance and
  // publishes event 2.
  c.UpdateEvents(5100, 0.05, 0, false);  // automatics switched off
  ASSERT_GE(m_events.size(), 2u);
  EXPECT_EQ(m_events.back(), (std::pair<int, int>{kAuto, 2}));
  EXPECT_EQ(std::count(m_events.begin(), m_events.end(), std::pair<int, int>{kAuto, 1}), 1);
}

TEST_F(NavigationCalculationTest, AMissingGuidanceValueIsOutsideTheToleranceUnderAutomatics) {
  // Runs both branches of UpdateEvents: the one that judges the single value and the one that
  // judges the stored differences.
  for (bool single : {false, true}) {
    m_settings.m_bSingleGuidance = single;
    auto c = Make();
    CNavigationCalculation::CValues v;
    // A normal with z = 0 has no height at a given x and y, so both design heights are none.
    CNavigationCalculation::CPlane vertical{1, {0, 0, 10}, {1, 0, 0}};
    EXPECT_FALSE(c.ComputeValues(vertical, {-2, 0, 10}, {2, 0, 10}, {0, 0, 10}, 2, 2, 0, v));
    EXPECT_EQ(c.GetLastLeft(), kNoValue);
    c.UpdateEvents(1000, kNoValue, 4, false);
    EXPECT_FALSE(c.IsWithinTolerance()) << single;
    m_events.clear();
    // 3001 ms after the value went missing, just past the delay.
    c.UpdateEvents(4001, kNoValue, 4, false);
    EXPECT_EQ(m_events, (CEvents{{kAuto, 1}})) << single;
  }
}

TEST_F(NavigationCalculationTest, GuidanceValuesAndTheirDisplayAverages) {
  auto c = Make();
  CNavigationCalculation::CValues v;
  // A plane rising 1 % to the east.
  CNavigationCalculation::CPlane plane{4, {0, 0, 10}, {-0.01, 0, 1}};
  // The design is 9.98 under the left tip and 10.02 under the right one. Source 3 on the right
  // keeps that side out of the averages.
  ASSERT_TRUE(c.ComputeValues(plane, {-2, 0, 9.9}, {2, 0, 10}, {0, 0, 10}, 1, 3, 0, v));
  EXPECT_NEAR(v.m_dLeftDesign, 9.98, 1e-12);
  EXPECT_NEAR(v.m_dLeft, 0.08, 1e-12);
  EXPECT_NEAR(v.m_dRight, 0.02, 1e-12);
  EXPECT_NEAR(v.m_dLeftAverage, 0.08, 1e-12);
  EXPECT_EQ(v.m_dRightAverage, kNoValue) << "a laser side has no 3D average";
  ASSERT_TRUE(c.ComputeValues(plane, {-2, 0, 9.96}, {2, 0, 10}, {0, 0, 10}, 1, 3, 0, v));
  EXPECT_NEAR(v.m_dLeftAverage, 0.05, 1e-12);
  // The left differences so far are 0.08, 0.02 and 0; a length of 2 drops the first, so the
  // average is (0.02 + 0) / 2.
  ASSERT_TRUE(c.ComputeValues(plane, {-2, 0, 9.98}, {2, 0, 10}, {0, 0, 10}, 1, 3, 0, v));
  EXPECT_NEAR(v.m_dLeftAverage, 0.01, 1e-12) << "the average holds the filter length";
  // Another kind of design gives no values.
  plane.m_nKind = 3;
  EXPECT_FALSE(c.ComputeValues(plane, {-2, 0, 9.98}, {2, 0, 10}, {0, 0, 10}, 1, 3, 0, v));
}

TEST_F(NavigationCalculationTest, TwoLiftValveLayoutSplitsTheErrorBetweenTheValves) {
  m_settings.m_nLayout = CNavigationCalculationSettings::eTwoLiftValves;
  m_settings.m_dDeadbandPercentage = 0.5;
  struct {
    BYTE active;
    int leftSource, rightSource;
    double left, right;
    bool first, second;
  } rows[] = {
      // Both valves: W 4, P 2, ratio 0.25; L 0.04, R 0.0.
      {5, 2, 2, 0.03, 0.01, false, false},
      // Left alone with a cross-slope side: pivot about the right tip.
      {4, 1, 0, 0.02, 0, false, false},
      // Left alone on 3D with the left side indicated: plain left value, no slope check.
      {4, 2, 2, 0.03, 0, false, false},
      // Right alone with a cross-slope side.
      {1, 0, 1, 0, -0.02, false, false},
  };
  for (const auto& row : rows) {
    // Each row needs its own calculator, since Layout replaces the stored differences with the
    // terms of the active side.
    auto c = Make();
    CNavigationCalculation::CValues v;
    ASSERT_TRUE(Values(c, 9.96, 10.0, v));  // L 0.04, R 0.0
    CNavigationCalculation::CLayoutInputs in;
    in.m_bActive = row.active;
    in.m_nLeftSource = row.leftSource;
    in.m_nRightSource = row.rightSource;
    const auto out = c.Layout(in);
    ASSERT_TRUE(out.m_bComputed);
    // When pivoting, the output is 0.04 * 2 / 4 = 0.02 in size; otherwise the left valve gets 0.04
    // - 0.25 * 0.04 = 0.03. An inactive side is forced to 0.
    EXPECT_NEAR(out.m_dLeft, row.left, 1e-12) << int(row.active);
    EXPECT_NEAR(out.m_dRight, row.right, 1e-12) << int(row.active);
    EXPECT_EQ(out.m_bFirstFlag, row.first);
    EXPECT_EQ(out.m_bSecondFlag, row.second);
  }
  // A blade slope beyond twice the deadband raises a flag; an unhealthy status computes nothing.
  auto c = Make();
  CNavigationCalculation::CValues v;
  // The outputs become 0.375 left and 0.125 right; the smaller right one selects the first flag.
  ASSERT_TRUE(Values(c, 9.5, 10.0, v));  // 12.5 % across 4 m
  CNavigationCalculation::CLayoutInputs in;
  in.m_bActive = 5;
  in.m_nLeftSource = in.m_nRightSource = 2;
  const auto out = c.Layout(in);
  EXPECT_TRUE(out.m_bFirstFlag);
  in.m_bStatusHealthy = false;
  EXPECT_FALSE(c.Layout(in).m_bComputed);
}

TEST_F(NavigationCalculationTest, BladeCentreLayoutGivesTheCentreValueAndCrossSlope) {
  m_settings.m_nLayout = CNavigationCalculationSettings::eBladeCentre;
  m_settings.m_b3DGuidance = true;
  auto c = Make();
  CNavigationCalculation::CValues v;
  ASSERT_TRUE(Values(c, 9.96, 10.0, v));
  CNavigationCalculation::CLayoutInputs in;
  in.m_nMethod = 3;
  // Both design heights are 10, so the design adds no slope of its own.
  in.m_dLeftDesign = v.m_dLeftDesign;
  in.m_dRightDesign = v.m_dRightDesign;
  auto out = c.Layout(in);
  EXPECT_NEAR(out.m_dCentre, 0.02, 1e-12);
  // h = (0 + 10) - (0.04 + 10) = -0.04; slope = 10000 h / sqrt(16 - h^2).
  EXPECT_NEAR(out.m_dCrossSlope, 10000 * -0.04 / std::sqrt(16 - 0.0016), 1e-9);
  // Layout can be called again on the same position here, because the blade-centre branch leaves
  // the stored differences untouched.
  in.m_nMethod = 11;
  EXPECT_EQ(c.Layout(in).m_dCrossSlope, 0);
  in.m_nMethod = 7;
  EXPECT_EQ(c.Layout(in).m_dCentre, 0);
}

}  // namespace
