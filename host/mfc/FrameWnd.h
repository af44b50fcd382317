#pragma once
// CFrameWnd: a top-level window object that deletes itself when its window is destroyed.

#include "host/mfc/Wnd.h"

class CFrameWnd : public CWnd {
  // The window form stays CWnd::Create; a frame is made with its own Create below.
  using CWnd::Create;

 public:
  static const RECT rectDefault;
  // lpszClassName null: a class with the dialog face colour as its background.
  BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle = WS_OVERLAPPEDWINDOW,
              const RECT& rect = rectDefault, CWnd* pParentWnd = nullptr, LPCSTR lpszMenuName = nullptr,
              DWORD dwExStyle = 0);
  // A frame made with new deletes itself; set false for one that lives elsewhere.
  bool m_bAutoDelete = true;

 protected:
  void PostNcDestroy() override;
};
