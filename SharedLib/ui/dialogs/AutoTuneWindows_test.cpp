/*
 * Checks the two window lookups against literal tables and a strike range against hand-computed
 * values. The range test runs SetLow and then SetHigh on one object, so its second half depends on
 * what the first left behind.
 */
#include "SharedLib/ui/dialogs/AutoTuneWindows.h"

#include <gtest/gtest.h>

namespace {

TEST(AutoTuneWindowsTest, WindowsBySideAndByStep) {
  struct {
    int m_nStep;
    bool m_bLift, m_bLeft;
    double m_dCentre, m_dWidth;
  } const bySide[] = {
      {0, true, true, 0, 0.057},     {0, false, true, 0, 0.057},     {1, true, true, -0.1, 0.122},
      {1, true, false, -0.1, 0.122}, {1, false, false, -0.1, 0.122}, {1, false, true, 0, 0.5},
      {2, true, false, 0.1, 0.122},  {3, false, false, 0.1, 0.122},  {2, false, true, 0, 0.5},
  };
  // The three inputs are streamed on a failure because the rows have no name of their own.
  for (const auto& c : bySide) {
    const CStrikeWindow window = GetStrikeWindowBySide(c.m_nStep, c.m_bLift, c.m_bLeft);
    EXPECT_DOUBLE_EQ(window.m_dCentre, c.m_dCentre) << c.m_nStep << c.m_bLift << c.m_bLeft;
    EXPECT_DOUBLE_EQ(window.m_dWidth, c.m_dWidth) << c.m_nStep << c.m_bLift << c.m_bLeft;
  }
  // A QJ655 mast: step 2 follows the low strike recorded for the left range.
  EXPECT_DOUBLE_EQ(GetStrikeWindowByStep(0, true, 0.9).m_dWidth, 0.057);
  EXPECT_DOUBLE_EQ(GetStrikeWindowByStep(1, true, 0.9).m_dCentre, 0.7);
  EXPECT_DOUBLE_EQ(GetStrikeWindowByStep(2, true, 0.9).m_dCentre, 0.5);
  EXPECT_DOUBLE_EQ(GetStrikeWindowByStep(2, true, 0.9).m_dWidth, 0.05);
  EXPECT_DOUBLE_EQ(GetStrikeWindowByStep(3, true, 0.9).m_dCentre, 0.1);
  EXPECT_DOUBLE_EQ(GetStrikeWindowByStep(3, false, 0.9).m_dWidth, 0.5);
}

TEST(AutoTuneWindowsTest, ARangeKeepsTheOtherStrikeAndCentresBetweenThem) {
  CTuneRange range;
  // A fresh range has both strikes at 0, so the centre is (-0.08 + 0) / 2 = -0.04.
  range.SetLow(-0.08);
  EXPECT_DOUBLE_EQ(range.GetLow(), -0.08);
  EXPECT_DOUBLE_EQ(range.GetHigh(), 0.0);
  EXPECT_DOUBLE_EQ(range.m_dCentre, -0.04);
  range.SetHigh(0.12);
  // The low strike is now rebuilt as centre plus offset, 0.02 - 0.1, so rounding calls for a
  // tolerance.
  EXPECT_NEAR(range.GetLow(), -0.08, 1e-15);
  EXPECT_NEAR(range.GetHigh(), 0.12, 1e-15);
  EXPECT_NEAR(range.m_dCentre, 0.02, 1e-15);
  EXPECT_NEAR(range.m_dLowOffset, -0.1, 1e-15);
  EXPECT_NEAR(range.m_dHighOffset, 0.1, 1e-15);
}

}  // namespace
