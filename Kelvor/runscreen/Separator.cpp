/*
 * Paints an etched line and keeps such a line fitted to the free space beside a label's text.
 * Layout measures the text and creates the line anew; it runs at subclassing, after a move and
 * after a change of text. A change of size just stretches the existing line by the difference to
 * m_nLastWidth, which Layout and OnSize both keep up to date.
 */
#include "Kelvor/runscreen/Separator.h"

#include <string>

#include "host/gdi/SysColor.h"
#include "host/mfc/DC.h"

BOOL CSeparator::Create(const RECT& rect, CWnd* parent, UINT id) {
  return CStatic::Create("", WS_CHILD | WS_VISIBLE, rect, parent, id);
}

void CSeparator::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  // OnEraseBkgnd paints nothing, so the background has to be filled here.
  dc.FillSolidRect(&client, ::GetSysColor(COLOR_BTNFACE));
  const int width = client.Width();
  const int height = client.Height();
  HPEN shadow = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
  HPEN highlight = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNHIGHLIGHT));
  // The old pen is kept and selected back before the two new ones are deleted, since a pen must
  // not be deleted while selected into a DC.
  HGDIOBJ old = ::SelectObject(dc, shadow);
  // The line stops 2 pixels short of both ends. LineTo leaves out its end point, so a height of 20
  // gives rows 2 to 17.
  if (width < height) {
    const int x = client.left + (width - 1) / 2;
    ::MoveToEx(dc, x, client.top + 2, nullptr);
    ::LineTo(dc, x, client.top + 2 + height - 4);
    ::SelectObject(dc, highlight);
    ::MoveToEx(dc, x + 1, client.top + 2, nullptr);
    ::LineTo(dc, x + 1, client.top + 2 + height - 4);
  } else {
    const int y = client.top + (height - 1) / 2;
    ::MoveToEx(dc, client.left + 2, y, nullptr);
    ::LineTo(dc, client.left + 2 + width - 4, y);
    ::SelectObject(dc, highlight);
    ::MoveToEx(dc, client.left + 2, y + 1, nullptr);
    ::LineTo(dc, client.left + 2 + width - 4, y + 1);
  }
  ::SelectObject(dc, old);
  ::DeleteObject(shadow);
  ::DeleteObject(highlight);
}

void CStaticSeparator::PreSubclassWindow() {
  CString text;
  GetWindowText(text);
  std::string label(text);
  // A label "Ports ---" becomes "Ports", and one of just "---" becomes empty.
  if (label.size() >= 3 && label.compare(label.size() - 3, 3, "---") == 0) {
    label.erase(label.size() - 3);
    while (!label.empty() && (label.back() == ' ' || label.back() == '\t')) label.pop_back();
    SetWindowText(label.c_str());
  }
  Layout();
}

void CStaticSeparator::Layout() {
  if (m_separator.m_hWnd) m_separator.DestroyWindow();
  CRect client;
  GetClientRect(&client);
  m_nLastWidth = client.Width();
  CString text;
  GetWindowText(text);
  CClientDC dc(this);
  CFont* font = GetFont();
  // The DC doesn't start with the control's font, which is needed for the true text width.
  CFont* old = font ? dc.SelectObject(font) : nullptr;
  const CSize size = text.IsEmpty() ? dc.GetTextExtent(" ", 1) : dc.GetTextExtent(text);
  if (old) dc.SelectObject(old);
  m_separator.Create(CRect(client.left + size.cx, client.top, client.right, client.bottom), this);
}

void CStaticSeparator::OnMove(int x, int y) {
  CStatic::OnMove(x, y);
  Layout();
}

void CStaticSeparator::OnSize(UINT type, int cx, int cy) {
  CStatic::OnSize(type, cx, cy);
  if (m_separator.m_hWnd) {
    CRect line;
    m_separator.GetClientRect(&line);
    m_separator.SetWindowPos(nullptr, 0, 0, line.Width() + cx - m_nLastWidth, cy,
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  m_nLastWidth = cx;
}

void CStaticSeparator::OnDestroy() {
  if (m_separator.m_hWnd) m_separator.DestroyWindow();
  CStatic::OnDestroy();
}

LRESULT CStaticSeparator::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_SETTEXT) return CStatic::WindowProc(message, wParam, lParam);
  // The base class stores the text first, because Layout reads it back from the window.
  CStatic::WindowProc(message, wParam, lParam);
  Layout();
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  return TRUE;
}
