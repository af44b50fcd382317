// The module's and the box's rate codes for every rate, and the control-line message bytes.
#include <gtest/gtest.h>

#include "devices/radio/CirronetConfiguration.h"
#include "devices/testing/RecordingSource.h"

namespace {

TEST(CirronetRateCodes, EveryRate) {
  struct Case {
    int rate, module, box;
  };
  // Known rates follow 230400 / rate - 1 in the module column, so 9600 gives 23, or 0x17; 4800 is
  // the exception and gets the 0xBF of unknown rates. Box code 0 means 2400 but is also the
  // fallback, as for 14400, so it can't be mapped back to one rate.
  const Case cases[] = {
      {2400, 0x5F, 0},  {4800, 0xBF, 1},  {9600, 0x17, 2},  {14400, 0x0F, 0},  {19200, 0x0B, 3},
      {28800, 0x07, 0}, {38400, 0x05, 4}, {57600, 0x03, 6}, {115200, 0x01, 7}, {230400, 0x00, 8},
      {1200, 0xBF, 0},  {76800, 0xBF, 0}, {0, 0xBF, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    EXPECT_EQ(ModuleRateCode(c.rate), c.module);
    EXPECT_EQ(BoxRateCode(c.rate), c.box);
  }
}

TEST(CirronetControlLines, MessageBytesForEachLine) {
  struct Case {
    int configuration, sleep, reset;
    std::vector<uint8_t> bytes;
  };
  // Bytes 2 and 3 carry the levels, bytes 4 and 5 select the lines to change. A low line is
  // selected with its level bit clear, while a line left alone is not selected at all.
  const Case cases[] = {
      {-1, 0, 0, {0xE3, 0x06, 0x00, 0x00, 0x08, 0x00}},   // configuration low
      {1, -1, -1, {0xE3, 0x06, 0x08, 0x00, 0x28, 0x02}},  // configuration high, sleep and reset low
      {0, 1, 0, {0xE3, 0x06, 0x20, 0x00, 0x20, 0x00}},    // sleep high
      {0, 0, 1, {0xE3, 0x06, 0x00, 0x80, 0x00, 0x02}},    // reset high
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.configuration << c.sleep << c.reset);
    CRecordingSource source;
    CRecordingParent parent;
    BB_DirectCirronetSetControlLines lines(c.configuration, c.sleep, c.reset);
    lines.Start(0, &parent, &source);
    // Must be fatal, because back() on an empty vector is undefined.
    ASSERT_FALSE(source.requests.empty());
    const RecordedRequest& r = source.requests.back();
    EXPECT_EQ(r.pgn, 0xEF00);
    EXPECT_EQ(r.priority, 6);
    EXPECT_EQ(r.destination, -1);
    EXPECT_EQ(r.data, c.bytes);
    lines.Stop(0);
  }
}

}  // namespace
