// The reversed-heading test at its bounds: a machine counts as reversed against the line only
// strictly between a quarter and three quarters of a turn away from it.

#include <gtest/gtest.h>

#include <cmath>

#include "Kavren/kerb/KerbGuidance.h"
#include "SharedLib/numeric/Numeric.h"

namespace kavren {
namespace {

TEST(KerbGuidance, ReversedOnlyStrictlyBetweenAQuarterAndThreeQuarterTurns) {
  struct Case {
    double heading, direction;
    bool reversed;
  } cases[] = {
      {M_PI / 2, 0.0, false},
      {3 * M_PI / 2, 0.0, false},
      {M_PI / 2 + 1e-9, 0.0, true},
      {3 * M_PI / 2 - 1e-9, 0.0, true},
      {0.1, 6.2, false},
      {0.0, M_PI, true},
      {0.5, 0.5 + M_PI, true},
      {kNoValue, 0.0, false},
      {0.0, kNoValue, false},
      {-M_PI, 0.0, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsHeadingReversed(c.heading, c.direction), c.reversed) << c.heading << " " << c.direction;
  }
}

}  // namespace
}  // namespace kavren
