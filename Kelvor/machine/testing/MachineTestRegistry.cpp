/*
 * Puts a test's own registry in the application's place, writes the machine type into it and
 * builds the sections for that type; the destructor takes the registration back.
 */
#include "Kelvor/machine/testing/MachineTestRegistry.h"

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineQueries.h"

CMachineTestRegistry::CMachineTestRegistry(int machineType) {
  SetApplicationRegistry(&m_registry);
  SetMachineType(machineType);
}

CMachineTestRegistry::~CMachineTestRegistry() {
  // The machine goes while the registry is still registered and alive; m_registry itself is
  // destroyed after this body.
  DeleteMachine();
  SetMachineDeviceServices(nullptr);
  SetApplicationRegistry(nullptr);
}

void CMachineTestRegistry::SetMachineType(int machineType) {
  m_registry.ValidateEntries(false);
  WriteByte(ESection::eMachine, regid::Machine::MachineType, static_cast<BYTE>(machineType), eLogNever);
  m_registry.BuildSections(machineType, false);
  m_registry.ValidateEntries(false);
}

void SelectExcavatorBucket(const std::string& name) {
  store::CKeyID<std::string> key;
  if (!key.Find(store::GetAppSettings(), "Machine.Dimensions.Hex.ExcavatorBucketName"))
    key.Initialise(store::GetAppSettings(), "Machine.Dimensions.Hex.ExcavatorBucketName",
                   store::MakeTextKeyAttributes(""));
  key.SetValue(name, nullptr);
}
