// The blade/antenna check's decision: the separation the configured geometry gives against the
// measured one, with the tolerance and the measurement's deviation.

#include <gtest/gtest.h>

#include <cmath>

#include "Kelvor/app/MainFrame.h"

namespace {

CBladeAntennaSettings Blade(int location, double tolerance) {
  CBladeAntennaSettings s;
  s.m_dBladeWidth = 3.0;
  s.m_dBladeWidthTolerance = tolerance;
  s.m_nMastMountingLocation = location;
  s.m_dLeftIn = 0.2, s.m_dLeftBack = 0.5, s.m_dLeftUp = 1.0;        // (0.2, 0.5, 1.0)
  s.m_dRightIn = 0.3, s.m_dRightBack = 0.6, s.m_dRightUp = 1.2;     // (2.7, 0.6, 1.2)
  s.m_dCentreIn = 1.0, s.m_dCentreBack = 0.4, s.m_dCentreUp = 1.1;  // (2.0, 0.4, 1.1)
  return s;
}

TEST(BladeAntennaCheckDecision, SeparationOfTheAntennasOfTheMountingLocation) {
  struct SCase {
    int location;
    double separation;
  };
  const SCase cases[] = {
      {0, std::sqrt(6.3)},
      {5, std::sqrt(6.3)},
      {6, std::sqrt(3.26)},
      {7, std::sqrt(0.54)},
  };
  for (const SCase& c : cases) {
    const CAntennaCheckResult r = EvaluateBladeAntennaCheck(Blade(c.location, 0.05), c.separation, 0.01);
    EXPECT_NEAR(c.separation, r.m_dCalculated, 1e-12) << c.location;
    EXPECT_EQ(EAntennaCheck::eValid, r.m_eResult) << c.location;
  }
}

TEST(BladeAntennaCheckDecision, ToleranceAgainstDeviation) {
  const double s = std::sqrt(6.3);
  struct SCase {
    double tolerance, deviation, difference;
    EAntennaCheck result;
  };
  const SCase cases[] = {
      // Tolerance above twice the deviation: decided by the tolerance alone.
      {0.05, 0.01, 0.049, EAntennaCheck::eValid},
      {0.05, 0.01, -0.049, EAntennaCheck::eValid},
      {0.05, 0.01, 0.051, EAntennaCheck::eInvalid},
      {0.05, 0.01, -0.051, EAntennaCheck::eInvalid},
      {0.05, 0.01, 0.2, EAntennaCheck::eInvalid},
      // Tolerance of at most twice the deviation: only a gross difference decides.
      {0.02, 0.01, 0.001, EAntennaCheck::eUndecided},
      {0.02, 0.01, 0.059, EAntennaCheck::eUndecided},
      {0.02, 0.01, 0.061, EAntennaCheck::eInvalid},
      {0.02, 0.01, -0.061, EAntennaCheck::eInvalid},
      // A deviation of no value never decides.
      {0.05, 1e308, 0.0, EAntennaCheck::eUndecided},
      {0.05, 1e308, 5.0, EAntennaCheck::eUndecided},
  };
  for (const SCase& c : cases) {
    EXPECT_EQ(c.result, EvaluateBladeAntennaCheck(Blade(0, c.tolerance), s + c.difference, c.deviation).m_eResult)
        << c.tolerance << " " << c.deviation << " " << c.difference;
  }
}

}  // namespace
