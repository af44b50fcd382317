#include "SharedLib/threads/TrackedNotification.h"

#include <mutex>
#include <vector>

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/MessageInterface.h"
#include "SharedLib/threads/TrackedNotificationMessage.h"
#include "SharedLib/threads/TrackedNotificationWatcher.h"

namespace {

// Collects the tracked notifications waiting in a queue and keeps them all there.
class CPendingNotificationCollector : public CMessageVisitor, public CNullMessageInterface {
 public:
  using CNullMessageInterface::ProcessMessage;
  bool Keep(std::shared_ptr<const CMessageBase> message) override {
    message->DeliverTo(static_cast<CNullMessageInterface&>(*this));
    return true;
  }
  void ProcessMessage(std::shared_ptr<const CTrackedNotificationMessageData> payload) override {
    if (payload) m_vecWaiting.push_back(std::move(payload));
  }

  std::vector<std::shared_ptr<const CTrackedNotificationMessageData>> m_vecWaiting;
};

}  // namespace

void PublishTrackedNotification(std::shared_ptr<CTrackedNotificationMessageData> payload, DWORD timeout) {
  if (!payload) return;
  std::shared_ptr<const CTrackedNotificationMessageData> shared = std::move(payload);
  CTrackedNotificationWatcher::Start(shared, timeout);
  (new CTrackedNotificationMessage(shared))->Publish();
}

void PublishTrackedNotification(LONG kind, LONG value, DWORD timeout) {
  PublishTrackedNotification(MakePooled<CTrackedNotificationMessageData>(kind, value), timeout);
}

void WithdrawFromTrackedNotifications(CMessageInterface* handler) {
  std::lock_guard<CCriticalSection> guard(CMessage<CTrackedNotificationMessageData>::GetTypeLock());
  CPendingNotificationCollector collector;
  handler->PurgeQueue(collector);
  // Replied outside the handler's queue lock: a completing reply publishes, which takes other locks.
  for (const auto& notification : collector.m_vecWaiting) notification->Reply(handler);
  UnsubscribeFromMessage<CTrackedNotificationMessageData>(handler);
}
