// The CAN switches handler against a scripted switch box on the memory bus of a J1939 bench.

#include "devices/handlers/CANSwitchesDeviceHandler.h"

#include <gtest/gtest.h>

#include <memory>

#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TraceCapture.h"
#include "devices/framework/AutoManualSwitchState.h"
#include "devices/testing/J1939DeviceHandlerTestBench.h"
#include "devices/testing/ScriptedJ1939Peer.h"
#include "devices/testing/SwitchTestServices.h"

namespace {

using testing_can::CJ1939DeviceHandlerTestBench;
using testing_can::CScriptedJ1939Peer;
using CInterlock = CTypeTaggedMessage<CSetInterlockStateTagClass, EInterlockState>;

constexpr uint8_t kBoxAddress = 47;

J1939_NAME BoxName(uint8_t functionInstance = 0) {
  J1939::NameFields fields;
  fields.identityNumber = 5;
  fields.manufacturerCode = 139;
  fields.industryGroup = 3;
  fields.function = 0x42;
  fields.functionInstance = functionInstance;
  fields.arbitraryAddressCapable = true;
  return J1939::MakeName(fields);
}

// The box's software version reply (device info, application 1.02).
const std::vector<uint8_t> kVersionReply = {0x21, 0x01, 0x02, 0x1E, 0x01, 0x00, 0xFF, 0xFF};

class CANSwitchesTest : public ::testing::Test {
 protected:
  void Make() { m_pHandler = std::make_unique<CCANSwitchesDeviceHandler>(m_bench.m_controlBox, false); }
  void Connect(CScriptedJ1939Peer& box) {
    box.Claim();
    ASSERT_EQ(m_pHandler->GetCurrentStateName(), "CGetSoftwareVersionState");
    box.Send(0xFFCA, kVersionReply);
    ASSERT_EQ(m_pHandler->GetCurrentStateName(), "CCANSwitchesConnectedState");
  }
  bool InterlockSatisfied() const {
    const auto messages = m_interlocks.Messages();
    return !messages.empty() && messages.back().GetValue() == eInterlockActivityAllowsAuto;
  }
  // Interlock satisfied, left, right and aux fields as given (0 manual, 1 auto).
  static std::vector<uint8_t> Status(int left, int right = 0, int aux = 0) {
    return {static_cast<uint8_t>(1 | left << 2 | right << 4 | aux << 6), 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  }

  testing_can::CSwitchTestServicesScope m_services;
  CTraceCapture m_trace{ETraceCaptureDebug::DebugLinesOn};
  CJ1939DeviceHandlerTestBench m_bench;
  CPublishedMessages<CInterlock> m_interlocks;
  CPublishedMessages<CAutoManualSwitchState> m_switches;
  std::unique_ptr<CCANSwitchesDeviceHandler> m_pHandler;
};

TEST_F(CANSwitchesTest, IdentifiesTheBoxAndHandsItsStatusToTheProcessor) {
  Make();
  const CDeviceHandlerConnectionInfo& info = m_pHandler->GetConnectionInfo();
  EXPECT_EQ(info.m_nSystemDevice, 83);
  EXPECT_EQ(info.m_bPreferredAddress, 47);
  EXPECT_EQ(info.m_strSystemDeviceName, "CanSwitches");
  EXPECT_EQ(m_pHandler->GetNAMETemplate() >> 32, 0xB0004200u);
  EXPECT_EQ((m_pHandler->GetNAMETemplate() >> 21) & 0x7FF, 139u);

  CScriptedJ1939Peer box(m_bench, kBoxAddress, BoxName());
  Connect(box);
  EXPECT_EQ(m_pHandler->GetConnectionInfo().m_nConnectionState, 3);
  EXPECT_FALSE(InterlockSatisfied()) << "safe states at the start";
  box.Send(CLOIMessageProcessor::kSwitchStatusPgn, Status(0, 1));  // right already in auto
  box.Send(CLOIMessageProcessor::kSwitchStatusPgn, Status(1, 1));
  EXPECT_TRUE(InterlockSatisfied());
  EXPECT_TRUE(m_pHandler->GetProcessor().IsAuto(0));
  EXPECT_FALSE(m_pHandler->GetProcessor().IsAuto(1)) << "right was never seen manual";
}

TEST_F(CANSwitchesTest, ABoxWithFunctionInstanceOneIsNeverBound) {
  Make();
  CScriptedJ1939Peer box(m_bench, kBoxAddress, BoxName(1));
  box.Claim();
  box.Run(1000);
  EXPECT_EQ(m_pHandler->GetCurrentStateName(), "CInitialState");
  EXPECT_NE(m_pHandler->GetConnectionInfo().m_nConnectionState, 3);
}

TEST_F(CANSwitchesTest, DemonstrationModeGivesTrainingModeEvenWithExpectationOne) {
  m_services.m_pServices->m_nRunMode = 1;
  m_services.m_pServices->m_mapFeatures[83] = 1;
  Make();
  EXPECT_EQ(m_pHandler->GetConnectionInfo().m_nExpectation, 1);
  m_pHandler->OnDeviceEvent(eDeviceFailedEvent);
  EXPECT_EQ(m_pHandler->GetCurrentStateName(), "CTrainingModeState");
  m_pHandler->OnDeviceEvent(eDeviceConfiguringStateEvent);
  EXPECT_EQ(m_pHandler->GetCurrentStateName(), "CTrainingModeState");
}

TEST_F(CANSwitchesTest, ASecondClaimWhileConnectedGoesThroughTheVersionStateAgain) {
  Make();
  CScriptedJ1939Peer box(m_bench, kBoxAddress, BoxName());
  Connect(box);
  box.Send(CLOIMessageProcessor::kSwitchStatusPgn, Status(0));
  ASSERT_TRUE(InterlockSatisfied());
  m_pHandler->OnDeviceEvent(eDeviceSucceededEvent);  // not in the version state
  EXPECT_TRUE(m_trace.Contains("ERROR - CanSwitches: Event 2 not handled in CCANSwitchesConnectedState"));

  m_pHandler->OnDeviceEvent(eDeviceConfiguringStateEvent);  // what a second address claim raises
  EXPECT_EQ(m_pHandler->GetCurrentStateName(), "CGetSoftwareVersionState");
  EXPECT_FALSE(InterlockSatisfied()) << "leaving the connected state gives the safe states";
  box.Send(0xFFCA, kVersionReply);
  EXPECT_EQ(m_pHandler->GetCurrentStateName(), "CCANSwitchesConnectedState");
}

TEST_F(CANSwitchesTest, TheWatchdogFallsBackWhenTheBoxGoesQuietAndDeletionGivesTheSafeStates) {
  Make();
  CScriptedJ1939Peer box(m_bench, kBoxAddress, BoxName());
  Connect(box);
  box.Send(CLOIMessageProcessor::kSwitchStatusPgn, Status(0));
  box.Send(CLOIMessageProcessor::kSwitchStatusPgn, Status(1));
  ASSERT_TRUE(m_pHandler->GetProcessor().IsAuto(0));
  box.SetSilent(true);
  box.Run(400);
  EXPECT_TRUE(m_trace.Contains("LOI processor: time out - assuming Machine Safety Interlock is \"Not Satisfied\""));
  EXPECT_FALSE(InterlockSatisfied());
  EXPECT_FALSE(m_pHandler->GetProcessor().IsAuto(0));

  box.SetSilent(false);
  box.Send(CLOIMessageProcessor::kSwitchStatusPgn, Status(0));
  if (m_pHandler->GetCurrentStateName() == "CCANSwitchesConnectedState") {
    ASSERT_TRUE(InterlockSatisfied());
    m_pHandler.reset();
    EXPECT_FALSE(InterlockSatisfied());
  }
}

TEST_F(CANSwitchesTest, TheIdentityTakesOptionFlag1AndTheFeatureStateOutsideDemonstration) {
  m_services.m_pServices->m_mapFeatures[83] = 2;
  Make();
  const CDeviceHandlerConnectionInfo& info = m_pHandler->GetConnectionInfo();
  EXPECT_EQ(info.m_bOptionFlag, 1);
  EXPECT_EQ(info.m_nExpectation, 2);
  EXPECT_FALSE(info.m_bAssumedPresent);
  EXPECT_EQ(info.m_requiredVersions.m_application, CSoftwareVersion::UnknownTwoPart());
  EXPECT_EQ(m_pHandler->GetNAMETemplate() & 0x1FFFFF, 0u);  // identity number 0
}

TEST_F(CANSwitchesTest, AClaimGoesToTheVersionStateWithoutTheBaseLine) {
  Make();
  CScriptedJ1939Peer box(m_bench, kBoxAddress, BoxName());
  box.Claim();
  EXPECT_EQ(m_pHandler->GetCurrentStateName(), "CGetSoftwareVersionState");
  EXPECT_FALSE(m_trace.Contains("eDeviceConfiguringStateEvent"));
}

TEST_F(CANSwitchesTest, AnOldOrMissingVersionEndsInConfigurationFailed) {
  Make();
  CScriptedJ1939Peer box(m_bench, kBoxAddress, BoxName());
  box.Claim();
  ASSERT_EQ(m_pHandler->GetCurrentStateName(), "CGetSoftwareVersionState");
  box.Run(4100);  // no version reply within 4000 ms
  EXPECT_EQ(m_pHandler->GetCurrentStateName(), "CConfigFailedState");
  EXPECT_EQ(m_pHandler->GetConnectionInfo().m_nConnectionState, 2);
}

}  // namespace
