#pragma once
// An array that grows in chunks of 256 elements, so that element addresses stay fixed while it
// grows and no single block of the whole size is ever needed: element i lies in chunk i / 256
// at position i mod 256. Every chunk is charged to the design memory budget before it is
// allocated; an append that the budget cannot take fails and leaves the array as it was. The
// chunk table grows as needed (there is no fixed count of chunks).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "NavigationEngineLib/storage/DesignMemoryBudget.h"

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
    while (m_vecChunks.size() * kChunkSize < count)
      if (!AddChunk()) return false;
    return true;
  }

  // The chunk table, for a reader that indexes many elements of an array that no longer grows:
  // element i is GetChunks()[i / kChunkSize][i % kChunkSize].
  const std::unique_ptr<T[]>* GetChunks() const { return m_vecChunks.data(); }

  // The bytes charged for the chunks and the chunk table.
  uint64_t GetChargedBytes() const { return m_nChargedBytes; }

 private:
  bool AddChunk() {
    // The chunk itself and its slot in the table (the table doubles, so charge two slots).
    const uint64_t bytes = sizeof(T) * kChunkSize + 2 * sizeof(std::unique_ptr<T[]>);
    if (!CDesignMemoryBudget::TryCharge(bytes)) return false;
    std::unique_ptr<T[]> chunk(new (std::nothrow) T[kChunkSize]());
    if (chunk != nullptr) {
      try {
        m_vecChunks.push_back(std::move(chunk));
        m_nChargedBytes += bytes;
        return true;
      } catch (const std::bad_alloc&) {
      }
    }
    CDesignMemoryBudget::Release(bytes);
    return false;
  }

  std::vector<std::unique_ptr<T[]>> m_vecChunks;
  size_t m_nCount = 0;
  uint64_t m_nChargedBytes = 0;
};
