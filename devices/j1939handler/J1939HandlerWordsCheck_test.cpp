// The J1939 device handler's parts checked against their described behaviour.
#include <gtest/gtest.h>

#include <vector>

#include "SharedLib/testing/TraceCapture.h"
#include "devices/j1939handler/BabbleStateWrapper.h"
#include "devices/j1939handler/IdentificationStates.h"
#include "devices/j1939handler/J1939DeviceHandler.h"
#include "devices/requests/Requests.h"
#include "devices/testing/J1939DeviceHandlerTestBench.h"
#include "devices/testing/TestFrames.h"

namespace {

using testing_can::CJ1939DeviceHandlerTestBench;

CJ1939Message Message(uint32_t id, std::initializer_list<uint8_t> bytes, DWORD time = 0) {
  CJ1939Message message = CJ1939Message::FromFrame(testing_can::MakeFrame(id, bytes));
  message.m_dwTime = time;
  return message;
}

class CRecordingMachine : public ST_State2<ST_TickSub, BB_J1939MessageSub> {
 public:
  unsigned HandleTick(int64_t) override { return kEventNone; }
  unsigned HandleJ1939Message(const BB_J1939MessageRecord& m) override {
    m_messages.push_back(m);
    return kEventNone;
  }
  std::vector<BB_J1939MessageRecord> m_messages;
};

class J1939HandlerWords : public ::testing::Test {
 protected:
  J1939HandlerWords() {
    bench.ReceiveAddressClaim(0x80, name);
    bench.Run(260);
    bench.TakeSent();
  }
  CTraceCapture trace;
  CJ1939DeviceHandlerTestBench bench;
  const J1939_NAME name = 0x0000810011600005ULL;
  CJ1939DeviceHandler handler{
      CDeviceHandlerConnectionInfo(30, {}, 0x80, "Pitch", 2, false, 0), bench.m_controlBox, name, 1u, nullptr, 2000};
  CRecordingMachine machine;
};

// Sends always go out at priority 6, whatever the command asks.
TEST_F(J1939HandlerWords, SendsGoOutAtPrioritySix) {
  CBabbleStateWrapper wrapper(&handler, &machine);
  wrapper.Start();
  const uint8_t byte = 7;
  EXPECT_EQ(SendJ1939(&wrapper, 0, 3, 0xEF00, 0x23, &byte, 1), 0);
  auto sent = bench.TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(J1939::PriorityOf(sent[0].id), 6);
  EXPECT_EQ(J1939::PduSpecificOf(sent[0].id), 0x80);
}

// The data page is part of the PGN the machine sees.
TEST_F(J1939HandlerWords, TheDataPageIsPartOfTheFedPgn) {
  CBabbleStateWrapper wrapper(&handler, &machine);
  wrapper.Start();
  // priority 3, data page 1, PF 0xFF, PS 0x12, from 0x80
  wrapper.FeedMessage(Message(0x0DFF1280, {0x00}));
  // priority 6, data page 1, PF 0xEF (PDU1) to 0xF6, from 0x80
  wrapper.FeedMessage(Message(0x19EFF680, {0x00}));
  ASSERT_EQ(machine.m_messages.size(), 2u);
  EXPECT_EQ(machine.m_messages[0].pgn, 0x1FF12);
  EXPECT_EQ(machine.m_messages[0].priority, 3);
  EXPECT_EQ(machine.m_messages[0].destination, 255);
  EXPECT_EQ(machine.m_messages[1].pgn, 0x1EF00);
  EXPECT_EQ(machine.m_messages[1].destination, 0xF6);
}

TEST_F(J1939HandlerWords, SetExpectationStoresAndPublishesIt) {
  bench.m_handlers.m_infos.Clear();
  handler.SetExpectation(1);
  ASSERT_GE(bench.m_handlers.m_infos.Count(), 1u);
  EXPECT_EQ(bench.m_handlers.m_infos.Last()->m_nExpectation, 1);
  EXPECT_EQ(handler.GetConnectionInfo().m_nExpectation, 1);
}

TEST_F(J1939HandlerWords, AnExpectingDataStateWithoutATimeOutNeverExpires) {
  handler.TransitionTo<CConfiguredExpectingDataState>(0u);
  for (int i = 0; i < 40; ++i) {  // the device keeps talking, so its stack does not lose it
    bench.Receive(0x18FF0080, {0x00});
    bench.Run(500);
  }
  EXPECT_EQ(handler.GetCurrentStateName(), "CConfiguredExpectingDataState");
}

// Entering a configuring state shows "Configuring" only for a device whose state is not set yet.
TEST_F(J1939HandlerWords, ConfiguringIsShownOnlyFromNotFound) {
  handler.TransitionTo<CConfiguredState>();
  bench.m_handlers.m_infos.Clear();
  handler.TransitionTo<CConfiguringState>();
  EXPECT_TRUE(bench.m_handlers.m_infos.Messages().empty());
  EXPECT_EQ(handler.GetConnectionInfo().m_nConnectionState, 3);
  handler.TransitionTo<CInitialState>();
  EXPECT_TRUE(bench.m_handlers.m_infos.Messages().empty());  // the initial state does not publish
  EXPECT_EQ(handler.GetConnectionInfo().m_nConnectionState, 0);
  handler.TransitionTo<CConfiguringState>();
  EXPECT_EQ(bench.m_handlers.m_infos.States(), std::vector<int32_t>{1});
}

TEST_F(J1939HandlerWords, TheInitialStateForgetsTheReportedVersions) {
  handler.GetMutableConnectionInfo().SetSoftwareVersion({{0xFFFE, 2, 30}, {0xFFFE, 1, 0}});
  handler.TransitionTo<CInitialState>();
  EXPECT_EQ(handler.GetConnectionInfo().m_softwareVersions.m_application, CSoftwareVersion::UnknownTwoPart());
  EXPECT_EQ(handler.GetConnectionInfo().m_softwareVersions.m_loader, CSoftwareVersion::UnknownTwoPart());
}

// Replies are recognised only on data page 0.
TEST_F(J1939HandlerWords, IdentificationRepliesOnDataPage1AreIgnored) {
  handler.GetMutableConnectionInfo().m_bPreferredAddress = 255;
  handler.TransitionTo<CGetPCFriendState>();
  // priority 6, data page 1, PGN 0xFFCA from 0x80: a friend reply with a good checksum
  EXPECT_EQ(handler.GetCurrentStateAs<CGetPCFriendState>()->OnMessageReceived(
                Message(0x19FFCA80, {0x49, 0x80, 0x07, 0x50, 0x60, 0x00, 0x00, 0x80})),
            0);
  handler.TransitionTo<CGetSoftwareIdState>();
  EXPECT_EQ(
      handler.GetCurrentStateAs<CGetSoftwareIdState>()->OnMessageReceived(Message(0x19FEDA80, {0x01, 0x41, 0x42})), 0);
  handler.TransitionTo<CGetSoftwareVersionState>();
  EXPECT_EQ(handler.GetCurrentStateAs<CGetSoftwareVersionState>()->OnMessageReceived(
                Message(0x19FFCA80, {0x21, 0x03, 0x02, 0x1E, 0x01, 0x00, 0xFF, 0xFF})),
            0);
  EXPECT_EQ(handler.GetConnectionInfo().m_bPreferredAddress, 255);
}

TEST_F(J1939HandlerWords, AVersionReplyStoresTheEcuAndTheTwoPartVersions) {
  handler.TransitionTo<CGetSoftwareVersionState>();
  // 0x21, ECU 3, application 2.30, loader 1.5, 2 unused
  handler.GetCurrentStateAs<CGetSoftwareVersionState>()->OnMessageReceived(
      Message(0x18FFCA80, {0x21, 0x03, 0x02, 0x1E, 0x01, 0x05, 0xFF, 0xFF}));
  EXPECT_EQ(handler.GetConnectionInfo().m_bPreferredAddress, 3);
  EXPECT_EQ(handler.GetConnectionInfo().m_softwareVersions.m_application, CSoftwareVersion(0xFFFE, 2, 30));
  EXPECT_EQ(handler.GetConnectionInfo().m_softwareVersions.m_loader, CSoftwareVersion(0xFFFE, 1, 5));
}

}  // namespace
