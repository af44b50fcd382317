/*
 * Holds one bitmap resource and paints it in the middle of the control, over a background it fills
 * itself.
 */
#include "Kelvor/runscreen/DiagramStatic.h"

#include "host/gdi/Gdi.h"
#include "host/mfc/DC.h"

void CDiagramStatic::SetDiagram(UINT bitmapId, COLORREF transparent) {
  m_crTransparent = transparent;
  m_diagram.DeleteObject();
  m_diagram.LoadBitmapById(bitmapId);
  // The diagram may be set before the window is created; there is nothing to repaint then.
  if (m_hWnd) Invalidate(TRUE);
}

void CDiagramStatic::Describe(std::string* className, std::string* content) {
  *className = "CDiagramStatic";
  *content = std::to_string(m_diagram.GetResourceId());
}

void CDiagramStatic::OnPaint() {
  CPaintDC paint(this);
  HDC dc = paint.GetSafeHdc();
  CRect client;
  ::GetClientRect(m_hWnd, &client);
  const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
  // Background erasing is switched off in the header, so the whole client area has to be filled
  // here, also when there is no diagram.
  HBRUSH brush = ::CreateSolidBrush(face);
  ::FillRect(dc, &client, brush);
  ::DeleteObject(brush);
  BITMAP info{};
  if (!m_diagram.m_hObject || !::GetObject(m_diagram.m_hObject, sizeof info, &info)) return;
  const int x = (client.Width() - info.bmWidth) / 2;
  const int y = (client.Height() - info.bmHeight) / 2;
  HDC memory = ::CreateCompatibleDC(dc);
  HGDIOBJ old = ::SelectObject(memory, m_diagram.m_hObject);
  // A blit from a one-bit bitmap gives its 1 bits the background colour of the target DC, so
  // setting that to the face colour makes them vanish.
  if (info.bmBitsPixel == 1) {
    ::SetBkColor(dc, face);
    ::BitBlt(dc, x, y, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
  } else {
    ::TransparentBlt(dc, x, y, info.bmWidth, info.bmHeight, memory, 0, 0, info.bmWidth, info.bmHeight, m_crTransparent);
  }
  ::SelectObject(memory, old);
  ::DeleteDC(memory);
}
