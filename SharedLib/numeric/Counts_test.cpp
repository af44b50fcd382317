#include "SharedLib/numeric/Counts.h"

#include <gtest/gtest.h>

namespace {

TEST(CountsTest, TruncateToCountsTruncatesWhatTheDecimalValueMeans) {
  struct Case {
    double value, scale, expected;
  } cases[] = {
      {0.57, 10000, 5700},  {1.13, 10000, 11300}, {2.01, 10000, 20100},   {1.001, 1000, 1001},   {0.0126, 1000, 12},
      {-0.0406, 1000, -40}, {2.0005, 1000, 2000}, {0.56999, 10000, 5699}, {-0.57, 10000, -5700}, {0, 1000, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(TruncateToCounts(c.value, c.scale), c.expected) << c.value << " x " << c.scale;
}

}  // namespace
