#pragma once
// A receiver that handles each message at once, on the publisher's thread and under the message
// type's lock, instead of queueing it.

#include <memory>

#include "SharedLib/bus/MessageBase.h"
#include "SharedLib/bus/MessageInterface.h"

class CMessageTrigger : public CMessageInterface {
 public:
  void QueueMessage(std::shared_ptr<const CMessageBase> message) override { message->DeliverTo(*this); }
};
