/*
 * Takes both flags from one good to both good, then drops and restores either side, reading the
 * arrow back from a real wizard page after each change to the pair.
 */
#include "SharedLib/ui/dialogs/BothStrikesMustBeGood.h"

#include <gtest/gtest.h>

namespace {

TEST(BothStrikesMustBeGoodTest, TheArrowShowsOnlyWhileBothReceiversAreStable) {
  UI::CWizardPage page(100);
  CBothStrikesMustBeGood both(page);
  both.SetLeftGood(true);
  EXPECT_FALSE(page.IsForwardArrowShown());
  both.SetRightGood(true);
  EXPECT_TRUE(page.IsForwardArrowShown());
  both.SetLeftGood(false);  // either going unstable hides it again
  EXPECT_FALSE(page.IsForwardArrowShown());
  both.SetLeftGood(true);
  EXPECT_TRUE(page.IsForwardArrowShown());
  both.SetRightGood(false);
  EXPECT_FALSE(page.IsForwardArrowShown());
}

}  // namespace
