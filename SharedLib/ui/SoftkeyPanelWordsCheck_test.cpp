/*
 * Checks the soft-key panel on a CToolkitScreen: its measurements for three control box types,
 * then its window's class, styles, place and visibility, and which keys react to a change of the
 * show-pressed setting. The window tests share a fixture that makes the owner first; each test
 * creates the panel itself, since the placement differs, and pumps messages where a posted show
 * has to arrive.
 */
#include <gtest/gtest.h>

#include <string>

#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "SharedLib/ui/WindowManager.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"

namespace {

TEST(SoftkeyPanelWords, MetricsFollowTheControlBoxType) {
  struct Case {
    LONG type;
    int height, width, offset;
  };
  // For type 2 the panel is 6 * 46 - 2 = 274 high, and button 0 starts at -2, two pixels above the
  // panel's top edge.
  for (Case c : {Case{1, 39, 60, 0}, Case{2, 46, 60, -2}, Case{3, 80, 100, 0}}) {
    ui::testing::CToolkitScreen screen(c.type);
    SCOPED_TRACE(c.type);
    EXPECT_EQ(CSoftkeyButtonArray::GetPanelWidth(), c.width);
    EXPECT_EQ(CSoftkeyButtonArray::GetPanelHeight(), 6 * c.height + c.offset);
    for (int i = 0; i < 6; ++i) {
      RECT r = CSoftkeyButtonArray::GetButtonRect(i);
      EXPECT_EQ(r.left, 1);
      EXPECT_EQ(r.right, c.width + 1);
      EXPECT_EQ(r.top, c.offset + i * c.height);
      EXPECT_EQ(r.bottom, c.offset + (i + 1) * c.height);
    }
  }
}

class SoftkeyPanelWindowWords : public ::testing::Test {
 protected:
  void SetUp() override {
    m_owner.CreateEx(0, nullptr, "Owner", WS_POPUP | WS_VISIBLE, CRect(10, 20, 410, 292), nullptr, 0);
  }
  // The panel goes before the owner whose window it is attached to.
  void TearDown() override {
    m_panel.Destroy();
    m_owner.DestroyWindow();
    host::DeleteTempMaps();
  }
  ui::testing::CToolkitScreen m_screen{2};
  CWnd m_owner;
  CSoftkeyButtonArray m_panel;
};

TEST_F(SoftkeyPanelWindowWords, TheRunScreenPanelLiesInsideTheOwnerAndNeverActivates) {
  m_panel.CreatePanel(&m_owner, CSoftkeyButtonArray::kPlacementInside);
  host::PumpMessages();
  const HWND panel = m_panel.GetPanelWindow();
  ASSERT_NE(panel, nullptr);
  char name[64] = {};
  ::GetClassName(panel, name, sizeof name);
  EXPECT_STREQ(name, "SoftkeyPanel");
  ::GetWindowText(panel, name, sizeof name);
  EXPECT_STREQ(name, "SoftkeyPanel");
  EXPECT_TRUE(::GetWindowLong(panel, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  EXPECT_TRUE(::GetWindowLong(panel, GWL_STYLE) & WS_POPUP);
  EXPECT_TRUE(::IsWindowVisible(panel));
  RECT client, r;
  m_owner.GetClientRect(&client);
  m_owner.ClientToScreen(&client);
  ::GetWindowRect(panel, &r);
  EXPECT_EQ(r.left, client.right - CSoftkeyButtonArray::GetPanelWidth());
  EXPECT_EQ(r.top, client.top);
  // The window is one pixel wider than the nominal width: here it runs from 350 to 411 while the
  // owner's client area ends at 410.
  EXPECT_EQ(r.right - r.left, CSoftkeyButtonArray::GetPanelWidth() + 1);
  EXPECT_EQ(r.bottom - r.top, CSoftkeyButtonArray::GetPanelHeight());
  EXPECT_EQ(::SendMessage(panel, WM_MOUSEACTIVATE, 0, 0), MA_NOACTIVATE);
  for (int i = 0; i < 6; ++i) {
    const HWND button = m_panel.GetButton(i)->m_hWnd;
    EXPECT_EQ(::GetDlgCtrlID(button), 2048 + i);
    EXPECT_EQ(m_panel.GetButton(i)->GetVirtualKey(), static_cast<UINT>(VK_F1 + i));
    // The low four bits hold the button type, so they are compared as a value and not tested as
    // single flags.
    EXPECT_EQ(::GetWindowLong(button, GWL_STYLE) & 0xF, static_cast<LONG>(BS_OWNERDRAW));
    EXPECT_TRUE(::GetWindowLong(button, GWL_STYLE) & BS_MULTILINE);
  }
  RECT area = client;
  // ExcludeFromRect works in client coordinates; the 400-pixel-wide area loses 60 and ends at 340.
  m_owner.ScreenToClient(&area);
  m_panel.ExcludeFromRect(&area);
  EXPECT_EQ(area.right, client.right - client.left - CSoftkeyButtonArray::GetPanelWidth());
}

TEST_F(SoftkeyPanelWindowWords, ASheetPanelStandsBesideTheClientAreaAndShowsAfterTheDelayMessage) {
  m_panel.CreatePanel(&m_owner, CSoftkeyButtonArray::kPlacementBeside);
  const HWND panel = m_panel.GetPanelWindow();
  // Checked before any message is pumped: the show is still waiting in the queue.
  EXPECT_FALSE(::IsWindowVisible(panel));
  host::PumpMessages();
  EXPECT_TRUE(::IsWindowVisible(panel));
  RECT client, r;
  m_owner.GetClientRect(&client);
  m_owner.ClientToScreen(&client);
  ::GetWindowRect(panel, &r);
  EXPECT_EQ(r.left, client.right);
  EXPECT_EQ(r.top, client.top);
  // Hidden while covered: a delayed show does not bring it back.
  m_panel.SetHidden(true);
  ::PostMessage(panel, GetDelayShowMessage(), 0, 0);
  host::PumpMessages();
  EXPECT_FALSE(::IsWindowVisible(panel));
}

TEST_F(SoftkeyPanelWindowWords, ShowPressedChangesOnlyKeysThatHaveACaption) {
  m_panel.CreatePanel(&m_owner, CSoftkeyButtonArray::kPlacementInside);
  host::PumpMessages();
  auto keyed = m_panel.GetButton(0);
  auto later = m_panel.GetButton(1);
  keyed->SetCaption("Accept", 0);
  // Comes while key 1 has no caption, so only key 0 is switched off.
  m_panel.SetShowPressed(false);
  keyed->Press();
  EXPECT_FALSE(keyed->IsPressed());
  // A key that had no caption then keeps showing its presses once it gets one.
  later->SetCaption("Cancel", 0);
  later->Press();
  EXPECT_TRUE(later->IsPressed());
}

}  // namespace
