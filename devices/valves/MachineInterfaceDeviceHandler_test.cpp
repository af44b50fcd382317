#include "devices/valves/MachineInterfaceDeviceHandler.h"

#include <gtest/gtest.h>

#include <cmath>

#include "devices/testing/J1939DeviceHandlerTestBench.h"

namespace {

TEST(K7W3DesignDataTest, FrameBytesAndRefusals) {
  testing_can::CJ1939DeviceHandlerTestBench bench;
  bench.Run(100);  // the display's address claim completes
  CK7W3CrelvaneCANDeviceHandler k7w3(bench.m_controlBox, false, {}, nullptr, nullptr, 2, false, "Brackentide K7:W3",
                                     false, true, true);
  bench.TakeSent();
  // 100 m, level, 1 degree of cross slope.
  EXPECT_TRUE(k7w3.SendDesignData(100.0, 0.0, M_PI / 180, 0x5A));
  const auto sent = bench.TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ((sent[0].id >> 8) & 0x3FFFF, CK7W3CrelvaneCANDeviceHandler::kDesignDataPgn);
  EXPECT_EQ(sent[0].id & 0xFF00, 0xE200u);  // PDU2: no destination byte
  ASSERT_EQ(sent[0].length, 8);
  const uint8_t expected[8] = {
      0x5A,              // echo byte
      0xA0, 0x86, 0x81,  // (100 + 8388.608) x 1000 = 8488608 = 0x8186A0
      0x00, 0x80,        // (0 + 131.072) / 0.004 = 32768
      0xFA, 0x80,        // (1 + 131.072) / 0.004 = 33018
  };
  for (int i = 0; i < 8; ++i) EXPECT_EQ(sent[0].data[i], expected[i]) << i;
  // An absent elevation, a slope beyond the field and an inactive controller send nothing.
  EXPECT_FALSE(k7w3.SendDesignData(1e308, 0.0, 0.0, 0));
  EXPECT_FALSE(k7w3.SendDesignData(0.0, 0.0, 3.0, 0));
  k7w3.SetActive(false);
  EXPECT_FALSE(k7w3.SendDesignData(0.0, 0.0, 0.0, 0));
  EXPECT_TRUE(bench.TakeSent().empty());
}

}  // namespace
