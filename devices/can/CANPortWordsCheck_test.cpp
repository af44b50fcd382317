// What every CAN adapter port answers alike (over-long frames, closed ports, reopening), and the
// router's fan-out, recording and client list.
#include <gtest/gtest.h>

#include "devices/adapters/IXXATCANPort.h"
#include "devices/adapters/ValueCAN3Port.h"
#include "devices/adapters/VectorCANPort.h"
#include "devices/can/CANFrameBuffer.h"
#include "devices/can/CANFrameRouter.h"
#include "devices/can/CANStack.h"
#include "devices/testing/CANAdapterTest.h"
#include "devices/testing/MemoryCANPort.h"
#include "devices/testing/TestFrames.h"
#include "host/kernel/Wait.h"

namespace {

using testing_can::MakeFrame;

class CANAdapterWords : public testing_can::CCANAdapterTest {};

// A ninth data byte is refused by the adapters that hand frames to a driver, and the batch stops
// there: the frames before it count as sent.
TEST_F(CANAdapterWords, AFrameLongerThanEightBytesStopsTheBatch) {
  struct Case {
    const char* library;
    std::function<std::unique_ptr<HW::CCAN_PortBase>()> make;
  };
  const Case cases[] = {
      {"vcand32", [] { return std::make_unique<HW::CVectorCANPort>(0, false); }},
      {"vcinpl", [] { return std::make_unique<HW::CIXXATCANPort>(0); }},
      {"icsneo40", [] { return std::make_unique<HW::CValueCAN3Port>(0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.library);
    if (!HaveLibrary(c.library)) continue;
    auto bus = Wire(c.library, "0");
    auto peer = bus->Attach("peer");
    auto port = c.make();
    ASSERT_TRUE(port->Open());
    CCANFrame frames[3] = {MakeFrame(0x18FEF100, {1}), MakeFrame(0x18FEF101, {2}), MakeFrame(0x18FEF102, {3})};
    frames[1].length = 9;
    unsigned sent = 99;
    EXPECT_FALSE(port->Transmit(frames, 3, &sent));
    EXPECT_EQ(sent, 1u);
    port->Close();
    peer->Detach();
    Unwire(c.library, "0");
  }
}

TEST_F(CANAdapterWords, ClosedPortsAnswerFalseAndHaveNoEvent) {
  if (!HaveLibrary("vcand32") || !HaveLibrary("vcinpl") || !HaveLibrary("icsneo40")) GTEST_SKIP();
  auto bus1 = Wire("vcand32", "0");
  auto bus2 = Wire("vcinpl", "0");
  auto bus3 = Wire("icsneo40", "0");
  std::unique_ptr<HW::CCAN_PortBase> ports[] = {std::make_unique<HW::CVectorCANPort>(0, false),
                                                std::make_unique<HW::CIXXATCANPort>(0),
                                                std::make_unique<HW::CValueCAN3Port>(0)};
  for (auto& port : ports) {
    for (int round = 0; round < 2; ++round) {  // before the first open and after a close
      SCOPED_TRACE(round);
      CCANFrame frames[2];
      unsigned count = 7;
      EXPECT_FALSE(port->Receive(frames, 2, &count));
      EXPECT_EQ(count, 0u);
      count = 7;
      EXPECT_FALSE(port->Transmit(frames, 1, &count));
      EXPECT_EQ(count, 0u);
      CCANPortStatus status;
      EXPECT_FALSE(port->GetStatus(status));
      EXPECT_EQ(port->GetReceiveEvent(), nullptr);
      if (round == 0) {
        ASSERT_TRUE(port->Open());
        EXPECT_FALSE(port->Open()) << "already open";
        ASSERT_TRUE(port->Close());
      }
    }
  }
  Unwire("vcand32", "0");
  Unwire("vcinpl", "0");
  Unwire("icsneo40", "0");
}

// Router --------------------------------------------------------------------------------------

class CRecordingClient : public CCANPortRxClient {
 public:
  CRecordingClient(std::vector<std::string>& order, std::string name, const CCANFrameBuffer* buffer)
      : m_order(order), m_name(std::move(name)), m_pBuffer(buffer) {}
  void OnFrameReceived(const CCANFrame&) override {
    m_order.push_back(m_name);
    m_nBufferedAtDelivery = m_pBuffer->GetCount();
  }
  void OnPortStatus(const CCANPortStatus& status) override {
    m_order.push_back(m_name + ":status");
    m_last = status;
  }
  std::vector<std::string>& m_order;
  std::string m_name;
  const CCANFrameBuffer* m_pBuffer;
  size_t m_nBufferedAtDelivery = 99;
  CCANPortStatus m_last;
};

TEST(CANFrameRouterWords, ClientsSeeAFrameInRegistrationOrderBeforeItIsRecorded) {
  auto port = std::make_shared<testing_can::CMemoryCANPort>();
  auto buffer = std::make_shared<CCANFrameBuffer>(16);
  CCANFrameRouter router(port, buffer);
  router.DeliverReceivedFrame(MakeFrame(0x100));
  ASSERT_EQ(buffer->GetCount(), 1u) << "recorded with no clients";
  EXPECT_FALSE(buffer->At(0).transmitted);

  std::vector<std::string> order;
  CRecordingClient a(order, "a", buffer.get()), b(order, "b", buffer.get());
  router.AddClient(&a);
  router.AddClient(&b);
  router.AddClient(&a);
  router.RemoveClient(&a);  // the first occurrence only
  router.DeliverReceivedFrame(MakeFrame(0x101));
  EXPECT_EQ(order, (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(a.m_nBufferedAtDelivery, 1u);
  EXPECT_EQ(buffer->GetCount(), 2u);
}

TEST(CANStackWords, SendFrameIsTrueOnlyForOneFrameSent) {
  auto port = std::make_shared<testing_can::CMemoryCANPort>();
  auto router = std::make_shared<CCANFrameRouter>(port, std::make_shared<CCANFrameBuffer>(4));
  CCAN_Stack stack(router, [](const CCANFrame&) {});
  EXPECT_TRUE(stack.IsEnabled()) << "enabled before the first poll";
  EXPECT_FALSE(stack.SendFrame(MakeFrame(5))) << "port closed";
  ASSERT_TRUE(port->Open());
  EXPECT_TRUE(stack.SendFrame(MakeFrame(5)));
}

}  // namespace
