#include "SharedLib/threads/TrackedNotificationReplyMessage.h"

#include "SharedLib/bus/Message.h"

void PublishTrackedNotificationReply(std::shared_ptr<const CTrackedNotificationReplyMessage> reply) {
  (new CMessage<CTrackedNotificationReplyMessage>(std::move(reply)))->Publish();
}
