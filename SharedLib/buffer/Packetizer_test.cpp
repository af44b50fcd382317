#include "SharedLib/buffer/Packetizer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <numeric>
#include <thread>
#include <vector>

#include "SharedLib/testing/TraceCapture.h"

namespace {

using Bytes = std::vector<BYTE>;

Bytes Frame(const CDataCollectorPacket& packet) {
  Bytes bytes(packet.m_bLength + CDataCollectorPacket::kFrameOverhead);
  bytes.resize(static_cast<size_t>(packet.ToFrame(bytes.data())));
  return bytes;
}

CDataCollectorPacket MakePacket(BYTE type, BYTE status, const Bytes& data) {
  CDataCollectorPacket packet(type, static_cast<BYTE>(data.size()));
  packet.m_bStatus = status;
  std::copy(data.begin(), data.end(), packet.m_abData);
  return packet;
}

TEST(ByteRingBuffer, KeepsTheNewest2048BytesAndSumsAcrossTheWrap) {
  CByteRingBuffer ring;
  Bytes bytes(3000);
  std::iota(bytes.begin(), bytes.end(), 0);
  EXPECT_EQ(ring.PushBytes(bytes.data(), bytes.size()), 3000 - 2048);
  EXPECT_EQ(ring.GetCount(), 2048);
  BYTE first = 0;
  ASSERT_TRUE(ring.Pop(&first));
  EXPECT_EQ(first, static_cast<BYTE>(3000 - 2048));
  // The read index now sits at 953: offsets 1094 .. 1096 are stored at 2047, 0 and 1.
  const int wrapOffset = 2047 - 953;
  const BYTE expected =
      static_cast<BYTE>(ring.Peek(wrapOffset) + ring.Peek(wrapOffset + 1) + ring.Peek(wrapOffset + 2));
  EXPECT_EQ(ring.SumBytes(wrapOffset, wrapOffset + 2), expected);
  EXPECT_EQ(ring.SumBytes(5, 4), 0);
  EXPECT_EQ(ring.Skip(5000), 2047);
  EXPECT_FALSE(ring.Pop(&first));
  BYTE out[4];
  EXPECT_EQ(ring.PopBytes(out, 4), 0);
}

TEST(DataCollectorPacket, FramedAndUnframedForms) {
  const CDataCollectorPacket empty;
  EXPECT_EQ(Frame(empty), (Bytes{0x02, 0x00, 0x06, 0x00, 0x06, 0x03}));
  const CDataCollectorPacket packet = MakePacket(0x40, 0x01, {0xFF, 0x02});
  EXPECT_EQ(Frame(packet), (Bytes{0x02, 0x01, 0x40, 0x02, 0xFF, 0x02, 0x44, 0x03}));
  BYTE unframed[5];
  EXPECT_EQ(packet.ToUnframed(unframed), 5);
  EXPECT_EQ(Bytes(unframed, unframed + 5), (Bytes{0x00, 0x40, 0x02, 0xFF, 0x02}));
  EXPECT_EQ(packet.ToFrame(nullptr), 0);
}

TEST(Packetizer, FindsFramesAmongNoiseFalseStartsAndAnswers) {
  CTraceCapture trace;
  CPacketizer packetizer;
  const CDataCollectorPacket wanted = MakePacket(0x4B, 0x28, {1, 2, 3, 0x02, 0x03});
  Bytes stream{0x55, 0xAA};
  // A false start: an STX whose length points at a byte that is not ETX.
  stream.insert(stream.end(), {0x02, 0x00, 0x00, 0x01, 0x99, 0x00, 0x77});
  stream.push_back(kPacketAck);
  // A damaged frame: right ETX, wrong checksum.
  Bytes damaged = Frame(wanted);
  damaged[4] ^= 0x10;
  stream.insert(stream.end(), damaged.begin(), damaged.end());
  const Bytes good = Frame(wanted);
  stream.insert(stream.end(), good.begin(), good.end());
  stream.push_back(kPacketNak);

  EXPECT_TRUE(packetizer.AddBytes(stream.data(), stream.size()));
  CDataCollectorPacket found;
  ASSERT_TRUE(packetizer.FindValidPacket(&found));
  EXPECT_TRUE(packetizer.WasAckSeen());
  EXPECT_EQ(found.m_bType, 0x4B);
  EXPECT_EQ(found.m_bStatus, 0x28);
  EXPECT_EQ(Bytes(found.m_abData, found.m_abData + found.m_bLength), (Bytes{1, 2, 3, 0x02, 0x03}));
  // The false start, and the 0x02 data bytes inside the damaged frame, which are searched again.
  EXPECT_EQ(trace.Count("FindValidPacket(): STX found, but no matching ETX, skipping to next STX..."), 3u);
  EXPECT_EQ(trace.Count("FindValidPacket(): Invalid checksum...discarding packet"), 1u);
  // Only the NAK is left; no packet, the flag is set.
  EXPECT_FALSE(packetizer.FindValidPacket(&found));
  EXPECT_TRUE(packetizer.WasNakSeen());
  EXPECT_FALSE(packetizer.WasAckSeen());
}

TEST(Packetizer, AFrameSplitAcrossChunksWaitsForItsEnd) {
  CPacketizer packetizer;
  const Bytes frame = Frame(MakePacket(7, 0, Bytes(200, 0x5A)));
  CDataCollectorPacket found;
  // Fewer than 6 bytes, then fewer than N + 6: nothing is taken and nothing is dropped.
  for (size_t cut : {size_t{3}, size_t{120}}) {
    CPacketizer partial;
    EXPECT_FALSE(partial.AddBytes(frame.data(), cut));
    EXPECT_FALSE(partial.FindValidPacket(&found));
    EXPECT_TRUE(partial.AddBytes(frame.data() + cut, frame.size() - cut));
    ASSERT_TRUE(partial.FindValidPacket(&found)) << cut;
    EXPECT_EQ(found.m_bLength, 200);
  }
  const BYTE etx = kPacketEtx;
  EXPECT_TRUE(packetizer.AddBytes(&etx, 1));
}

TEST(Packetizer, MultiPagePacketsSurviveTheStream) {
  Bytes payload(600);
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<BYTE>(i * 7);
  const int pages = 3;  // 245 + 245 + 110
  CPacketizer packetizer;
  for (int page = 0; page < pages; ++page) {
    const size_t at = static_cast<size_t>(page) * CMultiPageDataCollectorPacket::kMaxPagePayload;
    CMultiPageDataCollectorPacket packet(
        static_cast<BYTE>(page), pages - 1, payload.data() + at,
        std::min<size_t>(CMultiPageDataCollectorPacket::kMaxPagePayload, payload.size() - at));
    const Bytes frame = Frame(packet);
    packetizer.AddBytes(frame.data(), frame.size());
  }
  Bytes joined;
  CDataCollectorPacket found;
  for (int page = 0; page < pages; ++page) {
    ASSERT_TRUE(packetizer.FindValidPacket(&found));
    EXPECT_EQ(found.m_bType, CMultiPageDataCollectorPacket::kType);
    EXPECT_EQ(found.m_abData[0], 0);
    EXPECT_EQ(found.m_abData[1], page);
    EXPECT_EQ(found.m_abData[2], pages - 1);
    joined.insert(joined.end(), found.m_abData + 3, found.m_abData + found.m_bLength);
  }
  EXPECT_EQ(joined, payload);
  // A payload longer than a page is cut at 245 bytes.
  const CMultiPageDataCollectorPacket overlong(0, 0, payload.data(), payload.size());
  EXPECT_EQ(overlong.m_bLength, 248);
}

TEST(Packetizer, ReportsBytesLostWhenNotKeptUp) {
  CTraceCapture trace;
  CPacketizer packetizer;
  const Bytes noise(3000, 0x41);
  packetizer.AddBytes(noise.data(), noise.size());
  EXPECT_EQ(trace.Count("Packetizer not keeping up: 952 bytes overwritten"), 0u);  // not above 1024 yet
  packetizer.AddBytes(noise.data(), 1);                                            // overwrites one more
  packetizer.Reset();
  packetizer.AddBytes(noise.data(), 1);  // overwrites nothing: the 953 are reported
  EXPECT_EQ(trace.Count("Packetizer not keeping up: 953 bytes overwritten"), 1u);
  packetizer.AddBytes(noise.data(), 1);
  EXPECT_EQ(trace.Count("Packetizer not keeping up"), 1u);

  // More than 1024 lost in one chunk are reported at once.
  packetizer.Reset();
  const Bytes flood(3100, 0x41);
  packetizer.AddBytes(flood.data(), flood.size());
  EXPECT_EQ(trace.Count("WARNING - Packetizer not keeping up: 1052 bytes overwritten"), 1u);
}

TEST(Packetizer, ReceiveAndHandlingThreadsShareIt) {
  // The receive thread adds frames in chunks of every size; the handling thread takes them out.
  // Frames may be lost when it falls behind, but every frame found is whole and in order.
  CPacketizer packetizer;
  std::atomic<bool> done{false};
  std::thread receiver([&] {
    Bytes stream;
    for (int n = 0; n < 2000; ++n) {
      Bytes data(static_cast<size_t>(n % 50));
      for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<BYTE>(n + i);
      const Bytes frame = Frame(MakePacket(static_cast<BYTE>(n), static_cast<BYTE>(n >> 8), data));
      stream.insert(stream.end(), frame.begin(), frame.end());
      stream.push_back(0x99);  // noise between frames
    }
    for (size_t at = 0, chunk = 1; at < stream.size(); at += chunk, chunk = chunk % 37 + 1) {
      packetizer.AddBytes(stream.data() + at, std::min(chunk, stream.size() - at));
      if (at % 512 < 37) std::this_thread::yield();
    }
    done = true;
  });
  int last = -1, found = 0;
  CDataCollectorPacket packet;
  for (;;) {
    const bool finished = done;  // read before looking, so the last bytes are searched too
    if (!packetizer.FindValidPacket(&packet)) {
      if (finished) break;
      continue;
    }
    const int n = packet.m_bType | (packet.m_bStatus << 8);
    ASSERT_GT(n, last);
    ASSERT_EQ(packet.m_bLength, n % 50);
    for (int i = 0; i < packet.m_bLength; ++i) ASSERT_EQ(packet.m_abData[i], static_cast<BYTE>(n + i));
    last = n;
    ++found;
  }
  receiver.join();
  EXPECT_GT(found, 0);
}

}  // namespace
