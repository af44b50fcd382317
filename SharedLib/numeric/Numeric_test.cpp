/*
 * Pins the scalar helpers to worked values, to their refusals and to their behaviour at the edges
 * of their ranges. Exact comparison is used for markers and for results that come out without
 * rounding, the looser macros where the last bits may differ. The pseudo-angle test first fixes
 * the axes and diagonals, then walks the circle in whole degrees to check the order between them.
 */
#include "SharedLib/numeric/Numeric.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(NumericTest, NoValueMarkerHasItsBitPattern) {
  // The marker is recognised by exact equality, so its very bits are fixed here.
  EXPECT_EQ(std::bit_cast<uint64_t>(kNoValue), 0x7fe1ccf385ebc8a0u);
  EXPECT_EQ(kPi, 4.0 * std::atan(1.0));
}

TEST(NumericTest, RoundToDecimalPlaces) {
  struct Case {
    double value, places, expected;
  } cases[] = {
      {2.345, 2, 2.35},  {-2.345, 2, -2.35}, {2.5, 0, 3},       {-2.5, 0, -3},        {0.125, 2, 0.13},
      {-0.125, 2, -0.13}, {1234.5, -2, 1200}, {kNoValue, 2, kNoValue}, {3.14159, kNoValue, 3.14159},
  };
  // Negative places round to tens and hundreds: 1234.5 at -2 becomes 12.345, then 12, then 1200.
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(RoundToDecimalPlaces(c.value, c.places), c.expected) << c.value << " to " << c.places;
}

TEST(NumericTest, WrapAngle) {
  EXPECT_DOUBLE_EQ(WrapAngle(7.0, 0), 7.0 - kTwoPi);
  EXPECT_DOUBLE_EQ(WrapAngle(-0.1, -kPi), -0.1);
  EXPECT_DOUBLE_EQ(WrapAngle(-0.1, 0), kTwoPi - 0.1);
  EXPECT_DOUBLE_EQ(WrapAngle(kPi, -kPi), -kPi);  // the upper bound is excluded
  // Taking off 100 turns costs some of the last digits, hence the tolerance.
  EXPECT_NEAR(WrapAngle(100 * kTwoPi + 1.0, 0), 1.0, 1e-12);
  EXPECT_EQ(WrapAngle(kNoValue, 0), kNoValue);
  EXPECT_EQ(WrapAngle(-kNoValue, 0), kNoValue);
  // Neither stepping for ever nor handing an undefined angle on.
  EXPECT_EQ(WrapAngle(kNaN, 0), kNoValue);
  EXPECT_EQ(WrapAngle(kInf, 0), kNoValue);
  // Only the range is checked, because neighbouring doubles near 1e300 lie far more than a turn
  // apart.
  EXPECT_EQ(WrapAngle(1e300, 0) >= 0 && WrapAngle(1e300, 0) < kTwoPi, true);
}

TEST(NumericTest, RaiseToIntegerPower) {
  EXPECT_EQ(RaiseToIntegerPower(0, -2), 9.999999e300);
  EXPECT_EQ(RaiseToIntegerPower(2, -3), 0.125);
  EXPECT_EQ(RaiseToIntegerPower(2, 10), 1024);
  EXPECT_EQ(RaiseToIntegerPower(-3, 3), -27);
  EXPECT_EQ(RaiseToIntegerPower(5, 0), 1);
  // An exponent beyond 7 in magnitude takes the std::pow branch before the inversion.
  EXPECT_EQ(RaiseToIntegerPower(10, -8), 1e-8);
}

TEST(NumericTest, SolveQuadratic) {
  double r1 = 0, r2 = 0;
  // Here d = (9 - 8) / 4 = 0.25 and the centre term is -1.5, so the roots are 0.5 + 1.5 and -0.5 +
  // 1.5.
  ASSERT_TRUE(SolveQuadratic(1, -3, 2, 0, &r1, &r2));
  EXPECT_DOUBLE_EQ(r1, 2);
  EXPECT_DOUBLE_EQ(r2, 1);
  // D = -1e-4 lies within the tolerance and counts as 0.
  ASSERT_TRUE(SolveQuadratic(1, 0, 1e-4, 0.001, &r1, &r2));
  EXPECT_EQ(r1, 0);
  EXPECT_EQ(r2, 0);
  // The scaled discriminant is -4 / 4 = -1, far below the tolerance.
  EXPECT_FALSE(SolveQuadratic(1, 0, 1, 0.001, &r1, &r2));
  // The leading coefficient is under kSmallValue, so the equation is refused although it has a
  // linear root.
  EXPECT_FALSE(SolveQuadratic(1e-10, 1, 1, 0.001, &r1, &r2));
  EXPECT_FALSE(SolveQuadratic(1, kNaN, 1, 0.001, &r1, &r2));
}

TEST(NumericTest, SolveTriangleAngle) {
  EXPECT_DOUBLE_EQ(SolveTriangleAngle(5, 3, 4, 0), kHalfPi);
  EXPECT_NEAR(SolveTriangleAngle(1, 1, 1, 0), kPi / 3, 1e-15);
  // Degenerate within the tolerance: clamped to a straight angle.
  EXPECT_DOUBLE_EQ(SolveTriangleAngle(2.0000001, 1, 1, 1e-3), kPi);
  // The cosine would be (1 + 1 - 9) / 2 = -3.5.
  EXPECT_EQ(SolveTriangleAngle(3, 1, 1, 1e-3), kNoValue);
  // A zero side next to the angle makes the denominator 0.
  EXPECT_EQ(SolveTriangleAngle(1, 0, 1, 1e-3), kNoValue);
}

TEST(NumericTest, PseudoAngle) {
  struct Case {
    double x, y, expected;
  } cases[] = {
      {1, 0, 0}, {1, 1, 1}, {0, 1, 2}, {-1, 1, 3}, {-1, 0, 4}, {-1, -1, 5}, {0, -1, 6}, {1, -1, 7}, {0, 0, 0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(ComputePseudoAngle(c.x, c.y), c.expected) << c.x << "," << c.y;
  // Monotonic with the true angle all the way round.
  double previous = -1;
  // Starting from -1 lets the first value, 0, pass the strict comparison.
  for (int degree = 0; degree < 360; ++degree) {
    double a = degree * kPi / 180;
    double p = ComputePseudoAngle(std::cos(a), std::sin(a));
    EXPECT_GT(p, previous) << degree;
    EXPECT_LT(p, 8);
    previous = p;
  }
  EXPECT_EQ(PseudoAngleDifference(1, 7), 2);
  EXPECT_EQ(PseudoAngleDifference(7, 1), 2);
  EXPECT_EQ(PseudoAngleDifference(2, 5), 3);
  EXPECT_TRUE(IsPseudoAngleBetween(3, 2, 4));
  EXPECT_FALSE(IsPseudoAngleBetween(5, 2, 4));
  EXPECT_TRUE(IsPseudoAngleBetween(7.5, 7, 1));  // across 8 to 0
  EXPECT_TRUE(IsPseudoAngleBetween(0.5, 7, 1));
  EXPECT_FALSE(IsPseudoAngleBetween(3, 7, 1));
}

TEST(NumericTest, MinimumOfFourAndNearlyEqual) {
  EXPECT_EQ(MinimumOfFour(1, 2, 3, 4), 1);
  EXPECT_EQ(MinimumOfFour(4, 2, 3, 5), 2);
  EXPECT_EQ(MinimumOfFour(4, 5, 3, 6), 3);
  EXPECT_EQ(MinimumOfFour(4, 5, 6, 3), 3);
  // With all four equal no strict test succeeds, and the last return still yields the shared
  // value.
  EXPECT_EQ(MinimumOfFour(2, 2, 2, 2), 2);
  EXPECT_TRUE(IsNearlyEqual(1.0, 1.05, 0.1));
  EXPECT_FALSE(IsNearlyEqual(1.0, 1.5, 0.5));  // strictly below the tolerance
  EXPECT_FALSE(IsNearlyEqual(kNaN, 1.0, 1.0));
  EXPECT_FALSE(IsNearlyEqual(1.0, 1.0, kNaN));
}

}  // namespace
