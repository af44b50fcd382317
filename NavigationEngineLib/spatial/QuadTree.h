#pragma once
// The linear Z-order quad tree over a fixed extent: an ordered multimap from a cell key
// (QuadTreeKey.h) to an item pointer, and no node boxes. An item is filed under the cell of its
// minimum corner at the finest level at which its extents span no more than two cells in each
// axis, so it lies within that cell's 2 x 2 block (the cell and its neighbours in +x, +y and
// diagonally). Equal keys keep their insertion order.
//
// The entries of each level are kept in an array of their own (the invalid key has one too),
// sorted by key on the first read after insertions: all of them together are the tree's one
// ordered multimap, since a key carries its level, and walks merge them back into that order.

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

#include "NavigationEngineLib/spatial/QuadTreeKey.h"

namespace Plimvar {

template <typename T>
class tQuadTree {
 public:
  // One level's entries: (key, item) ordered by key, equal keys in insertion order.
  using tEntries = std::vector<std::pair<uint64_t, T*>>;
  // Levels 0 .. 29, then the invalid key.
  static constexpr int kMaps = kLeafLevel + 2;

  explicit tQuadTree(const CWorldRect& extents) {
    m_frame.SetExtents(extents);
    m_bInitialised = true;
  }
  tQuadTree(const tQuadTree&) = delete;
  tQuadTree& operator=(const tQuadTree&) = delete;

  void Insert(const CWorldRect& extents, T* item) {
    // After Clear the tree is centred on the first extents inserted; the cell size stays.
    if (!m_bInitialised && !extents.m_bEmpty && std::isfinite(extents.GetCentreX()) &&
        std::isfinite(extents.GetCentreY())) {
      m_frame.m_dCentreX = extents.GetCentreX();
      m_frame.m_dCentreY = extents.GetCentreY();
      m_bInitialised = true;
    }
    const uint64_t key = m_frame.CellKeyOf(extents);
    const int index = IndexOf(key);
    tEntries& entries = m_aEntries[index];
    // Appended, after every entry of an equal key; put in order when the tree is next read.
    if (!entries.empty() && key < entries.back().first) m_aSorted[index].store(false, std::memory_order_relaxed);
    entries.emplace_back(key, item);
    m_bAllSorted.store(false, std::memory_order_release);
    ++m_nCount;
  }
  // Removes every entry holding the item; how many there were.
  size_t RemoveItem(const T* item) {
    size_t removed = 0;
    for (tEntries& entries : m_aEntries)
      removed += std::erase_if(entries, [item](const auto& entry) { return entry.second == item; });
    m_nCount -= removed;
    return removed;
  }
  // Removes the first entry holding the item under the key of the extents.
  bool RemoveFirst(const CWorldRect& extents, const T* item) {
    const uint64_t key = m_frame.CellKeyOf(extents);
    const tEntries& sorted = GetLevelEntries(IndexOf(key));
    tEntries& entries = m_aEntries[IndexOf(key)];
    auto [first, last] = std::equal_range(sorted.begin(), sorted.end(), std::pair<uint64_t, T*>(key, nullptr),
                                          [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto it = first; it != last; ++it) {
      if (it->second == item) {
        entries.erase(entries.begin() + (it - sorted.begin()));
        --m_nCount;
        return true;
      }
    }
    return false;
  }
  void Clear() {
    for (int i = 0; i < kMaps; ++i) {
      m_aEntries[i].clear();
      m_aSorted[i].store(true);
    }
    m_bAllSorted.store(true);
    m_nCount = 0;
    m_bInitialised = false;
  }

  const tQuadTreeFrame& GetFrame() const { return m_frame; }
  bool IsInitialised() const { return m_bInitialised; }
  size_t GetCount() const { return m_nCount; }
  // The entries of one level (kMaps - 1: of the invalid key), in order. The first read after
  // insertions out of order sorts them, under a lock, so that readers on several threads may
  // share a tree that no one changes any more.
  const tEntries& GetLevelEntries(int index) const {
    if (!m_bAllSorted.load(std::memory_order_acquire)) {
      std::lock_guard<std::mutex> hold(m_sortLock);
      for (int i = 0; i < kMaps; ++i) {
        if (m_aSorted[i].load(std::memory_order_relaxed)) continue;
        std::stable_sort(m_aEntries[i].begin(), m_aEntries[i].end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        m_aSorted[i].store(true, std::memory_order_relaxed);
      }
      m_bAllSorted.store(true, std::memory_order_release);
    }
    return m_aEntries[index];
  }

 private:
  static int IndexOf(uint64_t key) { return key == kInvalidCellKey ? kMaps - 1 : LevelOfKey(key); }

  bool m_bInitialised = false;
  tQuadTreeFrame m_frame;
  mutable std::array<tEntries, kMaps> m_aEntries;
  mutable std::array<std::atomic<bool>, kMaps> m_aSorted{};
  mutable std::atomic<bool> m_bAllSorted{true};
  mutable std::mutex m_sortLock;
  size_t m_nCount = 0;
};

// A walk in key order (equal keys in insertion order) over every entry whose 2 x 2 block meets
// a window's leaf cells, and every entry of the invalid key; over every entry when the window
// has a corner outside the tree (or when there is no window: the enumeration).
//
// At each level the entries whose blocks can meet the window are those whose cells lie in one
// rectangle of that level's cells: the window's cells and one more on the low side in x and in
// y, whose blocks reach into it. Each level's map is walked in Z-order, and an entry outside the
// rectangle makes the walk jump to the smallest key above it inside the rectangle (a bit walk of
// the Z-order), skipping every cell of that level that cannot meet the window. The walks of the
// levels are merged by key.
template <typename T>
class tQuadTreeIterator {
 public:
  using tEntries = typename tQuadTree<T>::tEntries;
  using tIterator = typename tEntries::const_iterator;

  // Every entry.
  explicit tQuadTreeIterator(const tQuadTree<T>& tree) : m_bEverything(true) { Start(tree); }

  tQuadTreeIterator(const tQuadTree<T>& tree, const CWorldRect& window) {
    const uint64_t low = tree.GetFrame().LeafKeyOf(window.m_dMinX, window.m_dMinY);
    const uint64_t high = tree.GetFrame().LeafKeyOf(window.m_dMaxX, window.m_dMaxY);
    m_bEverything = window.m_bEmpty || low == kInvalidCellKey || high == kInvalidCellKey;
    if (!m_bEverything) {
      uint32_t x1, y1, x2, y2;
      SplitCellBits(low, &x1, &y1);
      SplitCellBits(high, &x2, &y2);
      for (int level = 0; level <= kLeafLevel; ++level) {
        if (tree.GetLevelEntries(level).empty()) continue;  // levels in use only
        const int shift = kLeafLevel - level;
        CCells& cells = m_aCells[level];
        cells.m_nX0 = (x1 >> shift) > 0 ? (x1 >> shift) - 1 : 0;
        cells.m_nY0 = (y1 >> shift) > 0 ? (y1 >> shift) - 1 : 0;
        cells.m_nX1 = x2 >> shift;
        cells.m_nY1 = y2 >> shift;
        cells.m_nLow = MortonOfCell(cells.m_nX0, cells.m_nY0);
        cells.m_nHigh = MortonOfCell(cells.m_nX1, cells.m_nY1);
      }
    }
    Start(tree);
  }

  // The next entry's item, or null at the end.
  T* Next() {
    int best = -1;
    uint64_t bestKey = 0;
    for (int i = 0; i < m_nWalks; ++i) {
      const CWalk& walk = m_aWalks[i];
      if (!walk.m_bDone && (best < 0 || walk.m_nKey < bestKey)) {
        best = i;
        bestKey = walk.m_nKey;
      }
    }
    if (best < 0) return nullptr;
    CWalk& walk = m_aWalks[best];
    T* item = walk.m_cursor->second;
    ++walk.m_cursor;
    Settle(walk);
    return item;
  }

 private:
  struct CCells {
    uint32_t m_nX0 = 0, m_nY0 = 0, m_nX1 = 0, m_nY1 = 0;
    uint64_t m_nLow = 0, m_nHigh = 0;  // Morton codes of the corners
  };
  struct CWalk {
    const tEntries* m_pEntries = nullptr;
    int m_nLevel = 0;  // kLeafLevel + 1 for the invalid key
    tIterator m_cursor;
    tIterator m_end;
    uint64_t m_nKey = 0;  // the key under the cursor, kept so that the merge reads no node
    bool m_bDone = false;
  };

  void Start(const tQuadTree<T>& tree) {
    for (int index = 0; index < tQuadTree<T>::kMaps; ++index) {
      const tEntries& entries = tree.GetLevelEntries(index);
      if (entries.empty()) continue;
      CWalk& walk = m_aWalks[m_nWalks++];
      walk.m_pEntries = &entries;
      walk.m_nLevel = index;
      walk.m_cursor = entries.begin();
      walk.m_end = entries.end();
      Settle(walk);
    }
  }

  // Moves a level's cursor onto its next entry to deliver.
  void Settle(CWalk& walk) const {
    FindNext(walk);
    walk.m_bDone = walk.m_cursor == walk.m_end;
    if (!walk.m_bDone) walk.m_nKey = walk.m_cursor->first;
  }

  void FindNext(CWalk& walk) const {
    if (m_bEverything || walk.m_nLevel > kLeafLevel) return;
    const CCells& cells = m_aCells[walk.m_nLevel];
    while (walk.m_cursor != walk.m_end) {
      const uint64_t key = walk.m_cursor->first;
      uint32_t x, y;
      SplitCellBits(key, &x, &y);
      const int shift = kLeafLevel - walk.m_nLevel;
      x >>= shift;
      y >>= shift;
      if (x >= cells.m_nX0 && x <= cells.m_nX1 && y >= cells.m_nY0 && y <= cells.m_nY1) return;
      const uint64_t next = NextKeyInCells(key, walk.m_nLevel, cells.m_nLow, cells.m_nHigh);
      const uint64_t target = std::max(next, key + 1);
      walk.m_cursor = next == kInvalidCellKey
                          ? walk.m_end
                          : std::lower_bound(walk.m_cursor, walk.m_end, target,
                                             [](const auto& entry, uint64_t k) { return entry.first < k; });
    }
  }

  bool m_bEverything = false;
  std::array<CCells, kLeafLevel + 1> m_aCells{};
  std::array<CWalk, tQuadTree<T>::kMaps> m_aWalks{};
  int m_nWalks = 0;
};

}  // namespace Plimvar
