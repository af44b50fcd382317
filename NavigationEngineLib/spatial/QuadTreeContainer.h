#pragma once
// The spatial container for large, fixed sets searched by window: a linear quad tree
// (QuadTree.h). Queries return a superset of the items that meet the window, in key order.

#include <type_traits>

#include "NavigationEngineLib/spatial/QuadTree.h"
#include "NavigationEngineLib/spatial/SpatialContainer.h"

// A walk of the tree (T may be const): a window query or the enumeration.
template <typename T>
class CQTreeWalk : public CSpatialIterator<T> {
 public:
  using tItem = std::remove_const_t<T>;
  bool Next(T*& item) override {
    item = m_iterator.Next();
    return item != nullptr;
  }

 protected:
  template <typename... TArguments>
  explicit CQTreeWalk(const TArguments&... arguments) : m_iterator(arguments...) {}

 private:
  Plimvar::tQuadTreeIterator<tItem> m_iterator;
};

// The items whose cells may meet a window, in key order.
template <typename T>
class CQTreeIterator : public CQTreeWalk<T> {
 public:
  CQTreeIterator(const Plimvar::tQuadTree<std::remove_const_t<T>>& tree, const CWorldRect& window)
      : CQTreeWalk<T>(tree, window) {}
};

// Every entry in key order, equal keys in insertion order.
template <typename T>
class CQTreeEnumerator : public CQTreeWalk<T> {
 public:
  explicit CQTreeEnumerator(const Plimvar::tQuadTree<std::remove_const_t<T>>& tree) : CQTreeWalk<T>(tree) {}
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
  void Visit(const CWorldRect& extents, bool (*visit)(T* item, void* context), void* context) override {
    CQTreeIterator<T> it(m_tree, extents);
    for (T* item = nullptr; it.Next(item);)
      if (!visit(item, context)) return;
  }
  CQTreeIterator<const T>* QueryConst(const CWorldRect& extents) const {
    return new CQTreeIterator<const T>(m_tree, extents);
  }
  CQTreeEnumerator<const T>* EnumerateConst() const { return new CQTreeEnumerator<const T>(m_tree); }

  const Plimvar::tQuadTree<T>& GetTree() const { return m_tree; }

 private:
  Plimvar::tQuadTree<T> m_tree;
};
