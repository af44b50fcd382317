#include <gtest/gtest.h>

#include "SharedLib/testing/TraceCapture.h"
#include "devices/j1939/J1939Stack.h"
#include "devices/testing/J1939TestBench.h"
#include "devices/testing/TestFrames.h"

namespace {

using testing_can::CJ1939TestBench;
using testing_can::MakeFrame;

// The base stack with a fixed own address, as a derived stack would give it.
class TestStack : public CJ1939_Stack {
 public:
  using CJ1939_Stack::CJ1939_Stack;
  uint8_t GetOwnAddress() const override { return m_address; }
  void OnFrameReceived(const CCANFrame&) override {}
  void OnPortStatus(const CCANPortStatus& status) override { m_bTransmitSuppressed = status.busOff != 0; }
  void OnPeriodic() override {}
  uint8_t m_address = 0xF6;
};

struct IdentifierCase {
  uint32_t id;
  uint32_t pgn;
  uint8_t priority, source, destination;
};

TEST(J1939Identifier, DecodesPgnPriorityAndAddressesOfPdu1AndPdu2) {
  const IdentifierCase cases[] = {
      {0x18EAF6FE, 0x0EA00, 6, 0xFE, 0xF6},  // request (PDU1) from 0xFE to 0xF6
      {0x18EEFFF6, 0x0EE00, 6, 0xF6, 0xFF},  // address claim (PDU1) to global
      {0x0CFEF125, 0x0FEF1, 3, 0x25, 0xFF},  // PDU2: PS is the group extension, destination global
      {0x19FECA80, 0x1FECA, 6, 0x80, 0xFF},  // data page 1
      {0x1AEB1020, 0x2EB00, 6, 0x20, 0x10},  // extended data page, PDU1 to 0x10
  };
  for (const IdentifierCase& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(J1939::PgnOf(c.id), c.pgn);
    EXPECT_EQ(J1939::PriorityOf(c.id), c.priority);
    EXPECT_EQ(J1939::SourceOf(c.id), c.source);
    EXPECT_EQ(J1939::DestinationOf(c.id), c.destination);
    EXPECT_EQ(J1939::MakeIdentifier(c.priority, c.pgn, c.destination, c.source), c.id);
    CJ1939Message message = CJ1939Message::FromFrame(MakeFrame(c.id, {1, 2}));
    EXPECT_EQ(message.GetIdentifier(), c.id);
    EXPECT_EQ(message.m_header[0], c.source);  // the header bytes are the identifier, little-endian
    EXPECT_EQ(message.GetPGN(), c.pgn);
    EXPECT_EQ(message.GetLength(), 2u);
  }
}

TEST(J1939Message, AppendsStopAtTheTransportLimit) {
  CJ1939Message message;
  std::vector<uint8_t> bytes(1000, 0x55);
  EXPECT_EQ(message.Append(bytes.data(), 1000), 1000u);
  EXPECT_EQ(message.Append(bytes.data(), 1000), 785u);
  EXPECT_EQ(message.GetLength(), 1785u);
}

TEST(J1939Message, ByteAndFillAppendsKeepTheLimit) {
  CJ1939Message message;
  message.AppendByte(0x11);
  message.AppendFill(0xFF, 3);
  ASSERT_EQ(message.GetLength(), 4u);
  EXPECT_EQ(message.GetData()[0], 0x11);
  EXPECT_EQ(message.GetData()[3], 0xFF);
  message.AppendFill(0x00, 1782);  // would pass 1785 by one: nothing taken
  EXPECT_EQ(message.GetLength(), 4u);
  message.AppendFill(0x00, 1781);
  EXPECT_EQ(message.GetLength(), 1785u);
  message.AppendByte(0x22);  // full: ignored
  EXPECT_EQ(message.GetLength(), 1785u);
}

TEST(J1939Name, SameDeviceIgnoresOnlyTheArbitraryAddressBit) {
  const J1939_NAME name = 0x0082000311600123ULL;
  EXPECT_TRUE(J1939::SameDevice(name, name | 1ULL << 63));
  EXPECT_FALSE(J1939::SameDevice(name, name ^ 1ULL << 62));
  EXPECT_FALSE(J1939::SameDevice(name, name ^ 1));
  EXPECT_EQ(J1939::IdentityNumberOf(name), 0x00123u);
  uint8_t bytes[8];
  J1939::WriteName(bytes, name);
  EXPECT_EQ(bytes[0], 0x23);  // little-endian
  EXPECT_EQ(J1939::ReadName(bytes), name);
}

class StackTest : public ::testing::Test {
 protected:
  CJ1939TestBench bench;
  TestStack stack{bench.m_pRouter};
};

TEST_F(StackTest, ShortMessageIsOneFrameAtPriorityFromOwnAddress) {
  CJ1939Message message;
  message.SetHeader(3, 0xFEF1, 0xFF, 0x11);  // asks for priority 3 and another source
  const uint8_t payload[7] = {1, 2, 3, 4, 5, 6, 7};
  message.Append(payload, 7);
  ASSERT_TRUE(stack.SendMessage(message));
  auto sent = bench.TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id, 0x18FEF1F6u);  // priority 6, PGN 0xFEF1, SA 0xF6
  EXPECT_EQ(sent[0].extended, 1);
  EXPECT_EQ(sent[0].length, 7);
  EXPECT_EQ(sent[0].data[6], 7);
}

TEST_F(StackTest, LongMessageToOneNodeIsRefusedByTheBase) {
  CJ1939Message message;
  stack.InitMessageHeader(message, 0xEF00, 0x25);
  const uint8_t payload[9] = {};
  message.Append(payload, 9);
  EXPECT_FALSE(stack.SendMessage(message));
  EXPECT_TRUE(bench.TakeSent().empty());
}

TEST_F(StackTest, BroadcastAnnouncesThenPacesPackets) {
  CJ1939Message message;
  stack.InitMessageHeader(message, 0xFEDA, 0xFF);
  uint8_t payload[20];
  for (int i = 0; i < 20; ++i) payload[i] = static_cast<uint8_t>(0x40 + i);
  message.Append(payload, 20);
  ASSERT_TRUE(stack.SendMessage(message));
  auto sent = bench.TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id, 0x18ECFFF6u);  // TP.CM to global from 0xF6
  const uint8_t announce[8] = {
      0x20,              // control: broadcast announce
      0x14, 0x00,        // size 20
      0x03,              // packets
      0xFF,              // reserved
      0xDA, 0xFE, 0x00,  // PGN 0xFEDA
  };
  EXPECT_EQ(0, memcmp(sent[0].data, announce, 8));
  EXPECT_FALSE(stack.SendBroadcast(message));  // one broadcast at a time

  bench.Run(40);
  EXPECT_TRUE(bench.TakeSent().empty());  // packets are at least 50 ms apart
  std::vector<DWORD> times;
  std::vector<CCANFrame> packets;
  for (int i = 0; i < 30 && packets.size() < 3; ++i) {
    bench.Run(10);
    for (const CCANFrame& f : bench.TakeSent()) {
      packets.push_back(f);
      times.push_back(bench.m_clock.Now());
    }
  }
  ASSERT_EQ(packets.size(), 3u);
  EXPECT_EQ(packets[0].id, 0x18EBFFF6u);  // TP.DT to global
  EXPECT_EQ(times[1] - times[0], 50u);
  EXPECT_EQ(times[2] - times[1], 50u);
  const uint8_t last[8] = {
      3,                                   // sequence 3
      0x4E, 0x4F, 0x50, 0x51, 0x52, 0x53,  // payload bytes 14..19
      0xFF,                                // unused
  };
  EXPECT_EQ(0, memcmp(packets[2].data, last, 8));
  EXPECT_FALSE(stack.IsBroadcastSending());
}

// A port on which every send takes time, as under load: the program tick moves on inside it.
class CSlowPort : public testing_can::CMemoryCANPort {
 public:
  CSlowPort(CDrivenTickClock* clock, DWORD sendMs) : m_pClock(clock), m_dwSendMs(sendMs) {}
  bool Transmit(const CCANFrame* frames, unsigned count, unsigned* sent) override {
    const DWORD start = m_pClock->Now();
    m_pClock->Advance(m_dwSendMs);
    m_sends.push_back({start, m_pClock->Now()});
    return CMemoryCANPort::Transmit(frames, count, sent);
  }
  CDrivenTickClock* m_pClock;
  DWORD m_dwSendMs;
  std::vector<std::pair<DWORD, DWORD>> m_sends;  // start and end tick of each send
};

TEST(StackBroadcastTest, EachGapCountsFromTheEndOfTheSendBefore) {
  for (DWORD sendMs : {0u, 3u, 12u}) {
    SCOPED_TRACE(sendMs);
    CDrivenTickClock clock;
    auto port = std::make_shared<CSlowPort>(&clock, sendMs);
    port->Open();
    TestStack stack{std::make_shared<CCANFrameRouter>(port, nullptr)};
    CJ1939Message message;
    stack.InitMessageHeader(message, 0xFEDA, 0xFF);
    const uint8_t payload[30] = {};
    message.Append(payload, 30);  // the announcement and 5 packets
    ASSERT_TRUE(stack.SendMessage(message));
    for (int ms = 0; ms < 1000 && stack.IsBroadcastSending(); ++ms) {
      clock.Advance(1);
      stack.OnHeartbeat();
    }
    ASSERT_EQ(port->m_sends.size(), 6u);
    for (size_t i = 1; i < port->m_sends.size(); ++i)
      EXPECT_EQ(port->m_sends[i].first - port->m_sends[i - 1].second, 50u) << "packet " << i;
  }
}

TEST_F(StackTest, SuppressedTransmitRefusesBroadcastsAndLogsRefusedFrames) {
  CTraceCapture trace{ETraceCaptureDebug::DebugLinesOn};
  bench.m_pPort->SetBusOff(true);
  bench.m_pRouter->PollPortStatus();
  CJ1939Message message;
  stack.InitMessageHeader(message, 0xFEDA, 0xFF);
  const uint8_t payload[20] = {};
  message.Append(payload, 20);
  EXPECT_FALSE(stack.SendMessage(message));
  EXPECT_FALSE(stack.CanSend());
  EXPECT_FALSE(stack.TransmitFrame(MakeFrame(0x18ECFFF6, {0x20, 0x14})));
  EXPECT_EQ(trace.Count("J1939Stack: Failed to send message 18ecfff6: [20 14]"), 1u);
  EXPECT_TRUE(bench.TakeSent().empty());
}

TEST_F(StackTest, DeviceCommandMutesAndUnmutes) {
  CTraceCapture trace{ETraceCaptureDebug::DebugLinesOn};
  stack.ProcessDeviceCommand(0);
  EXPECT_TRUE(stack.IsMuted());
  stack.ProcessDeviceCommand(2);
  EXPECT_TRUE(stack.IsMuted());
  stack.ProcessDeviceCommand(1);
  EXPECT_FALSE(stack.IsMuted());
  EXPECT_TRUE(trace.Contains("CJ1939_Stack: Muted"));
  EXPECT_TRUE(trace.Contains("CJ1939_Stack: UnMuted"));
}

TEST_F(StackTest, NoAddressMeansNothingIsSent) {
  CTraceCapture trace{ETraceCaptureDebug::DebugLinesOn};
  stack.m_address = J1939::kNullAddress;
  CJ1939Message message;
  message.SetHeader(6, 0xFEF1, 0xFF, 0xFE);
  const uint8_t payload[2] = {0xAA, 0xBB};
  message.Append(payload, 2);
  EXPECT_FALSE(stack.SendMessage(message));
  EXPECT_TRUE(trace.Contains("fe-->ff: Failed to send CJ1939Message fef1: [aa bb]"));
  EXPECT_TRUE(bench.TakeSent().empty());
}

}  // namespace
