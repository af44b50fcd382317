/*
 * Passes each written grid cell on to the registered listeners, with one process-wide lock
 * guarding the list. A thread that brackets its writes with LockRenderIteratorRegistry and
 * UnlockRenderIteratorRegistry holds that lock and every listener's own, and a per-thread depth
 * then routes its notifications to the Held callbacks. Outside a bracket each notification takes
 * the registry lock itself. The registry lock comes before the listeners' locks.
 */
#include "Kelvor/coverage/CellChangeListeners.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// Never deleted, so it stays usable during static destruction. It is recursive because a thread
// inside a bracket may enter the functions here that lock again.
std::recursive_mutex& RegistryLock() {
  static auto* lock = new std::recursive_mutex;
  return *lock;
}

std::vector<CCellChangeListener*>& Registry() {
  static auto* listeners = new std::vector<CCellChangeListener*>;
  return *listeners;
}

// How deep this thread holds the registry lock through LockRenderIteratorRegistry, which also
// holds every listener's lock: a cell written meanwhile needs neither lock again.
thread_local int t_nRegistryHeld = 0;

}  // namespace

void RegisterRenderIterator(CCellChangeListener* listener) {
  std::lock_guard<std::recursive_mutex> guard(RegistryLock());
  Registry().push_back(listener);
}

// A listener that isn't registered leaves the list unchanged. Callbacks must not come here: the
// recursive lock would admit them while a loop walks the vector.
void UnregisterRenderIterator(CCellChangeListener* listener) {
  std::lock_guard<std::recursive_mutex> guard(RegistryLock());
  auto& listeners = Registry();
  listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

void NotifyRenderIterators(CGridModel* model, CCommonBlock& block, WORD column, WORD row, BYTE* cell) {
  if (t_nRegistryHeld > 0) {
    for (CCellChangeListener* listener : Registry()) listener->NoteCellChangedHeld(model, block, column, row, cell);
    return;
  }
  std::lock_guard<std::recursive_mutex> guard(RegistryLock());
  for (CCellChangeListener* listener : Registry()) listener->NoteCellChanged(model, block, column, row, cell);
}

void NotifyRenderIteratorsOfCells(CGridModel* model, CCommonBlock& block, const SCellChange* cells, size_t count) {
  if (count == 0) return;
  if (t_nRegistryHeld > 0) {
    for (CCellChangeListener* listener : Registry()) listener->NoteCellsChangedHeld(model, block, cells, count);
    return;
  }
  std::lock_guard<std::recursive_mutex> guard(RegistryLock());
  for (CCellChangeListener* listener : Registry()) {
    // One lock covers the listener's whole batch.
    listener->LockUpdates();
    listener->NoteCellsChangedHeld(model, block, cells, count);
    listener->UnlockUpdates();
  }
}

bool IsRenderIteratorRegistryHeld() { return t_nRegistryHeld > 0; }

void LockRenderIteratorRegistry() {
  // The list must not change before the matching unlock, or a listener would get UnlockUpdates
  // without LockUpdates.
  RegistryLock().lock();
  for (CCellChangeListener* listener : Registry()) listener->LockUpdates();
  ++t_nRegistryHeld;
}

void UnlockRenderIteratorRegistry() {
  --t_nRegistryHeld;
  for (CCellChangeListener* listener : Registry()) listener->UnlockUpdates();
  RegistryLock().unlock();
}

void ForgetGridModelInRenderIterators(CGridModel* model) {
  std::lock_guard<std::recursive_mutex> guard(RegistryLock());
  for (CCellChangeListener* listener : Registry()) listener->ForgetGridModel(model);
}
