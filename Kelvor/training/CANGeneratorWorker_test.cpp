#include "Kelvor/training/CANGeneratorWorker.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Kelvor/training/TrainingCANFrames.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "ShellLib/TrainingModeCANPort.h"
#include "host/kernel/Wait.h"

namespace training {
namespace {

CTrainingGeometrySettings Dozer() {
  CTrainingGeometrySettings s;
  s.m_adLeftMastTopHeight[0] = 2.0;
  return s;
}

// The worker sending into a training-mode port, as in the program.
class CANGeneratorWorkerTest : public ::testing::Test {
 protected:
  CANGeneratorWorkerTest() { port.Open(); }
  // The worker with its machine standing on a point, as the program starts it.
  std::unique_ptr<CCANGeneratorWorker> Make(bool twoReceivers) {
    auto worker = MakeUnplaced(twoReceivers);
    worker->OnJumpPosition(0, {480000, 6100000, 100});
    return worker;
  }
  std::unique_ptr<CCANGeneratorWorker> MakeUnplaced(bool twoReceivers) {
    return std::make_unique<CCANGeneratorWorker>(CTrainingSteps{}, Dozer(), twoReceivers, [this](const CCANFrame& f) {
      unsigned sent = 0;
      return port.Transmit(&f, 1, &sent);
    });
  }
  std::vector<CCANFrame> Received() {
    std::vector<CCANFrame> frames(256);
    unsigned count = 0;
    port.Receive(frames.data(), static_cast<unsigned>(frames.size()), &count);
    frames.resize(count);
    return frames;
  }
  // The first call sets the schedule and the receivers claim their addresses; their claims are
  // taken off the bus here.
  std::vector<CCANFrame> Schedule(CCANGeneratorWorker& worker) {
    worker.RunDueStep(clock.Now());
    return Received();
  }
  // The receivers' epoch counter at a tick.
  static uint8_t Count(DWORD tick) { return static_cast<uint8_t>(tick / CCANGeneratorWorker::kCountMs); }
  static std::vector<uint8_t> Sources(const std::vector<CCANFrame>& frames) {
    std::vector<uint8_t> sources;
    for (const CCANFrame& frame : frames) sources.push_back(static_cast<uint8_t>(frame.id & 0xFF));
    return sources;
  }

  CDrivenTickClock clock;
  CTrainingModeCANPort port;
};

TEST_F(CANGeneratorWorkerTest, OneReceiverSends80And82EveryHundredMilliseconds) {
  auto worker = Make(false);
  Schedule(*worker);
  clock.Advance(99);
  EXPECT_FALSE(worker->RunDueStep(clock.Now()));
  clock.Advance(1);
  ASSERT_TRUE(worker->RunDueStep(clock.Now()));
  const auto frames = Received();
  EXPECT_EQ(Sources(frames), (std::vector<uint8_t>{80, 80, 80, 82}));
  EXPECT_EQ(frames[0].data[2], 0x18 | 1);            // sequence advanced once
  EXPECT_EQ(frames[2].data[7], Count(clock.Now()));  // the time counter: 10 ms of the tick
  EXPECT_FALSE(worker->RunDueStep(clock.Now()));
}

TEST_F(CANGeneratorWorkerTest, TwoReceiversSend80828182WithTheSequencePerReceiverAndTheirOwnPoints) {
  auto worker = Make(true);
  worker->OnJumpPosition(0, {100, 200, 50});
  Schedule(*worker);
  for (int step = 1; step <= 4; ++step) {
    clock.Advance(100);
    ASSERT_TRUE(worker->RunDueStep(clock.Now()));
  }
  const auto frames = Received();
  ASSERT_EQ(frames.size(), 32u);
  EXPECT_EQ(Sources({frames.begin(), frames.begin() + 8}), (std::vector<uint8_t>{80, 80, 80, 82, 81, 81, 81, 82}));
  // Step 4: receivers 80 and 81 take sequences 7 and 0 (modulo 8); the time counter is 40 on from
  // the first step's.
  EXPECT_EQ(frames[24].data[2] & 7, 7);
  EXPECT_EQ(frames[28].data[2] & 7, 0);
  EXPECT_EQ(frames[27].data[7], static_cast<uint8_t>(frames[3].data[7] + 30));
  EXPECT_EQ(frames[27].data[7], Count(clock.Now()));
  // Receiver 81 sends point 2, 1.5 m east of point 1: x0..x1 differ by 1500.
  const int x80 = frames[24].data[6] | frames[24].data[7] << 8;
  const int x81 = frames[28].data[6] | frames[28].data[7] << 8;
  EXPECT_EQ((x81 - x80) & 0xFFFF, 1500);
}

TEST_F(CANGeneratorWorkerTest, AStallSkipsTheMissedStepsWithOneLogLine) {
  CTraceCapture capture;
  auto worker = Make(false);
  Schedule(*worker);
  clock.Advance(1050);  // ten steps were due
  ASSERT_TRUE(worker->RunDueStep(clock.Now()));
  EXPECT_EQ(Received().size(), 4u);
  EXPECT_EQ(capture.Count("CANGeneratorWorker: 9 missed training steps skipped"), 1u);
  // The receivers' clocks ran on: their counter is the tenth step's.
  EXPECT_EQ(worker->GetTime(), Count(clock.Now() - 50));
  clock.Advance(49);
  EXPECT_FALSE(worker->RunDueStep(clock.Now()));
  clock.Advance(1);
  EXPECT_TRUE(worker->RunDueStep(clock.Now()));  // back on the 100 ms grid
}

// A worker made again (the program's modules recreated) goes on with the receivers' time where the
// one before it left it: the receiver handlers and the blade control see no counter start again.
TEST_F(CANGeneratorWorkerTest, AWorkerMadeAgainGoesOnWithTheReceiversTime) {
  auto first = Make(false);
  Schedule(*first);
  clock.Advance(100);
  ASSERT_TRUE(first->RunDueStep(clock.Now()));
  const uint8_t before = first->GetTime();
  first.reset();
  auto second = Make(false);
  Schedule(*second);
  clock.Advance(100);
  ASSERT_TRUE(second->RunDueStep(clock.Now()));
  EXPECT_EQ(second->GetTime(), static_cast<uint8_t>(before + 10));
}

TEST_F(CANGeneratorWorkerTest, PausesOnTheNameMessageAndResumesOnChangeSix) {
  CTraceCapture capture;
  auto worker = Make(false);
  Schedule(*worker);
  worker->OnNameMessage(true, "D6");
  clock.Advance(100);
  EXPECT_FALSE(worker->RunDueStep(clock.Now()));
  EXPECT_TRUE(Received().empty());
  worker->OnConfigurationChange(6, Dozer());
  EXPECT_FALSE(worker->IsPaused());
  EXPECT_FALSE(capture.Contains("Restarting machine positions"));  // the worker's 6 only resumes
  clock.Advance(100);
  EXPECT_TRUE(worker->RunDueStep(clock.Now()));
}

TEST_F(CANGeneratorWorkerTest, InvalidGeometrySendsNothing) {
  CTrainingGeometrySettings broken = Dozer();
  broken.m_dBladeWidth = kNoValue;
  CCANGeneratorWorker worker(CTrainingSteps{}, broken, true, [this](const CCANFrame& f) {
    unsigned sent = 0;
    return port.Transmit(&f, 1, &sent);
  });
  Schedule(worker);
  clock.Advance(100);
  EXPECT_FALSE(worker.RunDueStep(clock.Now()));
  EXPECT_TRUE(Received().empty());
}

// Without a start point the machine stands nowhere: the receivers claim but send no position
// (the origin, and then a jump of thousands of kilometres) until a jump or the start point places
// it; a jump that keeps both coordinates does not.
TEST_F(CANGeneratorWorkerTest, NoPositionGoesOutBeforeTheMachineStandsOnAPoint) {
  CTraceCapture capture;
  auto worker = MakeUnplaced(false);
  EXPECT_EQ(Sources(Schedule(*worker)), (std::vector<uint8_t>{80}));  // the claim
  worker->OnJumpPosition(0, {kNoValue, kNoValue, kNoValue});
  worker->OnJumpPosition(3, {480000, 6100000, 100});  // stored only: the machine jumps to point 0
  for (int step = 0; step < 3; ++step) {
    clock.Advance(100);
    EXPECT_FALSE(worker->RunDueStep(clock.Now()));
  }
  EXPECT_TRUE(Received().empty());
  EXPECT_EQ(capture.Count("CANGeneratorWorker: no start point yet - no training positions sent"), 1u);
  worker->OnJumpPosition(0, {480000, 6100000, 100});
  clock.Advance(100);
  ASSERT_TRUE(worker->RunDueStep(clock.Now()));
  const auto frames = Received();
  ASSERT_EQ(frames.size(), 4u);
  // x = 480000 m as 480000000 + 500000000 mm: 0x3A699D00, x0 and x1 in frame 1's last bytes.
  EXPECT_EQ(frames[0].data[6] | frames[0].data[7] << 8, 0x9D00);
}

TEST_F(CANGeneratorWorkerTest, TheReceiversClaimAtStartAndWhenAskedEvenWhilePaused) {
  auto worker = Make(true);
  worker->ObservePort(std::shared_ptr<CTrainingModeCANPort>(&port, [](CTrainingModeCANPort*) {}));
  const auto claims = Schedule(*worker);
  ASSERT_EQ(claims.size(), 2u);
  EXPECT_EQ(claims[0].id, 0x18EEFF50u);  // address claim, priority 6, to global, from 80
  EXPECT_EQ(claims[1].id, 0x18EEFF51u);  // and from 81
  const uint8_t first[8] = {
      0x50, 0x00, 0x7E, 0x11,  // identity number 0x1E0050, manufacturer 139 in bits 21..31
      0x00,                    // function instance 0, ECU instance 0
      0xA0,                    // function 160
      0x00,                    // vehicle system 0
      0x30,                    // industry group 3, not arbitrary-address capable
  };
  EXPECT_EQ(0, memcmp(claims[0].data, first, 8));
  EXPECT_EQ(claims[1].data[4], 1 << 3);  // function instance 1
  EXPECT_EQ(J1939::ReadName(claims[1].data), GetTrainingReceiverName(81));

  // Requests for address claim (PGN 0xEA00 asking for 0xEE00) going out on the bus, as the
  // program's stacks send them: to 81 and to everyone are for the receivers, to 0x30 is not.
  const auto request = [this](uint8_t destination) {
    CCANFrame frame;
    frame.id = 0x18EA00F6u | destination << 8;
    frame.extended = 1;
    frame.length = 3;
    frame.data[0] = 0x00;
    frame.data[1] = 0xEE;
    frame.data[2] = 0x00;
    unsigned sent = 0;
    port.Transmit(&frame, 1, &sent);
    Received();  // the request itself, looped back
  };
  request(0x30);
  clock.Advance(100);
  ASSERT_TRUE(worker->RunDueStep(clock.Now()));
  EXPECT_EQ(Sources(Received()), (std::vector<uint8_t>{80, 80, 80, 82, 81, 81, 81, 82}));
  request(81);
  clock.Advance(100);
  ASSERT_TRUE(worker->RunDueStep(clock.Now()));
  EXPECT_EQ(Sources(Received()), (std::vector<uint8_t>{80, 81, 80, 80, 80, 82, 81, 81, 81, 82}));
  worker->OnNameMessage(true, "D6");
  request(0xFF);
  clock.Advance(100);
  EXPECT_FALSE(worker->RunDueStep(clock.Now()));
  EXPECT_EQ(Sources(Received()), (std::vector<uint8_t>{80, 81}));
  worker.reset();
  request(0xFF);  // nobody watches the port any more
}

TEST_F(CANGeneratorWorkerTest, TheThreadStepsOnTheDrivenTick) {
  auto worker = CreateTrainingCANGenerator(CTrainingSteps{}, Dozer(), false, [this](const CCANFrame& f) {
    unsigned sent = 0;
    return port.Transmit(&f, 1, &sent);
  });
  ASSERT_NE(worker, nullptr);
  worker->OnJumpPosition(0, {480000, 6100000, 100});
  // The thread sets its schedule when it starts; each advance wakes its wait on the tick.
  ASSERT_EQ(WaitForSingleObject(worker->GetReadyEvent(), 10000), WAIT_OBJECT_0);
  HANDLE received = port.GetReceiveEvent();
  for (int i = 0; i < 100 && WaitForSingleObject(received, 0) != WAIT_OBJECT_0; ++i) {
    clock.Advance(100);
    WaitForSingleObject(received, 100);  // a real wait for the thread to answer, with margin
  }
  ASSERT_EQ(WaitForSingleObject(received, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(Sources(Received()).at(0), 80);
  EXPECT_TRUE(worker->Die(10000));
}

}  // namespace
}  // namespace training
