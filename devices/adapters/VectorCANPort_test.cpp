#include "devices/adapters/VectorCANPort.h"

#include <gtest/gtest.h>

#include "devices/testing/CANAdapterTest.h"
#include "host/kernel/Wait.h"

namespace {

using HW::CVectorCANPort;
using testing_can::SendFromNode;

class VectorCANPortTest : public testing_can::CCANAdapterTest {
 protected:
  void SetUp() override {
    CCANAdapterTest::SetUp();
    if (!HaveLibrary("vcand32")) GTEST_SKIP() << "libvcand32.so is not built; build the vcand32 target";
    m_bus = Wire("vcand32", "0");
    m_peer = m_bus->Attach("peer");
  }
  void TearDown() override {
    if (m_peer) m_peer->Detach();
    CCANAdapterTest::TearDown();
  }
  std::shared_ptr<host::CVirtualCANBus> m_bus;
  std::shared_ptr<host::CVirtualCANNode> m_peer;
};

TEST_F(VectorCANPortTest, CarriesFramesBothWaysAndKeepsGoodFramesBeforeAnErrorEvent) {
  CVectorCANPort port(0, false);
  ASSERT_TRUE(CVectorCANPort::IsDriverOpen());
  EXPECT_EQ(port.GetReceiveEvent(), nullptr);
  ASSERT_TRUE(port.Open());
  EXPECT_FALSE(port.Open());
  ASSERT_NE(port.GetReceiveEvent(), nullptr);

  SendFromNode(*m_peer, 0x123, false, {1, 2, 3});
  SendFromNode(*m_peer, 0x18FEF100, true, {8, 7, 6, 5, 4, 3, 2, 1});
  SendFromNode(*m_peer, 0x18EAFF28, true, {0x00, 0xEE, 0x00});
  m_bus->InjectErrorFrame(m_peer.get());
  SendFromNode(*m_peer, 0x7FF, false, {9});
  ASSERT_EQ(WaitForSingleObject(port.GetReceiveEvent(), 5000), WAIT_OBJECT_0);

  CCANFrame frames[10];
  unsigned count = 0;
  EXPECT_TRUE(port.Receive(frames, 10, &count));  // the error event ends the batch, not the frames
  ASSERT_EQ(count, 3u);
  EXPECT_EQ(frames[0].id, 0x123u);
  EXPECT_EQ(frames[0].extended, 0);
  EXPECT_EQ(frames[0].length, 3);
  EXPECT_EQ(frames[1].id, 0x18FEF100u);
  EXPECT_EQ(frames[1].extended, 1);
  EXPECT_EQ(frames[1].data[7], 1);
  // A frame still queued keeps the event set.
  EXPECT_EQ(WaitForSingleObject(port.GetReceiveEvent(), 0), WAIT_OBJECT_0);
  EXPECT_TRUE(port.Receive(frames, 10, &count));
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(frames[0].id, 0x7FFu);
  EXPECT_EQ(WaitForSingleObject(port.GetReceiveEvent(), 0), static_cast<DWORD>(WAIT_TIMEOUT));

  // An error event with nothing before it is a failed read.
  m_bus->InjectErrorFrame(m_peer.get());
  ASSERT_EQ(WaitForSingleObject(port.GetReceiveEvent(), 5000), WAIT_OBJECT_0);
  EXPECT_FALSE(port.Receive(frames, 10, &count));
  EXPECT_EQ(count, 0u);

  CCANFrame out[3] = {};
  out[0].id = 0x18FF0028;
  out[0].length = 2;
  out[0].data[0] = 0x55;
  out[1].id = 0x100;
  out[1].extended = 0;
  out[1].length = 9;  // refused, and nothing after it goes
  out[2].id = 0x101;
  unsigned sent = 0;
  EXPECT_FALSE(port.Transmit(out, 3, &sent));
  EXPECT_EQ(sent, 1u);
  host::VirtualCANEntry entry;
  ASSERT_TRUE(m_peer->Receive(&entry));
  EXPECT_EQ(entry.frame.id, 0x18FF0028u);
  EXPECT_EQ(entry.frame.extended, 1);
  EXPECT_EQ(entry.frame.data[0], 0x55);
  EXPECT_FALSE(m_peer->Receive(&entry));

  EXPECT_TRUE(port.Close());
  EXPECT_FALSE(port.Close());
  EXPECT_EQ(port.GetReceiveEvent(), nullptr);
  EXPECT_FALSE(port.Receive(frames, 10, &count));
  CCANPortStatus status;
  EXPECT_FALSE(port.GetStatus(status));
}

TEST_F(VectorCANPortTest, ReportsBusOffAndRefusesFramesWhileItLasts) {
  CVectorCANPort port(0, false);
  ASSERT_TRUE(port.Open());
  CCANPortStatus status;
  ASSERT_TRUE(port.GetStatus(status));
  EXPECT_EQ(status.busOff, 0u);

  m_bus->SetBusOff(true);
  ASSERT_TRUE(port.GetStatus(status));
  EXPECT_EQ(status.busOff, 1u);
  CCANFrame frame;
  frame.id = 0x18FF0028;
  unsigned sent = 0;
  EXPECT_FALSE(port.Transmit(&frame, 1, &sent));
  EXPECT_EQ(sent, 0u);

  m_bus->SetBusOff(false);
  ASSERT_TRUE(port.GetStatus(status));
  EXPECT_EQ(status.busOff, 0u);
  EXPECT_TRUE(port.Transmit(&frame, 1, &sent));
}

TEST_F(VectorCANPortTest, BitRateUnconfiguredChannelAndDriverLifetime) {
  {
    CVectorCANPort port(0, false);
    EXPECT_FALSE(port.SetBitRate(0));
    EXPECT_EQ(port.GetBitRate(), 250000);
    // At another bit rate than the bus the channel sees errors, not frames.
    EXPECT_TRUE(port.SetBitRate(500000));
    ASSERT_TRUE(port.Open());
    SendFromNode(*m_peer, 0x123, false, {1});
    CCANFrame frames[4];
    unsigned count = 0;
    port.Receive(frames, 4, &count);
    EXPECT_EQ(count, 0u);
  }
  EXPECT_FALSE(CVectorCANPort::IsDriverOpen());  // the last port closed the driver

  // Channel 3 is wired to nothing and neither are the virtual channels: nothing opens.
  Unwire("vcand32", "virtual3");
  CVectorCANPort absent(3, false);
  EXPECT_TRUE(CVectorCANPort::IsDriverOpen());  // loaded again
  EXPECT_FALSE(absent.Open());
  EXPECT_EQ(absent.GetReceiveEvent(), nullptr);
}

}  // namespace
