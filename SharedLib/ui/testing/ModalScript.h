#pragma once
// Test helper: drives a chain of nested modal windows (dialogs, wizard pages, message boxes) by a
// script of steps. Each step waits until its condition holds (the window it expects is up, a
// control shows something), then acts, typically by pressing keys. The helper's hidden window
// re-posts itself, so every modal loop of the thread gives it a look; since posted messages go
// before input, Key dispatches the key messages at once (through the pre-translation chain, as a
// modal loop would), and a window that the key opens runs the following steps from inside its
// loop.
//
// A step that is not ready within the time limit, or whose act stops at a fatal failure, fails
// the script. The limit is real time, only a guard against a window that never comes: it runs
// from the end of the previous step's act and is long enough for a sanitizer build on a busy
// machine, since every step waits for what it needs, not for time. From a failure on, the helper
// ends every modal window it finds (Esc for boxes, EndDialog for the rest) so that the test
// returns and reports the step that stuck. Header-only, for the tests of every library above the
// toolkit.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/SoftkeyButton.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "host/dialog/DialogManager.h"
#include "host/mfc/Wnd.h"
#include "host/user/UserHost.h"

namespace ui::testing {

struct CScriptStep {
  std::string m_strName;
  std::function<bool()> m_ready;  // null: at once
  std::function<void()> m_act;
};

class CModalScript {
 public:
  explicit CModalScript(std::vector<CScriptStep> steps, std::chrono::milliseconds limit = std::chrono::seconds(60))
      : m_steps(std::move(steps)), m_limit(limit) {
    WNDCLASS wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "ModalScript";
    RegisterClass(&wc);
    m_hwnd = CreateWindowEx(0, "ModalScript", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    SetWindowLongPtr(m_hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_started = std::chrono::steady_clock::now();
    PostMessage(m_hwnd, WM_APP, 0, 0);
  }
  ~CModalScript() {
    MSG msg;
    while (PeekMessage(&msg, m_hwnd, WM_APP, WM_APP, PM_REMOVE)) {
    }
    DestroyWindow(m_hwnd);
  }
  CModalScript(const CModalScript&) = delete;
  CModalScript& operator=(const CModalScript&) = delete;

  bool IsDone() const { return m_nNext == m_steps.size() && !m_bFailed; }
  // The name of the step that did not become ready; empty when none stuck.
  const std::string& GetStuckStep() const { return m_strStuck; }
  size_t GetStepsRun() const { return m_nNext; }

  // The window with the focus' top-level owner: the modal window in front.
  static HWND Front() { return ::GetActiveWindow(); }
  static CQM_MessageBox* FrontBox() {
    return dynamic_cast<CQM_MessageBox*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
  }
  static bool IsBoxUp(const std::string& title) {
    CQM_MessageBox* box = FrontBox();
    return box && box->GetTitle() == title;
  }
  // The soft-key sheet in front, its page, and the caption of one of its soft keys ("?" when
  // there is none).
  static CQM_SoftkeyPropertySheet* FrontSheet() {
    return dynamic_cast<CQM_SoftkeyPropertySheet*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
  }
  template <class T = CWnd>
  static T* FrontPage() {
    CQM_SoftkeyPropertySheet* sheet = FrontSheet();
    return sheet ? dynamic_cast<T*>(sheet->GetActivePage()) : nullptr;
  }
  static std::string SoftkeyCaption(int position) {
    CQM_SoftkeyPropertySheet* sheet = FrontSheet();
    std::shared_ptr<CQM_SoftkeyButton> button = sheet ? sheet->GetSoftkeyButtons().GetButton(position) : nullptr;
    return button ? button->GetCaption() : "?";
  }
  // Paints every window that waits to be painted (a loop that always has the helper's posted
  // message never gets to paint on its own): call before looking at the screen.
  static void Paint() {
    MSG msg;
    for (int i = 0; i < 10000 && PeekMessage(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE); ++i) DispatchMessage(&msg);
  }
  static void Key(BYTE key) {
    // Both first: a window that the key-down opens must not see this key still held.
    host::InjectKey(key, true);
    host::InjectKey(key, false);
    DispatchKeys();
  }

 private:
  static LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_APP) return DefWindowProc(hwnd, message, wParam, lParam);
    auto* self = reinterpret_cast<CModalScript*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    if (self) self->Look();
    return 0;
  }

  static void DispatchKeys() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
      if (host::PreTranslateChain(&msg)) continue;
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }

  void Look() {
    if (m_bFailed) {
      Unwind();
      PostMessage(m_hwnd, WM_APP, 0, 0);
      return;
    }
    if (m_nNext >= m_steps.size()) return;
    // Posted before the step acts: a modal window that the act opens looks again from its loop.
    PostMessage(m_hwnd, WM_APP, 0, 0);
    CScriptStep& step = m_steps[m_nNext];
    if (!step.m_ready || step.m_ready()) {
      ++m_nNext;
      if (step.m_act) step.m_act();
      m_started = std::chrono::steady_clock::now();
      // A step whose act stopped at a fatal failure (an ASSERT) did not finish its job, often the
      // key that closes the window: the script unwinds instead of leaving the window up forever.
      if (::testing::Test::HasFatalFailure() && !m_bFailed) {
        m_bFailed = true;
        m_strStuck = step.m_strName;
        PostMessage(m_hwnd, WM_APP, 0, 0);
      }
    } else if (std::chrono::steady_clock::now() - m_started > m_limit) {
      m_bFailed = true;
      m_strStuck = step.m_strName;
      ADD_FAILURE() << "script step not ready: " << step.m_strName;
    }
  }

  // Ends the modal window in front, a box by Esc and anything else by EndDialog.
  void Unwind() {
    HWND front = Front();
    if (!front || front == m_hwnd) return;
    if (FrontBox()) {
      Key(VK_ESCAPE);
      return;
    }
    INT_PTR result = 0;
    for (HWND window = front; window; window = ::GetParent(window))
      if (!host::IsDialogEnded(window, &result)) ::EndDialog(window, IDCANCEL);
  }

  std::vector<CScriptStep> m_steps;
  std::chrono::milliseconds m_limit;
  std::chrono::steady_clock::time_point m_started;
  size_t m_nNext = 0;
  bool m_bFailed = false;
  std::string m_strStuck;
  HWND m_hwnd = nullptr;
};

}  // namespace ui::testing
