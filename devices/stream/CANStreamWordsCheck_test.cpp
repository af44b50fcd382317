// The stream record's layout read back by an unpacker of its own, and the TCP transport's server
// lines.
#include <gtest/gtest.h>

#include "SharedLib/testing/TraceCapture.h"
#include "devices/stream/CANOverIPClientThread.h"
#include "devices/stream/CANStreamCodec.h"
#include "devices/testing/TestFrames.h"

namespace {

using HW::CScrambleTable;

// Rebuilds the 14 plain bytes from 16 groups of 7 bits, least significant bit first, unscrambled.
std::array<uint8_t, 14> Unpack(const uint8_t* stream, const CScrambleTable& table) {
  std::array<uint8_t, 14> plain{};
  for (int bit = 0; bit < 112; ++bit) {
    const int value = (stream[bit / 7] >> (bit % 7)) & 1;
    plain[bit / 8] |= static_cast<uint8_t>(value << (bit % 8));
  }
  const int row = stream[16] & 0x1F;
  for (int i = 0; i < 14; ++i) plain[i] ^= table.rows[row][i];
  return plain;
}

TEST(CANStreamRecordLayout, PlainRecordFieldsAndMarkBits) {
  const CScrambleTable& table = CScrambleTable::BuiltIn();
  struct Case {
    CCANFrame frame;
    unsigned draw;  // every random draw answers this
    uint32_t identifier;
    uint8_t length;
  };
  CCANFrame longFrame = testing_can::MakeFrame(0x18FEF100, {1, 2, 3, 4, 5, 6, 7, 8});
  longFrame.length = 10;
  const Case cases[] = {
      {testing_can::MakeFrame(0x123, false, {0xAA, 0xBB}), 0, 0x80000123u, 2},
      {testing_can::MakeFrame(0x18FEF100, {1, 2, 3}), 37, 0x18FEF100u, 3},
      {longFrame, 33, 0x18FEF100u, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.draw);
    uint8_t out[17];
    HW::EncodeStreamRecord(
        c.frame, table, [&] { return c.draw; }, out);
    EXPECT_EQ(out[16], 0xA0 | (c.draw % 32));
    const auto plain = Unpack(out, table);
    EXPECT_EQ(plain[0] | plain[1] << 8 | plain[2] << 16 | uint32_t(plain[3]) << 24, c.identifier);
    EXPECT_EQ(plain[4], c.length);
    for (int i = 0; i < std::min<int>(c.length, c.frame.length); ++i) EXPECT_EQ(plain[6 + i], c.frame.data[i]);
    for (int k = 0; k < 16; ++k) {
      const uint8_t group = out[k] & 0x7F;
      const bool forbidden = (group & 0x60) == 0x20;  // bit 6 clear, bit 5 set
      const bool markExpected = (c.draw & 1) && !forbidden;
      EXPECT_EQ((out[k] & 0x80) != 0, markExpected) << "byte " << k;
      EXPECT_FALSE(HW::IsStreamTerminator(out[k]));
    }
    const CCANFrame back = HW::DecodeStreamRecord(out, out[16], table);
    EXPECT_EQ(back.id, c.frame.id);
    EXPECT_EQ(back.extended, c.frame.extended);
    EXPECT_EQ(back.length, c.length);
  }
}

TEST(CANOverIPWords, ServerLineShowsTheAddressUsed) {
  CTraceCapture trace;
  {
    CCANOverIP_ClientThread dotted(4000, "10.1.2.3");
    EXPECT_EQ(trace.Count("CANoverIP: Server is 10.1.2.3:4000"), 1u);
  }
  {
    CCANOverIP_ClientThread unresolved(4000, "no such host.invalid");
    EXPECT_EQ(trace.Count("Failed to get Server no such host.invalid address"), 1u);
    EXPECT_EQ(trace.Count("CANoverIP: Server is 255.255.255.255:4000"), 1u);
  }
}

}  // namespace
