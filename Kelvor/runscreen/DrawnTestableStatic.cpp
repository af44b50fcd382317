/*
 * Passes drawing, settings and test state on to the drawer the control holds, checking it for null
 * before each call, and handles erasing and the description request ahead of the base class.
 */
#include "Kelvor/runscreen/DrawnTestableStatic.h"

#include "SharedLib/ui/DescribeControl.h"

void CDrawnTestableStatic::WriteTestState(std::string* text) {
  if (m_pDrawer) m_pDrawer->WriteTestState(text);
}

void CDrawnTestableStatic::ReadTestState(const std::string& text) {
  if (m_pDrawer) m_pDrawer->ReadTestState(text);
}

void CDrawnTestableStatic::SetDrawingRect(HDC dc, const RECT* rect) {
  if (!m_pDrawer) return;
  // Stays empty when there is neither a given rectangle nor a window to measure.
  RECT area{0, 0, 0, 0};
  if (rect)
    area = *rect;
  else if (m_hWnd)
    ::GetClientRect(m_hWnd, &area);
  m_pDrawer->SetRect(dc, area);
}

void CDrawnTestableStatic::Redraw(bool postPaint) {
  if (!m_pDrawer) return;
  m_pDrawer->Draw();
  // The drawing above is already done; the posted message is handled later, from the queue.
  if (postPaint && m_hWnd) ::PostMessage(m_hWnd, WM_PAINT, 0, 0);
}

void CDrawnTestableStatic::SetTitle(bool shown, int position) {
  if (m_pDrawer) m_pDrawer->SetTitle(shown, position);
}

bool CDrawnTestableStatic::SetScaleBar(bool shown, int companion) {
  return m_pDrawer && m_pDrawer->SetScaleBar(shown, companion);
}

void CDrawnTestableStatic::SetEdgeStyle(int style) {
  if (m_pDrawer) m_pDrawer->SetEdgeStyle(style);
}

void CDrawnTestableStatic::SetProfile(std::shared_ptr<CDrawableProfile> profile) {
  if (m_pDrawer) m_pDrawer->SetProfile(std::move(profile));
}

LRESULT CDrawnTestableStatic::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND: return 0;
    case WM_DESCRIBE_CONTROL:
      // Both parameters are pointers to the caller's strings, so the message must be sent, not
      // posted: they have to outlive the call.
      Describe(reinterpret_cast<std::string*>(wParam), reinterpret_cast<std::string*>(lParam));
      return 1;
    default: return CStatic::WindowProc(message, wParam, lParam);
  }
}
