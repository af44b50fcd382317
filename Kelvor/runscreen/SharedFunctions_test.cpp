#include "Kelvor/runscreen/SharedFunctions.h"

#include <gtest/gtest.h>

#include <vector>

#include "SharedLib/numeric/Numeric.h"

namespace {

TEST(SharedFunctionsTest, PolarCoordinatesWrapTheBearingAndKeepTheMarker) {
  struct Case {
    double bearing, expected;
  } cases[] = {{kPi, -kPi}, {kNoValue, kNoValue}, {3 * kPi / 2, -kHalfPi}, {-kHalfPi, -kHalfPi}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(CPolarCoord(c.bearing, 5).GetBearing(), c.expected) << c.bearing;
  double x, y;
  CPolarCoord(kHalfPi, 5).ToVector(&x, &y);  // east
  EXPECT_DOUBLE_EQ(x, 5);
  EXPECT_NEAR(y, 0, 1e-12);

  double nx = 0, ny = 5e-10;
  NormaliseVector2D(&nx, &ny);
  EXPECT_EQ(ny, 5e-10);  // too short: unchanged
  nx = 3, ny = 4;
  NormaliseVector2D(&nx, &ny);
  EXPECT_DOUBLE_EQ(nx, 0.6);

  RECT r{1, 2, 3, 4};
  MoveRect(&r, POINT{10, -2});
  EXPECT_EQ(r.left, 11);
  EXPECT_EQ(r.bottom, 2);
  ClearRect(&r);
  EXPECT_EQ(r.right, 0);

  EXPECT_TRUE(IsRawCompactionValueValid(0xFFFD));
  EXPECT_FALSE(IsRawCompactionValueValid(0xFFFE));
  EXPECT_FALSE(IsRawCompactionValueValid(0xFFFF));
}

TEST(SharedFunctionsTest, StretchPatternBitsShiftsEachStepToThePeriod) {
  struct Case {
    int period;
    CBeepPatternRecord before;
    int answer;
    BYTE count;
    std::vector<BYTE> after;
  } cases[] = {
      {30, {2, {0xF0, 0x0F}, false}, 25, 2, {0xF0, 0x0F}},       // not a multiple of 25
      {225, {2, {0xF0, 0x0F}, false}, 225, 2, {0xF0, 0x0F}},     // beyond 200
      {50, {2, {0xF0, 0x0F}, true}, 50, 2, {0xF0, 0x0F}},        // locked
      {50, {2, {0xF0, 0x0F}, false}, 6, 3, {0x3C, 0x03, 0xC0}},  // s = 2: grows by one step
      {25, {1, {0x81}, false}, 7, 2, {0x40, 0x80}},
      {200, {2, {0xAA, 0x55}, false}, 0, 3, {0x00, 0xAA, 0x55}},                      // s = 8: a whole step later
      {100, {8, {1, 2, 3, 4, 5, 6, 7, 8}, false}, 100, 8, {1, 2, 3, 4, 5, 6, 7, 8}},  // full, last not silent
  };
  for (const Case& c : cases) {
    CBeepPatternRecord pattern = c.before;
    EXPECT_EQ(StretchPatternBits(c.period, &pattern), c.answer) << c.period;
    EXPECT_EQ(pattern.m_bCount, c.count) << c.period;
    for (size_t i = 0; i < c.after.size(); ++i) EXPECT_EQ(pattern.m_abSteps[i], c.after[i]) << c.period << " " << i;
  }
}

}  // namespace
