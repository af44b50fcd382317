#include "SharedLib/ui/dialogs/LaserStrikeStability.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr double kNone = CLaserStrikeStability::kNoStrike;

// Feeds the strikes 100 ms apart from tick 1000; the stable state after the last one.
bool StableAfter(CLaserStrikeStability& strike, const std::vector<double>& positions, DWORD* tick) {
  for (double position : positions) {
    strike.AddStrike(position, *tick);
    *tick += 100;
  }
  return strike.IsStable(*tick - 100);
}

TEST(LaserStrikeStabilityTest, StableOnlyOnTenSteadyStrikesStrictlyInsideTheBand) {
  // The step-1 window of a lift tune: centre 0.7 m, 0.6 m wide, so (0.4, 1.0).
  struct {
    const char* m_pszName;
    std::vector<double> m_strikes;
    bool m_bStable;
  } const cases[] = {
      {"ten steady strikes inside", std::vector<double>(10, 0.7), true},
      {"nine are not enough", std::vector<double>(9, 0.7), false},
      {"an absent strike, then nine valid", {kNone, 0.7, 0.7, 0.7, 0.7, 0.7, 0.7, 0.7, 0.7, 0.7}, false},
      {"an absent strike, then ten valid", {kNone, 0.7, 0.7, 0.7, 0.7, 0.7, 0.7, 0.7, 0.7, 0.7, 0.7}, true},
      {"steady on the upper limit", std::vector<double>(10, 1.0), false},
      {"steady just outside", std::vector<double>(10, 1.0001), false},
      {"steady just inside", std::vector<double>(10, 0.9999), true},
      {"a spread of 3 mm", {0.697, 0.703, 0.697, 0.703, 0.697, 0.703, 0.697, 0.703, 0.697, 0.703}, false},
      {"a spread of 1 mm", {0.699, 0.701, 0.699, 0.701, 0.699, 0.701, 0.699, 0.701, 0.699, 0.701}, true},
  };
  for (const auto& c : cases) {
    CLaserStrikeStability strike(0.7, 0.6);
    DWORD tick = 1000;
    EXPECT_EQ(StableAfter(strike, c.m_strikes, &tick), c.m_bStable) << c.m_pszName;
  }
}

TEST(LaserStrikeStabilityTest, AReceiverThatFallsSilentIsNoLongerStable) {
  CLaserStrikeStability strike(0.0, 0.057);
  DWORD tick = 1000;
  ASSERT_TRUE(StableAfter(strike, std::vector<double>(10, 0.01), &tick));
  const DWORD last = tick - 100;
  EXPECT_TRUE(strike.IsStable(last + CLaserStrikeStability::kStaleMs - 1));
  EXPECT_FALSE(strike.CheckAge(last + CLaserStrikeStability::kStaleMs - 1));
  EXPECT_FALSE(strike.IsStable(last + CLaserStrikeStability::kStaleMs));
  EXPECT_TRUE(strike.CheckAge(last + CLaserStrikeStability::kStaleMs));  // the change is reported once
  EXPECT_FALSE(strike.CheckAge(last + 5000));
  // A strike out of the band breaks stability at once, and the mean is what would be recorded.
  CLaserStrikeStability moving(0.0, 0.057);
  tick = 1000;
  ASSERT_TRUE(StableAfter(moving, std::vector<double>(10, 0.01), &tick));
  EXPECT_NEAR(moving.GetMean(), 0.01, 1e-12);
  EXPECT_TRUE(moving.AddStrike(0.04, tick));
  EXPECT_FALSE(moving.IsStable(tick));
}

}  // namespace
