/*
 * Keeps one process-wide factory behind a mutex; setting it swaps and returns the previous one,
 * and getting it returns a copy that the caller can run outside the lock.
 */
#include "devices/iomanager/GNCDeviceManager.h"

#include <mutex>

namespace {

std::mutex g_factoryLock;
CGNCDeviceManagerFactory g_factory;

}  // namespace

CGNCDeviceManagerFactory SetGNCDeviceManagerFactory(CGNCDeviceManagerFactory factory) {
  std::lock_guard<std::mutex> guard(g_factoryLock);
  std::swap(g_factory, factory);
  return factory;
}

CGNCDeviceManagerFactory GetGNCDeviceManagerFactory() {
  std::lock_guard<std::mutex> guard(g_factoryLock);
  return g_factory;
}
