#include "Kelvor/app/FlashingWindowAdapter.h"

#include <gtest/gtest.h>

#include "SharedLib/ui/testing/ToolkitScreen.h"

namespace {

TEST(FlashingWindowAdapter, TakesScreenRectanglesAndKeepsTheMessageAcrossAStyleChange) {
  ui::testing::CToolkitScreen screen(3);
  CWnd* frame = screen.GetWindow();
  POINT origin{0, 0};
  ::ClientToScreen(frame->m_hWnd, &origin);
  CFlashingWindowAdapter adapter(frame, RECT{origin.x, origin.y, origin.x + 680, origin.y + 480}, 0);
  EXPECT_FALSE(adapter.IsSwitchedOn());
  adapter.SetText("Sensor lost");
  EXPECT_TRUE(adapter.IsSwitchedOn());
  EXPECT_TRUE(adapter.IsShown());
  CRect box;
  ::GetWindowRect(adapter.GetWindow().m_hWnd, &box);
  EXPECT_EQ(box.left - origin.x, (680 - box.Width()) / 2);
  EXPECT_EQ(GetCurrentFlashingWindow(), &adapter.GetWindow());

  adapter.SetStyle(2);
  EXPECT_EQ(adapter.GetStyle(), 2);
  EXPECT_EQ(adapter.GetWindow().GetMessageText(), "Sensor lost");
  EXPECT_TRUE(adapter.IsShown());
  CRect moved;
  ::GetWindowRect(adapter.GetWindow().m_hWnd, &moved);
  EXPECT_EQ(moved, box);

  EXPECT_TRUE(adapter.SetMessageFromId(140, "Check ZWJ Radio"));  // replaces the message up
  EXPECT_EQ(adapter.GetWindow().GetMessageText(), "Check ZWJ Radio");
  EXPECT_FALSE(adapter.SetMessageFromId(141, ""));
  adapter.ClearMessage();
  for (int i = 0; i < 2; ++i) adapter.Tick(500);
  EXPECT_FALSE(adapter.IsSwitchedOn());
  EXPECT_EQ(GetCurrentFlashingWindow(), nullptr);
}

}  // namespace
