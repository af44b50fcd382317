#include "SharedLib/ui/MessageBox.h"

#include <gtest/gtest.h>

#include <optional>
#include "SharedLib/platform/Process.h"
#include "SharedLib/ui/testing/MessageBoxAnswer.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "host/gdi/Gdi.h"
#include "host/testing/ScreenSize.h"

using ui::testing::CMessageBoxAnswer;
using ui::testing::MakeStringModule;

namespace {

class MessageBoxTest : public ::testing::Test {
 protected:
  std::optional<host::testing::CScreenSizeForTest> m_screenSize;
  void SetUp() override {
    m_screenSize.emplace(320, 240);
    host::ResetInputState();
  }
  void TearDown() override {
    host::SetCurrentResourceModule(nullptr);
    host::DeleteTempMaps();
    host::ResetInputState();
  }
};

TEST_F(MessageBoxTest, EnterAnswersOkAndEscCancel) {
  {
    CMessageBoxAnswer answer(VK_RETURN);
    EXPECT_EQ(ShowMessageBoxStrings("Title", "The message", "What to do"), IDOK);
    ASSERT_TRUE(answer.WasShown());
    EXPECT_EQ(answer.Title(), "Title");
    EXPECT_EQ(answer.Text(), "The message");
    EXPECT_EQ(answer.WhatToDo(), "What to do");
  }
  CMessageBoxAnswer answer(VK_ESCAPE);
  EXPECT_EQ(ShowMessageBoxStrings("Title", "Again", ""), IDCANCEL);
  EXPECT_TRUE(answer.WasShown());
}

TEST_F(MessageBoxTest, ResourceTextsTakeTheGivenArguments) {
  host::SetCurrentResourceModule(MakeStringModule({{1, "Range"}, {2, "Between %1, %2 and %3"}, {3, "Press OK."}}));
  struct Case {
    const char *first, *second, *third;
    const char* expected;
  };
  const Case cases[] = {
      {"a", "b", "c", "Between a, b and c"},
      {"a", "b", nullptr, "Between a, b and %3"},
      // An argument counts only when every one before it is given.
      {"a", nullptr, "c", "Between a, %2 and %3"},
      {nullptr, "b", "c", "Between %1, %2 and %3"},
  };
  for (const Case& c : cases) {
    CMessageBoxAnswer answer(VK_RETURN);
    EXPECT_EQ(ShowMessageBox(1, 2, 3, c.first, c.second, c.third), IDOK);
    EXPECT_EQ(answer.Title(), "Range");
    EXPECT_EQ(answer.Text(), c.expected);
    EXPECT_EQ(answer.WhatToDo(), "Press OK.");
  }
  // A missing title shows the missing-string text; a missing message or instruction is empty.
  CMessageBoxAnswer answer(VK_RETURN);
  EXPECT_EQ(ShowMessageBox(90, 91, 92), IDOK);
  EXPECT_EQ(answer.Title(), "*** STRING MISSING ***");
  EXPECT_EQ(answer.Text(), "");
  EXPECT_EQ(answer.WhatToDo(), "");
}

TEST_F(MessageBoxTest, AnEnterHeldFromBeforeTheBoxDoesNotAnswerIt) {
  host::InjectKey(VK_RETURN, true);  // held down while the box comes up
  // The first answer's key-down is an auto-repeat of the held key and must leave the box open
  // for the second answer.
  CMessageBoxAnswer repeat(VK_RETURN);
  CMessageBoxAnswer next(VK_ESCAPE);
  EXPECT_EQ(ShowMessageBoxStrings("Title", "Text", ""), IDCANCEL);
  EXPECT_TRUE(repeat.WasShown());
  EXPECT_TRUE(next.WasShown());
}

// Once the box is up (the box's loop dispatches the posted WM_APP), asks the top window, the box,
// to close for the shutdown.
LRESULT CloseTopForShutdown(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_APP) {
    PostMessage(GetActiveWindow(), kCloseForShutdownMessage, 0, 0);
    return 0;
  }
  return DefWindowProc(hWnd, message, wParam, lParam);
}

TEST_F(MessageBoxTest, ABoxClosedForTheShutdownGivesNoAnswerAndPassesTheRequestDown) {
  WNDCLASS wc{};
  wc.lpfnWndProc = CloseTopForShutdown;
  wc.lpszClassName = "CloseTopForShutdown";
  RegisterClass(&wc);
  HWND owner = CreateWindowEx(0, "CloseTopForShutdown", "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr,
                              nullptr, nullptr);
  SetActiveWindow(owner);
  PostMessage(owner, WM_APP, 0, 0);
  EXPECT_EQ(ShowMessageBoxStrings("Title", "The message", "What to do"), kNoAnswer);
  MSG msg;
  EXPECT_TRUE(PeekMessage(&msg, owner, kCloseForShutdownMessage, kCloseForShutdownMessage, PM_REMOVE));
  DestroyWindow(owner);
}

}  // namespace
