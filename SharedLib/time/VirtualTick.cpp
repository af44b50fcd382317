#include "SharedLib/time/VirtualTick.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "host/kernel/Event.h"
#include "host/kernel/Tick.h"

namespace {

std::atomic<DWORD> g_dwVirtualTick{kInitialVirtualTick};
std::atomic<bool> g_bRunning{false};
std::atomic<bool> g_bDriven{false};

std::mutex& WaiterLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}
std::vector<HANDLE>& Waiters() {
  static std::vector<HANDLE>* waiters = new std::vector<HANDLE>;
  return *waiters;
}

}  // namespace

DWORD GetCurrentTickCount() {
  return g_bRunning.load(std::memory_order_acquire) ? g_dwVirtualTick.load(std::memory_order_acquire) : GetTickCount();
}

namespace virtual_tick {

void SetRunning(bool running, bool driven) {
  g_bDriven.store(running && driven, std::memory_order_release);
  g_bRunning.store(running, std::memory_order_release);
}

bool IsRunning() { return g_bRunning.load(std::memory_order_acquire); }
bool IsDriven() { return g_bDriven.load(std::memory_order_acquire); }

DWORD Get() { return g_dwVirtualTick.load(std::memory_order_acquire); }

void Set(DWORD tick) { g_dwVirtualTick.store(tick, std::memory_order_release); }

void Add(DWORD milliseconds) {
  g_dwVirtualTick.fetch_add(milliseconds, std::memory_order_acq_rel);
  if (!g_bDriven.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> guard(WaiterLock());
  for (HANDLE wake : Waiters()) SetEvent(wake);
}

void RegisterWaiter(HANDLE wakeEvent) {
  std::lock_guard<std::mutex> guard(WaiterLock());
  Waiters().push_back(wakeEvent);
}

void UnregisterWaiter(HANDLE wakeEvent) {
  std::lock_guard<std::mutex> guard(WaiterLock());
  auto& waiters = Waiters();
  auto it = std::find(waiters.begin(), waiters.end(), wakeEvent);
  if (it != waiters.end()) waiters.erase(it);
}

}  // namespace virtual_tick
