#include "devices/controlbox/TrainingModePositionQueue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "SharedLib/bus/Message.h"
#include "SharedLib/testing/TraceCapture.h"
#include "devices/controlbox/ControlBoxDeviceHandler.h"
#include "devices/framework/IOManagerHeartbeat.h"
#include "devices/testing/J1939TestBench.h"

namespace {

constexpr double kNone = kNoValue;

TEST(TrainingModePositionQueue, EachComponentComesFromTheHighestSlotThatHasIt) {
  CTrainingModePositionQueue queue;
  EXPECT_EQ(queue.GetCombinedPosition(), (C3DCoord{0, 0, 0}));

  struct Step {
    C3DCoord position;
    int32_t index;
    C3DCoord combined;
  };
  const Step steps[] = {
      {{1, 2, 3}, 0, {1, 2, 3}},
      {{10, 20, kNone}, 1, {10, 20, 3}},
      {{kNone, kNone, 7}, 3, {10, 20, 7}},
      {{5, kNone, kNone}, 2, {5, 20, 7}},       // slot 3 still wins for z only
      {{kNone, kNone, kNone}, 2, {10, 20, 7}},  // a store replaces the whole slot
  };
  for (const Step& step : steps) {
    EXPECT_TRUE(queue.Store(CTrainingModeJumpPosition(step.position, step.index)));
    EXPECT_EQ(queue.GetCombinedPosition(), step.combined) << "after slot " << step.index;
  }
  queue.ClearSlots();
  EXPECT_EQ(queue.GetCombinedPosition(), (C3DCoord{10, 20, 3}));  // slots 0 and 1 stay

  for (const int32_t index : {-1, 4, 1000}) EXPECT_FALSE(queue.Store(CTrainingModeJumpPosition({9, 9, 9}, index)));
  EXPECT_EQ(queue.GetCombinedPosition(), (C3DCoord{10, 20, 3}));
}

class TrainingModeJumpTest : public ::testing::Test {
 protected:
  explicit TrainingModeJumpTest(bool claimed = true)
      : handler(bench.m_pRouter, "A-00123", "ABC", CSoftwareVersionRecord{}) {
    if (claimed) Claim();
  }

  void Claim() {
    bench.Epoch();
    bench.Run(260);  // the display holds its address
    bench.TakeSent();
  }
  // One beat of the I/O manager, which the handler takes on its queue.
  void Heartbeat() {
    (new CMessage<CIOManagerHeartbeat>(std::make_shared<const CIOManagerHeartbeat>(bench.m_clock.Now())))
        ->PublishSynchronous();
    while (handler.ProcessNextMessage()) {
    }
  }

  void Jump(const C3DCoord& position, int32_t index) {
    (new CMessage<CTrainingModeJumpPosition>(std::make_shared<const CTrainingModeJumpPosition>(position, index)))
        ->Publish();
    while (handler.ProcessNextMessage()) {
    }
  }
  // The bytes of every broadcast transfer sent since the last call, the announce checked.
  std::vector<std::vector<uint8_t>> TakeTransfers() {
    std::vector<std::vector<uint8_t>> transfers;
    bench.Run(200);  // the packets go out on later heartbeats
    for (const CCANFrame& frame : bench.TakeSent()) {
      const uint32_t pgn = (frame.id >> 8) & 0x3FFFF;
      if (pgn == 0xECFF) {                                  // TP.CM to everyone
        EXPECT_EQ(frame.data[0], 32);                       // broadcast announce
        EXPECT_EQ(frame.data[1] | frame.data[2] << 8, 25);  // message size
        EXPECT_EQ(frame.data[3], 4);                        // packets
        EXPECT_EQ(J1939::ReadPgn(frame.data + 5), 65500u);
        transfers.emplace_back();
      } else if (pgn == 0xEBFF && !transfers.empty()) {  // TP.DT
        transfers.back().insert(transfers.back().end(), frame.data + 1, frame.data + 8);
      }
    }
    for (auto& bytes : transfers) bytes.resize(25);
    return transfers;
  }
  static C3DCoord Decode(const std::vector<uint8_t>& bytes) {
    EXPECT_EQ(bytes[0], 0x55);
    double values[3];
    for (int i = 0; i < 3; ++i) {
      uint64_t bits = 0;
      for (int b = 7; b >= 0; --b) bits = bits << 8 | bytes[1 + 8 * i + b];
      std::memcpy(&values[i], &bits, sizeof bits);
    }
    return {values[0], values[1], values[2]};
  }

  CTraceCapture log;
  testing_can::CJ1939TestBench bench;
  CKelvorControlBoxDeviceHandler handler;
};

class TrainingModeJumpBeforeClaimTest : public TrainingModeJumpTest {
 protected:
  TrainingModeJumpBeforeClaimTest() : TrainingModeJumpTest(false) {}
};

TEST_F(TrainingModeJumpTest, TheMessageCarriesTheMarkerAndThreeLittleEndianDoubles) {
  const CJ1939Message message = CKelvorControlBoxDeviceHandler::BuildTrainingModePositionMessage({1.0, -2.0, 0.5});
  ASSERT_EQ(message.GetLength(), 25u);
  const std::vector<uint8_t> expected = {
      0x55,                                            // marker
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F,  // x = 1.0
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0,  // y = -2.0
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x3F,  // z = 0.5
  };
  EXPECT_EQ(std::vector<uint8_t>(message.GetData(), message.GetData() + 25), expected);

  bench.m_pPort->SetTrainingMode(true);
  Jump({1.0, -2.0, 0.5}, 1);
  const auto transfers = TakeTransfers();
  ASSERT_EQ(transfers.size(), 1u);
  EXPECT_EQ(transfers[0], expected);
  EXPECT_EQ(Decode(transfers[0]), (C3DCoord{1.0, -2.0, 0.5}));
}

TEST_F(TrainingModeJumpTest, ASlotThreeJumpClearsSlotTwoAndEachJumpGoesOut) {
  bench.m_pPort->SetTrainingMode(true);
  Jump({1, 2, 3}, 0);
  ASSERT_EQ(TakeTransfers().size(), 1u);
  Jump({5, kNone, kNone}, 2);
  EXPECT_EQ(Decode(TakeTransfers().at(0)), (C3DCoord{5, 2, 3}));
  Jump({kNone, kNone, 7}, 3);  // slot 2's x no longer shows
  EXPECT_EQ(Decode(TakeTransfers().at(0)), (C3DCoord{1, 2, 7}));
}

// The jumps of a design change come in a burst: one that comes while the last position's
// broadcast is still going out follows it, as the newest combined position, instead of failing.
TEST_F(TrainingModeJumpTest, AJumpWhileTheLastPositionIsStillGoingOutFollowsIt) {
  bench.m_pPort->SetTrainingMode(true);
  Jump({1, 2, 3}, 0);
  Jump({kNone, kNone, 7}, 3);  // the first broadcast's packets go out 50 ms apart
  auto transfers = TakeTransfers();
  ASSERT_EQ(transfers.size(), 1u);
  EXPECT_EQ(Decode(transfers[0]), (C3DCoord{1, 2, 3}));
  Heartbeat();
  transfers = TakeTransfers();
  ASSERT_EQ(transfers.size(), 1u);
  EXPECT_EQ(Decode(transfers[0]), (C3DCoord{1, 2, 7}));
  EXPECT_FALSE(log.Contains("Training mode position: the send failed"));
}

TEST_F(TrainingModeJumpTest, OutsideTrainingModeOrOutOfRangeNothingIsSent) {
  Jump({1, 2, 3}, 0);
  EXPECT_TRUE(TakeTransfers().empty());
  EXPECT_EQ(handler.GetTrainingModePositionQueue().GetCombinedPosition(), (C3DCoord{0, 0, 0}));
  bench.m_pPort->SetTrainingMode(true);
  Jump({1, 2, 3}, 4);
  Jump({1, 2, 3}, -1);
  EXPECT_TRUE(TakeTransfers().empty());
}

TEST_F(TrainingModeJumpBeforeClaimTest, JumpsBeforeTheAddressClaimGoOutOnceAsTheNewestPositionAfterIt) {
  bench.m_pPort->SetTrainingMode(true);
  Jump({1, 2, 3}, 0);
  Jump({kNone, kNone, 7}, 3);
  Heartbeat();
  EXPECT_TRUE(TakeTransfers().empty());  // no address yet: nothing can go out

  Claim();
  Heartbeat();
  const auto transfers = TakeTransfers();
  ASSERT_EQ(transfers.size(), 1u);
  EXPECT_EQ(Decode(transfers[0]), (C3DCoord{1, 2, 7}));
  Heartbeat();
  EXPECT_TRUE(TakeTransfers().empty());  // sent once
  EXPECT_FALSE(log.Contains("Training mode position: the send failed"));
}

}  // namespace
