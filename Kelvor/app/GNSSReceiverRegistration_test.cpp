/*
 * Both tests register the GNSS receiver services and then work through the entry points the
 * receiver handlers use: the facts query, the antenna offset store and the status decoder. The
 * first changes settings in a test registry between queries and expects the next answer to follow,
 * because the facts are gathered anew at each query. The second decodes one status and looks for
 * the message box request it causes. Registration outlasts the scope that made it, so each test
 * withdraws the services before it ends.
 */
#include "Kelvor/app/GNSSReceiverRegistration.h"

#include <gtest/gtest.h>

#include "Kelvor/app/testing/FakeMainFrameHost.h"
#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "devices/handlers/ReceiverStatusDecoder.h"
#include "host/resources/ResourceModule.h"

namespace {
using namespace regid;

TEST(GNSSReceiverRegistration, HandlersAreAnsweredFromTheMachineConfiguration) {
  CMachineTestRegistry registry(24);
  registry.SetByte(ESection::eMachineApplication, MachineApplication::MastSensorType, 1);
  // Sensor type 1 is already stored and gives true once the services are registered, so false here
  // is the unregistered default, not a reading of the settings.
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
  // All three types take the mast location path, so the expected mount depends on the location
  // alone: 7 gives 3 like location 3, while 5 and 6 give 1. Type 1 means two receivers and types 2
  // and 3 set the other flag, so exactly one of the two flags is true in each pass.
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
  // With both masts fitted the condition "right and not left" fails, so the mount falls back to 1.
  registry.SetByte(ESection::eDimensions, Dimensions::CurrentLeftMastType, 2);
  EXPECT_EQ(GetGNSSReceiverMachineFacts().m_nMasterReceiverMount, 1);

  // The alternative receiver set-up: a dozer with a 2D mast and no blade cross-slope sensor.
  registry.SetMachineType(23);
  registry.SetByte(ESection::eMachineApplication, MachineApplication::MastSensorType, 4);
  for (bool crossSlope : {false, true}) {
    registry.Set(ESection::eMachineApplication, MachineApplication::UsingBladeCrossSlopeSensor, crossSlope);
    // This fact is a field of the machine object, not a setting read at the query, so the machine
    // is made again after each change of the setting.
    RecreateMachine();
    EXPECT_EQ(GetGNSSReceiverMachineFacts().m_bAlternativeReceiverSetup, !crossSlope);
  }

  // A reported offset reaches the machine's phase-centre store, which recalculates on a change.
  const C3DCoord before = GetAntennaPhaseCentreOffset(2);
  StoreGNSSAntennaOffset(2, 0, 0, 0.0421);
  EXPECT_EQ(GetAntennaPhaseCentreOffset(2).z, 0.0421);
  EXPECT_TRUE(registry.Log().Contains("APCs have changed (trigger from 2)"));
  // Puts the earlier offset back, so the test's 0.0421 does not stay in the store.
  SetAntennaPhaseCentreOffset(2, before.x, before.y, before.z);

  UnregisterGNSSReceiverServices();
  EXPECT_FALSE(GetGNSSReceiverMachineFacts().m_bAssumedPresent);
  // The run mode is captured at registration, so going from 1 to 0 takes a new registration.
  RegisterGNSSReceiverServices(0);
  EXPECT_FALSE(GetGNSSReceiverMachineFacts().m_bAssumedPresent);
  UnregisterGNSSReceiverServices();
}

// A receiver's base-station warning reaches the main window as a message box request.
TEST(GNSSReceiverRegistration, ReceiverStatusWarningsBecomeMessageBoxRequests) {
  CMachineTestRegistry registry(24);
  host::SetCurrentResourceModule(ui::testing::MakeStringModule({
      {1162, "Base Station Error"},
      {4200, "Unknown antenna."},
      {44, "Call the site manager.\n\n"},
      {20509, "Press OK to continue."},
  }));
  // The sink loads title 1162 and text 4200 by number when a warning arrives, so the string module
  // is set before the status is interpreted.
  RegisterGNSSReceiverServices(0);
  mainframe_testing::CBusRecorder recorder;
  CGPSReceiverStatus status;
  status.m_wStatusFlags = 0x1000;
  EXPECT_EQ(InterpretGNSSReceiverStatus(status, "Master", false), 0x1000);
  recorder.Drain();
  // Fatal on a mismatch, because the next line reads element 0.
  ASSERT_EQ(recorder.m_requests.size(), 1u);
  const CMessageBoxDetails& request = recorder.m_requests[0];
  EXPECT_EQ(request.m_strTitle, "Base Station Error");
  EXPECT_EQ(request.m_strText, "Unknown antenna.");
  EXPECT_EQ(request.m_strWhatToDo, "Call the site manager.\n\nPress OK to continue.");
  EXPECT_EQ(request.m_lIdentifier, 0);
  EXPECT_FALSE(request.m_bReplyWanted);
  UnregisterGNSSReceiverServices();
  host::SetCurrentResourceModule(nullptr);
}

}  // namespace
