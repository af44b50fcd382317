#include "Kelvor/machine/MachineRegistryFacts.h"

#include <memory>

#include "Kelvor/machine/Machine.h"

namespace {
// Lives as long as the process, so that no reader of the registered facts outlives it.
const CMachineRegistryFacts g_facts;
}  // namespace

bool CMachineRegistryFacts::HasLiftAndTiltValves(const CRegistry&) const {
  const std::shared_ptr<const CMachine> machine = GetMachine();
  return machine && machine->m_bIsDozerLike;
}

bool CMachineRegistryFacts::HasTwoLiftValves(const CRegistry&) const {
  const std::shared_ptr<const CMachine> machine = GetMachine();
  return machine && machine->m_bIsOtherBladeMachine;
}

void RegisterMachineRegistryFacts() { SetRegistryMachineFacts(&g_facts); }

void UnregisterMachineRegistryFacts() {
  if (&GetRegistryMachineFacts() == &g_facts) SetRegistryMachineFacts(nullptr);
}
