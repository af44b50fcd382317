/*
 * Publishes through the run screen's wrappers on the message bus and checks what one subscriber
 * receives. Each test keeps the same order: subscribe a local CReceiver, publish, pump its queue
 * until nothing is left, unsubscribe, and only then compare. The handlers merely record, small
 * values by copy and larger payloads as shared pointers, so that a comparison can tell the
 * published object from a copy. Two of the tests also publish null payloads after valid ones, and
 * the recorded counts show that these brought no message.
 */
#include "Kelvor/runscreen/RunScreenMessages.h"

#include <gtest/gtest.h>

#include <vector>

#include "Kelvor/machine/SystemType.h"
#include "NavigationEngineLib/guidance/PlanViewDesignEntities.h"
#include "NavigationEngineLib/guidance/lines/GuidableLine.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/QueuedMessageHandler.h"
#include "SharedLib/platform/Beeper.h"
#include "SharedLib/toolkit/RegisterTimeoutMessage.h"

namespace {

// A registration that only has to travel over the bus. The test compares its address, so neither
// the interval of 40 nor the empty OnTimeout enters into the result.
class CNeverDue : public CRegisterTimeoutMessage {
 public:
  DWORD GetInterval() const override { return 40; }
  void OnTimeout() const override {}
};

// Records payloads in the order their handlers run. The using declaration keeps the base's
// remaining ProcessMessage overloads visible; without it the overrides below would hide them.
class CReceiver : public CQueuedMessageHandler {
 public:
  using CQueuedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CTimeOfOperatorActivityMessage> payload) override {
    m_vecTicks.push_back(payload->GetValue());
  }
  void ProcessMessage(std::shared_ptr<const CToggleAutoManualSwitchStateMessage> payload) override {
    m_vecToggles.push_back(payload->GetValue());
  }
  // Keeps the parameter alone, so the tests prove that 9 and 77 arrive but not which event number
  // came with them.
  void ProcessMessage(std::shared_ptr<const CDeviceConfigurationChangeMessage> payload) override {
    m_vecChanges.push_back(payload->GetParam());
  }
  void ProcessMessage(std::shared_ptr<const CSetSystemType> payload) override {
    m_vecSystemTypes.push_back({payload->m_nMethod, payload->m_nLeft, payload->m_nRight});
  }
  void ProcessMessage(std::shared_ptr<const CConfigurationChangeMessage> payload) override {
    m_vecConfigurationChanges.push_back({static_cast<int>(payload->GetEvent()), payload->GetParam()});
    // Holds on to the first payload only, so the prepared one has to be published before the one
    // taken from the pool for the address check to mean anything.
    if (!m_pFirstConfigurationChange) {
      m_pFirstConfigurationChange = payload;
    }
  }
  void ProcessMessage(std::shared_ptr<const CBeeperMessage> payload) override { m_vecBeeps.push_back(*payload); }
  void ProcessMessage(std::shared_ptr<const CGuidableLine> payload) override { m_vecLines.push_back(payload); }
  void ProcessMessage(std::shared_ptr<const CPlanViewDesignEntities> payload) override {
    m_vecEntities.push_back(payload);
  }
  void ProcessMessage(std::shared_ptr<const CRegisterTimeoutMessage> payload) override {
    m_vecTimeouts.push_back(payload);
  }
  // Shared pointers keep the payloads alive after the queue has let go of them and preserve their
  // addresses for the identity checks.
  std::vector<std::shared_ptr<const CGuidableLine>> m_vecLines;
  std::vector<std::shared_ptr<const CPlanViewDesignEntities>> m_vecEntities;
  std::vector<std::shared_ptr<const CRegisterTimeoutMessage>> m_vecTimeouts;
  std::vector<std::vector<int>> m_vecSystemTypes;
  std::vector<std::pair<int, unsigned int>> m_vecConfigurationChanges;
  std::shared_ptr<const CConfigurationChangeMessage> m_pFirstConfigurationChange;
  std::vector<CBeeperMessage> m_vecBeeps;
  std::vector<DWORD> m_vecTicks;
  std::vector<std::pair<BYTE, DWORD>> m_vecToggles;
  std::vector<unsigned int> m_vecChanges;
};

TEST(RunScreenMessagesTest, EachWrapperPublishesItsPayloadToEverySubscriber) {
  CReceiver receiver;
  SubscribeToMessage<CTimeOfOperatorActivityMessage>(&receiver);
  SubscribeToMessage<CToggleAutoManualSwitchStateMessage>(&receiver);
  SubscribeToMessage<CDeviceConfigurationChangeMessage>(&receiver);
  PublishTimeOfOperatorActivity(123456);
  PublishToggleAutoManualSwitchState(2, 750);
  NotifyDeviceConfigurationChange(static_cast<EDeviceConfigurationChangeEvent>(3), 9);
  // Publishing only queues; the handlers run inside this loop, on the test's own thread, so the
  // vectors can be read afterwards without a lock.
  while (receiver.ProcessNextMessage()) {
  }
  // The bus was given the address of a local object, so the subscriptions have to end before it
  // goes out of scope. They end ahead of the ASSERT lines because a failing ASSERT leaves the
  // function at once and would skip them.
  UnsubscribeFromMessage<CTimeOfOperatorActivityMessage>(&receiver);
  UnsubscribeFromMessage<CToggleAutoManualSwitchStateMessage>(&receiver);
  UnsubscribeFromMessage<CDeviceConfigurationChangeMessage>(&receiver);
  EXPECT_EQ(receiver.m_vecTicks, std::vector<DWORD>{123456});
  ASSERT_EQ(receiver.m_vecToggles.size(), 1u);
  EXPECT_EQ(receiver.m_vecToggles[0], (std::pair<BYTE, DWORD>{2, 750}));
  EXPECT_EQ(receiver.m_vecChanges, std::vector<unsigned int>{9});
}

TEST(RunScreenMessagesTest, PreparedPayloadsAndTheBeeperStopReachEverySubscriber) {
  CReceiver receiver;
  SubscribeToMessage<CSetSystemType>(&receiver);
  SubscribeToMessage<CDeviceConfigurationChangeMessage>(&receiver);
  SubscribeToMessage<CConfigurationChangeMessage>(&receiver);
  SubscribeToMessage<CBeeperMessage>(&receiver);
  auto request = std::make_shared<CSetSystemType>();
  request->m_nMethod = 8;
  request->m_nLeft = 3;
  request->m_nRight = 1;
  PublishSetSystemType(request);
  PublishDeviceConfigurationChange(std::make_shared<const CDeviceConfigurationChangeMessage>(
      CDeviceConfigurationChangeMessage{static_cast<EDeviceConfigurationChangeEvent>(5), 77u}));
  // Kept in a variable because its address is compared after delivery.
  auto prepared = std::make_shared<const CConfigurationChangeMessage>(
      CConfigurationChangeMessage{static_cast<EConfigurationChange>(12), 4u});
  PublishConfigurationChangeMessage(prepared);
  PublishConfigurationChange(static_cast<EConfigurationChange>(18), 0);
  // An empty payload (a pool that gave no block) publishes nothing.
  PublishSetSystemType(nullptr);
  PublishConfigurationChangeMessage(nullptr);
  PublishBeeperStop();
  while (receiver.ProcessNextMessage()) {
  }
  UnsubscribeFromMessage<CSetSystemType>(&receiver);
  UnsubscribeFromMessage<CDeviceConfigurationChangeMessage>(&receiver);
  UnsubscribeFromMessage<CConfigurationChangeMessage>(&receiver);
  UnsubscribeFromMessage<CBeeperMessage>(&receiver);
  EXPECT_EQ(receiver.m_vecSystemTypes, (std::vector<std::vector<int>>{{8, 3, 1}}));
  EXPECT_EQ(receiver.m_vecChanges, std::vector<unsigned int>{77});
  // Both ways of publishing land in the same vector in publishing order: event 12 with 4 from the
  // prepared payload, then event 18 with 0 built by the wrapper.
  EXPECT_EQ(receiver.m_vecConfigurationChanges, (std::vector<std::pair<int, unsigned int>>{{12, 4}, {18, 0}}));
  // The prepared payload itself arrives, shared with the publisher, not a copy.
  EXPECT_EQ(receiver.m_pFirstConfigurationChange.get(), prepared.get());
  ASSERT_EQ(receiver.m_vecBeeps.size(), 1u);
  EXPECT_EQ(receiver.m_vecBeeps[0].m_bCommand, 0);
  EXPECT_EQ(receiver.m_vecBeeps[0].m_bFlag, 1);
  for (BYTE step : receiver.m_vecBeeps[0].m_abPattern) {
    EXPECT_EQ(step, 0);
  }
}

TEST(RunScreenMessagesTest, LinesEntitiesAndTimeoutsArriveSharedAndNothingWithoutAPayload) {
  CReceiver receiver;
  SubscribeToMessage<CGuidableLine>(&receiver);
  SubscribeToMessage<CPlanViewDesignEntities>(&receiver);
  SubscribeToMessage<CRegisterTimeoutMessage>(&receiver);
  // The empty line of the offset-line role withdraws that role's line.
  auto withdrawal = std::make_shared<const CGuidableLine>(3);
  auto entities = std::make_shared<CPlanViewDesignEntities>();
  entities->AddPolyline().AppendPoint(1, 2);
  auto timeout = std::make_shared<const CNeverDue>();
  PublishGuidableLine(withdrawal);
  PublishPlanViewDesignEntities(entities);
  PublishRegisterTimeoutMessage(timeout);
  PublishGuidableLine(nullptr);
  PublishPlanViewDesignEntities(nullptr);
  PublishRegisterTimeoutMessage(nullptr);
  while (receiver.ProcessNextMessage()) {
  }
  UnsubscribeFromMessage<CGuidableLine>(&receiver);
  UnsubscribeFromMessage<CPlanViewDesignEntities>(&receiver);
  UnsubscribeFromMessage<CRegisterTimeoutMessage>(&receiver);
  // A null line was published as well, so a size of 1 shows that it was dropped.
  ASSERT_EQ(receiver.m_vecLines.size(), 1u);
  // Compares the pointers, hence the same object; the next three checks show that kind 3 survives
  // in a line without elements.
  EXPECT_EQ(receiver.m_vecLines[0], withdrawal);
  EXPECT_TRUE(receiver.m_vecLines[0]->IsPlaceholder());
  EXPECT_EQ(receiver.m_vecLines[0]->GetLineKind(), 3);
  EXPECT_EQ(receiver.m_vecLines[0]->GetElementCount(), 0);
  ASSERT_EQ(receiver.m_vecEntities.size(), 1u);
  EXPECT_EQ(receiver.m_vecEntities[0].get(), entities.get());
  ASSERT_EQ(receiver.m_vecTimeouts.size(), 1u);
  EXPECT_EQ(receiver.m_vecTimeouts[0].get(), timeout.get());
}

}  // namespace
