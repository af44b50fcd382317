#pragma once
// A window object whose window procedure is a virtual operation: the small base of the pop-up
// windows that are not dialogs (the keypad surround). The window class "CPopupWindow" is
// registered when the first object of the process is built and stays registered; every window of
// the class carries its object's pointer in its extra memory.
//
// The object must outlive its window, or destroy it first: the class procedure calls the object
// for every message while the window exists.

#include "host/user/WinUser.h"

class CPopupWindow {
 public:
  explicit CPopupWindow(HINSTANCE instance);
  virtual ~CPopupWindow();
  CPopupWindow(const CPopupWindow&) = delete;
  CPopupWindow& operator=(const CPopupWindow&) = delete;

  // 0, or the system error code of the failed creation.
  DWORD Create(DWORD style, HWND parent, const RECT& rect, const char* caption);
  HWND GetHwnd() const { return m_hWnd; }

  static constexpr const char* kClassName = "CPopupWindow";
  // The class's icon: the program's icon resource.
  static constexpr WORD kProgramIconId = 53;

 protected:
  // Everything goes to the default window procedure.
  virtual LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  HWND m_hWnd = nullptr;
  HINSTANCE m_hInstance;

 private:
  static LRESULT ClassWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};
