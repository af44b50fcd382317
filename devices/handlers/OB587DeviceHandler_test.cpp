#include "devices/handlers/OB587DeviceHandler.h"

#include <gtest/gtest.h>

#include <cmath>

#include "devices/testing/J1939DeviceHandlerTestBench.h"

namespace {

TEST(OB587DeviceHandlerTest, SpeedAndPitchFrame) {
  testing_can::CJ1939DeviceHandlerTestBench bench;
  std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack(&bench.m_controlBox, [](CJ1939_ControlBoxHandlerStack*) {});
  COB587DeviceHandler meter(stack, nullptr, CDeviceHandlerConnectionInfo(55, {}, 241, "OB587", 0, false, 0), 0);
  bench.TakeSent();
  // -1.5 m/s and -2 degrees: 150 and -20 as little-endian words.
  EXPECT_TRUE(meter.SendSpeedAndPitch(-1.5, -2 * M_PI / 180));
  const auto sent = bench.TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id, COB587DeviceHandler::kSpeedAndPitchFrameId);
  EXPECT_EQ(sent[0].extended, 1);
  ASSERT_EQ(sent[0].length, 4);
  EXPECT_EQ(sent[0].data[0], 150);  // speed x 100, low byte
  EXPECT_EQ(sent[0].data[1], 0);
  EXPECT_EQ(sent[0].data[2], 0xEC);  // pitch x 1800 / pi = -20
  EXPECT_EQ(sent[0].data[3], 0xFF);
  // Absent values do not fit the words and are not sent.
  EXPECT_FALSE(meter.SendSpeedAndPitch(1e308, 0));
  EXPECT_TRUE(bench.TakeSent().empty());
}

}  // namespace
