#include "devices/stream/LawicelCANClientThread.h"

#include <gtest/gtest.h>

#include "devices/stream/CANOverStreamPort.h"
#include "devices/testing/CANAdapterTest.h"
#include "host/testing/Eventually.h"

namespace {

using HW::CCANOverStreamPort;
using HW::CStreamPortConfig;

using host::testing::Eventually;

class LawicelTest : public testing_can::CCANAdapterTest {
 protected:
  void SetUp() override {
    CCANAdapterTest::SetUp();
    if (!HaveLibrary("canusbdrv")) GTEST_SKIP() << "libcanusbdrv.so is not built; build the canusbdrv target";
    m_bus = Wire("canusbdrv", "0");
    m_peer = m_bus->Attach("peer");
  }
  void TearDown() override {
    if (m_peer) m_peer->Detach();
    CCANAdapterTest::TearDown();
  }
  bool IsBusOff(CCANOverStreamPort& port) {
    CCANPortStatus status;
    return port.GetStatus(status) && status.busOff == 1;
  }
  std::shared_ptr<host::CVirtualCANBus> m_bus;
  std::shared_ptr<host::CVirtualCANNode> m_peer;
};

TEST_F(LawicelTest, FramesReallyLeaveThroughTheDriverAndArriveFromIt) {
  CCANOverStreamPort port(0, CStreamPortConfig::Canusb());
  ASSERT_TRUE(port.Open());
  ASSERT_TRUE(Eventually([&] { return !IsBusOff(port); }));

  CCANFrame out[2] = {};
  out[0].id = 0x18EAFF28;
  out[0].length = 3;
  out[0].data[1] = 0xEE;
  out[1].id = 0x0CFF0028;
  out[1].length = 1;
  out[1].data[0] = 0x42;
  unsigned sent = 0;
  ASSERT_TRUE(port.Transmit(out, 2, &sent));
  EXPECT_EQ(sent, 2u);
  std::vector<host::VirtualCANFrame> onBus;
  ASSERT_TRUE(Eventually([&] {
    host::VirtualCANEntry entry;
    while (m_peer->Receive(&entry))
      if (entry.kind == host::ECANEntryKind::Frame) onBus.push_back(entry.frame);
    return onBus.size() >= 2;
  }));
  EXPECT_EQ(onBus[0].id, 0x18EAFF28u);
  EXPECT_EQ(onBus[0].extended, 1);
  EXPECT_EQ(onBus[0].data[1], 0xEE);
  EXPECT_EQ(onBus[1].id, 0x0CFF0028u);
  EXPECT_EQ(onBus[1].data[0], 0x42);
  CCANPortStatus status;
  ASSERT_TRUE(port.GetStatus(status));
  EXPECT_EQ(status.txFrames, 0);  // nothing left behind in the queue

  testing_can::SendFromNode(*m_peer, 0x18FEF100, true, {1, 2, 3});
  CCANFrame got;
  unsigned count = 0;
  ASSERT_TRUE(Eventually([&] { return port.Receive(&got, 1, &count) && count == 1; }));
  EXPECT_EQ(got.id, 0x18FEF100u);
  EXPECT_EQ(got.length, 3);
  EXPECT_EQ(got.data[2], 3);
  EXPECT_TRUE(port.Close());
}

TEST_F(LawicelTest, WithoutAnAdapterTheLinkNeverComesUp) {
  Unwire("canusbdrv", "0");
  CCANOverStreamPort port(0, CStreamPortConfig::Canusb());
  EXPECT_TRUE(port.Open());
  EXPECT_TRUE(IsBusOff(port));
  CCANFrame frame;
  unsigned sent = 0;
  EXPECT_FALSE(port.Transmit(&frame, 1, &sent));
}

}  // namespace
