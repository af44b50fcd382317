// The CAN switches handler's fixed identity and event routing.
#include <gtest/gtest.h>

#include <memory>

#include "SharedLib/testing/TraceCapture.h"
#include "devices/handlers/CANSwitchesDeviceHandler.h"
#include "devices/j1939handler/IdentificationStates.h"
#include "devices/testing/J1939DeviceHandlerTestBench.h"
#include "devices/testing/ScriptedJ1939Peer.h"
#include "devices/testing/SwitchTestServices.h"

namespace {

using testing_can::CJ1939DeviceHandlerTestBench;
using testing_can::CScriptedJ1939Peer;

J1939_NAME BoxName() {
  J1939::NameFields fields;
  fields.identityNumber = 5;
  fields.manufacturerCode = 139;
  fields.industryGroup = 3;
  fields.function = 0x42;
  fields.arbitraryAddressCapable = true;
  return J1939::MakeName(fields);
}

class CANSwitchesWords : public ::testing::Test {
 protected:
  void Make() { m_pHandler = std::make_unique<CCANSwitchesDeviceHandler>(m_bench.m_controlBox, false); }
  testing_can::CSwitchTestServicesScope m_services;
  CTraceCapture m_trace{ETraceCaptureDebug::DebugLinesOn};
  CJ1939DeviceHandlerTestBench m_bench;
  std::unique_ptr<CCANSwitchesDeviceHandler> m_pHandler;
};

TEST_F(CANSwitchesWords, TheIdentityTakesOptionFlag1AndTheFeatureStateOutsideDemonstration) {
  m_services.m_pServices->m_mapFeatures[83] = 2;
  Make();
  const CDeviceHandlerConnectionInfo& info = m_pHandler->GetConnectionInfo();
  EXPECT_EQ(info.m_bOptionFlag, 1);
  EXPECT_EQ(info.m_nExpectation, 2);
  EXPECT_FALSE(info.m_bAssumedPresent);
  EXPECT_EQ(info.m_requiredVersions.m_application, CSoftwareVersion::UnknownTwoPart());
  EXPECT_EQ(m_pHandler->GetNAMETemplate() & 0x1FFFFF, 0u);  // identity number 0
}

TEST_F(CANSwitchesWords, AClaimGoesToTheVersionStateWithoutTheBaseLine) {
  Make();
  CScriptedJ1939Peer box(m_bench, 47, BoxName());
  box.Claim();
  EXPECT_EQ(m_pHandler->GetCurrentStateName(), "CGetSoftwareVersionState");
  EXPECT_FALSE(m_trace.Contains("eDeviceConfiguringStateEvent"));
}

TEST_F(CANSwitchesWords, AnOldOrMissingVersionEndsInConfigurationFailed) {
  Make();
  CScriptedJ1939Peer box(m_bench, 47, BoxName());
  box.Claim();
  ASSERT_EQ(m_pHandler->GetCurrentStateName(), "CGetSoftwareVersionState");
  box.Run(4100);  // no version reply within 4000 ms
  EXPECT_EQ(m_pHandler->GetCurrentStateName(), "CConfigFailedState");
  EXPECT_EQ(m_pHandler->GetConnectionInfo().m_nConnectionState, 2);
}

}  // namespace
