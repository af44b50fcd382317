#include "SharedLib/threads/TrackedNotificationMessageData.h"

#include <mutex>

#include "SharedLib/bus/MessageInterface.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/threads/ThreadingTrace.h"
#include "SharedLib/threads/TrackedNotificationReplyMessage.h"
#include "SharedLib/trace/Trace.h"
#include "host/kernel/Event.h"

std::shared_ptr<const CTrackedNotificationReplyMessage> CTrackedNotificationMessageData::CreateReply(
    LONG status) const {
  return MakePooled<CTrackedNotificationReplyMessage>(m_lKind, m_lValue, status);
}

void CTrackedNotificationMessageData::AddPendingReply(CMessageInterface* handler, std::string name) const {
  std::lock_guard<CCriticalSection> guard(m_lock);
  m_mapPendingReplies.emplace(handler, std::move(name));
}

bool CTrackedNotificationMessageData::HasTimedOut() const {
  std::lock_guard<CCriticalSection> guard(m_lock);
  return m_bTimedOut;
}

size_t CTrackedNotificationMessageData::GetPendingCount() const {
  std::lock_guard<CCriticalSection> guard(m_lock);
  return m_mapPendingReplies.size();
}

void CTrackedNotificationMessageData::Reply(CMessageInterface* handler) const {
  bool completed = false;
  {
    std::lock_guard<CCriticalSection> guard(m_lock);
    auto it = m_mapPendingReplies.find(handler);
    if (m_bTimedOut) {
      WriteTraceIfEnabled(ThreadingTrace(eTraceError),
                          "%s replied to tracked notification after timeout expired - ignoring",
                          handler->GetName().c_str());
    }
    if (it == m_mapPendingReplies.end()) {
      WriteTraceIfEnabled(ThreadingTrace(eTraceError), "unexpected reply from %s to tracked notification - ignoring",
                          handler->GetName().c_str());
    } else {
      WriteTraceIfEnabled(ThreadingTrace(eTraceDebug),
                          "*** Tracked notify type %d:%d being responded to by %s, %d replies remain\n", m_lKind,
                          m_lValue, it->second.c_str(), static_cast<int>(m_mapPendingReplies.size()) - 1);
      m_mapPendingReplies.erase(it);
      if (m_mapPendingReplies.empty() && !m_bTimedOut) {
        // Under the lock: the watcher decides between completion and time-out under it too.
        if (m_hWatcherCompletion) SetEvent(m_hWatcherCompletion);
        completed = true;
      }
    }
  }
  if (completed) {
    WriteTraceIfEnabled(ThreadingTrace(eTraceDebug), "*** Tracked notify type %d:%d complete. Replying\n", m_lKind,
                        m_lValue);
    PublishTrackedNotificationReply(CreateReply(CTrackedNotificationReplyMessage::kAllReplied));
  }
}
