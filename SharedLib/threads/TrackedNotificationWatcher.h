#pragma once
// The watcher of one tracked notification: a thread of its own that waits for the last reply up
// to the time-out and, when the time runs out first, names the silent subscribers in the log and
// publishes the time-out reply. It deletes itself when done; nothing waits for it or stops it.

#include <memory>

#include "host/win/WinTypes.h"

class CTrackedNotificationMessageData;

struct CTrackedNotificationWatcher {
  DWORD m_dwTimeout;          // ms
  DWORD m_dwStartTick;        // program tick at publication: the time-out counts from here
  HANDLE m_hCompletionEvent;  // auto-reset; set by the last reply
  const CTrackedNotificationMessageData* m_pNotification;
  std::shared_ptr<const CTrackedNotificationMessageData> m_pReference;  // keeps the payload alive

  // Makes the watcher, stores it in the payload and starts its thread. Before publication.
  static void Start(const std::shared_ptr<const CTrackedNotificationMessageData>& notification, DWORD timeout);

 private:
  static DWORD ThreadProc(LPVOID self);
  void Watch();
};
