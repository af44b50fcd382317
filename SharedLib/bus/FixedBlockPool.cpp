#include "SharedLib/bus/FixedBlockPool.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "SharedLib/sync/StaticCreationLock.h"

namespace {

// Lives for the whole process: threads that are still running at exit may still free blocks.
std::vector<CFixedBlockPool*>* g_pPoolList = nullptr;

constexpr size_t kPoolSizeStep = 8;
std::atomic<CFixedBlockPool*> g_poolsBySize[kLargestPooledBlock / kPoolSizeStep + 1];

}  // namespace

std::vector<CFixedBlockPool*>& GetPoolList() {
  static std::once_flag once;
  std::call_once(once, [] { g_pPoolList = new std::vector<CFixedBlockPool*>; });
  return *g_pPoolList;
}

CFixedBlockPool::CFixedBlockPool(DWORD blockSize) : m_dwBlockSize(blockSize) {
  LockStaticCreation();
  GetPoolList().push_back(this);
  UnlockStaticCreation();
}

void* CFixedBlockPool::Allocate() {
  std::lock_guard<std::mutex> guard(m_lock);
  if (!m_pFreeHead) {
    auto* block = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + m_dwBlockSize));
    if (!block) return nullptr;
    block->pNext = nullptr;
    block->pPool = this;
    m_pFreeHead = block;
    m_lFreeCount = 1;
  }
  ++m_lInUseCount;
  BlockHeader* block = m_pFreeHead;
  m_pFreeHead = block->pNext;
  --m_lFreeCount;
  return block + 1;
}

void CFixedBlockPool::Free(void* memory) {
  BlockHeader* block = static_cast<BlockHeader*>(memory) - 1;
  std::lock_guard<std::mutex> guard(m_lock);
  block->pNext = m_pFreeHead;
  m_pFreeHead = block;
  ++m_lFreeCount;
  --m_lInUseCount;
}

LONG CFixedBlockPool::GetFreeCount() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_lFreeCount;
}

LONG CFixedBlockPool::GetInUseCount() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_lInUseCount;
}

CFixedBlockPool* CFixedBlockPool::OwnerOf(void* memory) { return (static_cast<BlockHeader*>(memory) - 1)->pPool; }

void* AllocatePoolBlock(CFixedBlockPool* pool) { return pool->Allocate(); }

void FreePoolBlock(void* block) {
  if (block) CFixedBlockPool::OwnerOf(block)->Free(block);
}

CFixedBlockPool* GetPoolForSize(size_t size) {
  if (size == 0) size = 1;
  const size_t slot = (size + kPoolSizeStep - 1) / kPoolSizeStep;
  CFixedBlockPool* pool = g_poolsBySize[slot].load(std::memory_order_acquire);
  if (pool) return pool;
  LockStaticCreation();
  pool = g_poolsBySize[slot].load(std::memory_order_relaxed);
  if (!pool) {
    pool = new CFixedBlockPool(static_cast<DWORD>(slot * kPoolSizeStep));
    g_poolsBySize[slot].store(pool, std::memory_order_release);
  }
  UnlockStaticCreation();
  return pool;
}

namespace {
constexpr size_t kLargestPooledIndex = 64;  // pointers
}  // namespace

void* AllocateSizedPoolBlock(size_t pointers) {
  const size_t bytes = pointers * sizeof(void*);
  return pointers <= kLargestPooledIndex ? AllocatePoolBlock(GetPoolForSize(bytes)) : std::malloc(bytes);
}

void FreeSizedPoolBlock(void* block, size_t pointers) {
  if (!block) return;
  if (pointers <= kLargestPooledIndex) {
    FreePoolBlock(block);
  } else {
    std::free(block);
  }
}

std::string FormatPoolReport() {
  std::vector<CFixedBlockPool*> pools;
  LockStaticCreation();
  pools = GetPoolList();
  UnlockStaticCreation();
  std::string report;
  for (CFixedBlockPool* pool : pools) {
    const LONG size = static_cast<LONG>(pool->GetBlockSize());
    const LONG items = pool->GetFreeCount();
    char line[128];
    snprintf(line, sizeof line, "(size %d : items %d : %d bytes total : %d in use)\r\n", size, items,
             items * (size + 11), pool->GetInUseCount());
    report += line;
  }
  return report;
}
