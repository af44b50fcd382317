#include "Kelvor/runscreen/Separator.h"

#include <gtest/gtest.h>

#include <string>

#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/gdi/Screen.h"
#include "host/gdi/SysColor.h"
#include "host/user/UserHost.h"

namespace {

class SeparatorTest : public ::testing::Test {
 protected:
  // A plain static label of the text, taken over by a separator label as a dialog does.
  void MakeLabel(const char* text, int width = 200) {
    HWND label = CreateWindowEx(0, "static", text, WS_CHILD | WS_VISIBLE, 10, 20, width, 16, m_screen.m_frame.m_hWnd,
                                nullptr, nullptr, nullptr);
    ::SendMessage(label, WM_SETFONT, reinterpret_cast<WPARAM>(GetFontSlot(2)), 0);
    ASSERT_TRUE(m_label.SubclassWindow(label));
    host::PumpMessages();
  }
  int TextWidth(const char* text) {
    CClientDC dc(&m_label);
    CFont* old = dc.SelectObject(m_label.GetFont());
    const int width = dc.GetTextExtent(text, static_cast<int>(std::string(text).size())).cx;
    dc.SelectObject(old);
    return width;
  }
  CRect LineRect() const {
    CRect line;
    m_label.GetSeparator().GetWindowRect(&line);
    ::MapWindowPoints(nullptr, m_label.m_hWnd, reinterpret_cast<POINT*>(&line), 2);
    return line;
  }
  ~SeparatorTest() override {
    if (m_label.m_hWnd) m_label.DestroyWindow();
  }

  ui::testing::CToolkitScreen m_screen;
  CStaticSeparator m_label;
};

TEST_F(SeparatorTest, TheMarkerLeavesTheWordAndTheLineFillsTheRest) {
  MakeLabel("Depth   ---");
  CString text;
  m_label.GetWindowText(text);
  EXPECT_EQ(std::string(text), "Depth");
  EXPECT_EQ(LineRect().left, TextWidth("Depth"));
  EXPECT_EQ(LineRect().right, 200);
  // The etched line: shadow, then highlight one pixel below, across the middle.
  CRect line = LineRect();
  ::MapWindowPoints(m_label.m_hWnd, nullptr, reinterpret_cast<POINT*>(&line), 2);
  const int y = line.top + (line.Height() - 1) / 2;
  EXPECT_EQ(host::GetScreen().GetPixelColour(line.left + 5, y), ::GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(host::GetScreen().GetPixelColour(line.left + 5, y + 1), ::GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(host::GetScreen().GetPixelColour(line.left + 1, y), ::GetSysColor(COLOR_BTNFACE));
}

TEST_F(SeparatorTest, AMarkerAloneLeavesAnEmptyTextAndTheLineStartsOneSpaceIn) {
  MakeLabel("---");
  CString text;
  m_label.GetWindowText(text);
  EXPECT_TRUE(text.IsEmpty());
  EXPECT_EQ(LineRect().left, TextWidth(" "));
  // A new text moves the line; a wider label widens it by as much.
  m_label.SetWindowText("Slope");
  EXPECT_EQ(LineRect().left, TextWidth("Slope"));
  const int width = LineRect().Width();
  m_label.SetWindowPos(nullptr, 0, 0, 260, 16, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(LineRect().Width(), width + 60);
}

// Taller than wide, the etched line runs down the middle: shadow, then highlight one pixel right,
// from 2 pixels below the top for the height less 4.
TEST_F(SeparatorTest, ANarrowSeparatorIsAnUprightLine) {
  CSeparator upright;
  ASSERT_TRUE(upright.Create(CRect(300, 100, 310, 160), &m_screen.m_frame, 2));
  upright.Invalidate(TRUE);
  host::PumpMessages();
  CRect where(0, 0, 10, 60);
  ::MapWindowPoints(upright.m_hWnd, nullptr, reinterpret_cast<POINT*>(&where), 2);
  const int x = where.left + (10 - 1) / 2;
  const auto& screen = host::GetScreen();
  EXPECT_EQ(screen.GetPixelColour(x, where.top + 2), ::GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(screen.GetPixelColour(x, where.top + 57), ::GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(screen.GetPixelColour(x + 1, where.top + 30), ::GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(screen.GetPixelColour(x, where.top + 1), ::GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(screen.GetPixelColour(x, where.top + 58), ::GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(screen.GetPixelColour(x - 1, where.top + 30), ::GetSysColor(COLOR_BTNFACE));
  upright.DestroyWindow();
}

}  // namespace
