#include "settings/registry/RegistryHooks.h"

#include <atomic>
#include <mutex>

#include "settings/registry/Registry.h"
#include "settings/registry/SchemaDeclarers.h"

namespace {

// Reads a byte entry without the missing-entry log line: the facts are asked also of machines
// whose sections do not declare these entries.
bool ReadByte(CKelvorRegKey* key, const CRegEntryID& id, BYTE* value) {
  if (!key) return false;
  auto* entry = dynamic_cast<CRegEntry<BYTE>*>(key->FindEntry(id));
  if (!entry) return false;
  *value = entry->GetValue();
  return true;
}

BYTE MastSensorType(const CRegistry& registry) {
  BYTE type = 0;
  ReadByte(registry.GetMachineApplicationRegKey(), regid::MachineApplication::MastSensorType, &type);
  return type;
}

bool MastFitted(const CRegistry& registry, const CRegEntryID& currentMastType) {
  const BYTE sensor = MastSensorType(registry);
  if (sensor == 5) return true;
  BYTE type = 0;
  return sensor == 4 && ReadByte(registry.GetDimensionsRegKey(), currentMastType, &type) && type != 0;
}

const CRegistryMachineFacts g_defaultFacts;
std::atomic<const CRegistryMachineFacts*> g_facts{nullptr};

std::mutex g_hookLock;
std::function<bool()> g_developerMenu;
std::function<void(bool)> g_transientReset;
std::function<void()> g_designReset;

}  // namespace

bool CRegistryMachineFacts::HasElectricMasts(const CRegistry& registry) const {
  const BYTE sensor = MastSensorType(registry);
  return sensor == 4 || sensor == 5;
}

bool CRegistryMachineFacts::HasSingleMastAtLocation4(const CRegistry& registry) const {
  BYTE location = 0;
  return ReadByte(registry.GetDimensionsRegKey(), regid::Dimensions::MastMountingLocation, &location) &&
         location == 4;
}

bool CRegistryMachineFacts::IsLeftMastFitted(const CRegistry& registry) const {
  return MastFitted(registry, regid::Dimensions::CurrentLeftMastType);
}

bool CRegistryMachineFacts::IsRightMastFitted(const CRegistry& registry) const {
  return MastFitted(registry, regid::Dimensions::CurrentRightMastType);
}

int CRegistryMachineFacts::GetMastSideCode(const CRegistry& registry) const {
  return IsRightMastFitted(registry) && !IsLeftMastFitted(registry) ? 2 : 1;
}

bool CRegistryMachineFacts::HasLiftAndTiltValves(const CRegistry&) const { return false; }
bool CRegistryMachineFacts::HasTwoLiftValves(const CRegistry&) const { return false; }

bool CRegistryMachineFacts::HasLightbar(const CRegistry& registry) const {
  BYTE lightbar = 0;
  return ReadByte(registry.GetMachineApplicationRegKey(), regid::MachineApplication::Lightbar, &lightbar) &&
         lightbar != 0;
}

void SetRegistryMachineFacts(const CRegistryMachineFacts* facts) { g_facts = facts; }

const CRegistryMachineFacts& GetRegistryMachineFacts() {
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
