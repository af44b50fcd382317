// The virtual elevation controller: its sample windows, the step table and its thresholds, the
// offset limits, absent errors and a steady error driven over a run.

#include "Kavren/messages/VirtualElevationController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using SSettings = CVirtualElevationController::SSettings;
constexpr double kAbsent = 1e308;

TEST(VecSampleWindow, KeepsTheNewestCapacitySamplesAndTheirStatistics) {
  CVecSampleWindow window(3);
  EXPECT_EQ(window.Mean(), kAbsent) << "empty";
  for (double s : {1.0, 2.0, 3.0, 4.0}) window.Add(s);
  EXPECT_EQ(window.Size(), 3u);
  EXPECT_EQ(window.At(0), 4.0) << "newest first";
  EXPECT_EQ(window.At(2), 2.0);
  EXPECT_DOUBLE_EQ(window.Mean(), 3.0);
  EXPECT_NEAR(window.Variance(), 2.0 / 3.0, 1e-12);
  window.Add(kAbsent);
  EXPECT_EQ(window.AbsentCount(), 1u);
  EXPECT_EQ(window.Mean(), kAbsent);
  EXPECT_EQ(window.Variance(), kAbsent);
  window.Add(5.0);
  window.Add(6.0);
  EXPECT_EQ(window.Mean(), kAbsent) << "still inside";
  window.Add(7.0);
  EXPECT_EQ(window.AbsentCount(), 0u);
  EXPECT_DOUBLE_EQ(window.Mean(), 6.0);
  // Many turnovers leave the sums those of the samples inside.
  for (int i = 0; i < 100000; ++i) window.Add(1000.0 + (i % 7) * 0.001);
  double sum = 0, squares = 0;
  for (unsigned i = 0; i < 3; ++i) {
    sum += window.At(i);
    squares += window.At(i) * window.At(i);
  }
  EXPECT_NEAR(window.Mean(), sum / 3, 1e-9);
  EXPECT_NEAR(window.Variance(), squares / 3 - (sum / 3) * (sum / 3), 1e-6);
}

// Drives n cycles of constant errors, moving the mast point `travel` metres along y each cycle;
// returns the steps taken.
std::vector<double> Drive(CVirtualElevationController& vec, int n, double underMast, double trailing, double travel,
                          const SSettings& settings, double& offset, double& y) {
  std::vector<double> steps;
  for (int i = 0; i < n; ++i) {
    steps.push_back(vec.Update(0, y, underMast, trailing, settings, offset));
    y += travel;
  }
  return steps;
}

TEST(VirtualElevationController, StepTableAndThresholds) {
  struct SCase {
    const char* what;
    double error;
    double deadband;
    double step;
    bool positionRecorded;
  };
  const SCase cases[] = {
      {"large error: the outer adjustment", 0.025, 0.001, 0.01, true},
      {"0.01 and more", 0.015, 0.001, 0.003, true},
      {"0.005 and more, negative", -0.007, 0.001, -0.002, true},
      {"0.001 and more", 0.0012, 0.001, 0.001, true},
      {"inside the deadband: position kept", 0.0005, 0.001, 0, false},
      {"small deadband: no step, position recorded", 0.0005, 0.0001, 0, true},
  };
  for (const SCase& c : cases) {
    SSettings settings;
    settings.deadband = c.deadband;
    CVirtualElevationController vec(30);
    double offset = 0, y = 0;
    // 29 cycles: the windows are not full, nothing moves, however far the paver goes.
    const std::vector<double> early = Drive(vec, 29, 0, c.error, 5.0, settings, offset, y);
    for (double s : early) EXPECT_EQ(s, 0) << c.what;
    EXPECT_EQ(offset, 0) << c.what;
    EXPECT_EQ(vec.GetLastAdjustmentY(), 140.0) << "recorded while filling";
    const double step = vec.Update(0, y, 0, c.error, settings, offset);
    EXPECT_NEAR(step, c.step, 1e-15) << c.what;
    EXPECT_NEAR(offset, c.step, 1e-15) << c.what;
    EXPECT_EQ(vec.GetLastAdjustmentY(), c.positionRecorded ? y : 140.0) << c.what;
  }
}

TEST(VirtualElevationController, DistanceAndVarianceHoldBackAnAdjustment) {
  SSettings settings;
  settings.minDistanceTravelled = 3.7;  // taken as 3 m
  CVirtualElevationController vec(30);
  double offset = 0, y = 0;
  Drive(vec, 30, 0, 0.015, 1.0, settings, offset, y);
  EXPECT_EQ(offset, 0) << "1 m since the last recorded position";
  Drive(vec, 1, 0, 0.015, 1.0, settings, offset, y);
  EXPECT_EQ(offset, 0) << "2 m";
  Drive(vec, 1, 0, 0.015, 1.0, settings, offset, y);
  EXPECT_NEAR(offset, 0.003, 1e-15) << "3 m: 3.7 acts as 3";

  // A restless under-mast error: its variance (0.0004) is over the maximum.
  CVirtualElevationController noisy(30);
  offset = 0;
  for (int i = 0; i < 60; ++i) noisy.Update(0, 10.0 * i, i % 2 ? 0.02 : -0.02, 0.015, settings, offset);
  EXPECT_EQ(offset, 0);
}

TEST(VirtualElevationController, OffsetHeldToItsLimits) {
  EXPECT_EQ(CVirtualElevationController::AdjustOffset(0.199, 0.01, 0.2, -0.03), 0.2);
  EXPECT_EQ(CVirtualElevationController::AdjustOffset(-0.025, -0.01, 0.2, -0.03), -0.03);
  EXPECT_EQ(CVirtualElevationController::AdjustOffset(0.05, 5e-10, 0.2, -0.03), 0.05) << "no step";
  EXPECT_DOUBLE_EQ(CVirtualElevationController::AdjustOffset(0.05, -0.002, 0.2, -0.03), 0.048);
}

TEST(VirtualElevationController, AnAbsentTrailingEdgeErrorBlocksUntilItLeavesAndNeverEntersTheFilters) {
  SSettings settings;
  CVirtualElevationController vec(30);
  double offset = 0, y = 0;
  // Absent from the very first cycle: the filters stay absent and no step is taken.
  vec.Update(0, y, 0, kAbsent, settings, offset);
  EXPECT_EQ(vec.GetFilter2(), kAbsent);
  Drive(vec, 40, 0, 0.015, 5.0, settings, offset, y);
  ASSERT_NEAR(offset, 0.003 * 11, 1e-12) << "from the 30th present sample on, once a cycle";
  EXPECT_NEAR(vec.GetFilter2(), 0.015, 1e-12);

  offset = 0;
  vec.Update(0, y, 0, kAbsent, settings, offset);
  y += 5.0;
  EXPECT_NEAR(vec.GetFilter1(), 0.015, 1e-12) << "held";
  EXPECT_NEAR(vec.GetFilter2(), 0.015, 1e-12);
  const std::vector<double> blocked = Drive(vec, 29, 0, 0.015, 5.0, settings, offset, y);
  for (double s : blocked) EXPECT_EQ(s, 0);
  EXPECT_EQ(offset, 0);
  EXPECT_NEAR(vec.Update(0, y, 0, 0.015, settings, offset), 0.003, 1e-15) << "30 newer samples: pushed out";
  // Long after, the filters are what the present errors made them, nowhere near 1e308.
  for (int i = 0; i < 200; ++i) vec.Update(0, 5.0 * i, 0, 0.0, settings, offset);
  EXPECT_LT(std::fabs(vec.GetFilter2()), 0.015);
  EXPECT_LE(offset, settings.offsetLimitUpper);
}

TEST(VirtualElevationController, ASteadyTwelveMillimetreErrorStepsEverySixCyclesAtHalfAMetre) {
  // 0.5 m a cycle: the windows are full at cycle 29 (counting from 0); the position recorded at
  // cycle 28 is 0.5 m behind, so the first step comes at cycle 34, 3 m on, and one every 6
  // cycles after that, 0.003 m each (0.012 m filtered lies between 0.01 and 0.02).
  SSettings settings;
  CVirtualElevationController vec(30);
  double offset = 0, y = 0;
  const std::vector<double> steps = Drive(vec, 100, 0.012, 0.012, 0.5, settings, offset, y);
  std::vector<int> stepped;
  for (size_t i = 0; i < steps.size(); ++i)
    if (steps[i] != 0) stepped.push_back(static_cast<int>(i));
  EXPECT_EQ(stepped, (std::vector<int>{34, 40, 46, 52, 58, 64, 70, 76, 82, 88, 94}));
  for (int i : stepped) EXPECT_NEAR(steps[static_cast<size_t>(i)], 0.003, 1e-15);
  EXPECT_NEAR(offset, 11 * 0.003, 1e-12);
  // The same run far enough reaches the upper limit exactly and stays there.
  Drive(vec, 600, 0.012, 0.012, 0.5, settings, offset, y);
  EXPECT_EQ(offset, 0.2);
}

TEST(VirtualElevationController, ClearAdjustmentPositionTakesTheNextPointAsTheStart) {
  SSettings settings;
  CVirtualElevationController vec(2);
  double offset = 0;
  vec.Update(4, 5, 0, 0.015, settings, offset);
  EXPECT_EQ(vec.GetLastAdjustmentX(), 4);
  vec.ClearAdjustmentPosition();
  EXPECT_EQ(vec.GetLastAdjustmentX(), kAbsent);
  vec.Update(1, 2, 0, 0.015, settings, offset);
  EXPECT_EQ(vec.GetLastAdjustmentY(), 2);
}

// The two filters chain: the first follows the trailing-edge error, the second follows the new
// first. Expected values worked apart from the code with w = exp(-2 pi 0.01 Hz 0.1 s).
TEST(VirtualElevationController, TheSecondFilterFollowsTheNewFirstOne) {
  SSettings settings;
  CVirtualElevationController vec(30);
  double offset = 0;
  const struct {
    double error, filter1, filter2;
  } cycles[] = {
      {0.01, 0.01, 0.01},
      {0.02, 0.010062634873752219, 0.010000392312740997},
      {-0.005, 0.009968290250382896, 0.010000191241878698},
  };
  for (const auto& c : cycles) {
    vec.Update(0, 0, 0, c.error, settings, offset);
    EXPECT_NEAR(vec.GetFilter1(), c.filter1, 1e-15) << c.error;
    EXPECT_NEAR(vec.GetFilter2(), c.filter2, 1e-15) << c.error;
  }
}

}  // namespace
