/*
 * Runs the conversion over one table that covers exact percentages, both limits and non-finite
 * input, with SCOPED_TRACE naming the factor of a row that fails.
 */
#include "SharedLib/numeric/ScaleFactor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(ScaleFactor, PercentagesAreKeptWithinAByte) {
  const struct {
    double factor;
    int percent;
  } cases[] = {
      {0, 0},    {0.125, 0}, {1, 50},   {3.375, 100},      {27, 250},
      {30, 255}, {-1, 0},    {0.01, 0}, {std::nan(""), 0}, {std::numeric_limits<double>::infinity(), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.factor);
    EXPECT_EQ(ScaleFactorToPercent(c.factor), c.percent);
  }
}
