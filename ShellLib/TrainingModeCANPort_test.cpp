#include "ShellLib/TrainingModeCANPort.h"

#include <gtest/gtest.h>

#include "SharedLib/testing/TraceCapture.h"
#include "ShellLib/TrainingModeQueue.h"
#include "host/kernel/Wait.h"

namespace training {
namespace {

constexpr const char* kFullLine = "Training mode CAN frame queue full: Add() failed.";

CCANFrame Frame(uint32_t id) {
  CCANFrame frame;
  frame.id = id;
  frame.length = 1;
  frame.data[0] = static_cast<uint8_t>(id);
  return frame;
}

bool IsSignalled(HANDLE event) { return WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }

TEST(TrainingModeQueue, TwoHundredEntriesHold199AndTheNextAddIsRefusedWithOneLine) {
  CTraceCapture capture;
  CTrainingModeCANFrameQueue queue(kTrainingCANQueueEntries);
  for (uint32_t i = 0; i < 199; ++i) ASSERT_TRUE(queue.Add(Frame(i))) << i;
  EXPECT_TRUE(queue.IsFull());
  EXPECT_FALSE(queue.Add(Frame(199)));
  EXPECT_EQ(capture.Count(kFullLine), 1u);
  // Oldest first, and the refused frame is not among them.
  CCANFrame out;
  for (uint32_t i = 0; i < 199; ++i) {
    ASSERT_TRUE(queue.Get(out));
    EXPECT_EQ(out.id, i);
  }
  EXPECT_FALSE(queue.Get(out));
  EXPECT_TRUE(queue.IsEmpty());
}

TEST(TrainingModeQueue, WrapsAroundAndClearEmptiesIt) {
  CTrainingModeCANFrameQueue queue(3);
  CCANFrame out;
  for (uint32_t round = 0; round < 5; ++round) {
    ASSERT_TRUE(queue.Add(Frame(round)));
    ASSERT_TRUE(queue.Get(out));
    EXPECT_EQ(out.id, round);
  }
  queue.Add(Frame(1));
  queue.Clear();
  EXPECT_TRUE(queue.IsEmpty());
  EXPECT_FALSE(queue.IsFull());
}

TEST(TrainingModeQueue, TheChunkFormHoldsFiftyNine) {
  struct CChunk {
    uint8_t bytes[32] = {};
    uint32_t length = 0;
  };
  CTraceCapture capture;
  CTrainingModeQueue<CChunk> queue(kTrainingChunkQueueEntries);
  for (int i = 0; i < 59; ++i) ASSERT_TRUE(queue.Add(CChunk{{}, static_cast<uint32_t>(i)}));
  EXPECT_FALSE(queue.Add(CChunk{}));
  EXPECT_EQ(capture.Count(kFullLine), 1u);
}

TEST(TrainingModeCANPort, SentFramesComeBackAsReceivedAndTheEventFollowsTheQueue) {
  CTrainingModeCANPort port;
  EXPECT_EQ(port.GetReceiveEvent(), nullptr);
  unsigned sent = 0;
  const CCANFrame frames[] = {Frame(1), Frame(2), Frame(3)};
  EXPECT_FALSE(port.Transmit(frames, 3, &sent));  // closed
  ASSERT_TRUE(port.Open());
  EXPECT_FALSE(port.Open());
  HANDLE event = port.GetReceiveEvent();
  ASSERT_NE(event, nullptr);
  EXPECT_FALSE(IsSignalled(event));
  ASSERT_TRUE(port.Transmit(frames, 3, &sent));
  EXPECT_EQ(sent, 3u);
  EXPECT_TRUE(IsSignalled(event));

  CCANFrame received[2];
  unsigned count = 0;
  ASSERT_TRUE(port.Receive(received, 2, &count));
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(received[0].id, 1u);
  EXPECT_EQ(received[1].id, 2u);
  EXPECT_TRUE(IsSignalled(event));  // one still waits
  ASSERT_TRUE(port.Receive(received, 2, &count));
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(received[0].id, 3u);
  EXPECT_FALSE(IsSignalled(event));
  EXPECT_TRUE(port.Close());
  EXPECT_FALSE(port.Receive(received, 2, &count));
}

TEST(TrainingModeCANPort, AFullQueueRefusesTheSend) {
  CTraceCapture capture;
  CTrainingModeCANPort port(4);
  ASSERT_TRUE(port.Open());
  const CCANFrame frames[] = {Frame(1), Frame(2), Frame(3), Frame(4), Frame(5)};
  unsigned sent = 0;
  EXPECT_FALSE(port.Transmit(frames, 5, &sent));
  EXPECT_EQ(sent, 3u);
  EXPECT_EQ(capture.Count(kFullLine), 1u);
  // Room again once the receive side took a frame.
  CCANFrame received[1];
  unsigned count = 0;
  ASSERT_TRUE(port.Receive(received, 1, &count));
  EXPECT_TRUE(port.Transmit(&frames[4], 1, &sent));
  EXPECT_EQ(sent, 1u);
}

}  // namespace
}  // namespace training
