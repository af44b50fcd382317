// Angles as the set-up screens show them: one decimal or whole degrees, the no-value marker and
// values that are not finite, the negative zero of a tiny negative angle.

#include "SharedLib/format/AngleFormatter.h"

#include <gtest/gtest.h>

#include <limits>
#include <numbers>

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

TEST(FormatAngleDegreesTest, ShowsDegreesWithOneDecimalOrWholeAndReduced) {
  struct Case {
    double radians;
    bool whole;
    const char* text;
  } cases[] = {
      {12.34 * kDegree, false, "12.3"},
      {-12.36 * kDegree, false, "-12.4"},
      {-0.01 * kDegree, false, "0.0"},  // never "-0.0"
      {0.0, false, "0.0"},
      {370.0 * kDegree, false, "370.0"},
      {359.6 * kDegree, true, "0"},
      {-90.0 * kDegree, true, "270"},
      {725.2 * kDegree, true, "5"},
      {-0.2 * kDegree, true, "0"},
      {3600.4 * kDegree, true, "0"},
      {1e308, false, "N/A"},
      {1e308, true, "N/A"},
      {std::numeric_limits<double>::quiet_NaN(), false, "N/A"},
      {std::numeric_limits<double>::infinity(), true, "N/A"},
      {-std::numeric_limits<double>::infinity(), false, "N/A"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatAngleDegrees(c.radians, c.whole), c.text) << c.radians << " " << c.whole;
}

}  // namespace
