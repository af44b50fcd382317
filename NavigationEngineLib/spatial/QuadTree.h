#pragma once
// The linear Z-order quad tree over a fixed extent: an ordered multimap from a cell key
// (QuadTreeKey.h) to an item pointer, and no node boxes. An item is filed under the cell of its
// minimum corner at the finest level at which its extents span no more than two cells in each
// axis, so it lies within that cell's 2 x 2 block (the cell and its neighbours in +x, +y and
// diagonally). Equal keys keep their insertion order.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>

#include "NavigationEngineLib/spatial/QuadTreeKey.h"

namespace Plimvar {

template <typename T>
class tQuadTree {
 public:
  using tMap = std::multimap<uint64_t, T*>;

  explicit tQuadTree(const CWorldRect& extents) {
    m_frame.SetExtents(extents);
    m_bInitialised = true;
  }

  void Insert(const CWorldRect& extents, T* item) {
    // After Clear the tree is centred on the first extents inserted; the cell size stays.
    if (!m_bInitialised && !extents.m_bEmpty && std::isfinite(extents.GetCentreX()) &&
        std::isfinite(extents.GetCentreY())) {
      m_frame.m_dCentreX = extents.GetCentreX();
      m_frame.m_dCentreY = extents.GetCentreY();
      m_bInitialised = true;
    }
    m_map.emplace(m_frame.CellKeyOf(extents), item);  // after the entries of an equal key
  }
  void Clear() {
    m_map.clear();
    m_bInitialised = false;
  }

  const tQuadTreeFrame& GetFrame() const { return m_frame; }
  bool IsInitialised() const { return m_bInitialised; }
  tMap& GetMap() { return m_map; }
  const tMap& GetMap() const { return m_map; }

 private:
  bool m_bInitialised = false;
  tQuadTreeFrame m_frame;
  tMap m_map;
};

// A window query: walks the map in key order and delivers every entry whose 2 x 2 block meets
// the window's leaf cells, and every entry of the invalid key (all of them when a corner of the
// window is outside the tree). A key whose block lies wholly inside the window lets the walk
// deliver, untested, the rest of the largest enclosing cell inside the window; one whose block
// lies wholly outside lets it skip the largest enclosing cell whose block lies outside.
template <typename T>
class tQuadTreeIterator {
 public:
  using tMap = typename tQuadTree<T>::tMap;
  using tIterator = typename tMap::const_iterator;

  tQuadTreeIterator(const tQuadTree<T>& tree, const CWorldRect& window) : m_map(tree.GetMap()), m_cursor(m_map.begin()) {
    const uint64_t low = tree.GetFrame().LeafKeyOf(window.m_dMinX, window.m_dMinY);
    const uint64_t high = tree.GetFrame().LeafKeyOf(window.m_dMaxX, window.m_dMaxY);
    m_bEverything = window.m_bEmpty || low == kInvalidCellKey || high == kInvalidCellKey;
    if (!m_bEverything) {
      SplitCellBits(low, &m_nX1, &m_nY1);
      SplitCellBits(high, &m_nX2, &m_nY2);
    }
    Settle();
  }

  // The entry under the cursor (null at the end), then the cursor moves on.
  T* Next() {
    if (m_cursor == m_map.end()) return nullptr;
    T* item = m_cursor->second;
    ++m_cursor;
    Settle();
    return item;
  }

 private:
  enum class EPlace { eOverlaps, eInside, eOutside };

  static uint32_t CellStart(uint32_t leaf, int level) { return leaf >> (kLeafLevel - level) << (kLeafLevel - level); }
  static uint32_t BlockEnd(uint32_t start, int level) {
    const uint64_t end = uint64_t{start} + (uint64_t{2} << (kLeafLevel - level)) - 1;
    return static_cast<uint32_t>(std::min<uint64_t>(end, kLeafCells - 1));
  }
  static uint32_t CellEnd(uint32_t start, int level) { return start + ((uint32_t{1} << (kLeafLevel - level)) - 1); }

  EPlace Compare(uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1) const {
    if (x1 < m_nX1 || x0 > m_nX2 || y1 < m_nY1 || y0 > m_nY2) return EPlace::eOutside;
    if (x0 >= m_nX1 && x1 <= m_nX2 && y0 >= m_nY1 && y1 <= m_nY2) return EPlace::eInside;
    return EPlace::eOverlaps;
  }

  // The first key past the cell of `key` at `level` (its key range ends with the level's last
  // sub-cell); the invalid key when that passes the end, so that its entries are still seen.
  static uint64_t EndOfCell(uint64_t key, int level) {
    const int shift = 6 + 2 * (kLeafLevel - level);
    if (shift >= 64) return kInvalidCellKey;
    const uint64_t base = key >> shift << shift;
    const uint64_t end = base + (uint64_t{1} << shift);
    return end == 0 ? kInvalidCellKey : std::min(end, kInvalidCellKey);
  }

  // Moves the cursor onto the next entry to deliver.
  void Settle() {
    while (m_cursor != m_map.end()) {
      const uint64_t key = m_cursor->first;
      if (m_bEverything || key == kInvalidCellKey || key < m_nInsideEnd) return;
      const int level = LevelOfKey(key);
      uint32_t x, y;
      SplitCellBits(key, &x, &y);
      switch (Compare(x, BlockEnd(x, level), y, BlockEnd(y, level))) {
        case EPlace::eOverlaps: return;
        case EPlace::eInside:
          for (int l = 0; l <= level; ++l) {
            const uint32_t cx = CellStart(x, l), cy = CellStart(y, l);
            if (Compare(cx, CellEnd(cx, l), cy, CellEnd(cy, l)) == EPlace::eInside) {
              m_nInsideEnd = EndOfCell(key, l);
              break;
            }
          }
          return;
        case EPlace::eOutside:
          for (int l = 0; l <= level; ++l) {
            const uint32_t cx = CellStart(x, l), cy = CellStart(y, l);
            if (Compare(cx, BlockEnd(cx, l), cy, BlockEnd(cy, l)) == EPlace::eOutside) {
              m_cursor = m_map.lower_bound(EndOfCell(key, l));
              break;
            }
          }
          break;
      }
    }
  }

  const tMap& m_map;
  tIterator m_cursor;
  bool m_bEverything = false;
  uint32_t m_nX1 = 0, m_nY1 = 0, m_nX2 = 0, m_nY2 = 0;  // the window's leaf cells
  uint64_t m_nInsideEnd = 0;  // keys below this lie in a cell wholly inside the window
};

}  // namespace Plimvar
