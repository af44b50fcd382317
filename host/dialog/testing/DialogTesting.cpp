/*
 * Builds dialog controls, types keys and drives modal dialogs from a timer. The script's window
 * gets its timer messages from whatever loop is running; each one takes the next step, and once
 * the steps are used up they count towards a limit that ends a stuck loop.
 */
#include "host/dialog/testing/DialogTesting.h"

#include "host/testing/ScreenReference.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include "host/gdi/Gdi.h"

namespace host::testing {

CDialogControl Control(const char* cls, int id, int x, int y, int cx, int cy, const char* text, DWORD style) {
  CDialogControl c;
  c.m_strClass = cls;
  c.m_nId = id;
  c.m_x = x;
  c.m_y = y;
  c.m_cx = cx;
  c.m_cy = cy;
  c.m_strText = text;
  c.m_dwStyle = WS_CHILD | WS_VISIBLE | style;
  return c;
}

void Tap(BYTE vk) {
  InjectKey(vk, true);
  InjectKey(vk, false);
}

CScript::CScript(std::vector<std::function<void()>> steps) : m_steps(std::move(steps)) {
  WNDCLASS wc{};
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = "DialogTestScript";
  RegisterClass(&wc);
  m_hwnd = CreateWindowEx(0, "DialogTestScript", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, this);
  // Messages sent during creation reach Proc before this pointer is set, which is why Proc tests
  // it for null.
  SetWindowLongPtr(m_hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetTimer(m_hwnd, 1, 1, nullptr);
}

CScript::~CScript() {
  // Destroying the window also ends its timer, so no later tick reaches a dead script.
  if (m_hwnd) DestroyWindow(m_hwnd);
}

LRESULT CScript::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER) {
    auto* self = reinterpret_cast<CScript*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    if (self && self->m_next < self->m_steps.size()) {
      // The step may run a nested modal loop that gets timer messages itself.
      const size_t step = self->m_next++;
      self->m_steps[step]();
    }
    // A loop that should have ended by now would hang the test: end it with a failure.
    if (self && self->Finished() && ++self->m_idleTicks > 3000) {
      ADD_FAILURE() << "the script has finished but a modal loop still runs";
      KillTimer(hwnd, 1);
      if (HWND active = GetActiveWindow()) EndDialog(active, -2);
    }
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

void ExpectScreenMatches(const std::string& name) {
  ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/dialogs/" + name);
}

}  // namespace host::testing
