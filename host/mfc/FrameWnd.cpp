#include "host/mfc/FrameWnd.h"

#include "host/mfc/WinApp.h"

const RECT CFrameWnd::rectDefault{CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};

BOOL CFrameWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd, LPCSTR, DWORD dwExStyle) {
  if (!lpszClassName)
    lpszClassName = AfxRegisterWndClass(CS_DBLCLKS, nullptr,
                                        reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_3DFACE + 1)));
  RECT r = rect;
  if (r.left == CW_USEDEFAULT) r = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle & ~WS_CHILD, r, pParentWnd, 0);
}

void CFrameWnd::PostNcDestroy() {
  if (CWinThread* thread = AfxGetThread(); thread && thread->m_pMainWnd == this) thread->m_pMainWnd = nullptr;
  if (m_bAutoDelete) delete this;
}
