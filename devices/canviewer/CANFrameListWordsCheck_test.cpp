// The row texts of the CAN traffic list in each display mode, written out in full.
#include <gtest/gtest.h>

#include "SharedLib/time/DrivenTickClock.h"
#include "devices/can/CANFrameBuffer.h"
#include "devices/canviewer/CANFrameList.h"
#include "devices/testing/TestFrames.h"

namespace {

using testing_can::MakeFrame;

TEST(CANFrameListRows, TextsInEveryDisplayMode) {
  CDrivenTickClock clock;
  auto buffer = std::make_shared<CCANFrameBuffer>(8);
  clock.Advance(5);
  buffer->Record(0, MakeFrame(0x0CFE6C28, {0x01, 0xAB}), true);  // first buffer time
  clock.Advance(1234);
  // Industry group 2, manufacturer 0x123, function 0x44, function instance 5: no name record.
  const uint64_t name = uint64_t{2} << 60 | uint64_t{0x44} << 40 | uint64_t{5} << 35 | uint64_t{0x123} << 21 | 9;
  buffer->Record(3, testing_can::MakeAddressClaimFrame(0x30, name), false);
  clock.Advance(61000);
  buffer->Record(3, MakeFrame(0x18FEF130, {}), false);
  buffer->Record(3, MakeFrame(0x15555554, {0xFF}), false);  // unclaimed: named by its message

  CCANFrameList list;
  list.SetBuffer(buffer);
  list.Refresh();
  struct Case {
    int mode;
    const char* rows[4];
  };
  const Case cases[] = {
      {0,
       {"000.000 0 Tx  0CFE6C28|01 AB ", "001.234 3 Rx  18EEFF30|09 00 60 24 28 44 00 20 ", "062.234 3 Rx  18FEF130|",
        "062.234 3 Rx  15555554|FF "}},
      {1,
       {"000.000 0 Tx  Display|01 AB ", "001.234 3 Rx  18EEFF30|09 00 60 24 28 44 00 20 ", "062.234 3 Rx  18FEF130|",
        "062.234 3 Rx  -Fault Code|FF "}},
      {2,
       {"000.000 0 Tx  03:8B:82:00|01 AB ", "001.234 3 Rx  02:123:44:05|09 00 60 24 28 44 00 20 ",
        "062.234 3 Rx  02:123:44:05|", "062.234 3 Rx  N/A|FF "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    list.SetDisplayMode(c.mode);
    for (int row = 0; row < 4; ++row) EXPECT_EQ(list.GetRowText(row), c.rows[row]) << row;
  }
  EXPECT_EQ(list.GetRowColour(0), RGB(0xCC, 0xCC, 0xCC));
  EXPECT_EQ(list.GetRowColour(1), RGB(0xFF, 0xFF, 0xFF));
}

}  // namespace
