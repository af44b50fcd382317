#include "ShellLib/LatestMessageStore.h"

#include <cstdlib>
#include <mutex>

static_assert(CLatestMessageStore::kTypeCount == 28, "the grade program keeps 28 message types");

namespace {

// Guards the store's creation and deletion. Not the static-creation lock of the bus: building the
// store subscribes it, which takes bus locks, and the static-creation lock is a leaf lock.
std::mutex& StoreLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

CLatestMessageStore* g_pStore = nullptr;
bool g_bExitHookRegistered = false;

void DeleteStoreAtExit() { DeleteLatestMessageStore(); }

}  // namespace

CLatestMessageStore* GetLatestMessageStore() {
  std::lock_guard<std::mutex> guard(StoreLock());
  if (!g_pStore) {
    g_pStore = new CLatestMessageStore;
    // Registered after the store subscribed, so that it runs before the exit hooks of the
    // subscriber lists it is listed in.
    if (!g_bExitHookRegistered) {
      std::atexit(&DeleteStoreAtExit);
      g_bExitHookRegistered = true;
    }
  }
  return g_pStore;
}

void DeleteLatestMessageStore() {
  std::lock_guard<std::mutex> guard(StoreLock());
  delete g_pStore;
  g_pStore = nullptr;
}

void ClearLatestMessages() { CLatestMessageStore::ClearRecords(); }
