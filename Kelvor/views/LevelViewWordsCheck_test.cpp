// The level's layout and bubble worked by hand from the canvas size, the pixel aspect and the
// 45-degree full scale.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Kelvor/views/LevelView.h"

namespace level {
namespace {

TEST(LevelWords, LayoutOfACanvas) {
  // Height 160, edges 20 and 220, aspect 1.2.
  const SLevelLayout l = ComputeLevelLayout(20, 220, 160, 1.2);
  EXPECT_EQ(l.m_nVerticalRadius, 56);    // trunc(160 x 0.35)
  EXPECT_EQ(l.m_nHorizontalRadius, 67);  // trunc(56 x 1.2 + 0.5)
  EXPECT_EQ(l.m_nCentreX, 100);          // trunc((220 - 20) x 0.5)
  EXPECT_EQ(l.m_nCentreY, 67);           // trunc(160 x 0.42)
  EXPECT_EQ(l.m_level.left, 33);
  EXPECT_EQ(l.m_level.top, 11);
  EXPECT_EQ(l.m_level.right, 167);
  EXPECT_EQ(l.m_level.bottom, 123);
  EXPECT_EQ(l.m_inner.left, 33 + 33);
  EXPECT_EQ(l.m_inner.top, 11 + 28);
  EXPECT_EQ(l.m_inner.right, 167 - 33);
  EXPECT_EQ(l.m_inner.bottom, 123 - 28);
  EXPECT_EQ(l.m_anPitchBar[0], 177);
  EXPECT_EQ(l.m_anPitchBar[1], 11);
  EXPECT_EQ(l.m_anPitchBar[2], 67);
  EXPECT_EQ(l.m_anPitchBar[3], 112);
  EXPECT_EQ(l.m_anRollBar[0], 33);
  EXPECT_EQ(l.m_anRollBar[1], 133);
  EXPECT_EQ(l.m_anRollBar[2], 100);
  EXPECT_EQ(l.m_anRollBar[3], 134);
  EXPECT_EQ(l.m_nCornerRadius, 7);   // 160 / 22
  EXPECT_EQ(l.m_nBarThickness, 10);  // 160 / 15
}

TEST(LevelWords, TheBubbleStopsTenPixelsInsideTheCircle) {
  const RECT box{0, 0, 100, 100};
  const double quarter = std::atan(1.0);
  POINT centre{};
  ASSERT_TRUE(LevelBubbleCentre(box, 0, quarter, 1.0, &centre));  // full-scale roll: at the limit
  EXPECT_EQ(centre.x, 90);
  EXPECT_EQ(centre.y, 50);
  ASSERT_TRUE(LevelBubbleCentre(box, -quarter, 0, 1.0, &centre));  // full-scale negative pitch: down
  EXPECT_EQ(centre.x, 50);
  EXPECT_EQ(centre.y, 90);
  ASSERT_TRUE(LevelBubbleCentre(box, quarter / 5, kNoValue, 1.0, &centre));  // a missing roll counts as 0
  EXPECT_EQ(centre.x, 50);
  EXPECT_EQ(centre.y, 40);
  EXPECT_FALSE(LevelBubbleCentre(box, kNoValue, kNoValue, 1.0, &centre));
  EXPECT_FALSE(LevelBubbleCentre(box, std::numeric_limits<double>::quiet_NaN(), 0, 1.0, &centre));
}

}  // namespace
}  // namespace level
