#include "SharedLib/ui/Edit.h"

#include <gtest/gtest.h>

#include "host/gdi/Gdi.h"
#include "host/testing/ScreenSize.h"
#include "host/user/UserHost.h"

namespace {

TEST(QmEdit, EveryTypedCharacterClearsTheValueConfirmedFlag) {
  host::testing::CScreenSizeForTest screenSize(320, 240);
  CWnd frame;
  ASSERT_TRUE(frame.CreateEx(0, nullptr, "Frame", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0));
  CQM_Edit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 110, 30), &frame, 100));
  EXPECT_TRUE(edit.m_bValueConfirmed);
  edit.SetFocus();
  // Setting the text is not typing.
  edit.SetWindowText("12");
  EXPECT_TRUE(edit.m_bValueConfirmed);
  for (UINT ch : {UINT('5'), UINT(VK_BACK)}) {
    edit.m_bValueConfirmed = true;
    host::InjectChar(ch);
    host::PumpMessages();
    EXPECT_FALSE(edit.m_bValueConfirmed) << ch;
  }
  char text[16];
  edit.GetWindowText(text, sizeof text);
  EXPECT_STREQ(text, "12");  // the characters still reach the control
  edit.DestroyWindow();
  frame.DestroyWindow();
}

}  // namespace
