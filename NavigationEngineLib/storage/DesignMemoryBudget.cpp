/*
 * Keeps one process-wide count of charged bytes and refuses charges that would pass the limit.
 */
#include "NavigationEngineLib/storage/DesignMemoryBudget.h"

#include <atomic>

namespace {

std::atomic<uint64_t> g_used{0};
std::atomic<uint64_t> g_limit{CDesignMemoryBudget::kDefaultLimit};

}  // namespace

bool CDesignMemoryBudget::TryCharge(uint64_t bytes) {
  uint64_t used = g_used.load();
  do {
    // Testing `bytes` first keeps the subtraction from wrapping. With a limit of 100 and 70 used,
    // 30 passes and 31 fails.
    if (bytes > g_limit.load() || used > g_limit.load() - bytes) return false;
  } while (!g_used.compare_exchange_weak(used, used + bytes));
  return true;
}

void CDesignMemoryBudget::Release(uint64_t bytes) { g_used.fetch_sub(bytes); }
uint64_t CDesignMemoryBudget::GetUsed() { return g_used.load(); }
uint64_t CDesignMemoryBudget::GetLimit() { return g_limit.load(); }
uint64_t CDesignMemoryBudget::SetLimit(uint64_t bytes) { return g_limit.exchange(bytes); }
