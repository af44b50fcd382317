/*
 * Turns a symbol's figure tables into pixels on a device context. For each visible figure
 * DrawSymbol asks the symbol for colours, changes the selected pen and brush only when needed, and
 * transforms the points into the buffer the symbol owns. The next figure overwrites that buffer,
 * so its contents serve one drawing call.
 */
#include "Kavren/guidance/GenericSymbol.h"

#include <algorithm>

void CGenericSymbol::EnsurePointBuffer() {
  int largest = 0;
  for (int i = 0; i < GetFigureCount(); ++i) largest = std::max(largest, GetPointCount(i));
  m_vecPoints.resize(static_cast<size_t>(largest));
}

bool CTableSymbol::GetColours(int figure, int& pen, int& fill) const {
  pen = 0;
  fill = m_pFills[figure];
  return fill != kNoFill;
}

std::string CTableSymbol::GetFigureName(int figure) const {
  return m_ppNames != nullptr && m_ppNames[figure] != nullptr ? m_ppNames[figure] : "unamed_figure";
}

bool CGenericSymbolArtist::IsFigureVisible(const std::string&) { return true; }

void CGenericSymbolArtist::DrawSymbol(CDC& dc, CGenericSymbol& symbol, int x, int y, float a, float b, float c,
                                      float d) {
  std::vector<CIntegerPoint>& buffer = symbol.GetPointBuffer();
  if (buffer.empty()) symbol.EnsurePointBuffer();
  const double size = symbol.GetSize();
  int previousPen = CGenericSymbol::kNoFill;
  int previousFill = CGenericSymbol::kNoFill;
  bool selected = false;
  for (int figure = 0; figure < symbol.GetFigureCount(); ++figure) {
    if (!IsFigureVisible(symbol.GetFigureName(figure))) continue;
    int pen = 0;
    int fill = CGenericSymbol::kNoFill;
    const bool filled = symbol.GetColours(figure, pen, fill);
    // An open figure uses no brush, so its fill forces no new selection: with pen 0, fills 7, 7,
    // 18 select once and 7, 5, 5, 18 twice.
    if (pen != previousPen || (filled && fill != previousFill)) {
      if (selected) RestorePenAndBrush(dc);
      SelectPenAndBrush(dc, pen, fill, 1);
      selected = true;
      previousPen = pen;
      previousFill = fill;
    }
    // The buffer is sized only while empty, so the cap keeps a figure with more points than it
    // holds from writing past the end.
    const int count = std::min<int>(symbol.GetPointCount(figure), static_cast<int>(buffer.size()));
    const int* points = symbol.GetPoints(figure);
    for (int i = 0; i < count; ++i) {
      const double p = points[2 * i];
      const double q = points[2 * i + 1];
      // The exact value, truncated toward zero (a cast does that, where floor would not).
      buffer[i].x = static_cast<int32_t>(x + (p * a - q * c) / size);
      buffer[i].y = static_cast<int32_t>(y + (p * b - q * d) / size);
    }
    if (filled)
      DrawPolygon(dc, buffer.data(), count);
    else
      DrawPolyline(dc, buffer.data(), count);
  }
  if (selected) RestorePenAndBrush(dc);
}
