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
  explicit CQTreeEnumerator(const Plimvar::tQuadTree<tItem>& tree) : m_iterator(tree) {}
  bool Next(T*& item) override {
    item = m_iterator.Next();
    return item != nullptr;
  }

 private:
  Plimvar::tQuadTreeIterator<tItem> m_iterator;
};

template <typename T>
class CQuadTreeContainer : public CSpatialContainer<T> {
 public:
  // The tree covers `extents` (the entity store passes the whole 32-bit integer range).
  explicit CQuadTreeContainer(const CWorldRect& extents) : m_tree(extents) {}

  void Insert(const CWorldRect& extents, T* item) override { m_tree.Insert(extents, item); }
  bool Remove(const T* item) override { return m_tree.RemoveItem(item) > 0; }
  bool RemoveWithExtents(const CWorldRect& extents, const T* item) override {
    return m_tree.RemoveFirst(extents, item);
  }
  void Clear() override { m_tree.Clear(); }
  size_t GetCount() const override { return m_tree.GetCount(); }
  CSpatialIterator<T>* Query(const CWorldRect& extents) override { return new CQTreeIterator<T>(m_tree, extents); }
  CSpatialIterator<T>* Enumerate() override { return new CQTreeEnumerator<T>(m_tree); }
  CQTreeIterator<const T>* QueryConst(const CWorldRect& extents) const {
    return new CQTreeIterator<const T>(m_tree, extents);
  }
  CQTreeEnumerator<const T>* EnumerateConst() const { return new CQTreeEnumerator<const T>(m_tree); }

  const Plimvar::tQuadTree<T>& GetTree() const { return m_tree; }

 private:
  Plimvar::tQuadTree<T> m_tree;
};
