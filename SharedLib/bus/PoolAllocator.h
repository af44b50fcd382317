#pragma once
// A standard allocator over the fixed-size block pools: shared-pointer control blocks, pooled
// payloads and the storage of message queues come from the pool of their size. Requests larger
// than kLargestPooledBlock go to the heap.

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

#include "SharedLib/bus/FixedBlockPool.h"

template <class T>
class CPoolAllocator {
 public:
  using value_type = T;

  CPoolAllocator() noexcept = default;
  template <class U>
  CPoolAllocator(const CPoolAllocator<U>&) noexcept {}

  T* allocate(size_t n) {
    static_assert(alignof(T) <= 16, "pool blocks are 16-byte aligned");
    const size_t bytes = n * sizeof(T);
    void* memory = bytes <= kLargestPooledBlock ? AllocatePoolBlock(GetPoolForSize(bytes)) : ::operator new(bytes);
    if (!memory) throw std::bad_alloc();  // the heap is exhausted: the standard allocator contract
    return static_cast<T*>(memory);
  }

  void deallocate(T* p, size_t n) noexcept {
    if (n * sizeof(T) <= kLargestPooledBlock) {
      FreePoolBlock(p);
    } else {
      ::operator delete(p);
    }
  }

  template <class U>
  bool operator==(const CPoolAllocator<U>&) const noexcept {
    return true;
  }
};

// A shared object made from the pools: object and control block in one pooled block.
template <class T, class... Args>
std::shared_ptr<T> MakePooled(Args&&... args) {
  return std::allocate_shared<T>(CPoolAllocator<T>(), std::forward<Args>(args)...);
}

// Takes ownership of an object made with new, with the control block from the pools.
template <class T>
std::shared_ptr<T> AdoptPooled(T* object) {
  return std::shared_ptr<T>(object, std::default_delete<T>(), CPoolAllocator<T>());
}
