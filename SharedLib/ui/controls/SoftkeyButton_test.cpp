/*
 * A small in-memory string module stands in for the program's resources, so caption lookup can be
 * tested for a present and an absent string.
 */
#include "SharedLib/ui/controls/SoftkeyButton.h"

#include <gtest/gtest.h>

#include "SharedLib/ui/testing/StringResources.h"
#include "host/resources/ResourceModule.h"

namespace {

TEST(ProgramSoftkeyButton, TakesItsCaptionFromTheStringAndItsKeyFromThePosition) {
  host::SetCurrentResourceModule(ui::testing::MakeStringModule({{30001, "Restore\nDefaults"}}));
  CSoftkeyButton button(30001, 2, RGB(255, 0, 0));
  EXPECT_EQ(button.GetCaption(), "Restore\nDefaults");
  EXPECT_EQ(button.GetVirtualKey(), static_cast<UINT>(VK_F1 + 2));
  EXPECT_EQ(button.GetCaptionId(), 30001u);
  EXPECT_EQ(button.GetPosition(), 2);
  // The module has no string 30002, which must give an empty caption rather than a failure.
  CSoftkeyButton missing(30002, 0, 0);
  EXPECT_EQ(missing.GetCaption(), "");
  // The current module is global state, so it is reset for later tests.
  host::SetCurrentResourceModule(nullptr);
}

}  // namespace
