#pragma once
// The pens and brushes of the palette colours for one canvas: a thin pen and a solid brush per
// index, made once, and wider pens made on first use and kept. Used by the thread that draws the
// canvas's window; no lock. The stylist owns every handle it gives out.

#include <array>
#include <cstdint>
#include <map>

#include "NavigationEngineLib/drawing/Palette.h"
#include "host/gdi/GdiObject.h"

namespace Plimvar {

class tGDIStylist {
 public:
  tGDIStylist();
  virtual ~tGDIStylist();
  tGDIStylist(const tGDIStylist&) = delete;
  tGDIStylist& operator=(const tGDIStylist&) = delete;

  // Width 0 or 1: the index's thin pen; wider: the pen of that width, made once. Null for an
  // index outside the palette (18 is "no colour").
  HPEN GetPen(int index, int width);
  HBRUSH GetBrush(int index) const;
  size_t GetCachedPenCount() const { return m_mapWidePens.size(); }

 private:
  std::array<HPEN, kPaletteSize> m_aThinPens{};
  std::array<HBRUSH, kPaletteSize> m_aBrushes{};
  std::map<int64_t, HPEN> m_mapWidePens;  // key: index + 18 * width - 36
};

}  // namespace Plimvar
