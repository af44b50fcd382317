#include "Kavren/simulation/SimulatedPaver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "Kavren/devices/OstremDeviceHandler.h"
#include "Kavren/devices/RawCANHandlers.h"
#include "Kavren/messages/ThreeDSolution.h"
#include "Kavren/paver/LevelingInterfaces.h"
#include "Kavren/paver/PaverSensorSet.h"
#include "Kavren/runscreen/FlashingMessageManager.h"
#include "Kavren/settings/PavingKeys.h"
#include "Kavren/settings/testing/PavingStoreTest.h"
#include "Kavren/simulation/SimulatedPaverIOManager.h"
#include "Kavren/simulation/SimulatedPaverSettings.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "devices/heading/J1939GrunoDeviceHandler.h"
#include "devices/j1939/J1939Message.h"
#include "devices/sensors/TypicalSensorData.h"
#include "host/testing/Eventually.h"
#include "host/user/UserHost.h"

namespace kavren::simulation {
namespace {

using G = training::CPositionGenerator;

CCANFrame Frame(uint32_t id, uint8_t extended = 1) {
  CCANFrame frame;
  frame.id = id;
  frame.extended = extended;
  frame.length = 1;
  return frame;
}

std::vector<CCANFrame> ReceiveAll(CSimulatedPaverPort& port) {
  std::vector<CCANFrame> frames(50);
  unsigned count = 0;
  port.Receive(frames.data(), 50, &count);
  frames.resize(count);
  return frames;
}

class SimulatedPaverPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_pMachine->Open());
    ASSERT_TRUE(m_pRaw->Open());
  }
  CDrivenTickClock m_clock{50000};
  std::shared_ptr<CSimulatedPaverPort> m_pMachine = std::make_shared<CSimulatedPaverPort>(0);
  std::shared_ptr<CSimulatedPaverPort> m_pRaw = std::make_shared<CSimulatedPaverPort>(1);
  CSimulatedPaver m_paver{m_pMachine, m_pRaw};
};

TEST_F(SimulatedPaverPeer, TheProgramsFramesAreCountedAndDroppedAndThePeersAreReceived) {
  const CCANFrame outputs[] = {Frame(0x18FF0046), Frame(0x0CFE4AF6), Frame(0x7EC, 0)};
  unsigned sent = 0;
  EXPECT_TRUE(m_pMachine->Transmit(outputs, 2, &sent));
  EXPECT_EQ(sent, 2u) << "every output is taken";
  EXPECT_TRUE(m_pRaw->Transmit(outputs + 2, 1, &sent));
  EXPECT_EQ(m_paver.GetDroppedOutputs(), 3u);
  EXPECT_TRUE(ReceiveAll(*m_pMachine).empty()) << "nothing the program sends comes back";

  // The slope sensor's identification request is answered on the next step, placed or not.
  m_paver.Step(100, m_clock.Now());
  auto frames = ReceiveAll(*m_pRaw);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].id, CSimulatedPaver::kSlopeReplyId);
  EXPECT_EQ(frames[0].extended, 0);

  // A closed port takes nothing.
  ASSERT_TRUE(m_pMachine->Close());
  EXPECT_FALSE(m_pMachine->Transmit(outputs, 1, &sent));
  EXPECT_EQ(sent, 0u);
  EXPECT_FALSE(m_pMachine->Inject(outputs[0]));
}

// Standing still gives the same target positions however much time passes between the steps: a
// jump well off the line, a straight run-in along the heading in steps over 0.1 m, then the place.
TEST_F(SimulatedPaverPeer, StandingStillTakesTheSamePathWhateverTheTimeBetweenSteps) {
  const C3DCoord target{500030.0, 5400030.0, 101.5};
  const double heading = 60 * M_PI / 180;
  auto path = [&](const std::vector<unsigned>& elapsed) {
    CSimulatedPaver paver{std::make_shared<CSimulatedPaverPort>(0), std::make_shared<CSimulatedPaverPort>(1)};
    paver.JumpTo({target.x + 0.4, target.y, target.z});  // creeping nearby
    paver.Drive(heading, 0.14);
    paver.Step(100, m_clock.Now());
    paver.StandStill(target, heading);
    std::vector<C3DCoord> points;
    for (unsigned ms : elapsed) {
      paver.Step(ms, m_clock.Now());
      points.push_back(paver.GetGenerator().GetPoint1());
      EXPECT_EQ(paver.IsStandingStill(), points.size() >= CSimulatedPaver::kRunInSteps + 2) << points.size();
    }
    return points;
  };
  const std::vector<C3DCoord> even = path(std::vector<unsigned>(20, 100));
  const std::vector<C3DCoord> uneven =
      path({37, 480, 100, 3, 2500, 100, 99, 101, 1, 700, 100, 100, 60, 140, 100, 100, 5000, 100, 100, 100});
  ASSERT_EQ(even.size(), uneven.size());
  for (size_t i = 0; i < even.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(even[i].x, uneven[i].x);
    EXPECT_EQ(even[i].y, uneven[i].y);
    EXPECT_EQ(even[i].z, uneven[i].z);
  }
  // Aside, then the run-in's start and its steps, then the place for good.
  const size_t last = CSimulatedPaver::kRunInSteps + 1;
  auto along = [&](const C3DCoord& p) {
    return (p.x - target.x) * std::sin(heading) + (p.y - target.y) * std::cos(heading);
  };
  auto across = [&](const C3DCoord& p) {
    return (p.x - target.x) * std::cos(heading) - (p.y - target.y) * std::sin(heading);
  };
  EXPECT_GT(std::fabs(across(even[0])), 1.0);
  EXPECT_GT(std::hypot(even[1].x - even[0].x, even[1].y - even[0].y), 1.0);
  for (size_t i = 1; i <= last; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(across(even[i]), 0, 1e-9);
    if (i > 1) {
      EXPECT_GT(along(even[i]) - along(even[i - 1]), 0.1);
    }
  }
  for (size_t i = last; i < even.size(); ++i) {
    EXPECT_NEAR(even[i].x, target.x, 1e-6);
    EXPECT_NEAR(even[i].y, target.y, 1e-6);
    EXPECT_EQ(even[i].z, target.z);
  }
}

// The mast tilt sensors and the 2D box on the machine bus: each claims its address with its NAME
// at the first step and again when the program asks for the claim and answers the versions
// request; the sensors send the pitch as their lean back every step with the step's time, the box
// its status (manual) every step, placed or not.
TEST_F(SimulatedPaverPeer, TheTiltSensorsAndTheBoxClaimAnswerAndReport) {
  auto sent = [](uint32_t pgn, std::vector<uint8_t> data) {
    CCANFrame frame = Frame(J1939::MakeIdentifier(6, pgn, J1939::kGlobalAddress, 0xF6));
    frame.length = static_cast<uint8_t>(data.size());
    std::copy(data.begin(), data.end(), frame.data);
    return frame;
  };
  // The frames of the PGN from the tilt sensors, or from the box.
  auto from = [](const std::vector<CCANFrame>& frames, uint32_t pgn, bool box = false) {
    std::vector<CCANFrame> found;
    for (const CCANFrame& frame : frames)
      if (J1939::PgnOf(frame.id) == pgn && (J1939::SourceOf(frame.id) == CSimulatedPaver::kBoxAddress) == box)
        found.push_back(frame);
    return found;
  };
  auto boxSent = [&](const std::vector<CCANFrame>& frames) {
    std::vector<std::vector<uint8_t>> sent;
    for (const CCANFrame& frame : frames)
      if (J1939::SourceOf(frame.id) == CSimulatedPaver::kBoxAddress)
        sent.emplace_back(frame.data, frame.data + frame.length);
    return sent;
  };
  const std::vector<uint8_t> manual{0x02, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  auto name = [](const CCANFrame& frame) {
    J1939_NAME value = 0;
    for (int i = 0; i < 8; ++i) value |= static_cast<J1939_NAME>(frame.data[i]) << (8 * i);
    return value;
  };
  m_paver.Step(100, m_clock.Now());
  std::vector<CCANFrame> frames = ReceiveAll(*m_pMachine);
  auto claims = from(frames, J1939::kPgnAddressClaimed);
  ASSERT_EQ(claims.size(), 2u);
  for (size_t side = 0; side < 2; ++side) {
    EXPECT_EQ(J1939::SourceOf(claims[side].id), CSimulatedPaver::kTiltAddresses[side]);
    EXPECT_EQ(name(claims[side]), CPaverSensorSet::GetTiltSensorName(static_cast<uint8_t>(side)));
  }
  const auto boxClaims = from(frames, J1939::kPgnAddressClaimed, true);
  ASSERT_EQ(boxClaims.size(), 1u);
  EXPECT_EQ(name(boxClaims[0]), ostrem::BoxName(COstremControlSystemInterface::kSingleBoxInstance));
  EXPECT_EQ(from(frames, ostrem::kPgn, true).size(), 1u);
  m_paver.Step(100, m_clock.Now());
  EXPECT_EQ(boxSent(ReceiveAll(*m_pMachine)), std::vector<std::vector<uint8_t>>{manual})
      << "unplaced and unasked, the sensors send nothing and the box its status";

  unsigned accepted = 0;
  const CCANFrame requests[] = {sent(J1939::kPgnRequest, {0x00, 0xEE, 0x00}), sent(0xFFCA, {0x22})};
  ASSERT_TRUE(m_pMachine->Transmit(requests, 2, &accepted));
  m_paver.JumpTo({500000, 5400000, 100});
  for (int i = 0; i < 2; ++i) m_paver.OnTrainingKey(G::ePitchUp);
  m_clock.Advance(100);
  m_paver.Step(100, m_clock.Now());
  frames = ReceiveAll(*m_pMachine);
  EXPECT_EQ(from(frames, J1939::kPgnAddressClaimed).size(), 2u);
  const auto versions = from(frames, 0xFFCA);
  ASSERT_EQ(versions.size(), 2u);
  EXPECT_EQ(versions[0].data[0], 0x21) << "the versions reply";
  const auto box = boxSent(frames);
  ASSERT_EQ(box.size(), 3u) << "the box's claim, versions and status";
  EXPECT_EQ(box[1], std::vector<uint8_t>(versions[0].data, versions[0].data + 8)) << "the sensors' versions reply";
  EXPECT_EQ(box[2], manual);
  const auto slopes = from(frames, gruno::kSlopePgn);
  ASSERT_EQ(slopes.size(), 2u);
  for (const CCANFrame& frame : slopes) {
    EXPECT_EQ(frame.time, m_clock.Now());
    const CGrunoDualChannelData lean = gruno::DecodeSlope(CJ1939Message::FromFrame(frame), 72);
    EXPECT_NEAR(lean.m_dChannelA, m_paver.GetGenerator().GetPitch(), 1e-4);
    EXPECT_NEAR(lean.m_dChannelB, 0.0, 1e-4);
  }
  EXPECT_NE(m_paver.GetGenerator().GetPitch(), 0.0);
}

TEST_F(SimulatedPaverPeer, TheSlopeFramesCarryTheRollAsTheRealHandlerReadsThemAndPausingStopsThem) {
  std::vector<double> slopes;
  CDeviceHandlerConnectionInfo info(67, CSoftwareVersionPair::UnknownTwoPart(),
                                    CDeviceHandlerConnectionInfo::kNoPreferredAddress, "KV855", 2, false, 0);
  CKV855DeviceHandler handler(
      nullptr, info, [&slopes](const CTypicalSensorData& d) { slopes.push_back(d.m_dValue); }, false);
  m_paver.JumpTo({500000, 5400000, 100});
  struct SCase {
    int rolls;  // roll-right key presses from level
    double expected;
  };
  for (const SCase c :
       {SCase{0, 0.0}, SCase{2, std::tan(2 * 0.017453292519943295)}, SCase{-3, std::tan(-1 * 0.017453292519943295)}}) {
    // Keys take effect at the next step.
    for (int i = 0; i < std::abs(c.rolls); ++i) m_paver.OnTrainingKey(c.rolls > 0 ? G::eRollRight : G::eRollLeft);
    m_clock.Advance(100);
    m_paver.Step(100, m_clock.Now());
    const auto frames = ReceiveAll(*m_pRaw);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].id, CSimulatedPaver::kSlopeAngleId);
    slopes.clear();
    ASSERT_TRUE(handler.DecodeFrame(frames[0]));
    ASSERT_EQ(slopes.size(), 1u);
    // Whole 0.01 % of slope on the wire.
    EXPECT_NEAR(std::tan(slopes[0]), c.expected, 1e-4) << c.rolls;
  }
  m_paver.SetPaused(true);
  m_clock.Advance(100);
  m_paver.Step(100, m_clock.Now());
  EXPECT_TRUE(ReceiveAll(*m_pRaw).empty()) << "a paused paver sends nothing";
}

// While the paver moves, no slope frame repeats the one before it, over a stand's run-in as on a
// drive: the sensor set takes a slope word that holds still over a second of travel for a frozen
// sensor's, and on a loaded machine the steps (and with them the frames) may come seldom enough
// for a few alike to span that second. Once the paver stands, the word holds.
TEST_F(SimulatedPaverPeer, AMovingPaversSlopeFramesNeverRepeatTheOneBefore) {
  const auto words = [&](int steps) {
    std::vector<uint16_t> sent;
    for (int i = 0; i < steps; ++i) {
      m_clock.Advance(100);
      m_paver.Step(100, m_clock.Now());
      for (const CCANFrame& frame : ReceiveAll(*m_pRaw))
        if (frame.id == CSimulatedPaver::kSlopeAngleId)
          sent.push_back(static_cast<uint16_t>(frame.data[1] << 8 | frame.data[2]));
    }
    return sent;
  };
  const auto repeats = [](const std::vector<uint16_t>& sent) {
    int count = 0;
    for (size_t i = 1; i < sent.size(); ++i) count += sent[i] == sent[i - 1];
    return count;
  };
  m_paver.JumpTo({500000, 5400000, 100});
  m_paver.Drive(60.0 * M_PI / 180, 1.0);
  const std::vector<uint16_t> driving = words(12);
  ASSERT_EQ(driving.size(), 12u);
  EXPECT_EQ(repeats(driving), 0) << "driving";
  m_paver.StandStill({500010, 5400010, 100}, 60.0 * M_PI / 180);
  std::vector<uint16_t> runIn;
  while (!m_paver.IsStandingStill() && runIn.size() < 30) {
    const std::vector<uint16_t> step = words(1);
    runIn.insert(runIn.end(), step.begin(), step.end());
  }
  ASSERT_TRUE(m_paver.IsStandingStill());
  // The aside jump and the run-in's start come before the paver moves again.
  ASSERT_GT(runIn.size(), 2u);
  EXPECT_EQ(repeats({runIn.begin() + 2, runIn.end()}), 0) << "over the run-in";
  const std::vector<uint16_t> standing = words(5);
  EXPECT_EQ(repeats(standing), 4) << "standing, the sensor reads steady";
}

class SimulatedPaverIOManagerTest : public testing::CPavingStoreTest {
 protected:
  void TearDown() override {
    // The thread ends however the test ends.
    if (m_modules.m_pIOManager) m_modules.m_pIOManager->Die(10000);
    CPavingStoreTest::TearDown();
  }
  // The real I/O manager on the peer's buses, running, with the peer placed and driving.
  CSimulatedPaver& Start(double speedMetresPerSecond) {
    m_modules = CreateSimulatedPaverIOManager(nullptr, CIOManagerCommandLine{}, nullptr);
    EXPECT_TRUE(m_modules.m_pIOManager->Start());
    CSimulatedPaver& paver = *m_modules.m_pPaver;
    EXPECT_TRUE(host::testing::Eventually([&] { return paver.IsSensorSetAttached(); }));
    // Each step's readings go over with a frame of the step, which a port not open yet loses.
    EXPECT_TRUE(host::testing::Eventually([&] { return paver.ArePortsOpen(); }));
    paver.JumpTo({500037.320508, 5400030.0, 102.0});
    paver.Drive(60.0 * M_PI / 180, speedMetresPerSecond);
    return paver;
  }
  // One step at a time: each reading reaches the set before the next is made.
  void Step() {
    m_clock.Advance(CSimulatedPaver::kStepMs);
    m_modules.m_pPaver->Step(CSimulatedPaver::kStepMs, m_clock.Now());
    // The step's frames wake the I/O manager, whose receive hands the reading over.
    ASSERT_TRUE(host::testing::Eventually([&] { return m_modules.m_pPaver->GetPendingReadings() == 0; }));
  }

  CDrivenTickClock m_clock{100000};
  SSimulatedPaverModules m_modules;
};

TEST_F(SimulatedPaverIOManagerTest, TheRealIOManagerSolvesThePeersPositionsAndStopsWhenPaused) {
  EXPECT_TRUE(ApplySimulatedPaverDimensions());
  EXPECT_FALSE(ApplySimulatedPaverDimensions()) << "a measured-up paver keeps its dimensions";
  CPublishedMessages<C3DSolution> solutions;
  CSimulatedPaver& paver = Start(1.0);
  // The first solutions wait for the mast tilt sensor's identification (the program asks the
  // bus for software versions once a second).
  for (int i = 0; i < 40 && solutions.Count() == 0; ++i) Step();
  ASSERT_GT(solutions.Count(), 0u) << "no solution from the peer's readings";
  for (int i = 0; i < 20; ++i) {
    const size_t before = solutions.Count();
    Step();
    ASSERT_NE(solutions.WaitFor(before + 1), nullptr) << "step " << i;
  }
  const auto last = solutions.Last();
  ASSERT_NE(last, nullptr);
  const C3DCoord target = paver.GetGenerator().GetPoint1();
  const C3DCoord origin = last->m_frames[C3DSolution::kMachineFrame].m_origin;
  EXPECT_NEAR(origin.x, target.x, 1e-6);
  EXPECT_NEAR(origin.y, target.y, 1e-6);
  EXPECT_NEAR(origin.z, target.z, 1e-6);
  EXPECT_NEAR(last->m_dHeading, 60.0 * M_PI / 180, 0.02);
  EXPECT_GT(paver.GetDroppedOutputs(), 0u) << "the display's own frames (its address claim) are dropped";

  paver.SetPaused(true);
  const size_t paused = solutions.Count();
  for (int i = 0; i < 20; ++i) Step();
  EXPECT_EQ(solutions.Count(), paused) << "no solution while the paver stands paused";
}

// Holds the publishing thread inside each solution's publication until it is let go.
class CSolutionGate : public CMessageTrigger {
 public:
  CSolutionGate() { SubscribeToMessage<C3DSolution>(this); }
  ~CSolutionGate() override {
    Open();
    UnsubscribeFromMessage<C3DSolution>(this);
  }
  using CMessageTrigger::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const C3DSolution>) override {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_bHeld = true;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return m_bOpen; });
  }
  bool IsHolding() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bHeld;
  }
  void Open() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bOpen = true;
    m_changed.notify_all();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_bHeld = false;
  bool m_bOpen = false;
};

// A reading stays pending until the sensor set has taken it in: its solution made and published
// and its epoch run on the I/O manager's thread. A stepper that moved the clock on as soon as the
// reading had left the queue would have the set take it in at a later tick than its own.
TEST_F(SimulatedPaverIOManagerTest, AReadingIsPendingUntilTheSetHasTakenItIn) {
  ApplySimulatedPaverDimensions();
  CPublishedMessages<C3DSolution> solutions;
  CSimulatedPaver& paver = Start(1.0);
  for (int i = 0; i < 40 && solutions.Count() == 0; ++i) Step();
  ASSERT_GT(solutions.Count(), 0u) << "no solution from the peer's readings";
  CSolutionGate gate;
  m_clock.Advance(CSimulatedPaver::kStepMs);
  paver.Step(CSimulatedPaver::kStepMs, m_clock.Now());
  ASSERT_TRUE(host::testing::Eventually([&] { return gate.IsHolding(); })) << "the step's reading made no solution";
  EXPECT_EQ(paver.GetPendingReadings(), 1u) << "the reading counts as taken in while its solution is being made";
  gate.Open();
  EXPECT_TRUE(host::testing::Eventually([&] { return paver.GetPendingReadings() == 0; }));
}

// The run screen's warnings over a simulated run, as a newcomer sees them: while the paver is
// healthy, creeping from the start and then standing, no device of a real paver is missing and
// the heading holds; a 2D box that falls silent is still missed, and found again when it is back.
TEST_F(SimulatedPaverIOManagerTest, AHealthyRunRaisesNoDeviceWarningAndASilentBoxIsMissed) {
  ApplySimulatedPaverDimensions();
  ui::testing::CToolkitScreen screen{1};
  const std::unique_ptr<CFlashingMessageManager> warnings =
      CreateFlashingMessageManager(ePaver, screen.GetWindow(), {});
  ASSERT_NE(warnings, nullptr);
  CSimulatedPaver& paver = Start(0.14);  // the simulated start's creep
  auto step = [&] {
    Step();
    host::PumpMessages();
  };
  // The warnings raised now, by their log texts ("No Design Loaded" aside: no design is loaded).
  auto raised = [&] {
    std::vector<std::string> texts;
    for (const CFlashingMessageRow& row : GetFlashingMessageTable())
      if (row.m_nIdentifier != eNoDesignLoaded && warnings->IsRaised(row.m_nIdentifier))
        texts.push_back(std::string(row.m_szText) + " (" + std::to_string(row.m_nIdentifier) + ")");
    return texts;
  };
  // A start-up's first seconds: the devices are found and the first metres give the heading.
  for (int i = 0; i < 30; ++i) step();
  // Past the time the program waits for a required device before it reports it missing.
  auto healthy = [&](int steps, const char* phase) {
    for (int i = 0; i < steps; ++i) {
      step();
      if (raised().empty()) continue;
      EXPECT_EQ(raised(), std::vector<std::string>{}) << phase << ", step " << i;
      return;
    }
  };
  healthy(120, "creeping");
  paver.OnTrainingKey(G::eStop);
  healthy(100, "standing");

  paver.SetDeviceFault([](SSimulatedDeviceReport& report) { report.m_bBox = false; });
  for (int i = 0; i < 150 && !warnings->IsRaised(eCheckScreedDisplay); ++i) step();
  EXPECT_EQ(raised(), std::vector<std::string>{"Check Screed Display (21)"});
  paver.SetDeviceFault(nullptr);
  for (int i = 0; i < 50 && warnings->IsRaised(eCheckScreedDisplay); ++i) step();
  EXPECT_EQ(raised(), std::vector<std::string>{});
}

}  // namespace
}  // namespace kavren::simulation
