/*
 * Paints the bar at offsets from the bottom-right corner of the canvas. The stored fraction sets
 * both the width of the fill and, through HsvToRgb, its colour.
 */
#include "Kelvor/runscreen/CircleFitProgressBarArtist.h"

#include <cmath>

#include "host/gdi/GdiObject.h"

namespace {

// Palette indexes of the frame.
constexpr int kFramePen = 0;    // black
constexpr int kFrameBrush = 1;  // white

}  // namespace

void HsvToRgb(double hue, int saturation, int value, int* red, int* green, int* blue) {
  const double s = saturation / 255.0, v = value / 255.0;
  double r = v, g = v, b = v;
  if (s != 0) {
    int sector = static_cast<int>(std::floor(hue / 60));
    const double f = hue / 60 - sector;
    if (sector > 5) sector = 5;
    const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (sector) {
      case 0: r = v, g = t, b = p; break;
      case 1: r = q, g = v, b = p; break;
      case 2: r = p, g = v, b = t; break;
      case 3: r = p, g = q, b = v; break;
      case 4: r = t, g = p, b = v; break;
      default: r = v, g = p, b = q; break;
    }
  }
  *red = static_cast<int>(r * 255);
  *green = static_cast<int>(g * 255);
  *blue = static_cast<int>(b * 255);
}

CIntegerRect& CCircleFitProgressBarArtist::GetIntegerBounds(CIntegerRect& bounds) {
  bounds = GetView().GetVisibleRect();
  return bounds;
}

bool CCircleFitProgressBarArtist::SetIntegerSpace(const CIntegerSpace& space) {
  StoreIntegerSpace(space);
  return true;
}

void CCircleFitProgressBarArtist::Draw(CDC& dc) {
  if (m_dFraction == 0 || m_dFraction == 1) return;
  const RECT canvas = GetCanvasRect();
  const int w = canvas.right - canvas.left, h = canvas.bottom - canvas.top;
  SelectPenAndBrush(dc, kFramePen, kFrameBrush, 1);
  DrawRectangle(dc, RECT{w - 91, h - 20, w - 10, h - 10});
  int red = 0, green = 0, blue = 0;
  // The hue runs from 0 towards 90 in whole degrees. At a fraction of 0.5 it is 45, which gives
  // about red 165, green 125, blue 6.
  HsvToRgb(static_cast<int>(90 * m_dFraction), 245, 165, &red, &green, &blue);
  // At 0.5 the width is 39, from 40.5 - 1 truncated. Below 2/81 it is 0 and the frame stays empty.
  const RECT filled{w - 90, h - 19, w - 90 + static_cast<int>(m_dFraction * 81 - 1), h - 11};
  if (filled.right > filled.left) {
    HBRUSH brush = CreateSolidBrush(RGB(red, green, blue));
    FillRect(dc.GetSafeHdc(), &filled, brush);
    // FillRect takes the brush as an argument and it is never selected into the DC, so it can be
    // deleted at once.
    DeleteObject(brush);
    AddDirtyRect(filled);
  }
  RestorePenAndBrush(dc);
}
