#pragma once
// The message of a tracked notification: its publication first records every current subscriber
// as pending, under the type's lock, so that every handler that receives it is pending and one
// that subscribes later is neither pending nor notified.

#include "SharedLib/bus/Message.h"
#include "SharedLib/threads/TrackedNotificationMessageData.h"

class CTrackedNotificationMessage : public CMessage<CTrackedNotificationMessageData> {
 public:
  using CMessage<CTrackedNotificationMessageData>::CMessage;

  void Publish() override;
};
