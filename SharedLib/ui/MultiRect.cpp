/*
 * Merges a new rectangle into the first stored one it fits cheaply, otherwise appends it; the
 * rectangle list, the area list and the bounds change together.
 */
#include "SharedLib/ui/MultiRect.h"

#include <algorithm>

namespace {

int32_t Area(const CRect& r) { return static_cast<int32_t>(r.Width() * r.Height()); }

CRect Union(const CRect& a, const CRect& b) {
  if (a.IsRectEmpty()) return b;
  if (b.IsRectEmpty()) return a;
  return CRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
               std::max(a.bottom, b.bottom));
}

}  // namespace

void CQM_MultiRect::AddRect(const CRect& rect) {
  if (rect.IsRectEmpty()) return;
  for (size_t i = 0; i < m_vecRects.size(); ++i) {
    const CRect joined = Union(m_vecRects[i], rect);
    if (::EqualRect(&joined, &m_vecRects[i])) return;
    // 64-bit products: the areas of a full screen times 100 and more overflow 32 bits.
    const int64_t limit = (int64_t{m_nThreshold} + 100) * (int64_t{Area(rect)} + m_vecAreas[i]) / 100;
    // With a threshold of 20, two 10x10 squares side by side join, as 200 is below 240; four
    // pixels apart their union is exactly 240, so both stay.
    if (Area(joined) < limit) {
      m_vecRects[i] = joined;
      m_vecAreas[i] = Area(joined);
      m_rcBounds = Union(m_rcBounds, joined);
      return;
    }
  }
  m_vecRects.push_back(rect);
  m_vecAreas.push_back(Area(rect));
  m_rcBounds = Union(m_rcBounds, rect);
}

void CQM_MultiRect::Clear() {
  m_vecRects.clear();
  m_vecAreas.clear();
  m_rcBounds.SetRectEmpty();
}
