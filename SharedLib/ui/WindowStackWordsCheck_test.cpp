#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/ui/WindowManager.h"
#include "host/dialog/DialogManager.h"
#include "host/mfc/Ctrls.h"

namespace {

class CStacked : public CQM_WindowManager {
 public:
  CStacked(const char* title, EWindowKind kind) : CQM_WindowManager(kind), m_title(title) {}
  void Open() {
    m_window.CreateEx(0, nullptr, m_title, WS_POPUP | WS_VISIBLE, CRect(100, 80, 300, 180), nullptr, 0);
    m_edit.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(5, 5, 100, 25), &m_window, 10);
    m_edit.SetWindowText("field");
  }
  void Push() { AppendWindow(&GetStackEntry(), GetIdentity().m_pManager, GetIdentity().m_eKind); }
  // As the application does: made first, then the bottom of the stack, its field focused.
  void OpenAsBottom() {
    Open();
    Push();
    m_edit.SetFocus();
  }
  // As a modal window does: pushed first, its window made after.
  void PushAndOpen() {
    Push();
    Open();
  }
  ~CStacked() override {
    if (IsOnStack()) RemoveWindow(&GetStackEntry());
    if (m_edit.m_hWnd) m_edit.DestroyWindow();
    if (m_window.m_hWnd) m_window.DestroyWindow();
  }
  CWnd* GetWindow() override { return &m_window; }
  void OnTopOfStackChanged(bool) override {}
  const char* m_title;
  CWnd m_window;
  CEdit m_edit;
};

class COrderHandler : public CQM_WindowNotificationHandler {
 public:
  COrderHandler(std::string* log, char name) : m_pLog(log), m_cName(name) {}
  void HandleWindowEvent(const WindowManagerEvent& e) override {
    *m_pLog += m_cName;
    *m_pLog += std::to_string(e.m_eEvent);
  }
  std::string* m_pLog;
  char m_cName;
};

std::string Hex(const void* p, const char* format) {
  char text[64];
  std::snprintf(text, sizeof text, format, static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)));
  return text;
}

class WindowStackWords : public ::testing::Test {
 protected:
  void TearDown() override { host::DeleteTempMaps(); }
};

TEST_F(WindowStackWords, DescriptionsNameTextKindManagerAndHandle) {
  CStacked box("Question", eWindowKindMessageBox);
  const std::string noHandle = CQM_WindowManager::DescribeManagedWindow(box.GetIdentity());
  EXPECT_EQ(noHandle, "NULL (Message box) - " + Hex(&box, "0x%x"));
  box.Open();
  EXPECT_EQ(CQM_WindowManager::DescribeManagedWindow(box.GetIdentity()),
            "Question (Message box) - " + Hex(&box, "0x%x") + " - " + Hex(box.m_window.m_hWnd, "0x%x"));
  ManagedWindow none{nullptr, eWindowKindApplication};
  EXPECT_EQ(CQM_WindowManager::DescribeManagedWindow(none), "NULL (Application)");
}

TEST_F(WindowStackWords, FocusSavedAndRestoredIsTracedWithHandleAndText) {
  CTraceCapture trace;
  CStacked bottom("Bottom", eWindowKindApplication);
  bottom.OpenAsBottom();
  CStacked top("Top", eWindowKindSoftkeyDialog);
  top.PushAndOpen();
  EXPECT_TRUE(trace.Contains("FocusFix: AppendWindow \"NULL (Softkey dialog) - " + Hex(&top, "0x%x") + "\""));
  EXPECT_TRUE(trace.Contains("FocusFix: Focus was - " + Hex(bottom.m_edit.m_hWnd, "0x%08x") + " (field)"));
  top.m_edit.SetFocus();
  CQM_WindowManager::RemoveWindow(&top.GetStackEntry());
  EXPECT_TRUE(trace.Contains("Setting Focus to - " + Hex(bottom.m_edit.m_hWnd, "0x%08x") + " (field)"));
  EXPECT_EQ(::GetFocus(), bottom.m_edit.m_hWnd);
}

TEST_F(WindowStackWords, AFocusThatCannotBeRestoredIsWarnedAndTheEntryStillGoes) {
  CTraceCapture trace;
  CStacked bottom("Bottom", eWindowKindApplication);
  bottom.OpenAsBottom();
  const HWND saved = bottom.m_edit.m_hWnd;
  CStacked top("Top", eWindowKindMessageBox);
  top.PushAndOpen();
  bottom.m_edit.DestroyWindow();
  CQM_WindowManager::RemoveWindow(&top.GetStackEntry());
  EXPECT_TRUE(trace.Contains("Failed to set Focus to - " + Hex(saved, "0x%08x") + " ()"));
  EXPECT_EQ(CQM_WindowManager::GetTopManagedWindow().m_pManager, &bottom);
}

TEST_F(WindowStackWords, StackedWindowsAboveTheBottomMoveSoTheirClientAreaStartsThere) {
  CStacked bottom("Bottom", eWindowKindApplication);
  bottom.Open();
  bottom.Push();
  CStacked top("Top", eWindowKindPropertySheet);
  top.Open();
  top.Push();
  CQM_WindowManager::MoveStackedWindows(40, 30);
  CRect moved, stays;
  top.m_window.GetWindowRect(&moved);
  bottom.m_window.GetWindowRect(&stays);
  EXPECT_EQ(moved.left, 40 - GetSystemMetrics(SM_CXDLGFRAME));
  EXPECT_EQ(moved.top, 30 - GetSystemMetrics(SM_CYDLGFRAME));
  EXPECT_EQ(moved.Width(), 200);
  EXPECT_EQ(moved.Height(), 100);
  EXPECT_EQ(stays.left, 100);
  EXPECT_EQ(stays.top, 80);
}

TEST_F(WindowStackWords, HandlersAreCalledInTheOrderTheyRegistered) {
  std::string log;
  CStacked bottom("Bottom", eWindowKindApplication);
  bottom.Open();
  bottom.Push();
  COrderHandler a(&log, 'a');
  COrderHandler b(&log, 'b');
  CStacked box("Box", eWindowKindMessageBox);
  box.BeginModal();
  box.EndModal();
  EXPECT_EQ(log, "a0b0a3b3");
  EXPECT_EQ(CQM_WindowManager::GetManagedWindowBelow(&bottom.GetStackEntry()).m_eKind, eWindowKindNone);
}

}  // namespace
