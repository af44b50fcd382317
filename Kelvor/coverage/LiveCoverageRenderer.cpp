/*
 * Keeps one atomic pointer to the current renderer, shared between threads without a lock.
 */
#include "Kelvor/coverage/LiveCoverageRenderer.h"

#include <atomic>

#include "SharedLib/threads/WorkerThread.h"

namespace {

std::atomic<CWorkerThread*> g_pLive{nullptr};

}  // namespace

void SetLiveCoverageRenderer(CWorkerThread* renderer) { g_pLive = renderer; }

// On a mismatch the exchange overwrites only the local parameter, never the slot.
void ClearLiveCoverageRenderer(CWorkerThread* renderer) { g_pLive.compare_exchange_strong(renderer, nullptr); }

HANDLE GetLiveCoverageRendererThread() {
  CWorkerThread* renderer = g_pLive.load();
  return renderer ? renderer->GetThreadHandle() : nullptr;
}
