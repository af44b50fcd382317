#include "Kavren/messages/LatestValues.h"

#include <cstdlib>
#include <mutex>

#include "ShellLib/LatestMessageStore.h"

namespace kavren {

namespace {

using CStore = KeepLatestMessage::CLatestStore<KeepLatestMessage::CPavingKeptTypes>;
static_assert(CStore::kTypeCount == 15, "the paving program keeps fifteen message types");

// Guards the store's creation and deletion (building it subscribes, which takes bus locks).
std::mutex& StoreLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

CStore* g_pStore = nullptr;
bool g_bExitHookRegistered = false;

void DeleteStoreAtExit() { DeleteLatestValueStore(); }

}  // namespace

void GetLatestValueStore() {
  std::lock_guard<std::mutex> guard(StoreLock());
  if (g_pStore) return;
  g_pStore = new CStore;
  // Registered after the store subscribed, so that it runs before the exit hooks of the
  // subscriber lists it is listed in.
  if (!g_bExitHookRegistered) {
    std::atexit(&DeleteStoreAtExit);
    g_bExitHookRegistered = true;
  }
}

bool HaveLatestValueStore() {
  std::lock_guard<std::mutex> guard(StoreLock());
  return g_pStore != nullptr;
}

void DeleteLatestValueStore() {
  std::lock_guard<std::mutex> guard(StoreLock());
  delete g_pStore;
  g_pStore = nullptr;
}

void ClearLatestValues() { CStore::ClearRecords(); }

}  // namespace kavren
