#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "SharedLib/testing/TraceCapture.h"
#include "devices/stream/CANOverStreamPort.h"
#include "devices/stream/CANStreamCodec.h"
#include "devices/testing/CANStreamGateway.h"
#include "devices/testing/TestFrames.h"
#include "host/can/VirtualCANBus.h"
#include "host/kernel/Library.h"
#include "host/testing/Eventually.h"

namespace {

using HW::CCANOverStreamPort;
using HW::CStreamPortConfig;

using host::testing::Eventually;

using testing_can::MakeFrame;

std::vector<uint8_t> Encode(const CCANFrame& frame, const HW::CScrambleTable& table = HW::CScrambleTable::BuiltIn()) {
  unsigned seed = 7;
  std::vector<uint8_t> record(HW::kStreamRecordSize);
  HW::EncodeStreamRecord(frame, table, [&] { return seed = seed * 1103515245u + 12345u, seed >> 16; }, record.data());
  return record;
}

void ExpectSameFrame(const CCANFrame& got, const CCANFrame& want) {
  EXPECT_EQ(got.id, want.id);
  EXPECT_EQ(got.extended, want.extended);
  EXPECT_EQ(got.length, std::min<uint8_t>(want.length, 8));
  for (int i = 0; i < got.length; ++i) EXPECT_EQ(got.data[i], want.data[i]) << i;
}

// ---- Records ------------------------------------------------------------------------------------

TEST(CANStreamCodec, FramesRoundTripAndOnlyTerminatorsLookLikeOne) {
  struct Case {
    CCANFrame frame;
    uint32_t wantId;
    uint8_t wantLength;
  };
  const Case cases[] = {
      {MakeFrame(0x123, false, {1, 2, 3}), 0x123, 3},
      {MakeFrame(0x18FEF100, true, {0xA0, 0xA1, 0xBF, 0xFF, 0, 0x20, 0x7F, 0x80}), 0x18FEF100, 8},
      {MakeFrame(0x7FF, false, {}), 0x7FF, 0},
      {MakeFrame(0x1FFFFFFF, true, {0xEE}), 0x1FFFFFFF, 1},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> record = Encode(c.frame);
    for (size_t i = 0; i < 16; ++i) EXPECT_FALSE(HW::IsStreamTerminator(record[i])) << i;
    ASSERT_TRUE(HW::IsStreamTerminator(record[16]));
    const CCANFrame decoded = HW::DecodeStreamRecord(record.data(), record[16], HW::CScrambleTable::BuiltIn());
    EXPECT_EQ(decoded.id, c.wantId);
    EXPECT_EQ(decoded.extended, c.frame.extended);
    EXPECT_EQ(decoded.length, c.wantLength);
    for (int i = 0; i < c.wantLength; ++i) EXPECT_EQ(decoded.data[i], c.frame.data[i]);
  }

  // Length 10 goes out as 8; many random records never carry a terminator before their end.
  CCANFrame longFrame = MakeFrame(0x100, false, {1, 2, 3, 4, 5, 6, 7, 8});
  longFrame.length = 10;
  std::vector<uint8_t> record = Encode(longFrame);
  EXPECT_EQ(HW::DecodeStreamRecord(record.data(), record[16], HW::CScrambleTable::BuiltIn()).length, 8);
  std::srand(1);
  for (int n = 0; n < 2000; ++n) {
    CCANFrame frame = MakeFrame(static_cast<uint32_t>(std::rand()) & 0x1FFFFFFF, true, {});
    frame.length = 8;
    for (uint8_t& byte : frame.data) byte = static_cast<uint8_t>(std::rand());
    uint8_t out[HW::kStreamRecordSize];
    HW::EncodeStreamRecord(frame, HW::CScrambleTable::BuiltIn(), [] { return static_cast<unsigned>(std::rand()); }, out);
    for (size_t i = 0; i < 16; ++i) ASSERT_FALSE(HW::IsStreamTerminator(out[i]));
    const CCANFrame decoded = HW::DecodeStreamRecord(out, out[16], HW::CScrambleTable::BuiltIn());
    ASSERT_EQ(decoded.id, frame.id);
    ASSERT_EQ(0, std::memcmp(decoded.data, frame.data, 8));
  }
}

TEST(CANStreamCodec, ScrambleTableSettingTextRoundTripsAndBadTextLeavesTheTable) {
  HW::CScrambleTable table;
  ASSERT_TRUE(table.FromText(HW::CScrambleTable::BuiltIn().ToText()));
  EXPECT_EQ(0, std::memcmp(&table, &HW::CScrambleTable::BuiltIn(), sizeof table));

  std::string other(896, '0');
  other[1] = '1';
  ASSERT_TRUE(table.FromText(other));
  EXPECT_EQ(table.rows[0][0], 1);
  const CCANFrame frame = MakeFrame(0x18EAFF00, true, {1, 2, 3});
  const std::vector<uint8_t> record = Encode(frame, table);
  EXPECT_EQ(HW::DecodeStreamRecord(record.data(), record[16], table).id, 0x18EAFF00u);

  for (const std::string& bad : {std::string(894, '0'), std::string(898, '0'), std::string(895, '0') + "G"}) {
    HW::CScrambleTable kept = table;
    EXPECT_FALSE(kept.FromText(bad));
    EXPECT_EQ(0, std::memcmp(&kept, &table, sizeof kept));
  }
}

TEST(CANStreamCodec, DecoderResynchronisesAfterGarbageAndSplitReads) {
  CTraceCapture trace;
  SetTraceThreshold(GetDefaultTraceCategory(), 0);
  HW::CStreamFrameDecoder decoder(HW::CScrambleTable::BuiltIn());
  std::vector<CCANFrame> frames;
  auto collect = [&](const CCANFrame& frame) { frames.push_back(frame); };

  // Two back to back, then one delivered a byte at a time.
  std::vector<uint8_t> two = Encode(MakeFrame(0x123, false, {9}));
  const std::vector<uint8_t> second = Encode(MakeFrame(0x18FEF100, true, {1, 2}));
  two.insert(two.end(), second.begin(), second.end());
  EXPECT_EQ(decoder.Feed(two.data(), two.size(), collect), 2u);
  for (uint8_t byte : Encode(MakeFrame(0x55, false, {5}))) decoder.Feed(&byte, 1, collect);
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[2].id, 0x55u);

  // Twenty garbage bytes (no terminator) before a record are discarded; the record decodes.
  std::vector<uint8_t> garbage(20, 0x11);
  const std::vector<uint8_t> good = Encode(MakeFrame(0x321, false, {3}));
  garbage.insert(garbage.end(), good.begin(), good.end());
  garbage.push_back(0xA5);  // a stray terminator: an empty record
  const std::vector<uint8_t> after = Encode(MakeFrame(0x322, false, {4}));
  garbage.insert(garbage.end(), after.begin(), after.end());
  decoder.Feed(garbage.data(), garbage.size(), collect);
  EXPECT_TRUE(trace.Contains("CANoverIP: Discarded 20 bytes, invalid frame size"));
  EXPECT_TRUE(trace.Contains("CANoverIP: Discarded 0 bytes, invalid frame size"));
  ASSERT_EQ(frames.size(), 5u);
  EXPECT_EQ(frames[3].id, 0x321u);
  EXPECT_EQ(frames[4].id, 0x322u);

  // A broken record (its first 5 bytes lost) is dropped; the next one decodes.
  const std::vector<uint8_t> broken = Encode(MakeFrame(0x400, false, {4}));
  const std::vector<uint8_t> whole = Encode(MakeFrame(0x401, false, {5}));
  decoder.Feed(broken.data() + 5, broken.size() - 5, collect);
  decoder.Feed(whole.data(), whole.size(), collect);
  EXPECT_TRUE(trace.Contains("CANoverIP: Discarded 11 bytes, invalid frame size"));
  ASSERT_EQ(frames.size(), 6u);
  EXPECT_EQ(frames[5].id, 0x401u);

  // 600 bytes without framing are dropped; the next record still decodes.
  std::vector<uint8_t> noise(600, 0x42);
  decoder.Feed(noise.data(), noise.size(), collect);
  EXPECT_TRUE(trace.Contains("CANoverIP: Discarded 600 bytes, no framing found"));
  EXPECT_EQ(decoder.GetHeld(), 0u);
  const std::vector<uint8_t> last = Encode(MakeFrame(0x7E0, false, {}));
  std::vector<uint8_t> resync = {0xA0};  // ends whatever was held
  resync.insert(resync.end(), last.begin(), last.end());
  decoder.Feed(resync.data(), resync.size(), collect);
  ASSERT_EQ(frames.size(), 7u);
  EXPECT_EQ(frames[6].id, 0x7E0u);
  SetTraceThreshold(GetDefaultTraceCategory(), 1);
}

// ---- Ports over a gateway ---------------------------------------------------------------------

class StreamPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int s_bus = 0;
    m_strBus = "stream" + std::to_string(++s_bus);
    m_pPeer = host::CVirtualCANBus::Get(m_strBus)->Attach("peer");
  }
  void TearDown() override { m_pPeer->Detach(); }

  // Sends on the bus and waits until the port delivers it.
  void ExpectBusToPort(CCANOverStreamPort& port, const CCANFrame& frame) {
    host::VirtualCANFrame out;
    out.id = frame.id;
    out.extended = frame.extended;
    out.length = frame.length;
    std::memcpy(out.data, frame.data, 8);
    ASSERT_EQ(m_pPeer->Send(out), host::ECANSendResult::Sent);
    CCANFrame got;
    unsigned count = 0;
    ASSERT_TRUE(Eventually([&] { return port.Receive(&got, 1, &count) && count == 1; })) << std::hex << frame.id;
    ExpectSameFrame(got, frame);
  }
  void ExpectPortToBus(CCANOverStreamPort& port, const CCANFrame& frame) {
    unsigned sent = 0;
    ASSERT_TRUE(port.Transmit(&frame, 1, &sent));
    EXPECT_EQ(sent, 1u);
    host::VirtualCANEntry entry;
    ASSERT_TRUE(Eventually([&] { return m_pPeer->Receive(&entry) && entry.kind == host::ECANEntryKind::Frame; }));
    EXPECT_EQ(entry.frame.id, frame.id);
    EXPECT_EQ(entry.frame.extended, frame.extended);
    EXPECT_EQ(entry.frame.length, frame.length);
    EXPECT_EQ(0, std::memcmp(entry.frame.data, frame.data, frame.length));
  }
  bool IsBusOff(CCANOverStreamPort& port) {
    CCANPortStatus status;
    return port.GetStatus(status) && status.busOff == 1;
  }

  std::string m_strBus;
  std::shared_ptr<host::CVirtualCANNode> m_pPeer;
  CTraceCapture m_trace;
};

TEST_F(StreamPortTest, TcpCarriesBothWaysResyncsAndReconnectsAfterTheGatewayCloses) {
  auto gateway = testing_can::CCANStreamGateway::ListenTcp(m_strBus);
  ASSERT_TRUE(gateway);
  CCANOverStreamPort port(0, CStreamPortConfig::Tcp("127.0.0.1", gateway->GetTcpPort()));
  ASSERT_TRUE(port.Open());
  EXPECT_TRUE(m_trace.Contains("CANoverIP: Server is 127.0.0.1:" + std::to_string(gateway->GetTcpPort())));
  EXPECT_FALSE(port.Open());
  ASSERT_TRUE(Eventually([&] { return !IsBusOff(port); }));
  EXPECT_TRUE(m_trace.Contains("CANoverIP: Connected to server"));
  ASSERT_NE(port.GetReceiveEvent(), nullptr);

  ExpectBusToPort(port, MakeFrame(0x123, false, {1, 2, 3}));
  ExpectBusToPort(port, MakeFrame(0x18FEF100, true, {8, 7, 6, 5, 4, 3, 2, 1}));
  ExpectPortToBus(port, MakeFrame(0x7FF, false, {0xAA}));
  ExpectPortToBus(port, MakeFrame(0x18EAFF28, true, {0x00, 0xEE, 0x00}));

  // Garbage on the stream costs only itself.
  gateway->Inject(std::vector<uint8_t>(20, 0x33));
  ExpectBusToPort(port, MakeFrame(0x456, false, {4}));

  // The gateway closes: the port reports bus-off, refuses frames, then comes back by itself.
  gateway->DropConnection();
  ASSERT_TRUE(Eventually([&] { return m_trace.Contains("CANoverIP: Transport failed"); }));
  ASSERT_TRUE(Eventually([&] { return gateway->GetConnections() == 2 && !IsBusOff(port); }));
  ExpectBusToPort(port, MakeFrame(0x18FF0028, true, {0x28}));
  ExpectPortToBus(port, MakeFrame(0x18FF0128, true, {0x01}));

  EXPECT_TRUE(port.Close());
  EXPECT_FALSE(port.Close());
  EXPECT_EQ(port.GetReceiveEvent(), nullptr);
  CCANPortStatus status;
  EXPECT_FALSE(port.GetStatus(status));
}

TEST_F(StreamPortTest, TcpWithoutGatewayOrFromAnUnlistedPeerStaysBusOffAndRefusesFrames) {
  // A port nobody listens on: bind a listener to learn a free port, then close it.
  int freePort = 0;
  {
    auto gateway = testing_can::CCANStreamGateway::ListenTcp(m_strBus);
    freePort = gateway->GetTcpPort();
  }
  CCANOverStreamPort refused(0, CStreamPortConfig::Tcp("127.0.0.1", freePort));
  EXPECT_TRUE(refused.Open());  // the link may come later
  EXPECT_TRUE(IsBusOff(refused));
  const CCANFrame frame = MakeFrame(0x100, false, {1});
  unsigned sent = 9;
  EXPECT_FALSE(refused.Transmit(&frame, 1, &sent));
  EXPECT_EQ(sent, 0u);
  CCANFrame got;
  unsigned count = 9;
  EXPECT_FALSE(refused.Receive(&got, 1, &count));
  EXPECT_EQ(count, 0u);
  ASSERT_TRUE(
      Eventually([&] { return m_trace.Count("CANoverIP: Failed to connect to server, connection refused") >= 2; }));
  refused.Close();

  auto gateway = testing_can::CCANStreamGateway::ListenTcp(m_strBus);
  CStreamPortConfig config = CStreamPortConfig::Tcp("127.0.0.1", gateway->GetTcpPort());
  config.allowedPeers = {"10.20.30.40"};
  CCANOverStreamPort unlisted(0, config);
  unlisted.Open();
  ASSERT_TRUE(Eventually([&] { return m_trace.Contains("CANoverIP: Peer 127.0.0.1 is not an allowed gateway"); }));
  EXPECT_TRUE(IsBusOff(unlisted));
  EXPECT_FALSE(m_trace.Contains("CANoverIP: Connected to server"));
}

TEST_F(StreamPortTest, TcpByHostNameWithAScrambleTableFromTheSettings) {
  HW::CScrambleTable other;
  ASSERT_TRUE(other.FromText(std::string(896, 'F')));
  auto gateway = testing_can::CCANStreamGateway::ListenTcp(m_strBus, other);
  CStreamPortConfig config = CStreamPortConfig::Tcp("localhost", gateway->GetTcpPort());
  config.scrambleTable = other;
  CCANOverStreamPort port(0, config);
  port.Open();
  EXPECT_TRUE(m_trace.Contains("CANoverIP: Server is 127.0.0.1:" + std::to_string(gateway->GetTcpPort())));
  ASSERT_TRUE(Eventually([&] { return !IsBusOff(port); }));
  ExpectBusToPort(port, MakeFrame(0x18FEF100, true, {1, 2, 3, 4}));
  ExpectPortToBus(port, MakeFrame(0x123, false, {5}));
}

TEST_F(StreamPortTest, SerialLineCarriesBothWaysResyncsAndReopensAfterTheDeviceGoes) {
  constexpr int kCom = 41;
  auto gateway = testing_can::CCANStreamGateway::OpenPty(m_strBus, kCom);
  ASSERT_TRUE(gateway);
  CCANOverStreamPort port(kCom, CStreamPortConfig::Serial(kCom, 115200));
  ASSERT_TRUE(port.Open());
  ASSERT_TRUE(Eventually([&] { return !IsBusOff(port); }));
  EXPECT_TRUE(m_trace.Contains("CAN over Comm opened on port COM41"));

  ExpectBusToPort(port, MakeFrame(0x123, false, {1, 2, 3}));
  ExpectBusToPort(port, MakeFrame(0x18FEF100, true, {8, 7, 6, 5, 4, 3, 2, 1}));
  ExpectPortToBus(port, MakeFrame(0x0CF00400, true, {0xFF, 0x7D}));
  ExpectPortToBus(port, MakeFrame(0x20, false, {}));
  gateway->Inject(std::vector<uint8_t>(25, 0x01));
  ExpectBusToPort(port, MakeFrame(0x18EEFF28, true, {1, 2, 3, 4, 5, 6, 7, 8}));

  // The device goes away and another takes its place: the port notices and reopens the line.
  gateway->DropConnection();
  ASSERT_TRUE(Eventually([&] { return m_trace.Contains("CANoverIP: Transport failed"); }));
  ASSERT_TRUE(Eventually([&] { return m_trace.Count("CAN over Comm opened on port COM41") == 2 && !IsBusOff(port); }));
  ExpectBusToPort(port, MakeFrame(0x18FF0128, true, {7}));
  ExpectPortToBus(port, MakeFrame(0x18FF0228, true, {8}));
  EXPECT_TRUE(port.Close());
}

TEST_F(StreamPortTest, SerialPortNumberMinusOneNeverOpens) {
  CCANOverStreamPort port(0, CStreamPortConfig::Serial(-1, 115200));
  EXPECT_TRUE(port.Open());
  EXPECT_TRUE(IsBusOff(port));
  EXPECT_FALSE(m_trace.Contains("CAN over Comm opened"));
}

}  // namespace

namespace {

TEST_F(StreamPortTest, ReceiveQueueIsBoundedWhenNobodyReads) {
  auto gateway = testing_can::CCANStreamGateway::ListenTcp(m_strBus);
  CCANOverStreamPort port(0, CStreamPortConfig::Tcp("127.0.0.1", gateway->GetTcpPort()));
  port.Open();
  ASSERT_TRUE(Eventually([&] { return !IsBusOff(port) && gateway->IsConnected(); }));
  const size_t sent = HW::CCANOverStreamThread::kQueueCapacity + 100;
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < sent; ++i) {
    const std::vector<uint8_t> record = Encode(MakeFrame(static_cast<uint32_t>(0x18FF0000 + i), true, {1}));
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  gateway->Inject(bytes);
  CCANPortStatus status;
  ASSERT_TRUE(Eventually([&] { return port.GetStatus(status) && status.rxLost == 100; })) << status.rxLost;
  EXPECT_EQ(port.GetThread()->GetReceiveCount(), HW::CCANOverStreamThread::kQueueCapacity);
  EXPECT_TRUE(m_trace.Contains("CAN over stream: receive queue full, frames dropped"));
  // The oldest frames are the ones kept.
  CCANFrame first;
  unsigned count = 0;
  ASSERT_TRUE(port.Receive(&first, 1, &count));
  EXPECT_EQ(first.id, 0x18FF0000u);
}

}  // namespace
