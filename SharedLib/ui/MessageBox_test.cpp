#include "SharedLib/ui/MessageBox.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/platform/Layout.h"
#include "SharedLib/platform/Process.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/MessageBoxAnswer.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/gdi/Gdi.h"
#include "host/gdi/Screen.h"
#include "host/kernel/Thread.h"
#include "host/mfc/WinApp.h"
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

TEST_F(MessageBoxTest, ABoxClosedForTheShutdownAnswersThreeAndPassesItDownTheStack) {
  ui::testing::CToolkitScreen screen;
  {
    ui::testing::CInsideModalLoop inside([] {
      EXPECT_EQ(CQM_WindowManager::GetTopManagedWindow().m_eKind, eWindowKindMessageBox);
      ::PostMessage(CQM_WindowManager::GetTopManagedCWnd()->m_hWnd, UWM_SHUTDOWN, 0, 0);
    });
    EXPECT_EQ(ShowMessageBoxStrings("Title", "The message", "What to do"), kNoAnswer);
  }
  EXPECT_EQ(kNoAnswer, 3);
  MSG msg;
  EXPECT_TRUE(PeekMessage(&msg, screen.m_frame.m_hWnd, UWM_SHUTDOWN, UWM_SHUTDOWN, PM_REMOVE));
  EXPECT_EQ(CountStackedWindows(), 1);

  // Once the shutdown has started no box is shown.
  SetShutdownStarted(true);
  EXPECT_EQ(ShowMessageBoxStrings("Title", "Text", ""), kNoAnswer);
  CQM_MessageBox box("Title", "Text", "");
  EXPECT_EQ(box.DoModal(), kNoAnswer);
  SetShutdownStarted(false);
}

// A notice shown before the main window is alone on the stack: a shutdown that ends it has been
// started and recorded, so nothing is lost and nothing is logged as a fault. A shutdown message
// that reaches a lone box without a shutdown started is still reported.
TEST_F(MessageBoxTest, ALoneBoxClosedForAStartedShutdownLogsNoFault) {
  for (const bool started : {true, false}) {
    CTraceCapture trace;
    {
      ui::testing::CInsideModalLoop inside([started] {
        ASSERT_EQ(CountStackedWindows(), 1);
        SetShutdownStarted(started);
        ::PostMessage(CQM_WindowManager::GetTopManagedCWnd()->m_hWnd, UWM_SHUTDOWN, 0, 0);
      });
      EXPECT_EQ(ShowMessageBoxStrings("Kelvor", "Kelvor is already running.", "Press OK to close this copy"),
                kNoAnswer);
    }
    SetShutdownStarted(false);
    EXPECT_EQ(trace.Count("has no parent"), started ? 0u : 1u) << started;
    EXPECT_EQ(CountStackedWindows(), 0);
  }
}

// A word wider than the text area (a data root's path) is broken where it stops fitting, so that
// none of it is cut off at the area's right edge: on a 480x272 screen the path takes two lines of
// its own below the message's first, then comes the what-to-do line, and nothing is drawn right
// of the area.
TEST_F(MessageBoxTest, AWordWiderThanTheBoxIsBrokenInsideIt) {
  ui::testing::CToolkitScreen screen(2);  // 480x272
  int beyond = -1, lines = 0;
  ui::testing::CInsideModalLoop step([&] {
    CWnd* box = CQM_WindowManager::GetTopManagedCWnd();
    ASSERT_TRUE(box);
    box->UpdateWindow();
    RECT client;
    box->GetClientRect(&client);
    box->ClientToScreen(&client);
    const int top = client.top + 11 + CQM_WindowManager::GetTitleBarHeight();
    const int bottom = client.top + GetScreenHeight() - 44 + CQM_WindowManager::GetTitleBarHeight();
    const int edge = client.left + GetScreenWidth() - 30;
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    beyond = 0;
    bool previous = false;
    for (int y = top; y < bottom; ++y) {
      bool row = false;
      for (int x = client.left + 15; x < client.right - 2; ++x) {
        const bool text = host::GetScreen().GetPixelColour(x, y) != face;
        if (x >= edge + 2) beyond += text;
        row = row || text;
      }
      lines += row && !previous;  // a band of rows with text is a line
      previous = row;
    }
    host::InjectKey(VK_RETURN, true);
    host::InjectKey(VK_RETURN, false);
  });
  EXPECT_EQ(ShowMessageBoxStrings("Kelvor",
                                  "Kelvor is already running on the data root "
                                  "/home/operator/.local/share/site-office-machines/grader-seven/data-root.",
                                  "Press OK to close this copy"),
            IDOK);
  EXPECT_EQ(beyond, 0);
  EXPECT_EQ(lines, 4);
}

// A notice shown before the main window (an unknown switch on the command line) has neither the
// main window nor a parent to cover: it covers the screen as it would over the main window, its
// text area from the screen's left edge, and runs past neither the right nor the bottom edge.
TEST_F(MessageBoxTest, ANoticeBeforeTheMainWindowCoversTheScreenExactly) {
  struct SControlBoxType {
    const LONG m_lPrevious = GetControlBoxType();
    ~SControlBoxType() { SetControlBoxType(m_lPrevious); }
  } restore;
  SetControlBoxType(2);
  m_screenSize.emplace(GetScreenWidth(), GetScreenHeight());  // 480x272
  ASSERT_EQ(AfxGetMainWnd(), nullptr);
  RECT client{}, window{};
  ui::testing::CInsideModalLoop inside([&] {
    CWnd* box = CQM_WindowManager::GetTopManagedCWnd();
    ASSERT_TRUE(box);
    box->GetClientRect(&client);
    box->ClientToScreen(&client);
    box->GetWindowRect(&window);
    host::InjectKey(VK_RETURN, true);
    host::InjectKey(VK_RETURN, false);
  });
  EXPECT_EQ(ShowMessageBoxStrings("Command Line", "Unknown switches ignored: -simdozr", "Press OK to continue"), IDOK);
  EXPECT_EQ(client.left, 0);
  EXPECT_EQ(client.top, 0);
  EXPECT_EQ(client.right, GetScreenWidth());
  EXPECT_EQ(client.bottom, GetScreenHeight());
  EXPECT_EQ(window.right - client.right, GetSystemMetrics(SM_CXDLGFRAME)) << "only the frame lies outside";
}

// A box over a sheet that already covers the whole screen with its soft-key panel (the set-up
// menu's screens while the main window is hidden) stops at the screen's right edge.
TEST_F(MessageBoxTest, ABoxOverAWholeScreenSheetStopsAtTheScreensRightEdge) {
  ui::testing::CToolkitScreen screen(2);  // 480x272
  screen.m_frame.ShowWindow(SW_HIDE);
  class CWholeScreenSheet : public CQM_WindowManager {
   public:
    CWholeScreenSheet() : CQM_WindowManager(eWindowKindPropertySheet) {
      const int frame = GetSystemMetrics(SM_CXDLGFRAME);
      m_window.CreateEx(0, nullptr, "Sheet", WS_POPUP | WS_VISIBLE,
                        CRect(-frame, -frame, GetScreenWidth() + frame, GetScreenHeight() + frame), nullptr, 0);
      AppendWindow(&GetStackEntry(), GetIdentity().m_pManager, eWindowKindPropertySheet);
    }
    ~CWholeScreenSheet() override {
      RemoveWindow(&GetStackEntry());
      m_window.DestroyWindow();
    }
    CWnd* GetWindow() override { return &m_window; }
    void OnTopOfStackChanged(bool) override {}
    CWnd m_window;
  } sheet;
  RECT client{};
  ui::testing::CInsideModalLoop inside([&] {
    CWnd* box = CQM_WindowManager::GetTopManagedCWnd();
    ASSERT_TRUE(box);
    box->GetClientRect(&client);
    box->ClientToScreen(&client);
    host::InjectKey(VK_ESCAPE, true);
    host::InjectKey(VK_ESCAPE, false);
  });
  EXPECT_EQ(ShowMessageBoxStrings("No Settings Files", "There are no appropriate settings files available.",
                                  "Press OK to continue."),
            IDCANCEL);
  EXPECT_EQ(client.left, 0);
  EXPECT_EQ(client.right, GetScreenWidth());
  EXPECT_EQ(client.bottom, GetScreenHeight());
}

TEST_F(MessageBoxTest, ABoxAskedForOffTheUIThreadIsTracedAndAnswersThreeWithoutTouchingTheStack) {
  ui::testing::CToolkitScreen screen;
  CTraceCapture trace;
  SetMainThreadId(GetCurrentThreadId());
  int answer = 0;
  std::thread worker([&answer] { answer = ShowMessageBoxStrings("Title", "From a worker", ""); });
  worker.join();
  SetMainThreadId(0);
  EXPECT_EQ(answer, kNoAnswer);
  EXPECT_EQ(trace.Count("CQM_MessageBox on thread "), 1u);
  EXPECT_EQ(CountStackedWindows(), 1);
}

TEST_F(MessageBoxTest, ABoxCoversTheMainWindowBelowItsCaptionAndAnswersTheQueries) {
  ui::testing::CToolkitScreen screen;
  ui::testing::CInsideModalLoop inside([&screen] {
    CWnd* box = CQM_WindowManager::GetTopManagedCWnd();
    ASSERT_TRUE(box);
    RECT client;
    box->GetClientRect(&client);
    box->ClientToScreen(&client);
    EXPECT_EQ(client.left, 0);
    EXPECT_EQ(client.top, 0);
    EXPECT_EQ(client.right, GetScreenWidth());
    int id = 0;
    EXPECT_EQ(box->SendMessage(UWM_QUERY_DIALOG_ID, reinterpret_cast<WPARAM>(&id)), 1);
    EXPECT_EQ(id, -1);
    CWnd* page = nullptr;
    void* panel = &id;
    box->SendMessage(UWM_QUERY_PAGE, reinterpret_cast<WPARAM>(&page), reinterpret_cast<LPARAM>(&panel));
    EXPECT_EQ(page, box);
    EXPECT_EQ(panel, nullptr);
    EXPECT_EQ(::GetParent(box->m_hWnd), screen.m_frame.m_hWnd);
    host::InjectKey(VK_ESCAPE, true);
    host::InjectKey(VK_ESCAPE, false);
  });
  EXPECT_EQ(ShowMessageBoxStrings("Title", "Over the main window", ""), IDCANCEL);
}

TEST_F(MessageBoxTest, EveryShowFunctionAnswersThreeAtOnceDuringShutdown) {
  host::SetCurrentResourceModule(MakeStringModule({{1, "Range"}, {2, "Out of range"}}));
  {
    CMessageBoxAnswer answer(VK_RETURN);
    EXPECT_EQ(ShowMessageBoxWithWhatToDoText(1, 2, "Press OK to go on."), IDOK);
    EXPECT_EQ(answer.Title(), "Range");
    EXPECT_EQ(answer.Text(), "Out of range");
    EXPECT_EQ(answer.WhatToDo(), "Press OK to go on.");
  }
  SetShutdownStarted(true);
  CMessageBoxAnswer answer(VK_RETURN);
  EXPECT_EQ(ShowMessageBox(1, 2, 0), kNoAnswer);
  EXPECT_EQ(ShowMessageBoxWithWhatToDoText(1, 2, "Press OK."), kNoAnswer);
  EXPECT_EQ(ShowMessageBoxStrings("Title", "Text", ""), kNoAnswer);
  SetShutdownStarted(false);
  EXPECT_FALSE(answer.WasShown());
}

TEST_F(MessageBoxTest, AWhatToDoTextTooLongForTheScreenIsTraced) {
  CTraceCapture trace;
  std::string longText;
  for (int i = 0; i < 40; ++i) longText += "Line\n";
  ui::testing::CInsideModalLoop inside([] {
    host::InjectKey(VK_ESCAPE, true);
    host::InjectKey(VK_ESCAPE, false);
  });
  EXPECT_EQ(ShowMessageBoxStrings("Title", "Text", longText), IDCANCEL);
  EXPECT_TRUE(trace.Contains("CQM_MessageBox::OnPaint WhatToDoText is too long!"));
}

}  // namespace
