#pragma once
// Test helper: answers the next message box of this thread with a key, from inside the box's
// modal loop, and keeps the box's texts. Header-only, so that the tests of every library above
// the toolkit can use it.

#include <string>

#include "SharedLib/ui/MessageBox.h"
#include "host/user/UserHost.h"

namespace ui::testing {

class CMessageBoxAnswer {
 public:
  // key: VK_RETURN (OK) or VK_ESCAPE.
  explicit CMessageBoxAnswer(BYTE key) : m_key(key) {
    WNDCLASS wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "MessageBoxAnswer";
    RegisterClass(&wc);
    m_hwnd = CreateWindowEx(0, "MessageBoxAnswer", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    SetWindowLongPtr(m_hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // The box's loop dispatches this once the box is up and has the focus.
    PostMessage(m_hwnd, WM_APP, 0, 0);
  }
  ~CMessageBoxAnswer() {
    MSG msg;
    while (PeekMessage(&msg, m_hwnd, WM_APP, WM_APP, PM_REMOVE)) {
    }
    DestroyWindow(m_hwnd);
  }
  CMessageBoxAnswer(const CMessageBoxAnswer&) = delete;
  CMessageBoxAnswer& operator=(const CMessageBoxAnswer&) = delete;

  bool WasShown() const { return m_bShown; }
  const std::string& Title() const { return m_title; }
  const std::string& Text() const { return m_text; }
  const std::string& WhatToDo() const { return m_whatToDo; }

 private:
  static LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_APP) return DefWindowProc(hwnd, message, wParam, lParam);
    auto* self = reinterpret_cast<CMessageBoxAnswer*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    auto* box = dynamic_cast<CQM_MessageBox*>(CWnd::FromHandlePermanent(GetActiveWindow()));
    if (!self) return 0;
    if (!box) {
      // Not inside a box yet: look again a few times, then give up (the test sees !WasShown).
      if (++self->m_nLooks < 10) PostMessage(hwnd, WM_APP, 0, 0);
      return 0;
    }
    self->m_bShown = true;
    self->m_title = box->GetTitle();
    self->m_text = box->GetMessageText();
    self->m_whatToDo = box->GetWhatToDoText();
    host::InjectKey(self->m_key, true);
    host::InjectKey(self->m_key, false);
    return 0;
  }

  BYTE m_key;
  HWND m_hwnd = nullptr;
  int m_nLooks = 0;
  bool m_bShown = false;
  std::string m_title, m_text, m_whatToDo;
};

}  // namespace ui::testing
