/*
 * Holds process-wide callbacks and a pointer to the machine facts, so that the settings code can
 * call upwards without knowing their owners. Each callback is copied under the one mutex and run
 * after it is released, so a callback may itself register or run hooks without deadlock.
 */
#include "settings/registry/RegistryHooks.h"

#include <atomic>
#include <mutex>

namespace {

const CRegistryMachineFacts g_defaultFacts;
std::atomic<const CRegistryMachineFacts*> g_facts{nullptr};

std::mutex g_hookLock;
std::function<bool()> g_developerMenu;
std::function<void(bool)> g_transientReset;
std::function<void()> g_designReset;

}  // namespace

void SetRegistryMachineFacts(const CRegistryMachineFacts* facts) { g_facts = facts; }

const CRegistryMachineFacts& GetRegistryMachineFacts() {
  // One load into a local: a second load could give null after the test if another thread
  // unregisters in between.
  const CRegistryMachineFacts* facts = g_facts;
  return facts ? *facts : g_defaultFacts;
}

void SetDeveloperMenuEnabledHook(std::function<bool()> hook) {
  std::lock_guard<std::mutex> lock(g_hookLock);
  g_developerMenu = std::move(hook);
}

bool IsDeveloperMenuEnabled() {
  std::function<bool()> hook;
  {
    std::lock_guard<std::mutex> lock(g_hookLock);
    hook = g_developerMenu;
  }
  // Calling an empty std::function throws std::bad_function_call, so the test for one comes first.
  return hook && hook();
}

void SetVerticalGuidanceResetHooks(std::function<void(bool partial)> transient, std::function<void()> design) {
  std::lock_guard<std::mutex> lock(g_hookLock);
  g_transientReset = std::move(transient);
  g_designReset = std::move(design);
}

void SetDesignVerticalGuidanceResetHook(std::function<void()> design) {
  std::lock_guard<std::mutex> lock(g_hookLock);
  g_designReset = std::move(design);
}

void ResetTransientVerticalGuidanceKeys(bool partial) {
  std::function<void(bool)> hook;
  {
    std::lock_guard<std::mutex> lock(g_hookLock);
    hook = g_transientReset;
  }
  if (hook) hook(partial);
}

void ResetDesignVerticalGuidanceKeys() {
  std::function<void()> hook;
  {
    std::lock_guard<std::mutex> lock(g_hookLock);
    hook = g_designReset;
  }
  if (hook) hook();
}
