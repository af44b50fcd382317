/*
 * Keeps one process-wide pointer; the release store and acquire load let another thread see
 * everything written to the registry before it was registered.
 */
#include "SharedLib/app/RegistryAccessor.h"

#include <atomic>

namespace {
std::atomic<CRegistry*> g_pRegistry{nullptr};
}  // namespace

CRegistry* GetRegistry() { return g_pRegistry.load(std::memory_order_acquire); }

void SetApplicationRegistry(CRegistry* registry) { g_pRegistry.store(registry, std::memory_order_release); }
