/*
 * Feeds hand-made data messages into the stream and compares the packets that reach the sink. The
 * cases cover several packets in one message, packets cut across messages, malformed messages, the
 * logon prompt and an overlong run. Most tests go through the fixture's Feed, which collects
 * packets; the packetizer's byte count shows whether something was left behind.
 */
#include "devices/handlers/QYJDataStream.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "SharedLib/testing/TraceCapture.h"
#include "devices/handlers/QYJTrackingPacket.h"
#include "devices/testing/QYJInstrumentBytes.h"

namespace {

using qyj_testing::DataMessage;
using qyj_testing::TextPacket;
using qyj_testing::TrackingPacket;

const TraceHandle kWarning{GetDefaultTraceCategory(), eTraceWarning};
const TraceHandle kInfo{GetDefaultTraceCategory(), eTraceInfo};

class QYJDataStreamTest : public ::testing::Test {
 protected:
  bool Feed(const std::vector<uint8_t>& message, bool logonCheck = false) {
    // Uses a fixed tick of 7, which the sink checks, and packet logging switched on, which the log
    // expectations below depend on.
    return m_stream.OnDataMessage(message.data(), message.size(), 7, logonCheck, true,
                                  [this](const BYTE* packet, int length, DWORD tick) {
                                    EXPECT_EQ(tick, 7u);
                                    // Copies the packet, since the stream reuses one buffer for
                                    // them all.
                                    m_packets.emplace_back(packet, packet + length);
                                  });
  }

  CTraceCapture m_trace;
  CQYJDataStream m_stream{"QYJ", kWarning, kInfo};
  std::vector<std::vector<uint8_t>> m_packets;
};

TEST_F(QYJDataStreamTest, TwoPacketsInOneMessageAreHandedOnInOrder) {
  std::vector<uint8_t> bytes = TextPacket("0\r\n");
  const std::vector<uint8_t> second = TextPacket("240\r\n");
  bytes.insert(bytes.end(), second.begin(), second.end());
  EXPECT_TRUE(Feed(DataMessage(bytes)));
  ASSERT_EQ(m_packets.size(), 2u);
  EXPECT_EQ(m_packets[0], TextPacket("0\r\n"));
  EXPECT_EQ(m_packets[1], second);
  EXPECT_EQ(m_trace.Count("QYJ: Packet found"), 2u);
  // Only the second packet gets the extra line, because the stream writes it from the second
  // packet of a message onwards.
  EXPECT_EQ(m_trace.Count("QYJ: 2 Packets found 240"), 1u);
}

TEST_F(QYJDataStreamTest, MessagesThatAreNotDataOrHoldFewerBytesThanTheyClaim) {
  struct Case {
    const char* name;
    std::vector<uint8_t> message;
    bool consumed;
  };
  const Case cases[] = {
      {"one byte", {0xD5}, false},
      {"wrong header", {0xD5, 0x29, 0x00, 0x01, '0'}, false},
      {"no length", {0xD5, 0x28}, false},
      {"empty", {0xD5, 0x28, 0x00, 0x00}, true},
      {"length past the bytes", {0xD5, 0x28, 0x00, 0x09, '2', '4', '0', 0x04}, false},
      {"length far past the bytes", {0xD5, 0x28, 0xFF, 0xFF, 0x04}, false},
  };
  // The empty message counts as consumed because its header and length are valid; it just brings
  // no bytes.
  for (const Case& c : cases) EXPECT_EQ(Feed(c.message), c.consumed) << c.name;
  // Nothing of a refused message is kept: it can neither make a packet nor join a later one.
  EXPECT_TRUE(m_packets.empty());
  EXPECT_EQ(m_stream.GetPacketizer().GetCount(), 0);
  // The message has 8 bytes, of which 4 are header and length, so 4 data bytes remain against the
  // 9 claimed.
  EXPECT_TRUE(m_trace.Contains("QYJ: QYJ data message claims 9 data bytes but holds 4, refused"));
}

TEST_F(QYJDataStreamTest, ALongerDataFieldThanClaimedKeepsOnlyTheClaimedBytes) {
  std::vector<uint8_t> message = DataMessage(TextPacket("240\r\n"));
  // Added after the length field was filled in, so it lies outside the claimed bytes. If it were
  // written, the packetizer would still hold one byte at the end.
  message.push_back('9');
  EXPECT_TRUE(Feed(message));
  ASSERT_EQ(m_packets.size(), 1u);
  EXPECT_EQ(m_stream.GetPacketizer().GetCount(), 0);
}

TEST_F(QYJDataStreamTest, TheLogonPromptEndsAPacketOnlyWhileChecking) {
  const std::vector<uint8_t> prompt = {'\n', '\r', '>'};
  EXPECT_TRUE(Feed(DataMessage(prompt), false));
  EXPECT_TRUE(m_packets.empty());
  // The unchecked prompt is still in the packetizer as the start of an unfinished packet. Without
  // clearing, the second prompt would follow those bytes instead of standing alone.
  m_stream.GetPacketizer().Clear();
  EXPECT_TRUE(Feed(DataMessage(prompt), true));
  EXPECT_EQ(m_packets.size(), 1u);
  EXPECT_TRUE(m_trace.Contains("Found Waiting for Logon"));
}

// The instrument's stream of answers and tracking packets, cut into messages at random places,
// comes out as the same packets whatever the cuts.
TEST_F(QYJDataStreamTest, APacketBehindAnOverlongRunComesOutWithTheTickOfItsMessage) {
  // One message: 300 bytes without an end (257 of them discarded), the end of a packet, and a
  // whole answer. Both packets are complete with this message and come out with its tick.
  std::vector<uint8_t> bytes(300, 'x');
  const std::vector<uint8_t> answer = TextPacket("240\r\n");
  bytes.insert(bytes.end(), answer.begin(), answer.end());
  bytes.insert(bytes.end(), answer.begin(), answer.end());
  std::vector<std::pair<size_t, DWORD>> ticks;  // length and tick of each packet
  const auto sink = [&](const BYTE*, int length, DWORD tick) { ticks.emplace_back(length, tick); };
  // More than 255 data bytes, so the high byte of the length field is used too.
  const std::vector<uint8_t> message = DataMessage(bytes);
  EXPECT_TRUE(m_stream.OnDataMessage(message.data(), message.size(), 100, false, false, sink));
  // Of the 300 bytes 257 are discarded, so 43 remain in front of the first answer and belong to
  // its packet. The second answer comes out at its own length.
  EXPECT_EQ(ticks, (std::vector<std::pair<size_t, DWORD>>{{43 + answer.size(), 100}, {answer.size(), 100}}));
  const std::vector<uint8_t> next = DataMessage(TextPacket("0\r\n"));
  EXPECT_TRUE(m_stream.OnDataMessage(next.data(), next.size(), 200, false, false, sink));
  ASSERT_EQ(ticks.size(), 3u);
  EXPECT_EQ(ticks[2].second, 200u);
}

TEST_F(QYJDataStreamTest, PacketsSplitAtRandomPlacesComeOutWhole) {
  std::vector<std::vector<uint8_t>> sent;
  for (int i = 0; i < 40; ++i) {
    sent.push_back(TrackingPacket(69, 100000u * static_cast<uint32_t>(i), 1570796, 12345u + static_cast<uint32_t>(i)));
    // True for i = 0, 7, 14, 21, 28 and 35, so six text packets lie among the 40 tracking packets,
    // 46 in all.
    if (i % 7 == 0) sent.push_back(TextPacket("159\r\n"));
  }
  std::vector<uint8_t> stream;
  for (const std::vector<uint8_t>& packet : sent) stream.insert(stream.end(), packet.begin(), packet.end());

  for (unsigned seed : {1u, 2u, 3u}) {
    // Only the collected packets are cleared, not the packetizer. The stream ends with a whole
    // packet, so nothing should carry over into the next seed's run.
    m_packets.clear();
    std::mt19937 random(seed);
    for (const std::vector<uint8_t>& message : qyj_testing::CutIntoMessages(stream, 20, random)) {
      EXPECT_TRUE(Feed(message));
    }
    // Compares number, order and content of the packets at once; the seed in the message tells
    // which cutting failed.
    ASSERT_EQ(m_packets, sent) << seed;
  }
  CQYJTrackingPacket decoded;
  ASSERT_EQ(decoded.Decode(m_packets.back().data(), 15, kWarning), EQYJTrackingPacket::eDecoded);
  // The last packet is the tracking packet for i = 39. Its horizontal value 3900000 decodes to 3.9
  // and its distance 12345 + 39 = 12384 to 12.384, so the scales are a millionth and a thousandth.
  EXPECT_DOUBLE_EQ(decoded.m_dHorizontal, 3.9);
  EXPECT_DOUBLE_EQ(decoded.m_dDistance, 12.384);
}

}  // namespace
