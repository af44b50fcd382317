#include "SharedLib/bus/FixedBlockPool.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>

#include "SharedLib/sync/StaticCreationLock.h"

namespace {

// Lives for the whole process: threads that are still running at exit may still free blocks.
std::vector<CFixedBlockPool*>* g_pPoolList = nullptr;

constexpr size_t kPoolSizeStep = 8;
std::atomic<CFixedBlockPool*> g_poolsBySize[kLargestPooledBlock / kPoolSizeStep + 1];

// The first pools made (the program's own sizes) have a slot in every thread's cache; any made
// after them work through their shared list alone.
constexpr size_t kCacheSlots = 128;
constexpr size_t kNoCacheSlot = kCacheSlots;
// A thread keeps up to two chains of kCacheBatch free blocks per pool: the one it takes from and
// gives to, and a full one in reserve. When both are full the reserve goes to the shared list;
// when both are empty it takes a chain from there.
constexpr LONG kCacheBatch = 32;

}  // namespace

struct CFixedBlockPool::CThreadCache {
  struct CSlot {
    CChain current;               // pFirst is the block freed last
    CChain reserve;               // empty or full
    std::atomic<LONG> lCount{0};  // of both; changed by the owning thread alone, read by the counts

    void AddCount(LONG delta) {
      lCount.store(lCount.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
    }
  };

  // The calling thread's cache slot of one pool; null for a pool without a slot, and once the
  // thread's cache has gone back at thread end.
  static inline CSlot* SlotOf(size_t slot);
  [[gnu::noinline, gnu::cold]] static CThreadCache* Make();
  // Every cached block back to its pool's shared list.
  void GiveAllBack();

  CSlot slots[kCacheSlots];
};

namespace {

std::mutex& CacheListLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}
// Every thread's cache, for the counts; guarded by CacheListLock.
std::vector<CFixedBlockPool::CThreadCache*>& CacheList() {
  static auto* caches = new std::vector<CFixedBlockPool::CThreadCache*>;
  return *caches;
}

thread_local CFixedBlockPool::CThreadCache* t_pCache = nullptr;
thread_local bool t_bCacheGone = false;  // blocks freed after that go straight to the shared lists

// Gives the thread's cache back as the thread ends. Armed when the cache is made, so threads that
// never touch a pool pay nothing.
struct CCacheRelease {
  bool bArmed = false;
  ~CCacheRelease() {
    CFixedBlockPool::CThreadCache* cache = t_pCache;
    t_bCacheGone = true;
    t_pCache = nullptr;
    if (!cache) return;
    cache->GiveAllBack();
    {
      std::lock_guard<std::mutex> guard(CacheListLock());
      auto& caches = CacheList();
      for (size_t i = 0; i < caches.size(); ++i) {
        if (caches[i] == cache) {
          caches[i] = caches.back();
          caches.pop_back();
          break;
        }
      }
    }
    delete cache;
  }
};
thread_local CCacheRelease t_cacheRelease;

}  // namespace

inline CFixedBlockPool::CThreadCache::CSlot* CFixedBlockPool::CThreadCache::SlotOf(size_t slot) {
  if (slot == kNoCacheSlot) return nullptr;
  CThreadCache* cache = t_pCache;
  if (!cache && !(cache = Make())) return nullptr;
  return &cache->slots[slot];
}

CFixedBlockPool::CThreadCache* CFixedBlockPool::CThreadCache::Make() {
  if (t_bCacheGone) return nullptr;
  auto* cache = new (std::nothrow) CThreadCache;
  if (!cache) return nullptr;
  {
    std::lock_guard<std::mutex> guard(CacheListLock());
    CacheList().push_back(cache);
  }
  t_cacheRelease.bArmed = true;
  t_pCache = cache;
  return cache;
}

void CFixedBlockPool::CThreadCache::GiveAllBack() {
  for (CSlot& slot : slots) {
    for (CChain* chain : {&slot.current, &slot.reserve}) {
      if (!chain->pFirst) continue;
      const CChain given = *chain;
      *chain = CChain();
      slot.AddCount(-given.lCount);
      CFixedBlockPool* pool = given.pFirst->pPool;
      std::lock_guard<std::mutex> guard(pool->m_lock);
      pool->GiveChain(given);
    }
  }
}

std::vector<CFixedBlockPool*>& GetPoolList() {
  static std::once_flag once;
  std::call_once(once, [] { g_pPoolList = new std::vector<CFixedBlockPool*>; });
  return *g_pPoolList;
}

CFixedBlockPool::CFixedBlockPool(DWORD blockSize) : m_dwBlockSize(blockSize) {
  LockStaticCreation();
  std::vector<CFixedBlockPool*>& pools = GetPoolList();
  m_nCacheSlot = pools.size() < kCacheSlots ? pools.size() : kNoCacheSlot;
  pools.push_back(this);
  UnlockStaticCreation();
}

CFixedBlockPool::BlockHeader* CFixedBlockPool::MakeBlock() {
  auto* block = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + m_dwBlockSize));
  if (!block) return nullptr;
  block->pNext = nullptr;
  block->pPool = this;
  ++m_lMadeCount;
  return block;
}

CFixedBlockPool::BlockHeader* CFixedBlockPool::TakeOne() {
  if (!m_pFreeHead && m_nChains > 0) {
    const CChain chain = m_aChains[--m_nChains];
    chain.pLast->pNext = nullptr;
    m_pFreeHead = chain.pFirst;
  }
  BlockHeader* block = m_pFreeHead;
  if (!block) return MakeBlock();
  m_pFreeHead = block->pNext;
  --m_lFreeCount;
  return block;
}

CFixedBlockPool::CChain CFixedBlockPool::TakeBatch() {
  CChain chain;
  if (m_nChains > 0) {
    chain = m_aChains[--m_nChains];
  } else if (m_pFreeHead) {
    chain.pFirst = chain.pLast = m_pFreeHead;
    chain.lCount = 1;
    while (chain.lCount < kCacheBatch && chain.pLast->pNext) {
      chain.pLast = chain.pLast->pNext;
      ++chain.lCount;
    }
    m_pFreeHead = chain.pLast->pNext;
  }
  if (chain.pLast) chain.pLast->pNext = nullptr;
  m_lFreeCount -= chain.lCount;
  return chain;
}

void CFixedBlockPool::GiveChain(const CChain& chain) {
  if (m_nChains < kChainSlots) {
    m_aChains[m_nChains++] = chain;
  } else {
    chain.pLast->pNext = m_pFreeHead;
    m_pFreeHead = chain.pFirst;
  }
  m_lFreeCount += chain.lCount;
}

void* CFixedBlockPool::Allocate() {
  CThreadCache::CSlot* slot = CThreadCache::SlotOf(m_nCacheSlot);
  if (!slot) {
    std::lock_guard<std::mutex> guard(m_lock);
    BlockHeader* block = TakeOne();
    return block ? block + 1 : nullptr;
  }
  CChain& current = slot->current;
  if (!current.pFirst) {
    if (slot->reserve.pFirst) {
      current = slot->reserve;
      slot->reserve = CChain();
    } else {
      std::lock_guard<std::mutex> guard(m_lock);
      current = TakeBatch();
      if (!current.pFirst) {
        BlockHeader* block = MakeBlock();
        return block ? block + 1 : nullptr;
      }
      slot->AddCount(current.lCount);
    }
  }
  BlockHeader* block = current.pFirst;
  current.pFirst = block->pNext;
  if (!current.pFirst) current.pLast = nullptr;
  --current.lCount;
  slot->AddCount(-1);
  return block + 1;
}

void CFixedBlockPool::Free(void* memory) {
  BlockHeader* block = static_cast<BlockHeader*>(memory) - 1;
  CThreadCache::CSlot* slot = CThreadCache::SlotOf(m_nCacheSlot);
  if (!slot) {
    std::lock_guard<std::mutex> guard(m_lock);
    block->pNext = m_pFreeHead;
    m_pFreeHead = block;
    ++m_lFreeCount;
    return;
  }
  CChain& current = slot->current;
  if (current.lCount == kCacheBatch) {
    if (slot->reserve.pFirst) {
      const CChain given = slot->reserve;
      slot->AddCount(-given.lCount);
      std::lock_guard<std::mutex> guard(m_lock);
      GiveChain(given);
    }
    slot->reserve = current;
    current = CChain();
  }
  block->pNext = current.pFirst;
  if (!current.pFirst) current.pLast = block;
  current.pFirst = block;
  ++current.lCount;
  slot->AddCount(1);
}

LONG CFixedBlockPool::CountCached() const {
  if (m_nCacheSlot == kNoCacheSlot) return 0;
  std::lock_guard<std::mutex> guard(CacheListLock());
  LONG cached = 0;
  for (const CThreadCache* cache : CacheList())
    cached += cache->slots[m_nCacheSlot].lCount.load(std::memory_order_relaxed);
  return cached;
}

LONG CFixedBlockPool::GetFreeCount() const {
  LONG shared;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    shared = m_lFreeCount;
  }
  return shared + CountCached();
}

LONG CFixedBlockPool::GetInUseCount() const {
  LONG made, shared;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    made = m_lMadeCount;
    shared = m_lFreeCount;
  }
  return made - shared - CountCached();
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
