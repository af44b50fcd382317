#include "SharedLib/threads/TrackedNotificationMessage.h"

#include <mutex>

void CTrackedNotificationMessage::Publish() {
  std::lock_guard<CCriticalSection> guard(GetTypeLock());
  if (const auto& payload = GetPayload()) {
    for (CMessageInterface* handler : GetSubscriberList<CTrackedNotificationMessageData>()->GetSubscribers())
      payload->AddPendingReply(handler, handler->GetName());
  }
  PublishLocked();
}
