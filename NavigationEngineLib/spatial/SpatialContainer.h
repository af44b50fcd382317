#pragma once
// Every set of graphical items searched by position lives in a spatial container, which maps an
// item's extents to the item and answers which items may lie in a window. Callers hold it
// through this interface. Containers hold pointers only: the items belong to the caller.
//
// Iterators are made on the heap by the container and deleted by the caller; an iterator must
// not outlive its container, and the container must not change while an iterator over it is in
// use.

#include <cstddef>
#include <memory>

#include "SharedLib/numeric/WorldRect.h"

template <typename T>
class CSpatialIterator {
 public:
  virtual ~CSpatialIterator() = default;
  // The next item (null at the end); true while an item was delivered.
  virtual bool Next(T*& item) = 0;
};

template <typename T>
class CSpatialContainer {
 public:
  virtual ~CSpatialContainer() = default;
  virtual void Insert(const CWorldRect& extents, T* item) = 0;
  // Removes every entry holding the item; whether there was any.
  virtual bool Remove(const T* item) = 0;
  // Removes the first entry holding the item under the extents it was inserted with.
  virtual bool RemoveWithExtents(const CWorldRect& extents, const T* item) = 0;
  virtual void Clear() = 0;
  virtual size_t GetCount() const = 0;
  // Every item that may meet the window (a superset: callers test the exact geometry).
  virtual CSpatialIterator<T>* Query(const CWorldRect& extents) = 0;
  virtual CSpatialIterator<T>* Enumerate() = 0;
  // The items Query would deliver, in the same order, handed to `visit` until it answers false.
  // The containers walk on the stack: drawing visits every frame and must not allocate.
  virtual void Visit(const CWorldRect& extents, bool (*visit)(T* item, void* context), void* context) {
    std::unique_ptr<CSpatialIterator<T>> it(Query(extents));
    for (T* item = nullptr; it->Next(item);)
      if (!visit(item, context)) return;
  }
};
