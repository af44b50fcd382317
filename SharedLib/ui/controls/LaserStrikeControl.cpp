/*
 * Paints a limit band, a strike mark and a border in one pass. The setters store their values and
 * ask for a repaint; WM_PAINT then calls Draw, which turns heights into pixel rows through RowOf
 * and paints from back to front: background, band, limit lines, strike, border. Since Draw covers
 * the whole client area, repaints are asked for without erasing.
 */
#include "SharedLib/ui/controls/LaserStrikeControl.h"

#include <algorithm>
#include <cmath>

#include "host/gdi/Gdi.h"

namespace {

constexpr COLORREF kBackground = 0xFFFFFF;
constexpr COLORREF kBand = 0xC0E0C0;
constexpr COLORREF kStrike = 0x0000C0;

void Fill(HDC dc, const RECT& rect, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

}  // namespace

namespace toolkit {

// Takes the limits in either order, which keeps the span in RowOf from being negative. Before the
// window exists the values are only stored.
void CLaserStrikeControl::SetLimits(double upper, double lower) {
  m_dUpper = std::max(upper, lower);
  m_dLower = std::min(upper, lower);
  if (m_hWnd) Invalidate(FALSE);
}

void CLaserStrikeControl::ShowPosition(double position) {
  if (position == m_dPosition) return;
  m_dPosition = position;
  if (m_hWnd) Invalidate(FALSE);
}

void CLaserStrikeControl::SetBorderPen(int width, COLORREF colour) {
  m_nBorderWidth = std::max(width, 1);
  m_crBorder = colour;
  if (m_hWnd) Invalidate(FALSE);
}

// Rows grow downwards and are not clamped. With limits 0.05 and -0.05 and a client height of 100,
// the scale runs from 0.1 to -0.1: 0.05 gives row 25, 0 gives 50, and 0.2 gives -50, which Draw
// shows as an arrow.
int CLaserStrikeControl::RowOf(double height, int clientHeight) const {
  // The band spans the middle half of the control: a quarter of the height above and below it.
  const double span = m_dUpper - m_dLower;
  // Equal limits would divide by zero below; the middle row then stands for every height.
  if (span <= 0) return clientHeight / 2;
  const double top = m_dUpper + span / 2;
  const double bottom = m_dLower - span / 2;
  return static_cast<int>(std::lround((top - height) / (top - bottom) * clientHeight));
}

void CLaserStrikeControl::Draw(HDC dc, const RECT& client) {
  const int height = client.bottom - client.top;
  Fill(dc, client, kBackground);
  RECT band = client;
  band.top = client.top + RowOf(m_dUpper, height);
  band.bottom = client.top + RowOf(m_dLower, height);
  Fill(dc, band, kBand);

  HPEN limitPen = CreatePen(PS_SOLID, 1, 0x808080);
  HGDIOBJ oldPen = SelectObject(dc, limitPen);
  for (const int row : {band.top, band.bottom}) {
    MoveToEx(dc, client.left, row, nullptr);
    LineTo(dc, client.right, row);
  }
  SelectObject(dc, oldPen);
  DeleteObject(limitPen);

  if (m_dPosition != kNoStrike && std::isfinite(m_dPosition)) {
    const int row = client.top + RowOf(m_dPosition, height);
    const int inset = (client.right - client.left) / 6;
    HBRUSH brush = CreateSolidBrush(kStrike);
    HPEN pen = CreatePen(PS_SOLID, 1, kStrike);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    oldPen = SelectObject(dc, pen);
    const int middle = (client.left + client.right) / 2;
    // The bar reaches two pixels either side of its row, so closer than three pixels to an edge it
    // gives way to an arrow.
    if (row < client.top + 3) {
      // Above what the control shows: an arrow pointing up at the top edge.
      POINT arrow[3] = {{middle, client.top + 2}, {middle - 6, client.top + 10}, {middle + 6, client.top + 10}};
      Polygon(dc, arrow, 3);
    } else if (row > client.bottom - 3) {
      POINT arrow[3] = {
          {middle, client.bottom - 3}, {middle - 6, client.bottom - 11}, {middle + 6, client.bottom - 11}};
      Polygon(dc, arrow, 3);
    } else {
      RECT bar{client.left + inset, row - 2, client.right - inset, row + 2};
      Fill(dc, bar, kStrike);
    }
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
  }

  // The border inside the client area, as wide as its pen.
  HBRUSH border = CreateSolidBrush(m_crBorder);
  RECT frame = client;
  // A width of 3 gives three nested one-pixel frames; drawn last, they cover the ends of the limit
  // lines.
  for (int i = 0; i < m_nBorderWidth; ++i) {
    FrameRect(dc, &frame, border);
    InflateRect(&frame, -1, -1);
  }
  DeleteObject(border);
}

LRESULT CLaserStrikeControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = ::BeginPaint(m_hWnd, &paint);
      RECT client;
      ::GetClientRect(m_hWnd, &client);
      Draw(dc, client);
      ::EndPaint(m_hWnd, &paint);
      return 0;
    }
    // Reports the erase as done; Draw fills the background itself, which avoids flicker.
    case WM_ERASEBKGND: return 1;
    default: return CStatic::WindowProc(message, wParam, lParam);
  }
}

}  // namespace toolkit
