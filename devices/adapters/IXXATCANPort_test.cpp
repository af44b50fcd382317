#include "devices/adapters/IXXATCANPort.h"

#include <gtest/gtest.h>

#include "devices/testing/CANAdapterTest.h"
#include "host/kernel/Wait.h"

namespace {

using HW::CIXXATCANPort;
using testing_can::SendFromNode;

class IXXATCANPortTest : public testing_can::CCANAdapterTest {
 protected:
  void SetUp() override {
    CCANAdapterTest::SetUp();
    if (!HaveLibrary("vcinpl")) GTEST_SKIP() << "libvcinpl.so is not built; build the vcinpl target";
    m_bus = Wire("vcinpl", "0");
    m_peer = m_bus->Attach("peer");
  }
  void TearDown() override {
    if (m_peer) m_peer->Detach();
    CCANAdapterTest::TearDown();
  }
  std::shared_ptr<host::CVirtualCANBus> m_bus;
  std::shared_ptr<host::CVirtualCANNode> m_peer;
};

TEST_F(IXXATCANPortTest, CarriesFramesBothWaysThroughTheReceiveThreadAndJoinsItOnClose) {
  CIXXATCANPort port(0);
  ASSERT_TRUE(port.HasLibrary());
  EXPECT_EQ(port.GetReceiveEvent(), nullptr);
  EXPECT_TRUE(port.Close());  // never opened
  ASSERT_TRUE(port.Open());
  EXPECT_FALSE(port.Open());
  EXPECT_FALSE(port.SetBitRate(500000));

  SendFromNode(*m_peer, 0x123, false, {1, 2, 3});
  SendFromNode(*m_peer, 0x18FEF100, true, {8, 7, 6, 5, 4, 3, 2, 1});
  ASSERT_EQ(WaitForSingleObject(port.GetReceiveEvent(), 5000), WAIT_OBJECT_0);
  CCANFrame frames[10];
  unsigned count = 0, total = 0;
  CCANFrame got[2];
  // The thread may wake for the first frame alone; the next wake brings the rest.
  for (int wake = 0; wake < 3 && total < 2; ++wake) {
    if (wake > 0) {
      ASSERT_EQ(WaitForSingleObject(port.GetReceiveEvent(), 5000), WAIT_OBJECT_0);
    }
    EXPECT_TRUE(port.Receive(frames, 10, &count));
    for (unsigned i = 0; i < count && total < 2; ++i) got[total++] = frames[i];
  }
  ASSERT_EQ(total, 2u);
  EXPECT_EQ(got[0].id, 0x123u);
  EXPECT_EQ(got[0].extended, 0);
  EXPECT_EQ(got[0].length, 3);
  EXPECT_EQ(got[1].id, 0x18FEF100u);
  EXPECT_EQ(got[1].extended, 1);
  EXPECT_EQ(got[1].data[0], 8);

  CCANFrame out[2] = {};
  out[0].id = 0x7E0;
  out[0].extended = 0;
  out[0].length = 1;
  out[0].data[0] = 0x42;
  out[1].length = 9;
  unsigned sent = 0;
  EXPECT_FALSE(port.Transmit(out, 2, &sent));
  EXPECT_EQ(sent, 1u);
  host::VirtualCANEntry entry;
  ASSERT_TRUE(m_peer->Receive(&entry));
  EXPECT_EQ(entry.frame.id, 0x7E0u);
  EXPECT_EQ(entry.frame.extended, 0);
  EXPECT_EQ(entry.frame.data[0], 0x42);

  EXPECT_TRUE(port.Close());  // returns only once the receive thread has ended
  EXPECT_EQ(port.GetRxThread(), nullptr);
  EXPECT_EQ(port.GetReceiveEvent(), nullptr);
  EXPECT_FALSE(port.Receive(frames, 10, &count));
  EXPECT_FALSE(port.Transmit(out, 1, &sent));
  // It opens again after a close.
  ASSERT_TRUE(port.Open());
  EXPECT_TRUE(port.Close());
}

TEST_F(IXXATCANPortTest, RemoteRequestEndsTheBatchAndBusOffShowsInTheStatus) {
  CIXXATCANPort port(0);
  ASSERT_TRUE(port.Open());
  CCANPortStatus status;
  ASSERT_TRUE(port.GetStatus(status));
  EXPECT_EQ(status.busOff, 0u);

  SendFromNode(*m_peer, 0x100, false, {1});
  host::VirtualCANFrame remote;
  remote.id = 0x101;
  remote.remote = 1;
  ASSERT_EQ(m_peer->Send(remote), host::ECANSendResult::Sent);
  SendFromNode(*m_peer, 0x102, false, {2});
  std::vector<uint32_t> ids;
  CCANFrame frames[10];
  unsigned count = 0;
  for (int wake = 0; wake < 4 && ids.size() < 2; ++wake) {
    ASSERT_EQ(WaitForSingleObject(port.GetReceiveEvent(), 5000), WAIT_OBJECT_0);
    EXPECT_TRUE(port.Receive(frames, 10, &count));
    for (unsigned i = 0; i < count; ++i) ids.push_back(frames[i].id);
  }
  EXPECT_EQ(ids, (std::vector<uint32_t>{0x100, 0x102}));

  m_bus->SetBusOff(true);
  ASSERT_TRUE(port.GetStatus(status));
  EXPECT_EQ(status.busOff, 1u);
  CCANFrame frame;
  frame.id = 0x18FF0028;
  unsigned sent = 0;
  EXPECT_FALSE(port.Transmit(&frame, 1, &sent));  // refused at once, no endless wait
  m_bus->SetBusOff(false);
  ASSERT_TRUE(port.GetStatus(status));
  EXPECT_EQ(status.busOff, 0u);
  EXPECT_TRUE(port.Transmit(&frame, 1, &sent));
}

TEST_F(IXXATCANPortTest, WithNoChannelWiredNothingOpens) {
  Unwire("vcinpl", "0");
  CIXXATCANPort port(0);
  EXPECT_FALSE(port.Open());
  EXPECT_EQ(port.GetReceiveEvent(), nullptr);
  CCANPortStatus status;
  EXPECT_FALSE(port.GetStatus(status));
  EXPECT_TRUE(port.Close());
}

}  // namespace
