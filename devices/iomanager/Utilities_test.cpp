/*
 * Checks the small helpers of the I/O manager: the averaging ring, the direction change, the
 * benching modes and the initial state of CTamsoInfo. The cases concentrate on limits, such as a
 * ring too small to hold a value, a zero vector or a mode outside the table. kNoValue is the
 * expected answer wherever a helper has nothing to compute from.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "SharedLib/numeric/Numeric.h"
#include "devices/iomanager/ControlsMode.h"
#include "devices/iomanager/DirectionChange.h"
#include "devices/iomanager/MovingAverage.h"
#include "devices/iomanager/TamsoInfo.h"

namespace {

TEST(MovingAverage, RingHoldsOneLessThanItsCapacity) {
  struct Case {
    size_t capacity;
    std::vector<double> added;
    double average;
  } const cases[] = {
      {4, {1, 2, 3, 4, 5}, 4.0},  // 1 and 2 pushed out: mean of 3, 4, 5
      {4, {1, 2}, 1.5},
      {2, {7, 9}, 9.0},                       // a ring of two keeps only the last value
      {5, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 7.5},  // across the wrap
  };
  for (const Case& c : cases) {
    CMovingAverage average(c.capacity);
    for (double v : c.added) average.Add(v);
    EXPECT_DOUBLE_EQ(average.Average(), c.average) << "capacity " << c.capacity;
    EXPECT_LE(average.GetCount(), c.capacity - 1);
  }
}

// A ring holds one value less than its capacity, so capacities 0 and 1 have no room and Add must
// leave them empty.
TEST(MovingAverage, EmptyOrTooSmallRingHasNoValue) {
  EXPECT_EQ(CMovingAverage(4).Average(), kNoValue);
  for (size_t capacity : {0u, 1u}) {
    CMovingAverage average(capacity);
    average.Add(3.0);
    EXPECT_EQ(average.Average(), kNoValue) << "capacity " << capacity;
  }
}

TEST(DirectionChange, DirectionsAreMeasuredFromPlusY) {
  EXPECT_DOUBLE_EQ(CDirectionChange::Direction(0, 1), 0.0);
  EXPECT_DOUBLE_EQ(CDirectionChange::Direction(1, 0), kHalfPi);
  EXPECT_DOUBLE_EQ(CDirectionChange::Direction(-1, 0), -kHalfPi);
  // Straight back could be pi or -pi; the half-open range settles on -pi, so the sign is part of
  // the check.
  EXPECT_DOUBLE_EQ(CDirectionChange::Direction(0, -1), -kPi);  // wrapped into [-pi, pi)
  EXPECT_DOUBLE_EQ(CDirectionChange::Direction(0, 0), 0.0);
}

// The change is a magnitude: (1, 1) and (-1, 1) lie on opposite sides of the reference, yet both
// give pi/4.
TEST(DirectionChange, ChangeFromReference) {
  struct Case {
    double x, y, change;
  } const cases[] = {
      {-1, 0, kHalfPi}, {0, -1, kPi}, {1, 0, kHalfPi}, {1, 1, kPi / 4}, {-1, 1, kPi / 4}, {0, 2, 0.0},
  };
  for (const Case& c : cases) {
    CDirectionChange change;
    // Without a reference the first call of Change would adopt its vector and return 0.
    ASSERT_TRUE(change.SetReference(0, 1));
    EXPECT_NEAR(change.Change(c.x, c.y), c.change, 1e-12) << c.x << "," << c.y;
  }
}

TEST(DirectionChange, ZeroVectorAndMissingReference) {
  CDirectionChange change;
  EXPECT_DOUBLE_EQ(change.Change(1, 0), 0.0);  // first vector becomes the reference
  EXPECT_DOUBLE_EQ(change.GetReference(), kHalfPi);
  EXPECT_EQ(change.Change(0, 0), kNoValue);
  EXPECT_DOUBLE_EQ(change.GetReference(), kHalfPi);  // left unchanged
  // Measured from the kept reference: direction 0 against pi/2 gives pi/2.
  EXPECT_NEAR(change.Change(0, 1), kHalfPi, 1e-12);
  // A zero vector is refused and also clears the reference held so far.
  EXPECT_FALSE(change.SetReference(0, 0));
  EXPECT_EQ(change.GetReference(), kNoValue);
}

TEST(ControlsMode, OnlyBothBenchingModesAreBenching) {
  // Indexed by the mode number, so modes 4 and 5 are the benching ones.
  const bool expected[] = {false, false, false, false, true, true, false};
  for (int mode = 0; mode <= 6; ++mode) EXPECT_EQ(IsBenchingMode(mode), expected[mode]) << mode;
  EXPECT_FALSE(IsBenchingMode(-1));
}

TEST(TamsoInfo, InitialState) {
  const CTamsoInfo info;
  EXPECT_EQ(info.m_nIdentifier, -1);
  EXPECT_EQ(info.m_dValue1, 0.0);
  EXPECT_EQ(info.m_dValue2, kNoValue);
  EXPECT_TRUE(info.m_strText1.empty());
  EXPECT_TRUE(info.m_strText2.empty());
  EXPECT_FALSE(info.m_bFlag);
  for (double d : info.m_aBlock1) EXPECT_EQ(d, kNoValue);
  for (double d : info.m_aBlock2) EXPECT_EQ(d, kNoValue);
  for (double d : info.m_aBlock3) EXPECT_EQ(d, kNoValue);
  for (double d : info.m_aBlock4) EXPECT_EQ(d, kNoValue);
  EXPECT_EQ(info.m_nValue3 + info.m_nValue4 + info.m_nValue5 + info.m_nValue6, 0);
}

}  // namespace
