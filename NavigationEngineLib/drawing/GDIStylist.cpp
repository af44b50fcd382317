/*
 * Creates the thin pens and brushes of the palette up front, adds a wider pen to a map when GetPen
 * first needs it, and deletes them all in the destructor, so no handle may be used after its
 * stylist is gone.
 */
#include "NavigationEngineLib/drawing/GDIStylist.h"

namespace Plimvar {

tGDIStylist::tGDIStylist() {
  for (int i = 0; i < kPaletteSize; ++i) {
    const uint32_t colour = CPaletteColour::FromPaletteIndex(i).ToColorRef();
    m_aThinPens[i] = CreatePen(PS_SOLID, 0, colour);
    m_aBrushes[i] = CreateSolidBrush(colour);
  }
}

tGDIStylist::~tGDIStylist() {
  for (HPEN pen : m_aThinPens) DeleteObject(pen);
  for (auto& [key, pen] : m_mapWidePens) DeleteObject(pen);
  for (HBRUSH brush : m_aBrushes) DeleteObject(brush);
}

HPEN tGDIStylist::GetPen(int index, int width) {
  if (index < 0 || index >= kPaletteSize) return nullptr;
  if (width <= 1) return m_aThinPens[index];
  // Widths start at 2 here, so keys start at 0 and each width has its own run of 18: index 9 at
  // width 3 gives 9 + 54 - 36 = 27.
  const int64_t key = index + int64_t{kPaletteSize} * width - 2 * kPaletteSize;
  auto found = m_mapWidePens.find(key);
  if (found != m_mapWidePens.end()) return found->second;
  HPEN pen = CreatePen(PS_SOLID, width, CPaletteColour::FromPaletteIndex(index).ToColorRef());
  m_mapWidePens.emplace(key, pen);
  return pen;
}

HBRUSH tGDIStylist::GetBrush(int index) const {
  return index >= 0 && index < kPaletteSize ? m_aBrushes[index] : nullptr;
}

}  // namespace Plimvar
