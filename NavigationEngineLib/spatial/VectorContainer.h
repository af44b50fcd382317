#pragma once
// The spatial container for small or ordered sets that are walked in order: a plain array of
// item pointers. Extents are ignored, a query enumerates everything, and nothing is removed
// (its callers never remove).

#include <vector>

#include "NavigationEngineLib/spatial/SpatialContainer.h"

template <typename T>
class CVectorContainer;

template <typename T>
class CVectorIterator : public CSpatialIterator<T> {
 public:
  explicit CVectorIterator(const std::vector<T*>& items) : m_items(items) {}
  bool Next(T*& item) override {
    item = nullptr;
    if (m_nNext >= m_items.size()) return false;
    m_nPosition = m_nNext++;
    item = m_items[m_nPosition];
    return true;
  }
  // The array position of the item returned last.
  size_t GetPosition() const { return m_nPosition; }

 private:
  const std::vector<T*>& m_items;
  size_t m_nNext = 0;
  size_t m_nPosition = 0;
};

// Yields the items outward from a position: p, p - 1, p + 1, p - 2, p + 2 ..., and once one side
// runs out, the other side alone.
template <typename T>
class CMagicVectorIterator : public CSpatialIterator<T> {
 public:
  CMagicVectorIterator(const std::vector<T*>& items, size_t position)
      : m_items(items), m_nBackward(position), m_nForward(position + 1), m_bStarted(false) {}
  bool Next(T*& item) override {
    item = nullptr;
    if (!m_bStarted) {
      m_bStarted = true;
      if (m_nBackward >= m_items.size()) return false;
      m_nPosition = m_nBackward;
      item = m_items[m_nPosition];
      return true;
    }
    const bool backwardLeft = m_nBackward > 0, forwardLeft = m_nForward < m_items.size();
    if (!backwardLeft && !forwardLeft) return false;
    const bool backward = backwardLeft && (!forwardLeft || m_bBackwardNext);
    m_bBackwardNext = !backward;
    m_nPosition = backward ? --m_nBackward : m_nForward++;
    item = m_items[m_nPosition];
    return true;
  }
  size_t GetPosition() const { return m_nPosition; }

 private:
  const std::vector<T*>& m_items;
  size_t m_nBackward;  // the last position delivered on the backward side
  size_t m_nForward;   // the next position on the forward side
  bool m_bStarted;
  bool m_bBackwardNext = true;
  size_t m_nPosition = 0;
};

template <typename T>
class CVectorContainer : public CSpatialContainer<T> {
 public:
  void Insert(const CWorldRect&, T* item) override { m_items.push_back(item); }
  bool Remove(const T*) override { return false; }
  bool RemoveWithExtents(const CWorldRect&, const T*) override { return false; }
  void Clear() override { m_items.clear(); }  // keeps the capacity
  size_t GetCount() const override { return m_items.size(); }
  CSpatialIterator<T>* Query(const CWorldRect&) override { return new CVectorIterator<T>(m_items); }
  CSpatialIterator<T>* Enumerate() override { return new CVectorIterator<T>(m_items); }
  void Visit(const CWorldRect&, bool (*visit)(T* item, void* context), void* context) override {
    for (T* item : m_items)
      if (!visit(item, context)) return;
  }
  // Outward from the item `around` returned last.
  CMagicVectorIterator<T>* IterateAround(const CVectorIterator<T>& around) const {
    return new CMagicVectorIterator<T>(m_items, around.GetPosition());
  }

 private:
  std::vector<T*> m_items;
};
