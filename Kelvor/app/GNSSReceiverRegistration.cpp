#include "Kelvor/app/GNSSReceiverRegistration.h"

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineQueries.h"
#include "SharedLib/platform/ResourceString.h"
#include "ShellLib/MessageBoxDetails.h"
#include "devices/handlers/ReceiverStatusDecoder.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/schema/MachineCodes.h"

int GetMasterReceiverMount() {
  // Without a 3D mast sensor the receiver takes the side of the one fitted mast.
  if (!Is3DMastSensor()) return IsRightMastFitted() && !IsLeftMastFitted() ? 2 : 1;
  return MastMountingCodeForLocation(GetCurrentMastMountingLocation());
}

CGNSSReceiverMachineFacts ReadGNSSReceiverMachineFacts(int runMode) {
  CGNSSReceiverMachineFacts facts;
  const int mastSensor = GetMastSensorType();
  facts.m_bTwoGNSSReceivers = IsDualGNSS();
  facts.m_dwAutoControlsState = QueryControlsState(0);
  // The application-wide alternative flag and the developer's tilt-output switch have no
  // writer in this program: both stay off.
  facts.m_bAlternativeFlag = false;
  facts.m_bTiltOutput = false;
  // A towed scraper with four valves, or a dozer with a 2D mast and no blade cross-slope sensor.
  const std::shared_ptr<const CMachine> machine = GetMachine();
  facts.m_bAlternativeReceiverSetup = machine && machine->m_bIsDozerCrossSlopeFromMast;
  facts.m_nMasterReceiverMount = GetMasterReceiverMount();
  facts.m_nMasterExpectation = GetMachineFeatureState(1);
  facts.m_nSlaveExpectation = GetMachineFeatureState(2);
  facts.m_bAssumedPresent = runMode == 1;
  facts.m_bMastSensorType2Or3 = mastSensor == eSingleGNSS || mastSensor == eTotalStation;
  return facts;
}

void RegisterGNSSReceiverServices(int runMode) {
  SetGNSSReceiverMachineFacts([runMode] { return ReadGNSSReceiverMachineFacts(runMode); });
  SetGNSSAntennaOffsetStore([](int unit, double x, double y, double z) { SetAntennaPhaseCentreOffset(unit, x, y, z); });
  SetReceiverStatusWarningSink([](UINT titleId, UINT textId, const std::string& whatToDo) {
    PublishMessageBoxDetails(LoadResourceString(titleId), LoadResourceString(textId), whatToDo, 0, false, false);
  });
}

void UnregisterGNSSReceiverServices() {
  SetReceiverStatusWarningSink(nullptr);
  SetGNSSAntennaOffsetStore(nullptr);
  SetGNSSReceiverMachineFacts(nullptr);
}
