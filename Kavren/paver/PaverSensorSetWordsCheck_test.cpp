// The paver's orientation buffer at its limits, a part-filled averager window and the inclusive
// limits of a mast's dimensions.

#include <gtest/gtest.h>

#include "Kavren/paver/PaverSensorSet.h"

namespace kavren {
namespace {

TEST(PaverOrientationBufferWords, SeparationLimitsReversalAndWindow) {
  COrientationBuffer buffer;
  buffer.Configure(0.25, 3, 4);
  buffer.Push(0, 0);
  buffer.Push(0, 0.125);  // below the separation: ignored
  EXPECT_EQ(buffer.GetSize(), 1u);
  buffer.Push(0, 0.25);  // exactly the separation: taken
  EXPECT_EQ(buffer.GetSize(), 2u);
  EXPECT_EQ(buffer.GetHeadingVector().x, kNoValue) << "fewer than MinPositions";
  buffer.Push(0, 1.25);  // exactly 1 m: no restart
  ASSERT_EQ(buffer.GetSize(), 3u);
  EXPECT_DOUBLE_EQ(buffer.GetHeadingVector().y, 1.25);
  buffer.Push(0, 2.0);
  buffer.Push(0, 2.5);  // five entries: the oldest (0, 0) goes
  ASSERT_EQ(buffer.GetSize(), 4u);
  EXPECT_DOUBLE_EQ(buffer.GetHeadingVector().y, 2.25);

  // Backing up: every entry is mirrored through the newest (2.5), the flag turns, then the new
  // position goes in and the oldest mirrored one (5 − 0.25) drops: 3.75, 3, 2.5, 2.
  buffer.Push(0, 2.0);
  EXPECT_TRUE(buffer.GetDirection());
  ASSERT_EQ(buffer.GetSize(), 4u);
  EXPECT_DOUBLE_EQ(buffer.GetHeadingVector().x, 0.0);
  EXPECT_DOUBLE_EQ(buffer.GetHeadingVector().y, 1.75) << "oldest − newest: still pointing forward";
  EXPECT_DOUBLE_EQ(buffer.GetStateHeadingVector().y, -1.75) << "newest − oldest regardless of the flag";

  buffer.Push(0.0, 0.5);  // 1.5 m away: restart
  EXPECT_EQ(buffer.GetSize(), 1u);
  EXPECT_EQ(buffer.GetHeadingVector().y, kNoValue);
}

TEST(PaverPositionAveragerWords, APartFilledOrClearedWindowAveragesWhatItHolds) {
  CPositionAverager averager;
  averager.SetWindow(3);
  averager.Add({1, 2, 3});
  averager.Add({3, 4, 5});
  EXPECT_EQ(averager.GetAverage(), (C3DCoord{2, 3, 4}));
  averager.Add({kNoValue, kNoValue, kNoValue});
  averager.Clear();
  averager.Add({4, 4, 4});
  EXPECT_EQ(averager.GetAverage(), (C3DCoord{4, 4, 4})) << "clearing drops the absent position too";
}

TEST(PaverMastDimensionsWords, EveryLimitIsInclusive) {
  CMastDimensions mast;
  mast.loaded = true;
  mast.h = -1e-9;
  mast.lever = -10000;
  mast.x = 10000;
  mast.y = -10000;
  mast.width = 1e-9;
  mast.leanBackAtMeasureUp = 0;
  mast.leanInAtMeasureUp = 0;
  EXPECT_TRUE(mast.IsValid());
  struct Case {
    const char* name;
    double CMastDimensions::*member;
    double value;
  } cases[] = {
      {"h at 0", &CMastDimensions::h, 0.0},
      {"h below −10000", &CMastDimensions::h, -10000.5},
      {"x beyond 10000", &CMastDimensions::x, 10000.5},
      {"width 0", &CMastDimensions::width, 0.0},
      {"lever beyond", &CMastDimensions::lever, 10000.5},
      {"lean absent", &CMastDimensions::leanInAtMeasureUp, kNoValue},
  };
  for (const Case& c : cases) {
    CMastDimensions copy = mast;
    copy.*c.member = c.value;
    EXPECT_FALSE(copy.IsValid()) << c.name;
  }
}

}  // namespace
}  // namespace kavren
