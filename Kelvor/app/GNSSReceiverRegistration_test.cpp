#include "Kelvor/app/GNSSReceiverRegistration.h"

#include <gtest/gtest.h>

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"

namespace {
using namespace regid;

TEST(GNSSReceiverRegistration, HandlersAreAnsweredFromTheMachineConfiguration) {
  CMachineTestRegistry registry(24);
  registry.SetByte(ESection::eMachineApplication, MachineApplication::MastSensorType, 1);
  EXPECT_FALSE(GetGNSSReceiverMachineFacts().m_bTwoGNSSReceivers) << "not registered yet";

  RegisterGNSSReceiverServices(1);
  CGNSSReceiverMachineFacts facts = GetGNSSReceiverMachineFacts();
  EXPECT_TRUE(facts.m_bTwoGNSSReceivers);
  EXPECT_TRUE(facts.m_bAssumedPresent) << "demonstration";
  EXPECT_EQ(facts.m_nMasterExpectation, GetMachineFeatureState(1));
  EXPECT_EQ(facts.m_nSlaveExpectation, GetMachineFeatureState(2));
  EXPECT_EQ(facts.m_dwAutoControlsState, QueryControlsState(0));
  EXPECT_FALSE(facts.m_bAlternativeFlag);
  EXPECT_FALSE(facts.m_bTiltOutput);

  // Where the mast is mounted, for one or two receivers or a total station.
  const struct { int location, mount; } mounts[] = {{2, 2}, {3, 3}, {7, 3}, {4, 4}, {1, 1}, {5, 1}, {6, 1}, {0, 0}};
  for (int mastSensor : {1, 2, 3}) {
    registry.SetByte(ESection::eMachineApplication, MachineApplication::MastSensorType, mastSensor);
    for (const auto& m : mounts) {
      registry.SetByte(ESection::eDimensions, Dimensions::CurrentMastMountingLocation, m.location);
      facts = GetGNSSReceiverMachineFacts();
      EXPECT_EQ(facts.m_nMasterReceiverMount, m.mount) << mastSensor << " " << m.location;
      EXPECT_EQ(facts.m_bTwoGNSSReceivers, mastSensor == 1);
      EXPECT_EQ(facts.m_bMastSensorType2Or3, mastSensor != 1);
    }
  }
  // 2D masts: the side of the one fitted mast.
  registry.SetByte(ESection::eMachineApplication, MachineApplication::MastSensorType, 4);
  registry.SetByte(ESection::eDimensions, Dimensions::CurrentLeftMastType, 0);
  registry.SetByte(ESection::eDimensions, Dimensions::CurrentRightMastType, 2);
  EXPECT_EQ(GetGNSSReceiverMachineFacts().m_nMasterReceiverMount, 2);
  registry.SetByte(ESection::eDimensions, Dimensions::CurrentLeftMastType, 2);
  EXPECT_EQ(GetGNSSReceiverMachineFacts().m_nMasterReceiverMount, 1);

  // The alternative receiver set-up: a dozer with a 2D mast and no blade cross-slope sensor.
  registry.SetMachineType(23);
  registry.SetByte(ESection::eMachineApplication, MachineApplication::MastSensorType, 4);
  for (bool crossSlope : {false, true}) {
    registry.Set(ESection::eMachineApplication, MachineApplication::UsingBladeCrossSlopeSensor, crossSlope);
    RecreateMachine();
    EXPECT_EQ(GetGNSSReceiverMachineFacts().m_bAlternativeReceiverSetup, !crossSlope);
  }

  // A reported offset reaches the machine's phase-centre store, which recalculates on a change.
  const C3DCoord before = GetAntennaPhaseCentreOffset(2);
  StoreGNSSAntennaOffset(2, 0, 0, 0.0421);
  EXPECT_EQ(GetAntennaPhaseCentreOffset(2).z, 0.0421);
  EXPECT_TRUE(registry.Log().Contains("APCs have changed (trigger from 2)"));
  SetAntennaPhaseCentreOffset(2, before.x, before.y, before.z);

  UnregisterGNSSReceiverServices();
  EXPECT_FALSE(GetGNSSReceiverMachineFacts().m_bAssumedPresent);
  RegisterGNSSReceiverServices(0);
  EXPECT_FALSE(GetGNSSReceiverMachineFacts().m_bAssumedPresent);
  UnregisterGNSSReceiverServices();
}

}  // namespace
