#pragma once
// Fixed-size block pools.
//
// One process-wide pool exists per block size; every object of that size that the program pools
// comes from it, so once the pools have grown to the working set, publishing messages and
// queueing them no longer goes to the heap. A block starts with a header naming its pool, so it
// is given back by its address alone. Blocks are never returned to the heap: a pool only grows,
// and its memory use is the high-water mark of its in-use count.

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "host/win/WinTypes.h"

class CFixedBlockPool {
 public:
  // Enters the pool in the process-wide pool list. Pools are never destroyed.
  explicit CFixedBlockPool(DWORD blockSize);
  // Made with new and kept: the pool list and every block refer to it for the whole run.
  ~CFixedBlockPool() = delete;
  CFixedBlockPool(const CFixedBlockPool&) = delete;
  CFixedBlockPool& operator=(const CFixedBlockPool&) = delete;

  // One block of GetBlockSize() bytes, 16-byte aligned; null only when the heap is exhausted
  // (the counts are then unchanged).
  void* Allocate();
  // Pushes a block of this pool back on the front of the free list (last in, first out).
  void Free(void* block);

  DWORD GetBlockSize() const { return m_dwBlockSize; }
  LONG GetFreeCount() const;
  LONG GetInUseCount() const;

  // The pool whose block holds `block` (read from the block's header).
  static CFixedBlockPool* OwnerOf(void* block);

 private:
  struct BlockHeader {
    BlockHeader* pNext;  // meaningful only while the block is free
    CFixedBlockPool* pPool;
  };
  static_assert(sizeof(BlockHeader) == 16, "the header keeps the caller's memory 16-byte aligned");

  BlockHeader* m_pFreeHead = nullptr;
  // Guards every other field. A leaf lock, never taken twice on one thread, so a plain mutex.
  mutable std::mutex m_lock;
  const DWORD m_dwBlockSize;
  LONG m_lFreeCount = 0;
  LONG m_lInUseCount = 0;
};

void* AllocatePoolBlock(CFixedBlockPool* pool);
// Gives a block back to the pool named in its header. Null is ignored.
void FreePoolBlock(void* block);

// The process-wide list of pools, in the order they were made.
std::vector<CFixedBlockPool*>& GetPoolList();

// Requests up to this many bytes are served from a pool; larger ones go to the heap.
constexpr size_t kLargestPooledBlock = 2048;

// The one pool for objects of `size` bytes (1 to kLargestPooledBlock), made on first use. Sizes
// are rounded up to a multiple of 8, so objects of nearly the same size share a pool.
CFixedBlockPool* GetPoolForSize(size_t size);

// Index blocks of containers (arrays of pointers): up to 64 pointers from the pool of their size,
// larger ones from the heap. The length given back must be the length asked for.
void* AllocateSizedPoolBlock(size_t pointers);
void FreeSizedPoolBlock(void* block, size_t pointers);

// One line per pool in list order: "(size %d : items %d : %d bytes total : %d in use)\r\n".
std::string FormatPoolReport();
