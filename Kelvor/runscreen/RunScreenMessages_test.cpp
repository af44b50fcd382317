#include "Kelvor/runscreen/RunScreenMessages.h"

#include <gtest/gtest.h>

#include <vector>

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/QueuedMessageHandler.h"

namespace {

class CReceiver : public CQueuedMessageHandler {
 public:
  using CQueuedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CTimeOfOperatorActivityMessage> payload) override {
    m_vecTicks.push_back(payload->GetValue());
  }
  void ProcessMessage(std::shared_ptr<const CToggleAutoManualSwitchStateMessage> payload) override {
    m_vecToggles.push_back(payload->GetValue());
  }
  void ProcessMessage(std::shared_ptr<const CDeviceConfigurationChangeMessage> payload) override {
    m_vecChanges.push_back(payload->GetParam());
  }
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
  while (receiver.ProcessNextMessage()) {
  }
  UnsubscribeFromMessage<CTimeOfOperatorActivityMessage>(&receiver);
  UnsubscribeFromMessage<CToggleAutoManualSwitchStateMessage>(&receiver);
  UnsubscribeFromMessage<CDeviceConfigurationChangeMessage>(&receiver);
  EXPECT_EQ(receiver.m_vecTicks, std::vector<DWORD>{123456});
  ASSERT_EQ(receiver.m_vecToggles.size(), 1u);
  EXPECT_EQ(receiver.m_vecToggles[0], (std::pair<BYTE, DWORD>{2, 750}));
  EXPECT_EQ(receiver.m_vecChanges, std::vector<unsigned int>{9});
}

}  // namespace
