#include "SharedLib/ui/ScopedSubscription.h"

#include <gtest/gtest.h>

#include "SharedLib/testing/BusTestTypes.h"

namespace {

class CSubscriber : public CQueuedMessageHandler {
 public:
  using CQueuedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CUIEventMessage>) override { ++m_nHandled; }
  int m_nHandled = 0;
  CScopedSubscription<CUIEventMessage> m_subscription;
};

}  // namespace

// Ending a subscription also drops what was queued for it and not handled yet; ending one that
// holds nothing, or ending it twice, only leaves it empty.
TEST(ScopedSubscription, ResetDropsTheQueuedMessagesAndMayBeRepeated) {
  CSubscriber subscriber;
  subscriber.m_subscription.Reset();
  EXPECT_EQ(subscriber.m_subscription.Get(), nullptr);
  subscriber.m_subscription.Set(&subscriber);
  PublishAsync(MakeSimple<CUIEventMessage>(1));
  EXPECT_EQ(subscriber.GetQueueLength(), 1u);
  subscriber.m_subscription.Reset();
  EXPECT_EQ(subscriber.m_subscription.Get(), nullptr);
  EXPECT_EQ(subscriber.GetQueueLength(), 0u);
  PublishAsync(MakeSimple<CUIEventMessage>(2));
  EXPECT_EQ(subscriber.GetQueueLength(), 0u);
  subscriber.m_subscription.Reset();
  while (subscriber.ProcessNextMessage()) {
  }
  EXPECT_EQ(subscriber.m_nHandled, 0);
}
