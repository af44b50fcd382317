#include "SharedLib/ui/ManagedWindow.h"

#include <mutex>

CManagedWindow::CManagedWindow(CDisplayWindow* displayWindow, CWnd* parent, bool drawnByUIThread)
    : m_pDisplayWindow(displayWindow),
      m_pLock(displayWindow ? displayWindow->GetSharedLock() : std::make_shared<CCriticalSection>()),
      m_bDrawnByUIThread(drawnByUIThread),
      m_pParent(parent) {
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
  DestroyWindow();
}

void CManagedWindow::ShowWindow(int command) {
  {
    std::lock_guard<CCriticalSection> guard(*m_pLock);
    if (m_pDisplayWindow) m_pDisplayWindow->SetShown(command);
  }
  CWnd::ShowWindow(command);
}

void CManagedWindow::MoveTo(const CRect& rect) {
  std::lock_guard<CCriticalSection> guard(*m_pLock);
  MoveWindow(&rect, FALSE);
  if (m_pDisplayWindow) m_pDisplayWindow->SetSize(rect.Width(), rect.Height());
}

void CManagedWindow::OnPaint() {
  std::lock_guard<CCriticalSection> guard(*m_pLock);
  CPaintDC dc(this);
  const CRect area(dc.m_ps.rcPaint);
  dc.FillSolidRect(&area, dc.GetBkColor());
  if (m_pDisplayWindow) m_pDisplayWindow->Paint(&dc, area);
}
