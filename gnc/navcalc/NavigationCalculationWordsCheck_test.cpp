// The blade-centre cross slope when the design heights under the two tips differ.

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

}  // namespace
