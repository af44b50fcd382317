#include <gtest/gtest.h>

#include "SharedLib/testing/TraceCapture.h"
#include "devices/can/RxQueue.h"
#include "devices/testing/MemoryCANPort.h"
#include "devices/testing/TestFrames.h"
#include "host/kernel/Wait.h"

namespace {

using testing_can::CMemoryCANPort;
using testing_can::MakeFrame;

bool IsSignalled(HANDLE event) { return WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }

TEST(CANFrame, DefaultRecordIsAnEmptyExtendedFrameOnChannelZero) {
  CCANFrame frame;
  EXPECT_EQ(frame.id, 0u);
  EXPECT_EQ(frame.length, 0);
  EXPECT_EQ(frame.extended, 1);
  EXPECT_EQ(frame.channel, 0);
  for (uint8_t byte : frame.data) EXPECT_EQ(byte, 0);
}

TEST(RxQueue, EventFollowsWhetherFramesWait) {
  HW::CRxQueue queue;
  CCANFrame frame;
  EXPECT_FALSE(queue.Pop(frame));
  EXPECT_FALSE(IsSignalled(queue.GetEvent()));
  ASSERT_TRUE(queue.Push(MakeFrame(0x100, {1})));
  ASSERT_TRUE(queue.Push(MakeFrame(0x200, {2})));
  EXPECT_TRUE(IsSignalled(queue.GetEvent()));
  ASSERT_TRUE(queue.Pop(frame));
  EXPECT_EQ(frame.id, 0x100u);  // oldest first
  EXPECT_TRUE(IsSignalled(queue.GetEvent()));
  ASSERT_TRUE(queue.Pop(frame));
  EXPECT_EQ(frame.id, 0x200u);
  EXPECT_FALSE(IsSignalled(queue.GetEvent()));
}

TEST(RxQueue, FullQueueDropsCountsAndLogsOncePerOverflow) {
  CTraceCapture trace{ETraceCaptureDebug::DebugLinesOn};
  HW::CRxQueue queue(2);
  EXPECT_TRUE(queue.Push(MakeFrame(1, {})));
  EXPECT_TRUE(queue.Push(MakeFrame(2, {})));
  EXPECT_FALSE(queue.Push(MakeFrame(3, {})));
  EXPECT_FALSE(queue.Push(MakeFrame(4, {})));
  EXPECT_EQ(queue.GetCount(), 2u);
  EXPECT_EQ(queue.GetOverflowCount(), 2u);
  EXPECT_EQ(trace.Count("receive queue full"), 1u);

  CCANFrame frame;
  ASSERT_TRUE(queue.Pop(frame));
  EXPECT_EQ(frame.id, 1u);  // what was queued is kept; the newest were dropped
  EXPECT_TRUE(queue.Push(MakeFrame(5, {})));
  EXPECT_FALSE(queue.Push(MakeFrame(6, {})));
  EXPECT_EQ(trace.Count("receive queue full"), 2u);  // a new overflow episode
  EXPECT_EQ(queue.GetOverflowCount(), 3u);
}

TEST(MemoryCANPort, ClosedPortRefusesEverything) {
  CMemoryCANPort port;
  CCANFrame frames[4];
  unsigned count = 7;
  CCANPortStatus status;
  EXPECT_FALSE(port.Receive(frames, 4, &count));
  EXPECT_EQ(count, 0u);
  EXPECT_FALSE(port.Transmit(frames, 1, &count));
  EXPECT_FALSE(port.GetStatus(status));
  EXPECT_EQ(port.GetReceiveEvent(), nullptr);
  EXPECT_FALSE(port.Close());
  EXPECT_TRUE(port.Open());
  EXPECT_FALSE(port.Open());
  EXPECT_NE(port.GetReceiveEvent(), nullptr);
}

TEST(MemoryCANPort, OverlongFrameStopsTheBatchAfterTheFramesBeforeIt) {
  CMemoryCANPort port;
  port.Open();
  CCANFrame frames[3] = {MakeFrame(1, {0}), MakeFrame(2, {0}), MakeFrame(3, {0})};
  frames[1].length = 9;
  unsigned sent = 9;
  EXPECT_FALSE(port.Transmit(frames, 3, &sent));
  EXPECT_EQ(sent, 1u);
  ASSERT_EQ(port.Sent().size(), 1u);
  EXPECT_EQ(port.Sent()[0].id, 1u);
}

TEST(MemoryCANPort, DeliveredFramesAreOnChannelZeroAndReceiveClearsTheEvent) {
  CMemoryCANPort port;
  port.Open();
  CCANFrame injected = MakeFrame(0x18FEF100, {1, 2, 3});
  injected.channel = 3;
  port.Inject(injected);
  CCANFrame frames[4];
  unsigned count = 0;
  ASSERT_TRUE(port.Receive(frames, 4, &count));
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(frames[0].channel, 0);
  EXPECT_FALSE(IsSignalled(port.GetReceiveEvent()));
}

}  // namespace
