// The lost-guidance trigger of kerb-and-gutter machines on the driven tick.

#include "Kavren/io/EmergencyStopTrigger.h"

#include <gtest/gtest.h>

#include "Kavren/messages/NavigationParameters.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "devices/framework/IOManagerHeartbeat.h"
#include "devices/framework/Request.h"

namespace kavren {
namespace {

using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;

class CStopFlag : public CMachineStopFlag {
 public:
  void SetMachineStop(bool stop) override { m_changes.push_back(stop); }
  std::vector<bool> m_changes;
};

class PavingEmergencyStop : public ::testing::Test {
 protected:
  void Navigation(double mouldOffset) {
    auto parameters = std::make_shared<CNavigationParameters>();
    parameters->m_dMouldOffset = mouldOffset;
    m_trigger.ProcessMessage(std::shared_ptr<const CNavigationParameters>(parameters));
  }
  void Heartbeat() { m_trigger.ProcessMessage(std::make_shared<const CIOManagerHeartbeat>(m_clock.Now())); }
  void HoldOff() {
    m_trigger.ProcessMessage(std::make_shared<const CRequest>(CEmergencyStopTrigger::kHoldOffRequest, 0, 0));
  }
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
  CEmergencyStopTrigger m_trigger{m_flag, [this] { return m_nModel; }};
};

TEST_F(PavingEmergencyStop, GuidanceLostFor1000msTriggersOnceUntilReset) {
  Navigation(kNoValue);
  EXPECT_EQ(m_trigger.GetState(), CEmergencyStopTrigger::eIdle) << "no guidance, nothing to lose";
  Navigation(0.02);
  EXPECT_EQ(m_trigger.GetState(), CEmergencyStopTrigger::eArmed);
  m_clock.Advance(999);
  Navigation(kNoValue);
  Heartbeat();
  EXPECT_EQ(Triggers(), 0u);
  m_clock.Advance(1);
  Heartbeat();
  EXPECT_EQ(Triggers(), 1u);
  EXPECT_EQ(m_flag.m_changes, std::vector<bool>{true}) << "the model 2 machine stops";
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
  Navigation(0.0);
  m_clock.Advance(800);
  Navigation(-0.01);
  m_clock.Advance(800);
  Heartbeat();
  EXPECT_EQ(Triggers(), 0u);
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
  HoldOff();
  EXPECT_TRUE(m_flag.m_changes.empty());
}

TEST_F(PavingEmergencyStop, ARequest15HoldsArmingOffFor500ms) {
  HoldOff();
  m_clock.Advance(499);
  Navigation(0.0);
  EXPECT_EQ(m_trigger.GetState(), CEmergencyStopTrigger::eIdle);
  m_clock.Advance(1);
  Navigation(0.0);
  EXPECT_EQ(m_trigger.GetState(), CEmergencyStopTrigger::eArmed);
}

}  // namespace
}  // namespace kavren
