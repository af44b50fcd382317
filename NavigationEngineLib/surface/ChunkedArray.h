#pragma once
// An array that grows in chunks of 256 elements, so that element addresses stay fixed while it
// grows and appending never needs a block of the whole size: element i lies in chunk i / 256
// at position i mod 256. Every chunk is charged to the design memory budget before it is
// allocated; an append that the budget cannot take fails and leaves the array as it was. The
// chunk table grows as needed (there is no fixed count of chunks). An array of elements that need
// no destructor reserved before its first append takes one block for the reserved chunks (a large
// block, host/kernel/Memory.h, from 2 MiB on), so that a reader that knows it can index the
// elements directly (GetContiguous).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "NavigationEngineLib/storage/DesignMemoryBudget.h"
#include "host/kernel/Memory.h"

template <typename T>
class CChunkedArray {
 public:
  static constexpr size_t kChunkSize = 256;

  CChunkedArray() = default;
  ~CChunkedArray() { CDesignMemoryBudget::Release(m_nChargedBytes); }
  CChunkedArray(const CChunkedArray&) = delete;
  CChunkedArray& operator=(const CChunkedArray&) = delete;

  size_t GetCount() const { return m_nCount; }
  T& operator[](size_t index) { return m_vecChunks[index / kChunkSize][index % kChunkSize]; }
  const T& operator[](size_t index) const { return m_vecChunks[index / kChunkSize][index % kChunkSize]; }

  // A new element at the end, value-initialised; null when the budget or the heap refuses it.
  T* Append() {
    if (m_nCount == m_vecChunks.size() * kChunkSize && !AddChunk()) return nullptr;
    T* element = &(*this)[m_nCount];
    ++m_nCount;
    return element;
  }

  // Makes room for `count` elements in all, charged at once; false (nothing changed beyond the
  // chunks already there) when the budget or the heap refuses.
  bool Reserve(size_t count) {
    if constexpr (std::is_trivially_destructible_v<T>)
      if (m_vecChunks.empty() && count > kChunkSize) return ReserveBlock(count);
    while (m_vecChunks.size() * kChunkSize < count)
      if (!AddChunk()) return false;
    return true;
  }

  // The chunk table, for a reader that indexes many elements of an array that no longer grows:
  // element i is GetChunks()[i / kChunkSize][i % kChunkSize].
  T* const* GetChunks() const { return m_vecChunks.data(); }
  // Element i is GetContiguous()[i] when the elements lie in one block; null otherwise.
  const T* GetContiguous() const { return m_nCount <= m_nBlockCount ? m_pBlock.get() : nullptr; }

  // The bytes charged for the chunks and the chunk table.
  uint64_t GetChargedBytes() const { return m_nChargedBytes; }

 private:
  static constexpr size_t kLargeBlockBytes = size_t{2} << 20;
  // Both kinds of block go back with free(), which FreeLargeBlock is.
  struct CBlockDeleter {
    void operator()(T* block) const { host::FreeLargeBlock(block); }
  };

  bool AddChunk() {
    // The chunk itself and its slot in the table (the table doubles, so charge two slots).
    const uint64_t bytes = sizeof(T) * kChunkSize + 2 * sizeof(T*);
    if (!CDesignMemoryBudget::TryCharge(bytes)) return false;
    std::unique_ptr<T[]> chunk(new (std::nothrow) T[kChunkSize]());
    if (chunk != nullptr) {
      try {
        if (m_vecChunks.size() == m_vecChunks.capacity()) m_vecChunks.reserve(2 * m_vecChunks.size() + 16);
        m_vecOwned.push_back(std::move(chunk));
        m_vecChunks.push_back(m_vecOwned.back().get());
        m_nChargedBytes += bytes;
        return true;
      } catch (const std::bad_alloc&) {
      }
    }
    CDesignMemoryBudget::Release(bytes);
    return false;
  }

  bool ReserveBlock(size_t count) {
    const size_t chunks = (count + kChunkSize - 1) / kChunkSize;
    const size_t elements = chunks * kChunkSize;
    const uint64_t bytes = sizeof(T) * elements + 2 * sizeof(T*) * chunks;
    if (!CDesignMemoryBudget::TryCharge(bytes)) return false;
    // A small block comes from the heap as it is: a tile's arrays would waste most of a huge page.
    const size_t size = sizeof(T) * elements;
    std::unique_ptr<T, CBlockDeleter> block(
        static_cast<T*>(size >= kLargeBlockBytes ? host::AllocateLargeBlock(size) : std::malloc(size)));
    if (block != nullptr) {
      try {
        m_vecChunks.reserve(chunks);
        std::uninitialized_value_construct_n(block.get(), elements);
        for (size_t c = 0; c < chunks; ++c) m_vecChunks.push_back(block.get() + c * kChunkSize);
        m_pBlock = std::move(block);
        m_nBlockCount = elements;
        m_nChargedBytes += bytes;
        return true;
      } catch (const std::bad_alloc&) {
      }
    }
    CDesignMemoryBudget::Release(bytes);
    return false;
  }

  std::vector<T*> m_vecChunks;
  std::vector<std::unique_ptr<T[]>> m_vecOwned;  // the chunks beyond the block
  std::unique_ptr<T, CBlockDeleter> m_pBlock;    // the reserved chunks, in one block
  size_t m_nBlockCount = 0;
  size_t m_nCount = 0;
  uint64_t m_nChargedBytes = 0;
};
