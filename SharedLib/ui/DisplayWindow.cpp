#include "SharedLib/ui/DisplayWindow.h"

#include <mutex>

#include "SharedLib/ui/ManagedWindow.h"

CDisplayWindow::CDisplayWindow() : m_pLock(std::make_shared<CCriticalSection>()) {}

CDisplayWindow::~CDisplayWindow() {
  if (m_removal) {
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
    m_hDCWindow = m_pManagedWindow->m_hWnd;
  }
  return &m_dc;
}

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
