// How the frame buffer names and marks frames, and the text lines the log reader takes.
#include <gtest/gtest.h>

#include "devices/can/CANFrameBuffer.h"
#include "devices/canlog/CANLogReader.h"
#include "devices/testing/TestFrames.h"

namespace {

using testing_can::MakeFrame;

std::string NameOf(const CBufferedCANFrame& frame) { return frame.name ? frame.name->name : "<none>"; }

TEST(CANFrameBufferWords, AClaimedSenderIsNeverNamedByItsMessage) {
  CCANFrameBuffer buffer(16);
  buffer.Record(0, MakeFrame(0x155555C2, {1}), false);  // 0xC2 unclaimed: the message's name
  buffer.Record(0, MakeFrame(0x18FEF1FE, {1}), false);  // from the null address
  buffer.Record(0, testing_can::MakeAddressClaimFrame(0xC2, 0x0000FF0000000001ULL), false);  // a NAME without a record
  buffer.Record(0, MakeFrame(0x155555C2, {2}), false);
  buffer.Record(2, MakeFrame(0x155555C2, {3}), false);  // another channel knows no claim
  buffer.Record(0, MakeFrame(0x0CFE6CF6, {4}), true);
  ASSERT_EQ(buffer.GetCount(), 6u);
  struct Expect {
    const char* name;
    bool identified;
  };
  const Expect expect[] = {{"-Zel Encoder", false}, {"<none>", false},       {"<none>", true},
                           {"<none>", true},        {"-Zel Encoder", false}, {"Display", true}};
  for (size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(NameOf(buffer.At(i)), expect[i].name);
    EXPECT_EQ(buffer.At(i).identified, expect[i].identified);
  }
  EXPECT_TRUE(buffer.At(5).transmitted);
  EXPECT_EQ(buffer.At(4).channel, 2);
}

TEST(CANLogTextWords, LinesThatAreRecords) {
  struct Case {
    const char* line;
    bool record;
    uint32_t time;
    bool transmitted;
  };
  const Case cases[] = {
      {"0.1234 1 18EEFF28x Rx d 8 01 02 03 04 05 06 07 08", true, 123, false},
      {"12.9999 1 123x Tx d 2 0A 0B", true, 12999, true},
      {"0.5 1 18EEFF28x TxRq d 0", true, 500, true},
      {"0.1 1 18EEFF28x Rx d 9 01 02 03 04 05 06 07 08 09", false, 0, false},
      {"0.1 1 18EEFF28x Rx d 3 01 02", false, 0, false},
      {"Input Logger file v1.0", false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    CCANLogRecord record;
    ASSERT_EQ(CCANLogReader::ParseTextLine(c.line, record), c.record);
    if (!c.record) continue;
    EXPECT_EQ(record.time, c.time);
    EXPECT_EQ(record.transmitted, c.transmitted);
    EXPECT_TRUE(record.identified);
  }
  CCANLogRecord record;
  ASSERT_TRUE(CCANLogReader::ParseTextLine("0.1234 1 18EEFF28x Rx d 8 01 02 03 04 05 06 07 08", record));
  EXPECT_EQ(record.identifier, 0x18EEFF28u);
  EXPECT_EQ(record.length, 8);
  EXPECT_EQ(record.data[7], 8);
}

}  // namespace
