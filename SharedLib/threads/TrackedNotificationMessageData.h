#pragma once
// A tracked notification: a broadcast that every subscriber at the time of publication must
// answer (Reply). When the last one has replied, or when the initiator's time-out ran out first,
// one CTrackedNotificationReplyMessage is published; the silent subscribers are then named in the
// log. Publish it with PublishTrackedNotification (TrackedNotification.h).

#include <map>
#include <memory>
#include <string>

#include "host/kernel/Sync.h"
#include "host/win/WinTypes.h"

class CMessageInterface;
class CTrackedNotificationReplyMessage;
struct CTrackedNotificationWatcher;

class CTrackedNotificationMessageData {
 public:
  CTrackedNotificationMessageData(LONG kind, LONG value) : m_lKind(kind), m_lValue(value) {}
  virtual ~CTrackedNotificationMessageData() = default;

  // The reply payload; a subclass returns one of its own, derived from the base reply.
  virtual std::shared_ptr<const CTrackedNotificationReplyMessage> CreateReply(LONG status) const;

  // Called by a subscriber on its own thread once it has dealt with the notification. Wrong and
  // late replies are logged and ignored; the reply that removes the last pending entry completes
  // the notification.
  void Reply(CMessageInterface* handler) const;

  LONG GetKind() const { return m_lKind; }
  LONG GetValue() const { return m_lValue; }
  bool HasTimedOut() const;
  size_t GetPendingCount() const;

 private:
  friend class CTrackedNotificationMessage;
  friend struct CTrackedNotificationWatcher;

  // Records a handler that must reply (once), with its name at the time of publication.
  void AddPendingReply(CMessageInterface* handler, std::string name) const;

  const LONG m_lKind;
  const LONG m_lValue;
  // Everything below is guarded by m_lock; Reply works through shared const references.
  mutable std::map<CMessageInterface*, std::string> m_mapPendingReplies;
  mutable bool m_bTimedOut = false;
  mutable CCriticalSection m_lock;
  // The watcher's completion event (auto-reset), set by the last reply; null once the watcher has
  // gone, or when there is none.
  mutable HANDLE m_hWatcherCompletion = nullptr;
};
