#pragma once
// Fixed-size block pools.
//
// One process-wide pool exists per block size; every object of that size that the program pools
// comes from it, so once the pools have grown to the working set, publishing messages and
// queueing them no longer goes to the heap. A block starts with a header naming its pool, so it
// is given back by its address alone. Blocks are never returned to the heap: a pool only grows,
// and its memory use is the high-water mark of its in-use count.
//
// Each thread keeps a small cache of free blocks per pool in front of the pool's shared free list,
// so that taking and giving back a block takes no lock; blocks move between a cache and the
// shared list a batch at a time, under the pool's lock. Blocks freed on one thread and taken on
// another (a message made by its publisher and freed by its last subscriber) travel that way. A
// thread's cache goes back to the shared lists when the thread ends. The free count of a pool is
// what its shared list and every thread's cache hold, so a pool may have made up to one cache's
// worth of blocks per thread more than its in-use high-water mark.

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
  // (the counts are then unchanged). On one thread, the block freed last comes back first.
  void* Allocate();
  // Gives a block of this pool back (last in, first out).
  void Free(void* block);

  DWORD GetBlockSize() const { return m_dwBlockSize; }
  // Blocks free for reuse: the shared free list and every thread's cache.
  LONG GetFreeCount() const;
  // Blocks handed out and not yet given back.
  LONG GetInUseCount() const;

  // The pool whose block holds `block` (read from the block's header).
  static CFixedBlockPool* OwnerOf(void* block);

  // One thread's cache of free blocks (FixedBlockPool.cpp).
  struct CThreadCache;

 private:
  struct BlockHeader {
    BlockHeader* pNext;  // meaningful only while the block is free
    CFixedBlockPool* pPool;
  };
  static_assert(sizeof(BlockHeader) == 16, "the header keeps the caller's memory 16-byte aligned");

  // A chain of free blocks, first to last.
  struct CChain {
    BlockHeader* pFirst = nullptr;
    BlockHeader* pLast = nullptr;
    LONG lCount = 0;
  };

  // All under the lock. Blocks move between the caches and the shared list a chain at a time, and
  // the shared list keeps such chains whole while it has room for them, so that a thread takes
  // a batch without walking blocks that another processor last touched.
  BlockHeader* MakeBlock();
  BlockHeader* TakeOne();
  CChain TakeBatch();
  void GiveChain(const CChain& chain);
  // Free blocks in every thread's cache.
  LONG CountCached() const;

  static constexpr int kChainSlots = 32;

  BlockHeader* m_pFreeHead = nullptr;  // single blocks, and chains that found no slot
  CChain m_aChains[kChainSlots];
  int m_nChains = 0;
  // Guards the shared list and the counts. A leaf lock, never taken twice on one thread.
  mutable std::mutex m_lock;
  const DWORD m_dwBlockSize;
  LONG m_lFreeCount = 0;    // blocks in the shared list
  LONG m_lMadeCount = 0;    // blocks ever made
  size_t m_nCacheSlot = 0;  // this pool's slot in the thread caches; kNoCacheSlot when it has none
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
