// The lost-guidance trigger of kerb-and-gutter machines on the driven tick.

#include "Kavren/io/EmergencyStopTrigger.h"

#include <gtest/gtest.h>

#include "Kavren/messages/MachineStopTest.h"
#include "Kavren/messages/NavigationParameters.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "devices/framework/IOManagerHeartbeat.h"
#include "devices/framework/Request.h"

namespace kavren {
namespace {

using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;

// Records the owner's calls: each flag change in order, and the number of holds.
class CStopFlag : public CMachineStopFlag {
 public:
  void SetMachineStop(bool stop) override { m_changes.push_back(stop); }
  void HoldDrivesAtZero(const char* /*reason*/) override { ++m_nHolds; }
  std::vector<bool> m_changes;
  int m_nHolds = 0;
};

class PavingEmergencyStop : public ::testing::Test {
 protected:
  // Passes a mould offset straight to the trigger, at the driven clock's current tick; kNoValue
  // stands for lost guidance.
  void Navigation(double mouldOffset) {
    auto parameters = std::make_shared<CNavigationParameters>();
    parameters->m_dMouldOffset = mouldOffset;
    m_trigger.ProcessMessage(std::shared_ptr<const CNavigationParameters>(parameters));
  }
  void Heartbeat() { m_trigger.ProcessMessage(std::make_shared<const CIOManagerHeartbeat>(m_clock.Now())); }
  void HoldOff() {
    m_trigger.ProcessMessage(std::make_shared<const CRequest>(CEmergencyStopTrigger::kHoldOffRequest, 0, 0));
  }
  // Counts the trigger events gathered since the last Clear, leaving out UI events with other
  // numbers.
  size_t Triggers() {
    size_t count = 0;
    for (const CUIEvent& event : m_events.Messages())
      count += static_cast<int>(event.GetEvent()) == CEmergencyStopTrigger::kTriggeredEvent ? 1 : 0;
    return count;
  }

  CDrivenTickClock m_clock;
  CPublishedMessages<CUIEvent> m_events;
  CStopFlag m_flag;
  int m_nModel = 2;
  // Declared last, because it holds a reference to m_flag and its function reads m_nModel; it is
  // also destroyed first. A test can change m_nModel at any time, as the model is read when the
  // trigger acts.
  CEmergencyStopTrigger m_trigger{m_flag, [this] { return m_nModel; }};
};

TEST_F(PavingEmergencyStop, GuidanceLostFor1000msTriggersOnceUntilReset) {
  Navigation(kNoValue);
  EXPECT_EQ(m_trigger.GetState(), CEmergencyStopTrigger::eIdle) << "no guidance, nothing to lose";
  Navigation(0.02);
  EXPECT_EQ(m_trigger.GetState(), CEmergencyStopTrigger::eArmed);
  // One millisecond short of the limit, neither an absent offset nor a heartbeat triggers.
  m_clock.Advance(999);
  Navigation(kNoValue);
  Heartbeat();
  EXPECT_EQ(Triggers(), 0u);
  // The absent offset above didn't restart the time, so this is 1000 ms after the 0.02.
  m_clock.Advance(1);
  Heartbeat();
  EXPECT_EQ(Triggers(), 1u);
  EXPECT_EQ(m_flag.m_changes, std::vector<bool>{true}) << "the model 2 machine stops";
  // Long after the limit, neither more lost guidance nor its return brings a second event or
  // leaves the triggered state.
  m_clock.Advance(5000);
  Navigation(kNoValue);
  Heartbeat();
  Navigation(0.02);
  EXPECT_EQ(Triggers(), 1u);
  EXPECT_EQ(m_trigger.GetState(), CEmergencyStopTrigger::eTriggered);

  m_trigger.ProcessMessage(
      std::make_shared<const CUIEvent>(CUIEvent{static_cast<ESimpleUIEvent>(CEmergencyStopTrigger::kResetEvent), 0}));
  EXPECT_EQ(m_trigger.GetState(), CEmergencyStopTrigger::eIdle);
  EXPECT_EQ(m_flag.m_changes, (std::vector<bool>{true, false}));
}

TEST_F(PavingEmergencyStop, PresentGuidanceRestartsTheTimeAndANavigationMessageCanTrigger) {
  // An offset of exactly zero is a present value and arms the trigger.
  Navigation(0.0);
  m_clock.Advance(800);
  Navigation(-0.01);
  m_clock.Advance(800);
  // 1600 ms after arming, but 800 ms after the last present offset, so the time hasn't run out.
  Heartbeat();
  EXPECT_EQ(Triggers(), 0u);
  // Now 1000 ms have passed since the -0.01, and the navigation message itself finds the time
  // expired, with no heartbeat needed.
  m_clock.Advance(200);
  Navigation(kNoValue);
  EXPECT_EQ(Triggers(), 1u);
}

TEST_F(PavingEmergencyStop, OnlyTheModel2MachineHasItsStopFlagSet) {
  m_nModel = 0;
  Navigation(0.0);
  m_clock.Advance(1000);
  Heartbeat();
  EXPECT_EQ(Triggers(), 1u);
  // The reset from triggered must leave the flag alone too: on model 0 it was never set, so no
  // change to false may be recorded.
  HoldOff();
  EXPECT_TRUE(m_flag.m_changes.empty());
}

TEST_F(PavingEmergencyStop, ARequest15HoldsArmingOffFor500ms) {
  HoldOff();
  // At 499 ms the present offset is refused. At 500 ms the hold-off counts as expired, and a new
  // present offset is needed to arm.
  m_clock.Advance(499);
  Navigation(0.0);
  EXPECT_EQ(m_trigger.GetState(), CEmergencyStopTrigger::eIdle);
  m_clock.Advance(1);
  Navigation(0.0);
  EXPECT_EQ(m_trigger.GetState(), CEmergencyStopTrigger::eArmed);
}

// The configuration menu's machine-stop test stops the machine at once, guidance or not, and
// answers how: the stop output on the model 2 machine, the drives held at zero on the others.
TEST_F(PavingEmergencyStop, TheMachineStopTestTriggersAndAnswersHowTheMachineWasStopped) {
  struct SCase {
    int model;
    bool armed;
    bool stopOutput;
    std::vector<bool> flag;
    int holds;
  };
  // Model 2 answers with the stop output and no hold; models 0 and 3 answer without it and with
  // one hold. Both kinds are run from idle and from armed, or from one of them, to show that the
  // test doesn't depend on guidance.
  for (const SCase& c : {SCase{2, false, true, {true}, 0}, SCase{2, true, true, {true}, 0},
                         SCase{0, false, false, {}, 1}, SCase{3, true, false, {}, 1}}) {
    m_nModel = c.model;
    // Empties the record by assignment, because the trigger keeps its reference to this same
    // object. This also removes the false that the previous case's release may have added.
    m_flag = CStopFlag{};
    if (c.armed) Navigation(0.0);
    // Made anew for each case and before the request, so the answer it waits for belongs to this
    // case.
    CPublishedMessages<CResponse> responses;
    auto request = std::make_shared<const CRequest>(kMachineStopTestRequest, 0, kMachineStopTestTimeoutMs);
    m_trigger.ProcessMessage(std::shared_ptr<const CRequest>(request));
    EXPECT_EQ(m_trigger.GetState(), CEmergencyStopTrigger::eTriggered) << c.model;
    EXPECT_EQ(Triggers(), 1u) << "the run screen hears of the stop as of any other";
    EXPECT_EQ(m_flag.m_changes, c.flag) << c.model;
    EXPECT_EQ(m_flag.m_nHolds, c.holds) << c.model;
    // The cast gives null for a response of another type, which the next check catches before the
    // fields are read.
    const auto answer = std::dynamic_pointer_cast<const CMachineStopTestResponse>(responses.WaitFor(1));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->m_dwRequestId, request->GetId());
    EXPECT_EQ(answer->m_lStatus, 0);
    EXPECT_EQ(answer->m_bStopOutput, c.stopOutput);
    // The operator's release puts the trigger back for the next case.
    m_trigger.ProcessMessage(
        std::make_shared<const CUIEvent>(CUIEvent{static_cast<ESimpleUIEvent>(CEmergencyStopTrigger::kResetEvent), 0}));
    // Without this the next case would count this one's trigger event as well.
    m_events.Clear();
  }
}

}  // namespace
}  // namespace kavren
