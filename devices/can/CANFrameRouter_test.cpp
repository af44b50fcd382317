#include <gtest/gtest.h>

#include "SharedLib/testing/TraceCapture.h"
#include "devices/can/CANFrameRouter.h"
#include "devices/can/CANStack.h"
#include "devices/testing/MemoryCANPort.h"
#include "devices/testing/TestFrames.h"

namespace {

using testing_can::CMemoryCANPort;
using testing_can::MakeFrame;

struct RecordingClient : CCANPortRxClient {
  RecordingClient(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) {}
  void OnFrameReceived(const CCANFrame& frame) override { log.push_back(name + ":frame:" + std::to_string(frame.id)); }
  void OnPortStatus(const CCANPortStatus& status) override { log.push_back(name + ":status:" + std::to_string(status.busOff)); }
  std::vector<std::string>& log;
  std::string name;
};

class RouterTest : public ::testing::Test {
 protected:
  RouterTest()
      : port(std::make_shared<CMemoryCANPort>(3)),
        buffer(std::make_shared<CCANFrameBuffer>(16)),
        router(std::make_shared<CCANFrameRouter>(port, buffer)) {
    port->Open();
  }
  std::shared_ptr<CMemoryCANPort> port;
  std::shared_ptr<CCANFrameBuffer> buffer;
  std::shared_ptr<CCANFrameRouter> router;
};

TEST_F(RouterTest, ReceivedFramesReachEveryClientInOrderThenTheBuffer) {
  std::vector<std::string> log;
  RecordingClient a(log, "a"), b(log, "b");
  router->AddClient(&a);
  router->AddClient(&b);
  router->DeliverReceivedFrame(MakeFrame(7, {}));
  EXPECT_EQ(log, (std::vector<std::string>{"a:frame:7", "b:frame:7"}));
  ASSERT_EQ(buffer->GetCount(), 1u);
  EXPECT_FALSE(buffer->At(0).transmitted);

  router->RemoveClient(&a);
  router->DeliverReceivedFrame(MakeFrame(8, {}));
  EXPECT_EQ(log.back(), "b:frame:8");
  EXPECT_EQ(log.size(), 3u);
  router->RemoveClient(&b);
  router->DeliverReceivedFrame(MakeFrame(9, {}));  // no clients: still recorded
  EXPECT_EQ(buffer->GetCount(), 3u);
  EXPECT_EQ(router->GetPortNumber(), 3);
}

TEST_F(RouterTest, StatusReachesEveryClientOnlyWhenThePortReportsIt) {
  std::vector<std::string> log;
  RecordingClient a(log, "a"), b(log, "b");
  router->AddClient(&a);
  router->AddClient(&b);
  port->SetBusOff(true);
  router->PollPortStatus();
  EXPECT_EQ(log, (std::vector<std::string>{"a:status:1", "b:status:1"}));
  port->SetStatusFails(true);
  router->PollPortStatus();
  EXPECT_EQ(log.size(), 2u);
}

TEST_F(RouterTest, FramesAcceptedBeforeARefusalAreRecorded) {
  CCANFrame frames[3] = {MakeFrame(1, {0xA}), MakeFrame(2, {0xB}), MakeFrame(3, {0xC})};
  port->RefuseAt(2);
  unsigned sent = 0;
  EXPECT_FALSE(router->Send(frames, 3, &sent));
  EXPECT_EQ(sent, 2u);
  ASSERT_EQ(buffer->GetCount(), 2u);
  EXPECT_EQ(buffer->At(0).frame.id, 1u);
  EXPECT_EQ(buffer->At(1).frame.id, 2u);
  EXPECT_TRUE(buffer->At(1).transmitted);

  port->RefuseAt(-1);
  EXPECT_TRUE(router->Send(frames, 3, &sent));
  EXPECT_EQ(sent, 3u);
  EXPECT_EQ(buffer->GetCount(), 5u);
}

TEST(Router, WithoutAPortNothingIsSent) {
  CCANFrameRouter router(nullptr, std::make_shared<CCANFrameBuffer>(4));
  CCANFrame frame;
  unsigned sent = 5;
  EXPECT_FALSE(router.Send(&frame, 1, &sent));
  EXPECT_EQ(sent, 0u);
  router.PollPortStatus();
  EXPECT_EQ(router.GetPortNumber(), -1);
}

TEST_F(RouterTest, FrameBufferClearsAndResizes) {
  router->DeliverReceivedFrame(MakeFrame(1, {}));
  router->ClearFrameBuffer();
  EXPECT_EQ(buffer->GetCount(), 0u);
  EXPECT_EQ(buffer->GetTotal(), 0u);
  router->DeliverReceivedFrame(MakeFrame(1, {}));
  router->SetFrameBufferCapacity(0);  // a ring of nothing: frames pass, nothing is kept
  router->DeliverReceivedFrame(MakeFrame(2, {}));
  EXPECT_EQ(buffer->GetCount(), 0u);
  EXPECT_EQ(buffer->At(0).frame.id, 0u);
}

TEST(RingBuffer, FullRingEvictsTheOldest) {
  CRingBuffer<char> ring;
  ring.Resize(3);
  EXPECT_FALSE(ring.Push('A'));
  EXPECT_FALSE(ring.Push('B'));
  EXPECT_FALSE(ring.Push('C'));
  char evicted = 0;
  EXPECT_TRUE(ring.Push('D', &evicted));
  EXPECT_EQ(evicted, 'A');
  EXPECT_EQ(ring.GetHead(), 1u);
  EXPECT_EQ(ring.GetCount(), 3u);
  EXPECT_EQ(ring.GetTotal(), 4u);
  EXPECT_EQ(ring.At(0), 'B');
  EXPECT_EQ(ring.At(2), 'D');
  // Taken from the oldest end as a queue, across the wrap.
  ring.DropOldest();
  EXPECT_FALSE(ring.Push('E'));
  EXPECT_EQ(ring.GetCount(), 3u);
  EXPECT_EQ(ring.At(0), 'C');
  EXPECT_EQ(ring.At(2), 'E');
  for (int i = 0; i < 4; ++i) ring.DropOldest();  // the fourth finds it empty
  EXPECT_EQ(ring.GetCount(), 0u);
  EXPECT_FALSE(ring.Push('F'));
  EXPECT_EQ(ring.At(0), 'F');
  ring.Resize(5);
  EXPECT_EQ(ring.GetCount(), 0u);
  EXPECT_EQ(ring.GetTotal(), 0u);
}

TEST_F(RouterTest, RawStackSendsUntilBusOffAndPassesFramesToItsOwner) {
  CTraceCapture trace{ETraceCaptureDebug::DebugLinesOn};
  std::vector<uint32_t> received;
  CCAN_Stack stack(router, [&](const CCANFrame& frame) { received.push_back(frame.id); });
  router->DeliverReceivedFrame(MakeFrame(0x123, {}));
  EXPECT_EQ(received, std::vector<uint32_t>{0x123});

  EXPECT_TRUE(stack.SendFrame(MakeFrame(0x301, {0x11})));  // enabled before any status poll
  port->SetBusOff(true);
  router->PollPortStatus();
  EXPECT_FALSE(stack.SendFrame(MakeFrame(0x302, {0xAB, 0x01})));
  EXPECT_FALSE(stack.SendFrame(MakeFrame(0x303, {})));
  EXPECT_EQ(trace.Count("CCAN_Stack: Failed to send message 00000302: [ab 01]"), 1u);
  EXPECT_EQ(trace.Count("CCAN_Stack: Failed to send message"), 2u);
  port->SetBusOff(false);
  router->PollPortStatus();
  EXPECT_TRUE(stack.SendFrame(MakeFrame(0x304, {})));
  ASSERT_EQ(port->Sent().size(), 2u);
  EXPECT_EQ(port->Sent()[1].id, 0x304u);
}

}  // namespace
