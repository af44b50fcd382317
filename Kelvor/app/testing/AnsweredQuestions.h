#pragma once
// Tests of the whole program only: the operator at the keys for the questions the program asks by
// itself. The direction question is answered with the direction given (forward unless told
// otherwise); any other soft-key sheet or message box that stays in front longer than the limit
// fails the test, naming it, and is ended, so that a test never waits on a window nobody answers
// (a modal window runs its own loop inside the test's pumping, which would then never return).
// The check runs from a timer of a hidden window, so every modal loop of the thread makes it.
// Header-only, UI thread only.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <typeinfo>

#include "Kelvor/dialogs/sensors/DirectionSelectionDialog.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "host/dialog/DialogManager.h"
#include "host/mfc/Wnd.h"
#include "host/user/WinUser.h"

class CAnsweredQuestions {
 public:
  explicit CAnsweredQuestions(int directionKey = sensors::CDirectionSelectionDialog::kForwardKey,
                              std::chrono::milliseconds limit = std::chrono::seconds(10))
      : m_nDirectionKey(directionKey), m_limit(limit) {
    WNDCLASS wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "AnsweredQuestions";
    RegisterClass(&wc);
    m_hwnd = CreateWindowEx(0, "AnsweredQuestions", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    SetWindowLongPtr(m_hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetTimer(m_hwnd, 1, 20, nullptr);
  }
  ~CAnsweredQuestions() {
    KillTimer(m_hwnd, 1);
    SetWindowLongPtr(m_hwnd, GWLP_USERDATA, 0);
    DestroyWindow(m_hwnd);
  }
  CAnsweredQuestions(const CAnsweredQuestions&) = delete;
  CAnsweredQuestions& operator=(const CAnsweredQuestions&) = delete;

  // How often the program asked for the direction (and was answered).
  int GetDirectionQuestions() const { return m_nDirectionQuestions; }
  // Off while a test answers a direction dialog itself (one it opened with the direction key).
  void SetAnswersDirection(bool answers) { m_bAnswersDirection = answers; }

 private:
  static LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_TIMER) return DefWindowProc(hwnd, message, wParam, lParam);
    auto* self = reinterpret_cast<CAnsweredQuestions*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    if (self) self->Look();
    return 0;
  }

  void Look() {
    HWND front = ::GetActiveWindow();
    INT_PTR result = 0;
    if (front && host::IsDialogEnded(front, &result) && CWnd::FromHandlePermanent(front)) return;  // closing
    auto* sheet = dynamic_cast<CQM_SoftkeyPropertySheet*>(CWnd::FromHandlePermanent(front));
    auto* box = dynamic_cast<CQM_MessageBox*>(CWnd::FromHandlePermanent(front));
    if (sheet && m_bAnswersDirection) {
      if (auto* direction = dynamic_cast<sensors::CDirectionSelectionDialog*>(sheet->GetActivePage())) {
        ++m_nDirectionQuestions;
        m_hFront = nullptr;
        direction->SoftkeyReleased(m_nDirectionKey);
        return;
      }
    }
    if (!sheet && !box) {
      m_hFront = nullptr;
      return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (front != m_hFront) {
      m_hFront = front;
      m_since = now;
      return;
    }
    if (now - m_since < m_limit) return;
    if (box) {
      ADD_FAILURE() << "a message box nobody answers: " << box->GetTitle() << ": " << box->GetMessageText();
    } else {
      CWnd* page = sheet->GetActivePage();
      ADD_FAILURE() << "a dialog nobody answers: " << (page ? typeid(*page).name() : "an empty sheet");
    }
    m_hFront = nullptr;
    for (HWND window = front; window; window = ::GetParent(window))
      if (!host::IsDialogEnded(window, &result)) ::EndDialog(window, IDCANCEL);
  }

  int m_nDirectionKey;
  std::chrono::milliseconds m_limit;
  HWND m_hwnd = nullptr;
  HWND m_hFront = nullptr;  // the window in front, since m_since
  std::chrono::steady_clock::time_point m_since;
  int m_nDirectionQuestions = 0;
  bool m_bAnswersDirection = true;
};
