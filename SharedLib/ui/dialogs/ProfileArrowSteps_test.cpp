/*
 * Feeds one press and a run of repeats through the counter and compares each move with a literal
 * table.
 */
#include "SharedLib/ui/dialogs/ProfileArrowSteps.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ProfileArrowStepsTest, EveryFifthRepeatMovesOneStepMoreThanTheLast) {
  CProfileArrowSteps steps;
  std::vector<double> moves{steps.Next(false)};
  for (int repeat = 1; repeat <= 11; ++repeat) moves.push_back(steps.Next(true));
  // Index 0 is the press and index n the nth repeat, so 0.02 stands at 5 and 0.03 at 10.
  const std::vector<double> expected{0.01, 0.01, 0.01, 0.01, 0.01, 0.02, 0.01, 0.01, 0.01, 0.01, 0.03, 0.01};
  ASSERT_EQ(moves.size(), expected.size());
  for (size_t i = 0; i < moves.size(); ++i) EXPECT_NEAR(moves[i], expected[i], 1e-12) << "key-down " << i;
  // A new press starts again.
  EXPECT_NEAR(steps.Next(false), 0.01, 1e-12);
  EXPECT_EQ(steps.GetRepeats(), 0);
  for (int repeat = 1; repeat < 5; ++repeat) steps.Next(true);
  EXPECT_NEAR(steps.Next(true), 0.02, 1e-12);
}

}  // namespace
