#pragma once
// CEvent: an event object (auto-reset unless made manual-reset) as a class. CCriticalSection is
// the one in host/kernel/Sync.h.

#include "host/kernel/Event.h"
#include "host/kernel/Sync.h"
#include "host/kernel/Wait.h"

class CEvent {
 public:
  explicit CEvent(BOOL bInitiallyOwn = FALSE, BOOL bManualReset = FALSE, LPCSTR lpszName = nullptr,
                  LPSECURITY_ATTRIBUTES lpsaAttribute = nullptr)
      : m_hObject(::CreateEvent(lpsaAttribute, bManualReset, bInitiallyOwn, lpszName)) {}
  CEvent(const CEvent&) = delete;
  CEvent& operator=(const CEvent&) = delete;
  virtual ~CEvent() {
    if (m_hObject) CloseHandle(m_hObject);
  }

  BOOL SetEvent() { return ::SetEvent(m_hObject); }
  BOOL ResetEvent() { return ::ResetEvent(m_hObject); }
  BOOL PulseEvent() { return ::PulseEvent(m_hObject); }
  // True when the event was signalled within the time.
  BOOL Lock(DWORD dwTimeout = INFINITE) { return ::WaitForSingleObject(m_hObject, dwTimeout) == WAIT_OBJECT_0; }
  BOOL Unlock() { return TRUE; }
  operator HANDLE() const { return m_hObject; }  // NOLINT

  HANDLE m_hObject;
};
