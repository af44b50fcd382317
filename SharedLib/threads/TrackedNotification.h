#pragma once
// Publishing tracked notifications and their replies.

#include <memory>

#include "SharedLib/threads/TrackedNotificationMessageData.h"
#include "SharedLib/threads/TrackedNotificationReplyMessage.h"

class CMessageInterface;

// Publishes a notification of that kind and value that every subscriber must answer within
// `timeout` ms of the program tick (initiators give 5000 ms, the paging manager 10000 ms).
void PublishTrackedNotification(LONG kind, LONG value, DWORD timeout);
// The same for a payload of a subclass with a reply of its own.
void PublishTrackedNotification(std::shared_ptr<CTrackedNotificationMessageData> payload, DWORD timeout);

// PublishTrackedNotificationReply is in TrackedNotificationReplyMessage.h.

// For a module that will not service its queue for long stretches, or a handler that leaves the bus
// (a window that closes): answers, on its behalf, every tracked notification waiting in its queue
// and unsubscribes it from them, so that no notification waits out its time-out for a reply that
// nobody will give.
void WithdrawFromTrackedNotifications(CMessageInterface* handler);
