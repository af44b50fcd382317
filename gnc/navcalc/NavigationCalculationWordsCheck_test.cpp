// The blade-centre cross slope when the design heights under the two tips differ, and the alarm
// delay after a controls state change.

#include <gtest/gtest.h>

#include <cmath>

#include "gnc/navcalc/NavigationCalculation.h"

namespace {

TEST(NavigationCalculationWordsCheck, CrossSlopeTakesOutTheDesignsOwnSlope) {
  CNavigationCalculationSettings s;
  s.m_nLayout = CNavigationCalculationSettings::eBladeCentre;
  s.m_dBladeWidth = 3.0;
  CNavigationCalculation calc(s, [](CNavigationCalculation::EEventKind, int) {});
  // A level design at 1.0 m; left tip 0.1 m and right tip 0.04 m below it.
  CNavigationCalculation::CPlane plane{1, {0, 0, 1.0}, {0, 0, 1}};
  CNavigationCalculation::CValues values;
  ASSERT_TRUE(calc.ComputeValues(plane, {-1.5, 0, 0.9}, {1.5, 0, 0.96}, {0, 0, 1.0}, 1, 1, 0, values));
  CNavigationCalculation::CLayoutInputs in;
  in.m_nMethod = 3;
  in.m_dLeftDesign = 1.0;  // design heights the caller gives for the cross slope
  in.m_dRightDesign = 1.03;
  const auto out = calc.Layout(in);
  ASSERT_TRUE(out.m_bComputed);
  EXPECT_NEAR(out.m_dCentre, 0.07, 1e-12);
  // h = (0.04 + 1.03) - (0.1 + 1.0) = -0.03; slope = 10000 (h - (1.03 - 1.0)) / sqrt(9 - h^2)
  EXPECT_NEAR(out.m_dCrossSlope, 10000 * (-0.06) / std::sqrt(9 - 0.0009), 1e-9);
}

// A change of the controls state while out of tolerance under automatics starts the 3000 ms
// again, so the alarm counts from the state the operator last chose.
TEST(NavigationCalculationWordsCheck, AControlsStateChangeRestartsTheAlarmDelay) {
  int alarms = 0;
  CNavigationCalculationSettings s;
  s.m_nLayout = CNavigationCalculationSettings::eTwoLiftValves;
  s.m_dBladeWidth = 3.0;
  s.m_dPivotDistance = 2.0;
  s.m_dTolerance = 0.03;
  s.m_bSingleGuidance = true;
  CNavigationCalculation calc(s, [&](CNavigationCalculation::EEventKind kind, int value) {
    if (kind == CNavigationCalculation::eAutoControlsEvent && value == 1) ++alarms;
  });
  calc.UpdateEvents(1000, 0.05, 4, false);  // out of tolerance from 1000 ms
  calc.OnControlsStateChanged(3500, 4);
  calc.UpdateEvents(4001, 0.05, 4, false);
  EXPECT_EQ(alarms, 0) << "only 501 ms since the change";
  calc.UpdateEvents(6500, 0.05, 4, false);
  EXPECT_EQ(alarms, 0);
  calc.UpdateEvents(6501, 0.05, 4, false);
  EXPECT_EQ(alarms, 1);
}

}  // namespace
