/*
 * Feeds known sequences to the filters and checks which sample comes out: the sorted window's
 * entry at fraction times size, cut down to a whole index. Flags cover windows that are part full,
 * full and overfilled, doubles cover other fractions, and a length of 0 covers a window that keeps
 * nothing.
 */
#include "Kelvor/position/StatisticalFilter.h"

#include <gtest/gtest.h>

namespace {

TEST(StatisticalFilter, MedianOfFlags) {
  const struct {
    unsigned length;
    std::vector<bool> flags;  // oldest first
    bool output;
  } cases[] = {
      {11, {true}, true},
      {11, {false}, false},
      {11, {true, false}, true},
      {11, {false, true}, true},
      {11, {false, false}, false},
      {11, {true, true, true, true, true, true, false, false, false, false, false}, true},
      {11, {true, true, true, true, true, false, false, false, false, false, false}, false},
      {3, {true, true, false, false, false}, false},  // only the newest three count
  };
  // With six true of 11 the sorted flags are five false, then six true, and index 5 (0.5 * 11 cut
  // down) is true; with five true it is false.
  for (const auto& c : cases) {
    CMedianFilter<bool> filter(c.length);
    for (bool flag : c.flags) filter.Add(flag);
    EXPECT_EQ(filter.Output(), c.output) << c.flags.size();
  }
}

TEST(StatisticalFilter, ResetFillsTheWindow) {
  CMedianFilter<bool> filter(11);
  filter.Reset(true);
  EXPECT_EQ(filter.GetSize(), 11u);
  // Each added false pushes out one true, so after five of them six trues remain and index 5 still
  // hits one; the sixth tips it.
  for (int i = 0; i < 5; ++i) {
    filter.Add(false);
    EXPECT_TRUE(filter.Output()) << i;
  }
  filter.Add(false);
  EXPECT_FALSE(filter.Output());
}

TEST(StatisticalFilter, AnEmptyWindowOutputsFalse) {
  CMedianFilter<bool> none(0);
  EXPECT_FALSE(none.Output());
  none.Add(true);
  EXPECT_EQ(none.GetSize(), 0u);
  EXPECT_FALSE(none.Output());
  none.Reset(true);
  EXPECT_FALSE(none.Output());
  CMedianFilter<bool> fresh(11);
  EXPECT_FALSE(fresh.Output());
}

TEST(StatisticalFilter, PercentileOfDoubles) {
  CStatisticalFilter<double> filter(5, 0.8f);
  for (double v : {5.0, 1.0, 4.0, 2.0, 3.0}) filter.Add(v);
  EXPECT_EQ(filter.Output(), 5.0);  // index 4 of 1..5
  // An even window is not averaged: index 2 of the sorted 1..4 is 3.0, the upper middle sample.
  CMedianFilter<double> median(4);
  for (double v : {4.0, 1.0, 3.0, 2.0}) median.Add(v);
  EXPECT_EQ(median.Output(), 3.0);
}

TEST(StatisticalFilter, PercentileIndexIsTruncatedNotRounded) {
  // 0.9f lies just below 0.9, so 0.9f * 10 truncates to index 8 of the sorted 1..10.
  CStatisticalFilter<double> filter(10, 0.9f);
  for (double v : {7.0, 3.0, 10.0, 1.0, 5.0, 2.0, 9.0, 4.0, 8.0, 6.0}) filter.Add(v);
  EXPECT_EQ(filter.Output(), 9.0);
}

}  // namespace
