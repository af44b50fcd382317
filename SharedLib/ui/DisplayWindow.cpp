/*
 * Ties a display window, which paints, to a managed window, which is the real child window on
 * screen. Each holds a plain pointer to the other and clears it on destruction, so either may go
 * first. Both share one lock, which guards the pointers, the shown flag and the cached device
 * context against a drawing thread.
 */
#include "SharedLib/ui/DisplayWindow.h"

#include <mutex>

// Shared ownership keeps the lock alive for whichever side lives longer.
CDisplayWindow::CDisplayWindow() : m_pLock(std::make_shared<CCriticalSection>()) {}

CDisplayWindow::~CDisplayWindow() {
  if (m_removal) {
    // Moved out before the call, so the removal cannot run twice, and called before the lock is
    // taken here.
    const std::function<void(CDisplayWindow*)> removal = std::move(m_removal);
    m_removal = nullptr;
    removal(this);
  }
  std::lock_guard<CCriticalSection> guard(*m_pLock);
  ReleaseDC();
  if (m_pManagedWindow) m_pManagedWindow->m_pDisplayWindow = nullptr;
  m_pManagedWindow = nullptr;
}

CManagedWindow* CDisplayWindow::CreateManagedWindow(CWnd* parent, bool drawnByUIThread) {
  auto* window = new CManagedWindow(this, parent, drawnByUIThread);
  if (!window->m_hWnd) {
    // Its destructor detaches the failed window from this display window again.
    delete window;
    return nullptr;
  }
  return window;
}

void CDisplayWindow::OnSize(int, int) {}

void CDisplayWindow::SetSize(int width, int height) {
  m_rcSize = CRect(0, 0, width, height);
  OnSize(width, height);
}

void CDisplayWindow::SetManagedWindow(CManagedWindow* window) {
  std::lock_guard<CCriticalSection> guard(*m_pLock);
  // The cached device context belongs to the old window.
  if (window != m_pManagedWindow) ReleaseDC();
  m_pManagedWindow = window;
}

bool CDisplayWindow::IsWindowShown() {
  std::lock_guard<CCriticalSection> guard(*m_pLock);
  return m_pManagedWindow && m_bShown;
}

void CDisplayWindow::SetShown(int showCommand) {
  std::lock_guard<CCriticalSection> guard(*m_pLock);
  m_bShown = showCommand == SW_SHOW;
}

CDC* CDisplayWindow::GetDC() {
  std::lock_guard<CCriticalSection> guard(*m_pLock);
  if (!m_pManagedWindow || !m_pManagedWindow->m_hWnd) return nullptr;
  if (!m_dc.GetSafeHdc()) {
    HDC hdc = ::GetDC(m_pManagedWindow->m_hWnd);
    if (!hdc) return nullptr;
    m_dc.Attach(hdc);
    // Kept because the device context must be released with the window it came from.
    m_hDCWindow = m_pManagedWindow->m_hWnd;
  }
  return &m_dc;
}

// The caller holds the lock.
void CDisplayWindow::OnManagedWindowGone() {
  ReleaseDC();
  m_pManagedWindow = nullptr;
  m_bShown = false;
}

void CDisplayWindow::ReleaseDC() {
  if (!m_dc.GetSafeHdc()) return;
  ::ReleaseDC(m_hDCWindow, m_dc.Detach());
  m_hDCWindow = nullptr;
}

CManagedWindow::CManagedWindow(CDisplayWindow* displayWindow, CWnd* parent, bool drawnByUIThread)
    : m_pDisplayWindow(displayWindow),
      m_pLock(displayWindow ? displayWindow->GetSharedLock() : std::make_shared<CCriticalSection>()),
      m_bDrawnByUIThread(drawnByUIThread),
      m_pParent(parent) {
  // Held over creation, so a drawing thread does not meet a half-made window. SetManagedWindow
  // takes it again on the same thread, which a critical section allows.
  std::lock_guard<CCriticalSection> guard(*m_pLock);
  CreateEx(0, nullptr, nullptr, WS_CHILD | WS_CLIPSIBLINGS, CRect(0, 0, 10, 10), parent, 0);
  if (m_pDisplayWindow) m_pDisplayWindow->SetManagedWindow(this);
}

CManagedWindow::~CManagedWindow() {
  {
    std::lock_guard<CCriticalSection> guard(*m_pLock);
    if (m_pDisplayWindow) m_pDisplayWindow->OnManagedWindowGone();
    m_pDisplayWindow = nullptr;
  }
  // Comes after the device context is released, and outside the lock.
  DestroyWindow();
}

void CManagedWindow::ShowWindow(int command) {
  {
    std::lock_guard<CCriticalSection> guard(*m_pLock);
    if (m_pDisplayWindow) m_pDisplayWindow->SetShown(command);
  }
  // Outside the lock, since showing can send messages.
  CWnd::ShowWindow(command);
}

void CManagedWindow::MoveTo(const CRect& rect) {
  std::lock_guard<CCriticalSection> guard(*m_pLock);
  MoveWindow(&rect, FALSE);
  if (m_pDisplayWindow) m_pDisplayWindow->SetSize(rect.Width(), rect.Height());
}

void CManagedWindow::OnPaint() {
  std::lock_guard<CCriticalSection> guard(*m_pLock);
  // Made even without a display window: it validates the area, or paint messages would keep
  // coming.
  CPaintDC dc(this);
  const CRect area(dc.m_ps.rcPaint);
  dc.FillSolidRect(&area, dc.GetBkColor());
  if (m_pDisplayWindow) m_pDisplayWindow->Paint(&dc, area);
}
