#include "devices/j1939handler/BabbleStateWrapper.h"

#include <gtest/gtest.h>

#include <vector>

#include "SharedLib/testing/TraceCapture.h"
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

// A protocol machine that shows what the wrapper gives it and does with its commands.
class CProbeMachine : public ST_State2<ST_TickSub, BB_J1939MessageSub> {
 public:
  unsigned HandleTick(int64_t now) override {
    m_ticks.push_back(now);
    return kEventNone;
  }
  // Byte 0 of the message says what to do: 1 send to 0x23, 2 finish done, 3 finish failed.
  unsigned HandleJ1939Message(const BB_J1939MessageRecord& m) override {
    m_messages.push_back(m);
    const uint8_t order = m.length > 0 ? m.data[0] : 0;
    if (order == 1) {
      const uint8_t data[3] = {0x11, 0x22, 0x33};
      m_sends.push_back(SendJ1939(GetSource(), m.time, 6, 0xEF00, 0x23, data, 3));
    }
    return order == 2 ? kEventDone : order == 3 ? kEventFailed : kEventNone;
  }
  std::vector<int64_t> m_ticks;
  std::vector<BB_J1939MessageRecord> m_messages;
  std::vector<int> m_sends;
};

class BabbleStateWrapperTest : public ::testing::Test {
 protected:
  BabbleStateWrapperTest() {
    bench.ReceiveAddressClaim(0x80, name);  // the device claims 0x80
    bench.Run(260);
    bench.TakeSent();
  }
  CTraceCapture trace;
  CJ1939DeviceHandlerTestBench bench;
  const J1939_NAME name = 0x0000810011600005ULL;
  CJ1939DeviceHandler handler{
      CDeviceHandlerConnectionInfo(30, {}, 0x80, "Pitch", 2, false, 0), bench.m_controlBox, name, 1u, nullptr, 2000};
  CProbeMachine machine;
};

TEST_F(BabbleStateWrapperTest, FeedsTheMachineInMicrosecondsAndSendsOnlyToTheDeviceOrEveryone) {
  ASSERT_EQ(handler.GetStack().GetPeerAddress(), 0x80);
  {
    CBabbleStateWrapper wrapper(&handler, &machine);
    wrapper.Start();
    EXPECT_TRUE(machine.IsActive());
    EXPECT_EQ(wrapper.FeedTime(1234), CBabbleStateWrapper::eRunning);
    EXPECT_EQ(machine.m_ticks, std::vector<int64_t>{1234000});

    // priority 6, PGN 0xEF00 (PDU1) to 0xF6 from 0x80, received at 500 ms; byte 0: send to 0x23
    EXPECT_EQ(wrapper.FeedMessage(Message(0x18EFF680, {0x01}, 500)), CBabbleStateWrapper::eRunning);
    ASSERT_EQ(machine.m_messages.size(), 1u);
    EXPECT_EQ(machine.m_messages[0].time, 500000);
    EXPECT_EQ(machine.m_messages[0].pgn, 0xEF00);
    EXPECT_EQ(machine.m_messages[0].priority, 6);
    EXPECT_EQ(machine.m_messages[0].source, 0x80);
    EXPECT_EQ(machine.m_messages[0].destination, 0xF6);
    EXPECT_EQ(machine.m_sends, std::vector<int>{0});
    auto sent = bench.TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, 0x18EF80F6u);  // to the device's address 0x80, not 0x23
    EXPECT_EQ(std::vector<uint8_t>(sent[0].data, sent[0].data + sent[0].length),
              (std::vector<uint8_t>{0x11, 0x22, 0x33}));

    // priority 6, PGN 0xFF12 (PDU2) from 0x80: the group extension is part of the PGN, everyone is addressed
    wrapper.FeedMessage(Message(0x18FF1280, {0x00}));
    EXPECT_EQ(machine.m_messages[1].pgn, 0xFF12);
    EXPECT_EQ(machine.m_messages[1].destination, 0xFF);

    const uint8_t byte = 7;
    EXPECT_EQ(SendJ1939(&wrapper, 0, 6, 0xFF12, -1, &byte, 1), 0);    // unset, PDU2: everyone
    EXPECT_EQ(SendJ1939(&wrapper, 0, 6, 0xEF00, -1, &byte, 1), 0);    // unset, PDU1: the device
    EXPECT_EQ(SendJ1939(&wrapper, 0, 6, 0xEF00, 0xFF, &byte, 1), 0);  // to everyone
    sent = bench.TakeSent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].id, 0x18FF12F6u);
    EXPECT_EQ(sent[1].id, 0x18EF80F6u);
    EXPECT_EQ(sent[2].id, 0x18EFFFF6u);

    BB_AddressRecord addresses{};
    addresses.kind = kControlReadAddresses;
    EXPECT_EQ(wrapper.Control(addresses), 0);
    EXPECT_EQ(addresses.deviceAddress, 0x80);
    EXPECT_EQ(addresses.ownAddress, 0xF6);
    ST_Record other{kControlSendCANFrame, 0};
    EXPECT_EQ(wrapper.Control(other), -1);

    EXPECT_EQ(wrapper.FeedMessage(Message(0x18FF1280, {0x03})), CBabbleStateWrapper::eFinishedOtherwise);
    EXPECT_EQ(wrapper.GetLastResult(), 2u);
    EXPECT_EQ(wrapper.FeedMessage(Message(0x18FF1280, {0x02})), CBabbleStateWrapper::eFinishedDone);
    EXPECT_EQ(wrapper.GetLastResult(), 1u);
    EXPECT_EQ(wrapper.FeedMessage(Message(0x18FF1280, {0x00})), CBabbleStateWrapper::eRunning);
    EXPECT_EQ(wrapper.GetLastResult(), 0u);
  }
  EXPECT_FALSE(machine.IsActive());  // stopped with the wrapper
}

// Sends always go out at priority 6, whatever the command asks.
TEST_F(BabbleStateWrapperTest, SendsGoOutAtPrioritySix) {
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
TEST_F(BabbleStateWrapperTest, TheDataPageIsPartOfTheFedPgn) {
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

}  // namespace
