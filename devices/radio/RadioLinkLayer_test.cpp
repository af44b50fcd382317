#include "devices/radio/RadioLinkLayer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/trace/TraceCategory.h"
#include "devices/testing/RecordingSource.h"

namespace {

constexpr int64_t kMs = 1000;

// Two links joined through an in-memory radio: what one sends the other receives, unless the
// test drops it on the way.
class Radio : public BB_QYXCirronetPLBase {
 public:
  std::vector<std::vector<uint8_t>> chunks;  // every chunk sent, either way
  BB_QYXCirronetLL* peer = nullptr;
  bool lose = false;
  std::vector<int> timedOut;
  int SendChunk(int64_t now, int, const uint8_t* chunk, uint32_t length) override {
    chunks.emplace_back(chunk, chunk + length);
    if (peer && !lose) peer->ReceiveChunk(now, chunk, length);
    return 0;
  }
  void LinkTimedOut(int64_t, int station) override { timedOut.push_back(station); }
};

class RadioLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_toB.peer = &m_b;
    m_toA.peer = &m_a;
    m_a.Start(0, nullptr, &m_source);
    m_b.Start(0, nullptr, &m_source);
    m_a.Connect();
    m_b.Connect();
    m_b.SetReceive(BB_QYXCirronetLL::Receive(this, [](void* self, const BB_QYXMessage& m) {
      static_cast<RadioLinkTest*>(self)->m_received.emplace_back(m.data, m.data + m.dataLength);
    }));
  }
  void Tick(int64_t now) { m_source.ticks.Dispatch(now); }
  void SendFromA(int64_t now, std::vector<uint8_t> data, bool ack) {
    BB_QYXMessage m{};
    m.kind = kControlSendSiteMessage, m.time = now, m.priority = 2, m.acknowledge = ack;
    m.destination = 5, m.source = 0, m.data = data.data(), m.dataLength = static_cast<uint32_t>(data.size());
    m_a.Send(now, m);
  }
  // Frames A transmitted with the given frame type (counting first chunks only).
  int FramesFromA(int type) const {
    int n = 0;
    for (const auto& c : m_toB.chunks) n += (c[0] & 0x40) && c.size() > 3 && c[3] == type;
    return n;
  }

  TraceCategory* m_category = RegisterTraceCategory("QYX.Test", 1);
  CRecordingSource m_source;
  Radio m_toB, m_toA;
  BB_QYXCirronetLL m_a{m_category, "Remote 0x05 ", m_toB, 5};
  BB_QYXCirronetLL m_b{m_category, "Remote 0x01 ", m_toA, 1};
  std::vector<std::vector<uint8_t>> m_received;
};

TEST(QYXMessage, EncodeAndDecodeWithOptions) {
  const uint8_t options[2] = {0x10, 0x20};
  const uint8_t data[2] = {0x40, 0x41};
  BB_QYXMessage m{};
  m.priority = 2, m.internal = true, m.acknowledge = true, m.destination = 3, m.source = 4;
  m.options = options, m.optionsLength = 2, m.data = data, m.dataLength = 2;
  const std::vector<uint8_t> wire = EncodeQYXMessage(m);
  const std::vector<uint8_t> expected = {0x1E,        // priority 2, options, internal, acknowledge
                                         9, 0,        // total length
                                         3,           // destination
                                         4,           // source
                                         0x11, 0x20,  // options: bit 0 set on all but the last
                                         0x40, 0x41}; // data
  EXPECT_EQ(wire, expected);
  // Received options are the leading bytes with bit 0 set; the data starts at the first byte
  // with bit 0 clear.
  const std::vector<uint8_t> received = {0x04,        // priority 0, options
                                         9, 0,        // total length
                                         0, 7,        // destination, source
                                         0x11, 0x21,  // options
                                         0x40, 0x41}; // data
  BB_QYXMessage back{};
  ASSERT_TRUE(DecodeQYXMessage(received.data(), static_cast<uint32_t>(received.size()), back));
  EXPECT_EQ(back.optionsLength, 2u);
  EXPECT_EQ(back.dataLength, 2u);
  EXPECT_EQ(back.data[0], 0x40);
  EXPECT_EQ(back.source, 7);
  EXPECT_FALSE(DecodeQYXMessage(received.data(), 8, back));  // shorter than its length field
}

TEST_F(RadioLinkTest, ChunkingAtThirtyBytes) {
  SendFromA(0, std::vector<uint8_t>(18, 0xAA), false);  // 5 + 18 = 23 payload bytes: 30 with frame
  ASSERT_EQ(m_toB.chunks.size(), 1u);
  EXPECT_EQ(m_toB.chunks[0][0] & 0xC0, 0x40);  // first, no more
  EXPECT_EQ(m_toB.chunks[0].size(), 32u);
  SendFromA(0, std::vector<uint8_t>(19, 0xBB), false);  // 24 payload bytes: two chunks
  ASSERT_EQ(m_toB.chunks.size(), 3u);
  EXPECT_EQ(m_toB.chunks[1][0] & 0xC0, 0xC0);  // first, more follow
  EXPECT_EQ(m_toB.chunks[2][0] & 0xC0, 0x00);  // last
  EXPECT_EQ(m_toB.chunks[2].size(), 3u);       // header + footer byte
  ASSERT_EQ(m_received.size(), 2u);
  EXPECT_EQ(m_received[1], std::vector<uint8_t>(19, 0xBB));
}

TEST_F(RadioLinkTest, FrameBytesAndSequenceCounters) {
  SendFromA(0, {0x40}, false);
  SendFromA(0, {0x41}, true);
  ASSERT_GE(m_toB.chunks.size(), 2u);
  for (int frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(frame);
    const std::vector<uint8_t>& c = m_toB.chunks[frame];
    ASSERT_EQ(c.size(), 2u + 7u + 6u);  // chunk header, frame header and footer, 6 payload bytes
    EXPECT_EQ(c[0], 0x40);              // first chunk, nothing follows, sequence high bits 0
    EXPECT_EQ(c[1], frame);             // chunk sequence
    EXPECT_EQ(c[2], 0x7E);
    EXPECT_EQ(c[3], frame);  // type: 0 data, 1 data to be acknowledged
    EXPECT_EQ(c[4], frame);  // frame sequence
    EXPECT_EQ(c[5], 0);      // payload size, high byte first
    EXPECT_EQ(c[6], 6);
    EXPECT_EQ(c[7], 0x7E ^ c[3] ^ c[4] ^ c[5] ^ c[6]);
    EXPECT_EQ(c[13], 0x40 + frame);  // the data byte after the 5-byte network header
    EXPECT_EQ(c[14], 0x81);
  }
  // Connect starts the frame sequence again but not the chunk sequence.
  m_toB.chunks.clear();
  m_a.Connect();
  SendFromA(0, {0x42}, false);
  ASSERT_FALSE(m_toB.chunks.empty());
  EXPECT_EQ(m_toB.chunks.back()[4], 0);
  EXPECT_GE(m_toB.chunks.back()[1], 2);
}

TEST_F(RadioLinkTest, ChunkSequenceWrapsAtFourteenBits) {
  m_toB.peer = nullptr;
  for (int i = 0; i < 0x3FFF; ++i) SendFromA(0, {0x40}, false);
  m_toB.chunks.clear();
  SendFromA(0, {0x40}, false);
  SendFromA(0, {0x40}, false);
  ASSERT_EQ(m_toB.chunks.size(), 2u);
  EXPECT_EQ(m_toB.chunks[0][0], 0x40 | 0x3F);
  EXPECT_EQ(m_toB.chunks[0][1], 0xFF);
  EXPECT_EQ(m_toB.chunks[1][0], 0x40);
  EXPECT_EQ(m_toB.chunks[1][1], 0x00);
}

TEST_F(RadioLinkTest, AcknowledgedFrameAndADuplicateAfterALostAcknowledgement) {
  m_toA.lose = true;  // B's acknowledgement never arrives
  SendFromA(0, {1, 2, 3}, true);
  ASSERT_EQ(m_received.size(), 1u);
  Tick(250 * kMs);  // A retries with the same sequence number
  EXPECT_EQ(FramesFromA(BB_QYXCirronetLL::kDataAcked), 2);
  EXPECT_EQ(m_received.size(), 1u);  // the duplicate is not handed up again
  m_toA.lose = false;
  Tick(500 * kMs);  // the second retry: B acknowledges the duplicate, A is done
  EXPECT_EQ(m_a.Buffered(), 0u);
  Tick(750 * kMs);
  Tick(1000 * kMs);
  EXPECT_EQ(FramesFromA(BB_QYXCirronetLL::kDataAcked), 3);
  EXPECT_EQ(m_received.size(), 1u);
}

TEST_F(RadioLinkTest, RetryBudgetIsFullForEveryFrameAndLeftoversGoOutAfterADrop) {
  m_toB.lose = true;  // nothing reaches B
  SendFromA(0, {1}, true);
  SendFromA(0, {2}, false);  // queued behind the outstanding frame
  for (int t = 1; t <= 3; ++t) Tick(t * 250 * kMs);
  // Three transmissions of the first, then dropped; the queued frame goes out at once.
  EXPECT_EQ(FramesFromA(BB_QYXCirronetLL::kDataAcked), 3);
  EXPECT_EQ(FramesFromA(BB_QYXCirronetLL::kData), 1);
  EXPECT_EQ(m_a.Buffered(), 0u);

  // A frame acknowledged after one retry leaves the next with the full budget.
  m_toB.chunks.clear();
  m_toB.lose = true;
  SendFromA(1000 * kMs, {3}, true);
  m_toB.lose = false;
  Tick(1250 * kMs);  // retry reaches B, acknowledged
  EXPECT_EQ(m_a.Buffered(), 0u);
  m_toB.chunks.clear();
  m_toB.lose = true;
  SendFromA(2000 * kMs, {4}, true);
  for (int t = 1; t <= 4; ++t) Tick(2000 * kMs + t * 250 * kMs);
  EXPECT_EQ(FramesFromA(BB_QYXCirronetLL::kDataAcked), 3);
}

TEST_F(RadioLinkTest, StrayAcknowledgementAndDamagedChunks) {
  m_toB.lose = true;
  SendFromA(0, {1}, true);
  // An acknowledgement for another sequence number changes nothing.
  const uint8_t ack[] = {0x40, 0x00,                     // chunk: first and last, sequence 0
                         0x7E, 0x02, 0x09, 0x00, 0x01,   // frame: flag, ack, seq 9, size 1
                         0x7E ^ 0x02 ^ 0x09 ^ 0x00 ^ 0x01,  // check
                         0x33,                           // acknowledged sequence (not ours)
                         0x81};                          // footer
  EXPECT_EQ(m_a.ReceiveChunk(10 * kMs, ack, sizeof ack), 0);
  EXPECT_EQ(m_a.Buffered(), 1u);
  uint8_t bad[sizeof ack];
  memcpy(bad, ack, sizeof ack);
  bad[7] ^= 1;  // wrong check byte
  EXPECT_EQ(m_a.ReceiveChunk(10 * kMs, bad, sizeof bad), -1);
  memcpy(bad, ack, sizeof ack);
  bad[9] = 0x80;  // wrong footer
  EXPECT_EQ(m_a.ReceiveChunk(10 * kMs, bad, sizeof bad), -1);
  const uint8_t orphan[] = {0x00, 0x05, 0x01};  // not first, unexpected sequence
  EXPECT_EQ(m_a.ReceiveChunk(10 * kMs, orphan, sizeof orphan), -1);
}

TEST_F(RadioLinkTest, TraceLinesCarryThePrefixAndTheirHexData) {
  SetTraceThreshold(m_category, 0);
  CTraceCapture lines{ETraceCaptureDebug::DebugLinesOn};
  const uint8_t options[2] = {0x10, 0x20};
  const uint8_t data[2] = {0x40, 0x41};
  BB_QYXMessage m{};
  m.kind = kControlSendSiteMessage, m.priority = 2, m.destination = 5, m.source = 0;
  m.options = options, m.optionsLength = 2, m.data = data, m.dataLength = 2;
  m_a.Send(0, m);
  // A chunk of an unknown frame type (3) reaching B.
  const uint8_t unknown[] = {0x40, 0x01, 0x7E, 0x03, 0x00, 0x00, 0x01, 0x7E ^ 0x03 ^ 0x01, 0x00, 0x81};
  m_b.ReceiveChunk(0, unknown, sizeof unknown);

  // Frame: flag, type 0, sequence 0, size 9, check 0x77; payload (header and options, then the
  // data); footer. The receiver takes only the leading bytes with bit 0 set as options, so the
  // last option sent arrives as the first data byte.
  const char* const expected[] = {
      "Remote 0x05 Sending qyx: Pri 2, Internal 0, Ack 0, Source 0x00, Dest 0x05, Options 10 20, Data 40 41",
      "Remote 0x05 Sending radio ll: Type 0, Seqnum 0, Size 9, Data 06 09 00 05 00 11 20 40 41",
      "Remote 0x05 Sending cirronet: Seqnum 0, First 1, Last 1, Data 7E 00 00 00 09 77 06 09 00 05 00 11 20 40 41 81",
      "Remote 0x01 Received cirronet: Seqnum 0, First 1, Last 1, Data 7E 00 00 00 09 77 06 09 00 05 00 11 20 40 41 81",
      "Remote 0x01 Received radio ll: Seqnum 0, Type 0, Size 9",
      "Remote 0x01 Received data radio ll 06 09 00 05 00 11 20 40 41",
      "Remote 0x01 Received qyx message: Pri 2, Internal 0, Ack 0, Source 0x00, Dest 0x05, Options 11, Data 20 40 41",
      "Remote 0x01 Received unknown type 3 - dropping",
  };
  // Each whole line, with its level word and category, exactly once.
  for (const char* text : expected)
    EXPECT_EQ(lines.Count(std::string(" D <QYX.Test> ") + text + "\r\n"), 1u) << text;
  SetTraceThreshold(m_category, 1);
}

TEST_F(RadioLinkTest, DisconnectTimesOutUnlessReconnected) {
  m_a.Disconnect(0);
  Tick(999 * kMs);
  m_a.Connect();  // back within the second
  Tick(2000 * kMs);
  EXPECT_TRUE(m_toB.timedOut.empty());
  EXPECT_TRUE(m_a.IsConnected());
  m_a.Disconnect(3000 * kMs);
  Tick(4000 * kMs);
  EXPECT_EQ(m_toB.timedOut, std::vector<int>{5});
}

}  // namespace
