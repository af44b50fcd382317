#include "devices/adapters/ValueCAN3Port.h"

#include <gtest/gtest.h>

#include "devices/testing/CANAdapterTest.h"
#include "host/kernel/Wait.h"
#include "host/testing/Eventually.h"

namespace {

using HW::CValueCAN3Port;
using testing_can::SendFromNode;

class ValueCAN3PortTest : public testing_can::CCANAdapterTest {
 protected:
  void SetUp() override {
    CCANAdapterTest::SetUp();
    if (!HaveLibrary("icsneo40")) GTEST_SKIP() << "libicsneo40.so is not built; build the icsneo40 target";
    m_bus1 = Wire("icsneo40", "0");
    m_bus2 = Wire("icsneo40", "1");
    m_peer1 = m_bus1->Attach("peer1");
    m_peer2 = m_bus2->Attach("peer2");
  }
  void TearDown() override {
    if (m_peer1) m_peer1->Detach();
    if (m_peer2) m_peer2->Detach();
    CCANAdapterTest::TearDown();
  }

  static std::vector<CCANFrame> ReceiveSome(CValueCAN3Port& port, size_t want) {
    std::vector<CCANFrame> got;
    for (int wake = 0; wake < 10 && got.size() < want; ++wake) {
      if (WaitForSingleObject(port.GetReceiveEvent(), 3000) != WAIT_OBJECT_0) break;
      CCANFrame frames[16];
      unsigned count = 0;
      EXPECT_TRUE(port.Receive(frames, 16, &count));
      got.insert(got.end(), frames, frames + count);
    }
    return got;
  }

  std::shared_ptr<host::CVirtualCANBus> m_bus1, m_bus2;
  std::shared_ptr<host::CVirtualCANNode> m_peer1, m_peer2;
};

TEST_F(ValueCAN3PortTest, TwoChannelsShareOneDeviceAndEachGetsItsOwnNetwork) {
  CValueCAN3Port first(0), second(1);
  ASSERT_TRUE(first.GetAdapter()->HasLibrary());
  EXPECT_EQ(first.GetAdapter(), second.GetAdapter());
  ASSERT_TRUE(first.Open());
  EXPECT_FALSE(first.Open());
  ASSERT_TRUE(second.Open());

  SendFromNode(*m_peer2, 0x18FEF100, true, {1, 2, 3});
  SendFromNode(*m_peer1, 0x123, false, {9});
  std::vector<CCANFrame> on2 = ReceiveSome(second, 1);
  ASSERT_EQ(on2.size(), 1u);
  EXPECT_EQ(on2[0].id, 0x18FEF100u);
  EXPECT_EQ(on2[0].extended, 1);
  std::vector<CCANFrame> on1 = ReceiveSome(first, 1);
  ASSERT_EQ(on1.size(), 1u);
  EXPECT_EQ(on1[0].id, 0x123u);
  EXPECT_EQ(on1[0].extended, 0);

  CCANFrame out[2] = {};
  out[0].id = 0x18EAFF28;
  out[0].length = 3;
  out[0].data[1] = 0xEE;
  out[1].length = 9;
  unsigned sent = 0;
  EXPECT_FALSE(second.Transmit(out, 2, &sent));
  EXPECT_EQ(sent, 1u);
  host::VirtualCANEntry entry;
  ASSERT_TRUE(m_peer2->Receive(&entry));
  EXPECT_EQ(entry.frame.id, 0x18EAFF28u);
  EXPECT_EQ(entry.frame.extended, 1);
  EXPECT_FALSE(m_peer1->Receive(&entry));
  // The device's echo of its own frame never shows as received.
  EXPECT_EQ(WaitForSingleObject(second.GetReceiveEvent(), 200), static_cast<DWORD>(WAIT_TIMEOUT));

  EXPECT_TRUE(first.Close());
  EXPECT_TRUE(first.GetAdapter()->IsDeviceOpen());
  EXPECT_EQ(first.GetReceiveEvent(), nullptr);
  EXPECT_TRUE(second.Close());
  EXPECT_FALSE(second.GetAdapter()->IsDeviceOpen());
}

TEST_F(ValueCAN3PortTest, BusOffShowsInTheStatusAndBitRateWaitsForOpen) {
  CValueCAN3Port port(0);
  EXPECT_FALSE(port.SetBitRate(500000));  // stored, the device is closed
  EXPECT_EQ(port.GetBitRate(), 500000);
  ASSERT_TRUE(port.Open());
  // At 500 kbit/s on a 250 kbit/s bus nothing gets through.
  CCANFrame frame;
  frame.id = 0x18FF0028;
  unsigned sent = 0;
  EXPECT_FALSE(port.Transmit(&frame, 1, &sent));
  EXPECT_TRUE(port.SetBitRate(250000));
  EXPECT_TRUE(port.Transmit(&frame, 1, &sent));

  CCANPortStatus status;
  ASSERT_TRUE(port.GetStatus(status));
  EXPECT_EQ(status.busOff, 0u);
  m_bus1->SetBusOff(true);
  host::testing::Eventually([&] { return !port.GetStatus(status) || status.busOff != 0; }, 10000);
  EXPECT_EQ(status.busOff, 1u);
  EXPECT_FALSE(port.Transmit(&frame, 1, &sent));
  m_bus1->SetBusOff(false);
  host::testing::Eventually([&] { return !port.GetStatus(status) || status.busOff != 1; }, 10000);
  EXPECT_EQ(status.busOff, 0u);
  EXPECT_TRUE(port.Transmit(&frame, 1, &sent));
}

TEST_F(ValueCAN3PortTest, NoDeviceWithoutWiredNetworksAndNoChannelTwo) {
  Unwire("icsneo40", "0");
  Unwire("icsneo40", "1");
  CValueCAN3Port port(0), third(2);
  EXPECT_FALSE(port.Open());
  EXPECT_FALSE(third.Open());
  EXPECT_EQ(port.GetReceiveEvent(), nullptr);
  CCANPortStatus status;
  EXPECT_FALSE(port.GetStatus(status));
  CCANFrame frame;
  unsigned sent = 0;
  EXPECT_FALSE(port.Transmit(&frame, 1, &sent));
}

}  // namespace
