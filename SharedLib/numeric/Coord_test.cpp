#include "SharedLib/numeric/Coord.h"

#include <gtest/gtest.h>

namespace {

TEST(CoordAngles, AngleBetweenVectors) {
  struct Case {
    C3DCoord a, b;
    double expected;
  };
  const Case cases[] = {
      {{1, 0, 0}, {0, 1, 0}, kHalfPi},
      {{1, 0, 0}, {2, 0, 0}, 0},
      {{1, 0, 0}, {-3, 0, 0}, kPi},
      {{1, 1, 0}, {1, 0, 0}, kPi / 4},
      {{0, 0, 0}, {1, 2, 3}, kHalfPi},
      {{1, 2, 3}, {0, 0, 0}, kHalfPi},
  };
  for (const Case& c : cases) EXPECT_NEAR(C3DCoord::AngleBetween(c.a, c.b), c.expected, 1e-12);
  // Nearly parallel vectors whose quotient rounds past 1 still give a number.
  const C3DCoord v{0.1, 0.7, 1e-9};
  EXPECT_FALSE(std::isnan(C3DCoord::AngleBetween(v, v * 3.0)));
  EXPECT_FALSE(std::isnan(C3DCoord::AngleBetween(v, v * -7.0)));
}

TEST(CoordAngles, ElevationAngleIsSignedByHeight) {
  EXPECT_NEAR(C3DCoord::ElevationAngle({1, 0, -1}), -kPi / 4, 1e-12);
  EXPECT_NEAR(C3DCoord::ElevationAngle({0, 1, 1}), kPi / 4, 1e-12);
  EXPECT_NEAR(C3DCoord::ElevationAngle({3, 4, 0}), 0, 1e-12);
  EXPECT_DOUBLE_EQ(C3DCoord::ElevationAngle({0, 0, 2}), kHalfPi);
  EXPECT_DOUBLE_EQ(C3DCoord::ElevationAngle({0, 0, -2}), -kHalfPi);
  EXPECT_DOUBLE_EQ(C3DCoord::ElevationAngle({0, 0, 0}), kHalfPi);
}

}  // namespace
