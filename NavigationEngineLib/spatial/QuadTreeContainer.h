#pragma once
// The spatial container for large, fixed sets searched by window: a linear quad tree
// (QuadTree.h). Queries return a superset of the items that meet the window, in key order.

#include <type_traits>

#include "NavigationEngineLib/spatial/QuadTree.h"
#include "NavigationEngineLib/spatial/SpatialContainer.h"

// Iterates a window query (T may be const).
template <typename T>
class CQTreeIterator : public CSpatialIterator<T> {
 public:
  using tItem = std::remove_const_t<T>;
  CQTreeIterator(const Plimvar::tQuadTree<tItem>& tree, const CWorldRect& window) : m_iterator(tree, window) {}
  bool Next(T*& item) override {
    item = m_iterator.Next();
    return item != nullptr;
  }

 private:
  Plimvar::tQuadTreeIterator<tItem> m_iterator;
};

// Every entry in key order, equal keys in insertion order (T may be const).
template <typename T>
class CQTreeEnumerator : public CSpatialIterator<T> {
 public:
  using tItem = std::remove_const_t<T>;
  explicit CQTreeEnumerator(const typename Plimvar::tQuadTree<tItem>::tMap& map) : m_cursor(map.begin()), m_end(map.end()) {}
  bool Next(T*& item) override {
    item = nullptr;
    if (m_cursor == m_end) return false;
    item = m_cursor->second;
    ++m_cursor;
    return true;
  }

 private:
  typename Plimvar::tQuadTree<tItem>::tMap::const_iterator m_cursor;
  typename Plimvar::tQuadTree<tItem>::tMap::const_iterator m_end;
};

template <typename T>
class CQuadTreeContainer : public CSpatialContainer<T> {
 public:
  // The tree covers `extents` (the entity store passes the whole 32-bit integer range).
  explicit CQuadTreeContainer(const CWorldRect& extents) : m_tree(extents) {}

  void Insert(const CWorldRect& extents, T* item) override { m_tree.Insert(extents, item); }
  bool Remove(const T* item) override {
    auto& map = m_tree.GetMap();
    const size_t before = map.size();
    for (auto it = map.begin(); it != map.end();) it = it->second == item ? map.erase(it) : std::next(it);
    return map.size() != before;
  }
  bool RemoveWithExtents(const CWorldRect& extents, const T* item) override {
    auto& map = m_tree.GetMap();
    auto [first, last] = map.equal_range(m_tree.GetFrame().CellKeyOf(extents));
    for (auto it = first; it != last; ++it) {
      if (it->second == item) {
        map.erase(it);
        return true;
      }
    }
    return false;
  }
  void Clear() override { m_tree.Clear(); }
  size_t GetCount() const override { return m_tree.GetMap().size(); }
  CSpatialIterator<T>* Query(const CWorldRect& extents) override { return new CQTreeIterator<T>(m_tree, extents); }
  CSpatialIterator<T>* Enumerate() override { return new CQTreeEnumerator<T>(m_tree.GetMap()); }
  CQTreeIterator<const T>* QueryConst(const CWorldRect& extents) const { return new CQTreeIterator<const T>(m_tree, extents); }
  CQTreeEnumerator<const T>* EnumerateConst() const { return new CQTreeEnumerator<const T>(m_tree.GetMap()); }

  const Plimvar::tQuadTree<T>& GetTree() const { return m_tree; }

 private:
  Plimvar::tQuadTree<T> m_tree;
};
