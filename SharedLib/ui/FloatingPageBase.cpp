/*
 * Paints a white card with a black outline and a shadow in the system's colours, then lets
 * DrawContent draw on top. A derived page can place its content by GetPageRect and use
 * DrawBitmapCentred to put a bitmap there. OnPaint has to cover the whole client area, because the
 * class suppresses erasing.
 */
#include "SharedLib/ui/FloatingPageBase.h"

void CFloatingPageBase::DrawContent(CDC*) {}

CRect CFloatingPageBase::GetPageRect() const {
  CRect client;
  ::GetClientRect(m_hWnd, &client);
  // Stays inside the outline. In a client area 200 by 100 the outline's right edge is pixel 196
  // and its bottom edge pixel 96; the rectangle ends just before both.
  return CRect(client.left + 1, client.top + 1, client.right - 4, client.bottom - 4);
}

void CFloatingPageBase::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  ::GetClientRect(m_hWnd, &client);
  const int w = client.Width();
  const int h = client.Height();
  HDC hdc = dc.GetSafeHdc();
  // The two corners beside the shadow, then the shadow below and to the right.
  const RECT corners[] = {{0, h - 3, 3, h}, {w - 3, 0, w, 3}};
  for (const RECT& r : corners) ::FillRect(hdc, &r, ::GetSysColorBrush(COLOR_BTNFACE));
  const RECT shadow[] = {{3, h - 3, w - 3, h}, {w - 3, 3, w, h}};
  for (const RECT& r : shadow) ::FillRect(hdc, &r, ::GetSysColorBrush(COLOR_BTNSHADOW));
  HGDIOBJ oldBrush = ::SelectObject(hdc, ::GetStockObject(WHITE_BRUSH));
  HGDIOBJ oldPen = ::SelectObject(hdc, ::GetStockObject(BLACK_PEN));
  ::Rectangle(hdc, 0, 0, w - 3, h - 3);
  ::SelectObject(hdc, oldPen);
  ::SelectObject(hdc, oldBrush);
  DrawContent(&dc);
}

void DrawBitmapCentred(CDC* dc, HBITMAP bitmap, const CRect& area) {
  BITMAP info{};
  if (!bitmap || !::GetObject(bitmap, sizeof info, &info)) return;
  // One direction at a time: centred when it fits, else cut by half the excess on each side.
  auto place = [](int start, int room, int size, int* at, int* from, int* length) {
    if (size > room) {
      *at = start;
      *from = (size - room) / 2;
      *length = room;
    } else {
      *at = start + (room - size) / 2;
      *from = 0;
      *length = size;
    }
  };
  int x = 0, srcX = 0, width = 0, y = 0, srcY = 0, height = 0;
  // A bitmap 120 wide in room for 100 is copied from its column 10 and fills the room; one 60 wide
  // starts 20 in.
  place(area.left, area.Width(), info.bmWidth, &x, &srcX, &width);
  place(area.top, area.Height(), info.bmHeight, &y, &srcY, &height);
  HDC memory = ::CreateCompatibleDC(dc->GetSafeHdc());
  if (!memory) return;
  HGDIOBJ old = ::SelectObject(memory, bitmap);
  ::BitBlt(dc->GetSafeHdc(), x, y, width, height, memory, srcX, srcY, SRCCOPY);
  ::SelectObject(memory, old);
  ::DeleteDC(memory);
}
