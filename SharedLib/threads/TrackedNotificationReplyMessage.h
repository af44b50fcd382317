#pragma once
// The end of a tracked notification, published once: status 0 when every subscriber replied,
// 1 when the time-out ran out first.

#include <memory>

#include "host/win/WinTypes.h"

class CTrackedNotificationReplyMessage {
 public:
  static constexpr LONG kAllReplied = 0;
  static constexpr LONG kTimedOut = 1;

  CTrackedNotificationReplyMessage(LONG kind, LONG value, LONG status)
      : m_lKind(kind), m_lValue(value), m_lStatus(status) {}

  LONG m_lKind;
  LONG m_lValue;
  LONG m_lStatus;
};

// Publishes the reply (the notification's last reply or its watcher's time-out does).
void PublishTrackedNotificationReply(std::shared_ptr<const CTrackedNotificationReplyMessage> reply);
