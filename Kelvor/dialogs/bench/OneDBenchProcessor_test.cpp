// The one-dimensional bench with the sensor handlers' side played by the test: the requests of
// a laser, sonic and electric-mast bench (the beam search first, a linked bench answered twice),
// offsets rounded to the request's units, the strike request after a search, strikes that are no
// number refused, failures that keep the worst result and put the offsets back, the QJ655 strike
// heights, and every way out of a bench stopping the sensor and giving the controls back once.

#include "Kelvor/dialogs/bench/OneDBenchProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "Kelvor/dialogs/testing/BenchHandlers.h"
#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/MessageBoxAnswer.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "devices/framework/1DBenchResponse.h"
#include "devices/handlers/LiftRequests.h"
#include "host/file/testing/TempRoot.h"
#include "settings/AppSettings.h"
#include "settings/schema/MachineCodes.h"
#include "settings/schema/SensorSections.h"

namespace bench {
namespace {

using Processor = C1DBenchProcessor;

using testing::CBenchDevices;
using testing::CBenchHandlers;

// Each callback is flattened into one text in call order, so a test compares a whole vector and a
// missing, extra or swapped call shows up as a mismatch. The strike position is dropped; only its
// source is kept.
class CRecordingOwner : public CBenchingOwner {
 public:
  void OnBenchingFinished(int result) override { m_calls.push_back("finished " + std::to_string(result)); }
  void EndBenching() override { m_calls.push_back("end"); }
  void UpdateBenchSoftkeys(bool reevaluate) override { m_calls.push_back(reevaluate ? "keys true" : "keys false"); }
  void OnLaserStrike(double, int source) override { m_calls.push_back("strike " + std::to_string(source)); }
  std::vector<std::string> m_calls;
};

// Gives every test one machine, one set of stored offsets and one set of recorders. Members are
// destroyed in reverse order, so the owner and handlers go before the timers and the screen whose
// window the processors use as parent.
class OneDBenchProcessorTest : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    // The registry is created after the base SetUp and released before the base TearDown, so it
    // exists only while the temporary root does.
    m_registry.emplace(eDozer);
    DeclareVerticalGuidanceSettingsKeys();
    SenseCrossSlope();
    SetMachineDeviceServices(m_devices);
    // Method 9 is not kLinkedMethod (10), so a processor benches one side unless a test sets the
    // method to 10 before making it.
    SetMethod(9);
    store::CChangeSet changes;
    // The three reference offsets differ, so one put back on the wrong side or for the wrong
    // sensor shows up as a wrong number.
    m_guidance.SetLeftLaserReferenceOffset(0.5, &changes);
    m_guidance.SetRightLaserReferenceOffset(0.25, &changes);
    m_guidance.SetLeftSonicReferenceOffset(0.75, &changes);
    // Under the linked method the two sides' lift offsets are kept equal.
    m_guidance.SetLeftLaserLiftVerticalOffset(0.125, &changes);
    m_guidance.SetRightLaserLiftVerticalOffset(0.125, &changes);
  }
  void TearDown() override {
    // Progress messages are waited out first, while the devices and the registry they may still
    // depend on are in place.
    WaitOutMessages();
    SetMachineDeviceServices(nullptr);
    m_registry.reset();
    CTempRootTest::TearDown();
  }
  // The configuration allows automatics and the blade's cross-slope sensor is used.
  void SenseCrossSlope(bool sensed = true) {
    m_registry->SetByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType, 0);
    m_registry->Set(ESection::eMachineApplication, regid::MachineApplication::ConfigAllowsAutos, true);
    m_registry->Set(ESection::eMachineApplication, regid::MachineApplication::UsingBladeCrossSlopeSensor, sensed);
  }
  void SetMethod(int method) {
    store::CChangeSet changes;
    m_guidance.SetVerticalGuidanceMethod(method, &changes);
  }
  // In these tests type 1 makes a laser bench begin with a beam search, and type 3 goes with the
  // QJ655 strike heights.
  void SetMasts(int left, int right) {
    m_registry->SetByte(ESection::eDimensions, regid::Dimensions::CurrentLeftMastType, left);
    m_registry->SetByte(ESection::eDimensions, regid::Dimensions::CurrentRightMastType, right);
  }
  // The processor keeps bare pointers to the owner and the window, so it must be destroyed before
  // the fixture; the tests hold it in a local for that reason.
  std::unique_ptr<Processor> Make(int sensorType, bool left, bool quick) {
    return std::make_unique<Processor>(&m_owner, m_screen.GetWindow(), sensorType, left, quick);
  }
  std::unique_ptr<CActionMessageWindow> Progress() {
    return std::make_unique<CActionMessageWindow>(m_screen.GetWindow());
  }
  // A bench from the dialog: benching mode on opening, then OK with the offset.
  std::unique_ptr<Processor> StartDialogBench(int sensorType, bool left, double offset) {
    auto processor = Make(sensorType, left, false);
    processor->EnterBenchingControlsMode();
    processor->SetBenchPointOffset(offset);
    EXPECT_TRUE(processor->StartBenchProcess(Progress()));
    // Requests and events travel as messages, so they are pumped through before the caller looks
    // at what m_handlers recorded.
    host::PumpMessages();
    return processor;
  }
  // The clock moves only when a test advances it, so a message that closes on a timer would
  // otherwise stay up. Every poll adds 50 ms; the processor's kProgressMinimumMs of 1000
  // corresponds to 20 polls.
  void WaitOutMessages() {
    ui::testing::CDrivenWindowTimers::PumpUntil([this] {
      m_timers.Advance(50);
      return !CActionMessageWindow::GetTopmostShownTexts(nullptr, nullptr);
    });
  }
  // The controls-mode events after the first restore: none may put the controls back into benching.
  int CountRestores() const {
    // rfind with position 0 matches only at the start of the text, and the colon keeps a longer
    // code from matching: "65:0" counts, "165:0" and "650:0" do not. Both codes count because a
    // bench may end with either, 66 in the dialog cases and 65 after another screen took the
    // controls.
    int restores = 0;
    for (const std::string& event : m_handlers.m_events)
      if (event.rfind("65:", 0) == 0 || event.rfind("66:", 0) == 0) ++restores;
    return restores;
  }
  // Scans in order and remembers the first restore. {72:1, 73:0, 66:0} gives false, while a 72 or
  // 73 anywhere after the 66 gives true.
  bool BenchingAfterRestore() const {
    bool restored = false;
    for (const std::string& event : m_handlers.m_events) {
      if (event.rfind("65:", 0) == 0 || event.rfind("66:", 0) == 0) restored = true;
      if (restored && (event.rfind("72:", 0) == 0 || event.rfind("73:", 0) == 0)) return true;
    }
    return false;
  }

  ui::testing::CToolkitScreen m_screen{3};
  ui::testing::CDrivenWindowTimers m_timers;
  std::optional<CMachineTestRegistry> m_registry;
  std::shared_ptr<CBenchDevices> m_devices = std::make_shared<CBenchDevices>();
  const CVerticalGuidanceSettings m_guidance{};
  // UI events are recorded as "code:argument": PublishSimpleUIEvent(70, 0) appears as 70:0, and
  // the 72 event carries the side, 1 for left and 2 for right.
  CBenchHandlers m_handlers;
  CRecordingOwner m_owner;
};

// The type follows sensor and side: 34 and 35 for the laser, 36 and 37 for the sonic, left first.
// Truncation is toward zero, so -0.0406 m is -40.6 mm and goes out as -40, and 2.0005 m goes out
// as 2000. The 1.001 case demands 1001, so the conversion must absorb the binary rounding error
// before it truncates, yet not lift 12.6 to 13.
TEST_F(OneDBenchProcessorTest, BenchRequestsNameTheSensorAndCarryTheOffsetTruncatedToMillimetres) {
  const struct {
    int sensor;
    bool left;
    double offset;
    LONG type;
    LONG argument;
  } cases[] = {
      {Processor::kLaserReceiver, true, 1.001, 34, 1001},  // not 1000: 1.001 * 1000 is 1000.99...
      {Processor::kLaserReceiver, false, -0.0406, 35, -40}, {Processor::kSonicTracer, true, 0.0004, 36, 0},
      {Processor::kSonicTracer, false, 2.0005, 37, 2000},   {Processor::kSonicTracer, true, 0.0126, 36, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // The recorders live as long as the fixture, so they are emptied for each case; the exact
    // sizes and lists below would otherwise include the case before.
    m_handlers.m_requests.clear();
    m_handlers.m_events.clear();
    m_owner.m_calls.clear();
    auto processor = StartDialogBench(c.sensor, c.left, c.offset);
    ASSERT_EQ(m_handlers.m_requests.size(), 1u);
    EXPECT_EQ(m_handlers.Last().GetType(), c.type);
    EXPECT_EQ(m_handlers.Last().GetArgument(), c.argument);
    // This is kRequestTimeoutMs. The processor's own limit lies kGiveUpMarginMs later, at 11000,
    // so an answer from the handler can still arrive first.
    EXPECT_EQ(m_handlers.Last().GetTimeoutMessage()->GetInterval(), 10000u);
    EXPECT_TRUE(processor->IsBenching());
    m_handlers.Answer(eResponseDone);
    EXPECT_FALSE(processor->IsRequestPending());
    // "end" is heard only when the bench is kept, and before "finished". The failing benches
    // expect the same list without it.
    EXPECT_EQ(m_owner.m_calls, (std::vector<std::string>{"keys true", "end", "finished 0"}));
    // The side is announced with 72 before 73, and 66 gives the controls back once the answer is
    // in.
    EXPECT_EQ(m_handlers.m_events, (std::vector<std::string>{"72:" + std::to_string(c.left ? 1 : 2), "73:0", "66:0"}));
    // The settings keep the offset in metres as entered, not the truncated request value: -0.0406
    // is stored although -40 was sent.
    const double stored =
        c.sensor == Processor::kSonicTracer
            ? (c.left ? m_guidance.GetLeftSonicReferenceOffset() : m_guidance.GetRightSonicReferenceOffset())
            : (c.left ? m_guidance.GetLeftLaserReferenceOffset() : m_guidance.GetRightLaserReferenceOffset());
    EXPECT_DOUBLE_EQ(stored, c.offset) << "a successful bench keeps its offset";
    processor.reset();
    // Counted after the processor is destroyed, so a second restore made on destruction would be
    // noticed.
    EXPECT_EQ(CountRestores(), 1) << "the controls are given back once";
  }
}

// Plays the whole exchange: request 70 searches, an update of type 0 stops the search, 34 or 35
// benches, 61 sets the strike that was seen, and only the answer to 61 finishes the bench.
TEST_F(OneDBenchProcessorTest, AnElectricMastSearchesForTheBeamThenBenchesAndSetsTheStrike) {
  // The side in the search request is 0 for left, 1 for right and 2 for both. The linked case is
  // made with left true, so its bench request is still 34.
  const struct {
    bool linked;
    bool left;
    int side;
  } cases[] = {{false, true, 0}, {false, false, 1}, {true, true, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.side);
    SetMethod(c.linked ? Processor::kLinkedMethod : 9);
    SetMasts(1, 1);
    m_handlers.m_requests.clear();
    m_handlers.m_updates.clear();
    m_owner.m_calls.clear();
    auto processor = StartDialogBench(Processor::kLaserReceiver, c.left, 0.1);
    EXPECT_EQ(processor->IsLinkedBench(), c.linked);
    ASSERT_EQ(m_handlers.m_requests.size(), 1u);
    const auto* find = dynamic_cast<const CFindStrikeRequest*>(&m_handlers.Last());
    ASSERT_TRUE(find != nullptr);
    EXPECT_EQ(find->GetType(), 70);
    EXPECT_EQ(find->m_nSide, c.side);
    EXPECT_EQ(find->m_dStrike, 0.0);
    EXPECT_EQ(find->m_dTolerance, 0.063);
    EXPECT_EQ(find->m_nReversals, 1);
    EXPECT_TRUE(processor->IsSearchingForBeam());
    // Copied now because Last() names the bench request once the search is answered, and the stop
    // must carry the id of the search.
    const DWORD findId = find->GetId();
    // A response to another request changes nothing.
    PublishResponseFor(findId + 1000, eResponseDone);
    host::PumpMessages();
    EXPECT_EQ(m_handlers.m_requests.size(), 1u);
    // Under the linked method two answers are due, one for each mast. The bench request goes out
    // only after the second, so a single answer here would leave one request recorded.
    for (int answer = 0; answer < (c.linked ? 2 : 1); ++answer) m_handlers.Answer(eResponseDone);
    ASSERT_EQ(m_handlers.m_requests.size(), 2u);
    EXPECT_EQ(m_handlers.m_updates, (std::vector<std::pair<LONG, DWORD>>{{0, findId}})) << "the search is stopped";
    EXPECT_EQ(m_handlers.Last().GetType(), c.left ? 34 : 35);
    // 0.1 m is 100 mm.
    EXPECT_EQ(m_handlers.Last().GetArgument(), 100);
    EXPECT_FALSE(processor->IsSearchingForBeam());
    // An empty strike list fails a bench on one side, but here the second answer still brings a
    // strike, so the linked bench goes on.
    if (c.linked) m_handlers.AnswerStrikes({});  // the first of two answers is only counted
    // One strike: set at once, in tenths of a millimetre truncated toward zero.
    m_handlers.AnswerStrikes({{0.01236, true}});
    ASSERT_EQ(m_handlers.m_requests.size(), 3u);
    EXPECT_EQ(m_handlers.Last().GetType(), 61);
    // 0.01236 m is 123.6 tenths of a millimetre and goes out as 123.
    EXPECT_EQ(m_handlers.Last().GetArgument(), 123);
    // One answer to request 61 is enough, in the linked case too.
    m_handlers.Answer(eResponseDone);
    EXPECT_EQ(m_owner.m_calls, (std::vector<std::string>{"keys true", "end", "finished 0"}));
  }
}

// A search for the beam that ends with status 2 (no failure) ends the exchange: no bench request
// follows, and the owner is told the bench went well.
TEST_F(OneDBenchProcessorTest, ASearchThatEndsWithoutFailureSendsNoBench) {
  SetMethod(9);
  SetMasts(1, 1);
  auto processor = StartDialogBench(Processor::kLaserReceiver, true, 0.1);
  ASSERT_EQ(m_handlers.m_requests.size(), 1u);
  ASSERT_EQ(m_handlers.Last().GetType(), 70);
  m_handlers.Answer(2);
  EXPECT_EQ(m_handlers.m_requests.size(), 1u) << "no bench request";
  EXPECT_FALSE(processor->IsRequestPending());
  ASSERT_FALSE(m_owner.m_calls.empty());
  // The result stays at 0 because no failure was recorded; it does not show that a bench was made.
  EXPECT_EQ(m_owner.m_calls.back(), "finished 0");
}

// The connection is checked before anything is sent, so StartBenchProcess returns false and the
// handlers see no request. Left mast type 1 is what makes this an electric mast.
TEST_F(OneDBenchProcessorTest, AnElectricMastThatIsNotConnectedIsNotBenched) {
  SetMasts(1, 0);
  m_devices->m_connected = false;
  auto processor = Make(Processor::kLaserReceiver, true, false);
  processor->SetBenchPointOffset(0.1);
  // The answer must be in place before the start, because the box opens inside that call.
  ui::testing::CMessageBoxAnswer box(VK_RETURN);
  EXPECT_FALSE(processor->StartBenchProcess(Progress()));
  EXPECT_TRUE(box.WasShown());
  EXPECT_EQ(box.Title(), "Benching Error");
  EXPECT_EQ(box.Text(), "The laser receiver is not connected or configured properly.");
  EXPECT_EQ(box.WhatToDo(), "Check the sensor connection.\nPress OK to continue.");
  EXPECT_TRUE(m_handlers.m_requests.empty());
}

// Strikes that are not finite are dropped before the rest are counted. {nan, 0.02} leaves one
// strike, which is sent at once as 200 tenths of a millimetre; {inf, -inf} leaves none and ends
// like an empty list, as a failure.
TEST_F(OneDBenchProcessorTest, StrikesThatAreNoNumberAreNeverSent) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    std::vector<C1DBenchResponse::Cluster> strikes;
    LONG strikeRequest;  // argument of the 61 request; -1: none sent
  } cases[] = {
      {{{nan, true}}, -1},
      {{{inf, true}, {-inf, true}}, -1},
      {{}, -1},
      {{{nan, true}, {0.02, true}}, 200},
  };
  for (const auto& c : cases) {
    m_handlers.m_requests.clear();
    m_owner.m_calls.clear();
    auto processor = StartDialogBench(Processor::kLaserReceiver, true, 1.5);
    m_handlers.AnswerStrikes(c.strikes);
    if (c.strikeRequest < 0) {
      // The one request is the bench itself, so no strike request followed it.
      EXPECT_EQ(m_handlers.m_requests.size(), 1u);
      EXPECT_EQ(m_owner.m_calls, (std::vector<std::string>{"keys true", "finished 1"}));
      EXPECT_DOUBLE_EQ(m_guidance.GetLeftLaserReferenceOffset(), 0.5) << "the offset goes back";
    } else {
      ASSERT_EQ(m_handlers.m_requests.size(), 2u);
      EXPECT_EQ(m_handlers.Last().GetType(), 61);
      EXPECT_EQ(m_handlers.Last().GetArgument(), c.strikeRequest);
      // Only this case still has a request open; the others ended with the strike answer.
      m_handlers.Answer(eResponseDone);
    }
  }
}

// Status 1 gives result 1, 3 gives 3 and 33 gives 2. With two answers the higher result stays: 33
// then 0 ends as 2, and 3 then 33 ends as 3 because the later 2 does not lower it.
TEST_F(OneDBenchProcessorTest, AFailedBenchKeepsTheWorstResultAndPutsTheOffsetsBack) {
  const struct {
    bool linked;
    std::vector<LONG> answers;
    int result;
  } cases[] = {
      {false, {1}, 1},    {false, {3}, 3},
      {false, {33}, 2},   {false, {2}, 0},  // ended by the device: no success, nothing kept
      {true, {33, 0}, 2}, {true, {3, 33}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answers.front());
    SetMethod(c.linked ? Processor::kLinkedMethod : 9);
    m_handlers.m_events.clear();
    m_owner.m_calls.clear();
    auto processor = StartDialogBench(Processor::kLaserReceiver, true, 1.25);
    // The start of a laser bench sets the lift offset from 0.125 to 0, which proves that the check
    // for 0.125 below sees a real restore and not an untouched value.
    EXPECT_DOUBLE_EQ(m_guidance.GetLeftLaserLiftVerticalOffset(), 0.0);
    for (LONG status : c.answers) m_handlers.Answer(status);
    // Status 2 reports "finished 0" yet gives no "end" and puts the offsets back, so the result
    // alone does not tell whether a bench was kept.
    EXPECT_EQ(m_owner.m_calls, (std::vector<std::string>{"keys true", "finished " + std::to_string(c.result)}));
    EXPECT_DOUBLE_EQ(m_guidance.GetLeftLaserReferenceOffset(), 0.5);
    EXPECT_DOUBLE_EQ(m_guidance.GetLeftLaserLiftVerticalOffset(), 0.125);
    // A linked bench writes both sides, so the right side must come back to its own 0.25 and not
    // to the left side's 0.5.
    EXPECT_DOUBLE_EQ(m_guidance.GetRightLaserReferenceOffset(), 0.25);
    EXPECT_EQ(m_handlers.m_events, (std::vector<std::string>{"72:1", "73:0", "66:0"}));
    processor.reset();
    EXPECT_EQ(CountRestores(), 1);
  }
}

// Whatever the way out, the same things must hold: the first update stops the running request by
// its id, no further request follows, the left offset is 0.5 again and the controls are given back
// exactly once.
TEST_F(OneDBenchProcessorTest, EveryWayOutStopsTheSensorAndGivesTheControlsBackOnce) {
  enum EWay { eEsc, eDestroyed, eDetached, eSilent, eSensorLost, eEscQuick };
  const struct {
    EWay way;
    const char* owner;  // what the owner hears last
  } cases[] = {
      {eEsc, "finished 1"},         // the device's answer to the cancel ends it
      {eDestroyed, ""},             // the processor goes with its owner
      {eDetached, ""},              // the owner goes away
      {eSilent, "finished 3"},      // given up after the time-out
      {eSensorLost, "finished 1"},  // the benched receiver lost
      {eEscQuick, "finished 0"},    // the run screen lets go at once
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.way);
    m_handlers.m_requests.clear();
    m_handlers.m_updates.clear();
    m_handlers.m_events.clear();
    m_owner.m_calls.clear();
    std::unique_ptr<Processor> processor;
    if (c.way == eEscQuick) {
      processor = Make(Processor::kLaserReceiver, true, true);
      // A quick bench enters benching mode and sends its request from Start() alone, so no
      // separate call for the mode or the offset is needed.
      ASSERT_TRUE(processor->Start(m_screen.GetWindow()));
      host::PumpMessages();
    } else {
      processor = StartDialogBench(Processor::kLaserReceiver, true, 1.25);
    }
    ASSERT_EQ(m_handlers.m_requests.size(), 1u);
    // Saved while the request runs, since some ways out destroy the processor.
    const DWORD id = m_handlers.Last().GetId();
    switch (c.way) {
      case eEsc:
        // From the dialog, a cancel stops the sensor but the bench ends with the device's answer,
        // here a failure. The quick bench below gets no answer and still ends.
        processor->CancelBench();
        m_handlers.Answer(eResponseFailed);
        break;
      case eEscQuick: processor->CancelBench(); break;
      case eDestroyed: processor.reset(); break;
      case eDetached: processor->Detach(); break;
      case eSilent:
        // Steps of 500 ms reach the limit of 10000 + 1000 ms after about 22 polls.
        ASSERT_TRUE(ui::testing::CDrivenWindowTimers::PumpUntil([&] {
          m_timers.Advance(500);
          return !processor->IsRequestPending();
        }));
        break;
      case eSensorLost: {
        auto info = std::make_shared<CDeviceHandlerConnectionInfo>();
        // Device 51 is the left laser receiver, the one being benched.
        info->m_nSystemDevice = 51;
        // Any loss of the connected state counts here, not just a complete disconnection: a
        // receiver being configured again ends the bench.
        info->m_nConnectionState = CDeviceHandlerConnectionInfo::eConfiguring;
        (new CMessage<CDeviceHandlerConnectionInfo>(std::shared_ptr<const CDeviceHandlerConnectionInfo>(info)))
            ->Publish();
        // The clock is not advanced, so only the connection message can have ended the request,
        // not the time-out.
        ASSERT_TRUE(ui::testing::CDrivenWindowTimers::PumpUntil([&] { return !processor->IsRequestPending(); }));
        break;
      }
    }
    // Stops sent while the processor is detached or destroyed are still on their way, so they are
    // delivered before the checks.
    host::PumpMessages();
    ASSERT_FALSE(m_handlers.m_updates.empty());
    EXPECT_EQ(m_handlers.m_updates.front(), (std::pair<LONG, DWORD>{0, id})) << "the sensor is stopped";
    EXPECT_EQ(m_handlers.m_requests.size(), 1u) << "nothing is sent after the way out";
    EXPECT_DOUBLE_EQ(m_guidance.GetLeftLaserReferenceOffset(), 0.5);
    if (*c.owner) {
      ASSERT_FALSE(m_owner.m_calls.empty());
      EXPECT_EQ(m_owner.m_calls.back(), c.owner);
    } else {
      EXPECT_TRUE(m_owner.m_calls.empty());
    }
    // Does nothing if the processor is already gone; in the other cases it shows that destruction
    // adds no second restore.
    processor.reset();
    EXPECT_EQ(CountRestores(), 1);
    EXPECT_FALSE(BenchingAfterRestore());
  }
}

// Events 160 and 161 bracket the whole bench: the first precedes benching mode and the second
// follows the restore.
TEST_F(OneDBenchProcessorTest, AQuickBenchSuppressesTheFlashingMessagesAroundIt) {
  auto processor = Make(Processor::kLaserReceiver, false, true);
  ASSERT_TRUE(processor->Start(m_screen.GetWindow()));
  host::PumpMessages();
  ASSERT_EQ(m_handlers.m_requests.size(), 1u);
  EXPECT_EQ(m_handlers.Last().GetType(), 35);
  EXPECT_EQ(m_handlers.Last().GetArgument(), 0);
  // A quick bench runs at offset 0, which is also the argument sent.
  EXPECT_DOUBLE_EQ(processor->GetCurrentBenchPointOffset(), 0.0);
  // Another screen takes the controls meanwhile: the bench does not take them back.
  PublishSimpleUIEvent(70, 0);
  host::PumpMessages();
  m_handlers.Answer(eResponseDone);
  // After the other screen's 70 the restore is 65 instead of the usual 66, and no 72 or 73 comes
  // after it.
  EXPECT_EQ(m_handlers.m_events, (std::vector<std::string>{"160:0", "72:2", "73:0", "70:0", "65:0", "161:0"}));
  processor.reset();
  // The count is still six, so neither the restore nor the 161 is repeated on destruction.
  EXPECT_EQ(m_handlers.m_events.size(), 6u) << "nothing more when it goes";
}

// The valve value 5 combines 4 and 1, and a dozer needs both, so either alone is refused. The
// excavator and the backhoe loader are refused even with 5.
TEST_F(OneDBenchProcessorTest, WithoutAutomaticsTheControlsAreNotPutIntoBenching) {
  const struct {
    int machine;
    unsigned valves;
  } cases[] = {{eDozer, 4}, {eDozer, 1}, {eExcavator, 5}, {eBackhoeLoader, 5}};
  for (const auto& c : cases) {
    m_registry->SetMachineType(c.machine);
    // Set again for each machine so that a missing cross slope cannot be the reason for the
    // refusal.
    SenseCrossSlope();
    m_devices->m_uValves = c.valves;
    EXPECT_FALSE(IsBenchWithAutomaticsAllowed()) << c.machine << " " << c.valves;
  }
  m_registry->SetMachineType(eDozer);
  m_devices->m_uValves = 5;
  // With the machine and valves right, only the cross slope is missing; switching it on alone then
  // turns the answer to true.
  SenseCrossSlope(false);
  EXPECT_FALSE(IsBenchWithAutomaticsAllowed()) << "no cross slope sensed";
  SenseCrossSlope();
  EXPECT_TRUE(IsBenchWithAutomaticsAllowed());
  m_devices->m_uValves = 1;
  m_handlers.m_events.clear();
  auto processor = StartDialogBench(Processor::kSonicTracer, true, 0.3);
  m_handlers.Answer(eResponseDone);
  processor.reset();
  // The bench itself still runs and is answered. As benching mode was never entered, nothing is
  // restored either, not even on destruction.
  EXPECT_TRUE(m_handlers.m_events.empty());
}

TEST_F(OneDBenchProcessorTest, TheQJ655StrikeHeightsAreWrittenForTheSidesWithOne) {
  SetMasts(3, 0);
  // The right side starts at 7.0, so the 123.4 read at the end must have been written by the
  // second bench.
  GetSectionKey(ESection::eQJ655)->SetDouble(regid::QJ655::RightQJ655StrikeHeightAt1DBench, 7.0, eLogNever);
  auto processor = StartDialogBench(Processor::kLaserReceiver, true, 0.3);
  m_handlers.Answer(eResponseDone);
  // 1e308 is the processor's kAbsent: the bench ran before any strike had arrived.
  EXPECT_EQ(ReadDouble(ESection::eQJ655, regid::QJ655::LeftQJ655StrikeHeightAt1DBench), 1e308) << "no strike seen";
  (new CMessage<CRawLaserStrike>(std::make_shared<const CRawLaserStrike>(0.01234, 52)))->Publish();
  host::PumpMessages();
  EXPECT_EQ(m_owner.m_calls.back(), "strike 52");
  SetMasts(3, 3);
  // The same processor benches a second time and uses the strike it received between the two
  // benches.
  ASSERT_TRUE(processor->StartBenchProcess(Progress()));
  m_handlers.Answer(eResponseFailed);
  // 0.01234 m is 123.4 tenths of a millimetre, kept with its fraction, unlike the whole number in
  // request 61. The heights stay written although this bench is answered as failed.
  EXPECT_NEAR(ReadDouble(ESection::eQJ655, regid::QJ655::LeftQJ655StrikeHeightAt1DBench), 123.4, 1e-9);
  EXPECT_NEAR(ReadDouble(ESection::eQJ655, regid::QJ655::RightQJ655StrikeHeightAt1DBench), 123.4, 1e-9);
}

}  // namespace
}  // namespace bench
