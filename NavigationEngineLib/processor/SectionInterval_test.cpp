/*
 * Exercises one interval object through a run of generation times, checking the tick on which each
 * wait ends.
 */
#include "NavigationEngineLib/processor/SectionInterval.h"

#include <gtest/gtest.h>

namespace {

TEST(SectionInterval, TwiceTheGenerationTimeAtMostTwoSeconds) {
  CSectionInterval interval;
  EXPECT_EQ(500u, interval.GetIntervalMs());
  EXPECT_FALSE(interval.IsDue(499));
  EXPECT_TRUE(interval.IsDue(500));
  const struct {
    DWORD elapsed, expected;
  } cases[] = {{1500, 2000}, {600, 1200}, {0, 0}, {1000, 2000}, {0x90000000u, 2000}};
  for (const auto& c : cases) {
    interval.OnGenerated(10000, c.elapsed);
    EXPECT_EQ(c.expected, interval.GetIntervalMs()) << c.elapsed;
    EXPECT_TRUE(interval.IsDue(10000 + c.expected));
    // With a zero interval the tick before the start wraps to a huge difference and still counts
    // as due.
    if (c.expected > 0) {
      EXPECT_FALSE(interval.IsDue(10000 + c.expected - 1));
    }
  }
}

}  // namespace
