#pragma once
// Test helper: runs a function once from inside the next modal loop of this thread (the loop
// dispatches a message posted to a hidden window of the helper), and pumps messages through the
// pre-translation chain as a modal loop does. Header-only, for the tests of every library above
// the toolkit.

#include <functional>
#include <utility>

#include "host/mfc/Wnd.h"
#include "host/user/UserHost.h"

namespace ui::testing {

// Dispatches every waiting message as the modal loops do: the pre-translation chain first.
inline void PumpThroughChain() {
  MSG msg;
  for (int i = 0; i < 100000 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    if (host::PreTranslateChain(&msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

// Injects a key press and release (or only one of them) and pumps.
inline void PressKey(BYTE key, bool down, bool alt = false) {
  host::InjectKey(key, down, alt);
  PumpThroughChain();
}

class CInsideModalLoop {
 public:
  // ready: the step runs once it answers true (looked at up to ten times, each time the loop
  // dispatches the helper's message); none: at the first look. settle: the waiting messages are
  // dispatched first, so that the window is fully up (painted, its panel shown).
  explicit CInsideModalLoop(std::function<void()> step, std::function<bool()> ready = nullptr, bool settle = true)
      : m_step(std::move(step)), m_ready(std::move(ready)), m_bSettle(settle) {
    WNDCLASS wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "InsideModalLoop";
    RegisterClass(&wc);
    m_hwnd = CreateWindowEx(0, "InsideModalLoop", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    SetWindowLongPtr(m_hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    PostMessage(m_hwnd, WM_APP, 0, 0);
  }
  ~CInsideModalLoop() {
    MSG msg;
    while (PeekMessage(&msg, m_hwnd, WM_APP, WM_APP, PM_REMOVE)) {
    }
    DestroyWindow(m_hwnd);
  }
  CInsideModalLoop(const CInsideModalLoop&) = delete;
  CInsideModalLoop& operator=(const CInsideModalLoop&) = delete;

  bool HasRun() const { return m_bRun; }

 private:
  static LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_APP) return DefWindowProc(hwnd, message, wParam, lParam);
    auto* self = reinterpret_cast<CInsideModalLoop*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    if (!self || self->m_bRun) return 0;
    if (self->m_ready && !self->m_ready()) {
      // Not inside the loop it waits for yet: look again a few times, then give up.
      if (++self->m_nLooks < 10) PostMessage(hwnd, WM_APP, 0, 0);
      return 0;
    }
    self->m_bRun = true;
    if (self->m_bSettle) PumpThroughChain();
    self->m_step();
    return 0;
  }

  std::function<void()> m_step;
  std::function<bool()> m_ready;
  bool m_bSettle;
  int m_nLooks = 0;
  HWND m_hwnd = nullptr;
  bool m_bRun = false;
};

}  // namespace ui::testing
