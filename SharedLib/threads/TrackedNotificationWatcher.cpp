#include "SharedLib/threads/TrackedNotificationWatcher.h"

#include <mutex>

#include "SharedLib/threads/ThreadingTrace.h"
#include "SharedLib/threads/TrackedNotificationMessageData.h"
#include "SharedLib/threads/TrackedNotificationReplyMessage.h"
#include "SharedLib/time/ProgramTickWait.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceText.h"
#include "host/kernel/Event.h"
#include "host/kernel/Thread.h"
#include "host/kernel/Wait.h"

void CTrackedNotificationWatcher::Start(const std::shared_ptr<const CTrackedNotificationMessageData>& notification,
                                        DWORD timeout) {
  auto* watcher = new CTrackedNotificationWatcher{
      timeout, GetCurrentTickCount(), CreateEvent(nullptr, FALSE, FALSE, nullptr), notification.get(), notification};
  notification->m_hWatcherCompletion = watcher->m_hCompletionEvent;
  HANDLE thread = CreateThread(nullptr, 0, &CTrackedNotificationWatcher::ThreadProc, watcher, 0, nullptr);
  if (thread) {
    CloseHandle(thread);
    return;
  }
  // Without a watcher the notification still completes on its last reply; it cannot time out.
  WriteTraceIfEnabled(ThreadingTrace(eTraceError), "Tracked notify type %d:%d: watcher thread not created, Error = %d",
                      notification->GetKind(), notification->GetValue(), static_cast<int>(GetLastError()));
  notification->m_hWatcherCompletion = nullptr;
  CloseHandle(watcher->m_hCompletionEvent);
  delete watcher;
}

DWORD CTrackedNotificationWatcher::ThreadProc(LPVOID self) {
  auto* watcher = static_cast<CTrackedNotificationWatcher*>(self);
  watcher->Watch();
  delete watcher;
  return 0;
}

void CTrackedNotificationWatcher::Watch() {
  SetThreadDescription(GetCurrentThread(), "TrackedNotifyWatcher");
  const DWORD result = WaitForObjectsOnProgramTickSince(1, &m_hCompletionEvent, m_dwStartTick, m_dwTimeout);
  const CTrackedNotificationMessageData& notification = *m_pNotification;
  {
    std::lock_guard<CCriticalSection> guard(notification.m_lock);
    if (result != WAIT_OBJECT_0 && WaitForSingleObject(m_hCompletionEvent, 0) != WAIT_OBJECT_0) {
      notification.m_bTimedOut = true;
      TraceText text(GetThreadingTraceCategory(), eTraceError);
      AppendTraceText(text, "The following %d threads failed to reply to a tracked notification message within %d ms",
                      static_cast<int>(notification.m_mapPendingReplies.size()), static_cast<int>(m_dwTimeout));
      for (const auto& pending : notification.m_mapPendingReplies) AppendTraceLine(text, "%s", pending.second.c_str());
      PublishTrackedNotificationReply(notification.CreateReply(CTrackedNotificationReplyMessage::kTimedOut));
      FlushTraceText(text);
    }
    notification.m_hWatcherCompletion = nullptr;
  }
  m_pReference.reset();
  CloseHandle(m_hCompletionEvent);
}
