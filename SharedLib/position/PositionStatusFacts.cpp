#include "SharedLib/position/PositionStatusFacts.h"

#include <atomic>
#include <mutex>

namespace {

const CPositionStatusFacts kDefaultFacts;

std::mutex g_servicesLock;
std::shared_ptr<const CPositionStatusServices> g_services;  // keeps the registered services alive
std::atomic<const CPositionStatusServices*> g_pServices{nullptr};

}  // namespace

void SetPositionStatusServices(std::shared_ptr<const CPositionStatusServices> services) {
  std::lock_guard<std::mutex> guard(g_servicesLock);
  g_pServices.store(services.get(), std::memory_order_release);
  g_services = std::move(services);
}

const CPositionStatusFacts& GetPositionStatusFacts() {
  // Services are replaced only at start-up and between tests, never while a cycle asks.
  const CPositionStatusServices* services = g_pServices.load(std::memory_order_acquire);
  return services ? services->GetFacts() : kDefaultFacts;
}
