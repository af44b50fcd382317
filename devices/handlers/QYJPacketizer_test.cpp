/*
 * Feeds byte strings to the packetizer and checks where packets end, how many bytes stay buffered
 * and which trace lines appear. Write and Next wrap the two calls under test, and Next offers the
 * full 256-byte buffer, so packets of 257 bytes or more count as overlong.
 */
#include "devices/handlers/QYJPacketizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SharedLib/testing/TraceCapture.h"

namespace {

const TraceHandle kWarning{GetDefaultTraceCategory(), eTraceWarning};
const TraceHandle kInfo{GetDefaultTraceCategory(), eTraceInfo};

class QYJPacketizerTest : public ::testing::Test {
 protected:
  void Write(const std::string& bytes) {
    m_packetizer.Write(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
  }
  // The next packet as text; empty when none is complete.
  std::string Next(bool logonCheck = false) {
    BYTE packet[CQYJPacketizer::kPacketCapacity];
    const int n = m_packetizer.NextPacket(packet, CQYJPacketizer::kPacketCapacity, logonCheck);
    // Built from the returned length, so a result of 0 gives an empty string and the uninitialised
    // buffer is not read.
    return std::string(reinterpret_cast<const char*>(packet), static_cast<size_t>(n));
  }

  // Declared before the packetizer, so it is already capturing when that is built and outlives it.
  CTraceCapture m_trace;
  CQYJPacketizer m_packetizer{kWarning, kInfo};
};

TEST_F(QYJPacketizerTest, EndMarkers) {
  struct Case {
    const char* name;
    std::string bytes;
    bool logonCheck;
    std::string packet;  // empty: none
    int left;            // bytes still buffered afterwards
  };
  const Case cases[] = {
      {"end byte", std::string("240\r\n\x04", 6), false, std::string("240\r\n\x04", 6), 0},
      {"radio status 0.6", "0.6\r2", false, "0.6\r", 1},
      {"1.6 ends nothing", "1.6\r2", false, "", 5},
      {"logon prompt while checking", "ab\n\r>c", true, "ab\n\r>", 1},
      {"logon prompt otherwise", "ab\n\r>c", false, "", 6},
      {"nothing yet", "24", false, "", 2},
  };
  for (const Case& c : cases) {
    // Cases without a packet leave their bytes in the ring, such as the 5 of "1.6\r2", and these
    // would run into the next case.
    m_packetizer.Clear();
    Write(c.bytes);
    EXPECT_EQ(Next(c.logonCheck), c.packet) << c.name;
    EXPECT_EQ(m_packetizer.GetCount(), c.left) << c.name;
  }
  EXPECT_EQ(m_trace.Count("Found Waiting for Logon"), 1u);
}

TEST_F(QYJPacketizerTest, APacketSplitAcrossWritesEndsWithItsLastPiece) {
  // The unfinished "240" stays in the ring, and the next call scans again from the oldest byte.
  Write("240");
  EXPECT_EQ(Next(), "");
  Write("\r\n\x04");
  EXPECT_EQ(Next(), "240\r\n\x04");
  EXPECT_EQ(Next(), "");
}

TEST_F(QYJPacketizerTest, AnOverlongPacketIsDiscardedWithOneByteMoreThanTheBuffer) {
  Write(std::string(300, 'x'));
  EXPECT_EQ(Next(), "");
  // The scan gives up at index 256 and drops 257 bytes; the remaining 43 hold no end marker, so
  // nothing is returned.
  EXPECT_EQ(m_packetizer.GetCount(), 43);
  EXPECT_TRUE(m_trace.Contains("QYJ buffer (256 bytes) too small, discarding data."));
}

TEST_F(QYJPacketizerTest, APacketBehindDiscardedBytesIsHandedOutAtOnce) {
  // 257 bytes go, and the 43 left with "240\r\n" and the end byte make the next packet; the one
  // behind that is complete too.
  Write(std::string(300, 'x') + std::string("240\r\n\x04", 6) + std::string("0\x04", 2));
  EXPECT_EQ(Next(), std::string(43, 'x') + std::string("240\r\n\x04", 6));
  EXPECT_EQ(Next(), std::string("0\x04", 2));
  EXPECT_EQ(Next(), "");
  // Two overlong runs in a row before a packet.
  Write(std::string(600, 'y') + std::string("1\x04", 2));
  // 600 bytes lose 257 twice, which leaves 86 in front of the "1" and its end byte.
  EXPECT_EQ(Next(), std::string(86, 'y') + std::string("1\x04", 2));
  // One warning came from the 300-byte run and two from the 600-byte run.
  EXPECT_EQ(m_trace.Count("QYJ buffer (256 bytes) too small, discarding data."), 3u);
  EXPECT_EQ(m_packetizer.GetCount(), 0);
}

TEST_F(QYJPacketizerTest, AFullRingReplacesItsOldestBytesAndSaysHowMany) {
  Write(std::string(2000, 'a'));
  // 2000 + 100 bytes are 52 more than the 2048 the ring holds.
  EXPECT_EQ(m_packetizer.Write(reinterpret_cast<const BYTE*>(std::string(100, 'b').data()), 100), 52);
  EXPECT_EQ(m_packetizer.GetCount(), 2048);
  EXPECT_TRUE(m_trace.Contains("QYJ Packetizer not keeping up: 52 bytes overwritten"));
}

}  // namespace
