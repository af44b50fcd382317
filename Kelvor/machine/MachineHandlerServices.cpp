/*
 * Connects the device layer to the machine queries. Registering hands over one shared service
 * object and one plain function, and each later question is passed on to the query functions when
 * it is asked. The run mode is the only value held here, copied at registration. The answers
 * therefore follow the configuration without registering again, while a new run mode would need a
 * new object.
 */
#include "Kelvor/machine/MachineHandlerServices.h"

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "devices/framework/DeviceHandlerServices.h"
#include "devices/handlers/LiftSensorServices.h"
#include "settings/schema/ProgramFacts.h"

namespace {

class CMachineHandlerServices : public CDeviceHandlerServices {
 public:
  explicit CMachineHandlerServices(int runMode) : m_nRunMode(runMode) {}
  int GetFeatureState(int featureId) override { return GetMachineFeatureState(featureId); }
  int GetMachineType() override { return ReadMachineType(); }
  // The leading :: is needed: without it the name would find this member again and the call would
  // recurse without end.
  bool IsTindrellEnabled() override { return ::IsTindrellEnabled(); }
  int GetRunMode() override { return m_nRunMode; }
  int GetSystemTypeFlag() override { return ::GetSystemTypeFlag() ? 1 : 0; }
  std::shared_ptr<const CDeviceHandlerConnectionInfo> FindDeviceHandlerInfo(int systemDevice) override {
    return ::FindDeviceHandlerInfo(systemDevice);
  }
  double GetVerticalOnGradeDeadband() override {
    // The factor follows the same test that picks the threshold's key, so 0.02 gives 10 on a grade
    // tolerance machine and 20 on others.
    return GetVerticalOnGradeThreshold() * (IsGradeToleranceMachine() ? 500.0 : 1000.0);
  }

 private:
  const int m_nRunMode;
};

CLiftSensorMachineFacts ReadLiftSensorMachineFacts() {
  CLiftSensorMachineFacts facts;
  facts.m_nMastSensorType = GetMastSensorType();
  facts.m_nCurrentLeftMastType = ReadByte(ESection::eDimensions, regid::Dimensions::CurrentLeftMastType);
  facts.m_nCurrentRightMastType = ReadByte(ESection::eDimensions, regid::Dimensions::CurrentRightMastType);
  facts.m_nCurrentMastMountingLocation = GetCurrentMastMountingLocation();
  // One pointer serves both reads; without a machine the two fields keep their defaults.
  const std::shared_ptr<const CMachine> machine = GetMachine();
  if (machine) {
    facts.m_nMastMountingLocation = machine->m_nMastMountingLocation;
    facts.m_bGNSSAntennaOnMast = machine->m_bIsGNSSSystem;
  }
  // The same 2D or 3D form of the vertical guidance keys as the guidance settings read.
  facts.m_bIs3DSystem = Is3DSystem();
  return facts;
}

}  // namespace

void RegisterMachineHandlerServices(int runMode) {
  SetDeviceHandlerServices(std::make_shared<CMachineHandlerServices>(runMode));
  SetLiftSensorMachineFacts(ReadLiftSensorMachineFacts);
}

void UnregisterMachineHandlerServices() {
  SetLiftSensorMachineFacts(nullptr);
  SetDeviceHandlerServices(nullptr);
}
