/*
 * Exercises the window stack with real windows, so that focus, activation and posted messages can
 * be checked as well as the links. CStackedWindow goes on the stack in two ways: PushAndOpen and
 * Push call AppendWindow directly, which tells no one, while BeginModal and CModalRun also inform
 * the covered window and the handlers. Because the stack is shared by the whole process, tests
 * that push a bottom window take it off again before they end.
 */
#include "SharedLib/ui/WindowManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/dialog/DialogManager.h"

namespace {

// A top-level window with one edit control, standing on the stack as a window manager.
class CStackedWindow : public CQM_WindowManager {
 public:
  CStackedWindow(const char* title, EWindowKind kind) : CQM_WindowManager(kind), m_title(title) {}
  // As a modal window does: pushed first, its window made after.
  void PushAndOpen() {
    // The window has no handle at this point, so a trace of the push describes it as "NULL" with
    // its kind and address. Pushing first also saves the old focus before the new window can take
    // it.
    AppendWindow(&GetStackEntry(), GetIdentity().m_pManager, GetIdentity().m_eKind);
    m_window.CreateEx(0, nullptr, m_title, WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0);
    m_edit.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(5, 5, 100, 25), &m_window, 10);
  }
  // Runs before the base destructor, which then unlinks the entry if it is still on the stack. The
  // edit goes before its parent.
  ~CStackedWindow() override {
    m_edit.DestroyWindow();
    m_window.DestroyWindow();
  }
  CWnd* GetWindow() override { return &m_window; }
  void OnTopOfStackChanged(bool onTop) override { m_vecOnTop.push_back(onTop); }
  // For an entry that was removed while its window stayed open; PushAndOpen would create the
  // window again.
  void Push() { AppendWindow(&GetStackEntry(), GetIdentity().m_pManager, GetIdentity().m_eKind); }

  const char* m_title;
  CWnd m_window;
  CEdit m_edit;
  std::vector<bool> m_vecOnTop;
};

// The base constructor registers it, so it records from its construction on and needs no further
// set-up.
class CRecordingHandler : public CQM_WindowNotificationHandler {
 public:
  void HandleWindowEvent(const WindowManagerEvent& event) override {
    m_vecEvents.push_back(event.m_eEvent);
    m_vecKinds.push_back(event.m_eKind);
  }
  std::vector<int> m_vecEvents;
  std::vector<int> m_vecKinds;
};

class WindowManagerTest : public ::testing::Test {
 protected:
  void TearDown() override { host::DeleteTempMaps(); }
};

TEST_F(WindowManagerTest, QueriesAnswerNoneOnAnEmptyStackAndTheApplicationWhenNothingIsOpen) {
  EXPECT_EQ(CQM_WindowManager::GetTopManagedWindow().m_eKind, eWindowKindNone);
  EXPECT_EQ(CQM_WindowManager::GetTopManagedWindow().m_pManager, nullptr);
  EXPECT_EQ(CQM_WindowManager::GetTopManagedCWnd(), nullptr);
  // The screen is itself a window manager of the application kind and puts itself at the bottom of
  // the stack.
  ui::testing::CToolkitScreen screen;
  EXPECT_EQ(CQM_WindowManager::GetTopManagedWindow().m_eKind, eWindowKindApplication);
  EXPECT_EQ(CQM_WindowManager::GetTopManagedCWnd(), &screen.m_frame);
  EXPECT_EQ(CQM_WindowManager::GetManagedWindowBelowTop().m_eKind, eWindowKindNone);
  EXPECT_EQ(CQM_WindowManager::GetBottomManagedWindow().m_pManager, &screen);
}

TEST_F(WindowManagerTest, ClosingTheTopRestoresTheSavedFocusAndClosingTheMiddleOnlyUnlinks) {
  CStackedWindow bottom("Bottom", eWindowKindApplication);
  bottom.PushAndOpen();
  bottom.m_edit.SetFocus();
  CStackedWindow middle("Middle", eWindowKindPropertySheet);
  middle.PushAndOpen();
  // The covered entry holds the focus, not the one just pushed.
  EXPECT_EQ(bottom.GetStackEntry().m_hSavedFocus, bottom.m_edit.m_hWnd);
  middle.m_edit.SetFocus();
  auto top = std::make_unique<CStackedWindow>("Top", eWindowKindMessageBox);
  top->PushAndOpen();
  top->m_edit.SetFocus();
  EXPECT_EQ(CountStackedWindows(), 3);

  CQM_WindowManager::RemoveWindow(&top->GetStackEntry());
  EXPECT_EQ(::GetFocus(), middle.m_edit.m_hWnd);
  EXPECT_EQ(CQM_WindowManager::GetTopManagedWindow().m_pManager, &middle);

  // Back on top, so that removing the middle entry next has a window above it whose focus must
  // stay put.
  top->Push();
  top->m_edit.SetFocus();
  CQM_WindowManager::RemoveWindow(&middle.GetStackEntry());
  EXPECT_EQ(::GetFocus(), top->m_edit.m_hWnd);
  EXPECT_EQ(CQM_WindowManager::GetManagedWindowBelowTop().m_pManager, &bottom);

  // A window manager that goes while still on the stack unlinks its entry, and the window below
  // becomes the top again.
  top.reset();
  EXPECT_EQ(CountStackedWindows(), 1);
  EXPECT_EQ(CQM_WindowManager::GetTopManagedWindow().m_pManager, &bottom);
  // A single true, and it comes from the destructor of the top window: the direct AppendWindow and
  // RemoveWindow calls above do not report to the windows.
  EXPECT_EQ(bottom.m_vecOnTop, std::vector<bool>{true});
  CQM_WindowManager::RemoveWindow(&bottom.GetStackEntry());
  EXPECT_EQ(CountStackedWindows(), 0);
}

TEST_F(WindowManagerTest, AWindowPushedWithoutFocusIsRemovedWithoutSettingIt) {
  CTraceCapture trace;
  CStackedWindow bottom("Bottom", eWindowKindApplication);
  bottom.PushAndOpen();
  ::SetFocus(nullptr);
  CStackedWindow top("Top", eWindowKindMessageBox);
  top.PushAndOpen();
  EXPECT_EQ(bottom.GetStackEntry().m_hSavedFocus, nullptr);
  CQM_WindowManager::RemoveWindow(&top.GetStackEntry());
  EXPECT_TRUE(trace.Contains("FocusFix: NOT Setting Focus to NULL"));
  // Only the start of the description is compared, since the addresses after it differ from run to
  // run.
  EXPECT_TRUE(trace.Contains("FocusFix: RemoveWindow \"Top (Message box) - 0x"));
  CQM_WindowManager::RemoveWindow(&bottom.GetStackEntry());
}

TEST_F(WindowManagerTest, AModalRunReportsPushFirstActivationLaterActivationsAndPop) {
  CStackedWindow bottom("Bottom", eWindowKindApplication);
  bottom.PushAndOpen();
  CStackedWindow sheet("Sheet", eWindowKindPropertySheet);
  CRecordingHandler handler;
  // Two runs on the same object show that BeginModal resets the activation flag; otherwise the
  // second run would report eWindowActivatedAgain twice.
  for (int run = 0; run < 2; ++run) {
    handler.m_vecEvents.clear();
    sheet.BeginModal();
    sheet.OnWindowActivated();
    sheet.OnWindowActivated();
    sheet.EndModal();
    // A new BeginModal starts the first-activation report again.
    EXPECT_EQ(handler.m_vecEvents,
              (std::vector<int>{eWindowPushed, eWindowFirstActivated, eWindowActivatedAgain, eWindowPopped}));
  }
  EXPECT_EQ(handler.m_vecKinds.front(), eWindowKindPropertySheet);
  // The covered window is told both ways.
  EXPECT_EQ(bottom.m_vecOnTop, (std::vector<bool>{false, true, false, true}));
  CQM_WindowManager::RemoveWindow(&bottom.GetStackEntry());
}

// Unwinding destroys the CModalRun, whose destructor calls EndModal, so the count goes from 2 back
// to 1 without any clean-up in the throwing block.
TEST_F(WindowManagerTest, AModalRunLeavesNoEntryWhenItsLoopThrows) {
  CStackedWindow bottom("Bottom", eWindowKindApplication);
  bottom.PushAndOpen();
  CStackedWindow box("Box", eWindowKindMessageBox);
  EXPECT_THROW(
      {
        CModalRun run(box);
        EXPECT_EQ(CountStackedWindows(), 2);
        throw std::runtime_error("in the loop");
      },
      std::runtime_error);
  EXPECT_EQ(CountStackedWindows(), 1);
  EXPECT_FALSE(box.IsOnStack());
  CQM_WindowManager::RemoveWindow(&bottom.GetStackEntry());
}

TEST_F(WindowManagerTest, ADestroyedWindowHandsAWaitingShutdownDownOrQuitsAtTheBottom) {
  CStackedWindow bottom("Bottom", eWindowKindApplication);
  bottom.PushAndOpen();
  CStackedWindow top("Top", eWindowKindMessageBox);
  top.PushAndOpen();
  MSG msg;
  PostMessage(top.m_window.m_hWnd, UWM_SHUTDOWN, 0, 0);
  top.OnWindowDestroyed();
  // Removing the copy handed down leaves the bottom window's queue without a shutdown message, so
  // the second half depends only on the one it posts itself.
  EXPECT_TRUE(PeekMessage(&msg, bottom.m_window.m_hWnd, UWM_SHUTDOWN, UWM_SHUTDOWN, PM_REMOVE));
  // OnWindowDestroyed only peeks, so the original message is still waiting and is taken out here.
  PeekMessage(&msg, top.m_window.m_hWnd, UWM_SHUTDOWN, UWM_SHUTDOWN, PM_REMOVE);
  CQM_WindowManager::RemoveWindow(&top.GetStackEntry());

  PostMessage(bottom.m_window.m_hWnd, UWM_SHUTDOWN, 0, 0);
  bottom.OnWindowDestroyed();
  // Nothing lies below the bottom window, so its shutdown turns into WM_QUIT on its own handle.
  EXPECT_TRUE(PeekMessage(&msg, bottom.m_window.m_hWnd, WM_QUIT, WM_QUIT, PM_REMOVE));
  PeekMessage(&msg, bottom.m_window.m_hWnd, UWM_SHUTDOWN, UWM_SHUTDOWN, PM_REMOVE);
  CQM_WindowManager::RemoveWindow(&bottom.GetStackEntry());
}

TEST_F(WindowManagerTest, DescriptionsAndTheTemplateStyle) {
  // A default ManagedWindow has the kind eWindowKindNone, which has no case of its own and falls
  // to "Unknown".
  EXPECT_EQ(CQM_WindowManager::DescribeManagedWindow(ManagedWindow{}), "NULL (Unknown)");
  EXPECT_STREQ(GetWindowKindName(eWindowKindSoftkeyDialog), "Softkey dialog");
  EXPECT_STREQ(GetWindowKindName(7), "Unknown");
  host::CDialogTemplate visible;
  CQM_WindowManager::BuildDialogTemplate(&visible, "Title", WS_VISIBLE);
  // 0x10000000 | 0x80C00081 is 0x90C00081; set-foreground adds 0x200, and clearing the caption
  // bits 0x00C00000 leaves 0x90000281.
  EXPECT_EQ(visible.m_dwStyle, 0x90000281u);  // popup, visible, set-foreground, modal frame, absolute
  EXPECT_EQ(visible.m_strCaption, "Title");
  host::CDialogTemplate hidden;
  CQM_WindowManager::BuildDialogTemplate(&hidden, "", 0);
  EXPECT_EQ(hidden.m_dwStyle, 0x80000081u);
}

}  // namespace
