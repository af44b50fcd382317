#pragma once
// CProxyThread<Tag>: the threaded module whose thread serves every proxied subscriber of its tag
// (CProxyThreadedSubscriber<Tag>). While it exists it is the process-wide thread of that tag;
// subscribers find it through GetInstance when they are made and when they go.
//
// Its wait set (CProxyWaitSet) holds, in order: the stop event, the module's own queue event,
// then what the module and the subscribers add. WaitAndProcessMessages serves one object per
// wake, the lowest signalled position first: a stop beats the module's own messages, which beat
// everything added later. Any thread may add and remove objects; the set has its own lock.

#include <atomic>

#include "SharedLib/threads/CallbackEvent.h"
#include "SharedLib/threads/ThreadedModule.h"
#include "devices/proxy/ProxyWaitSet.h"

class CProxyThreadBase : public CThreadedModule {
 public:
  explicit CProxyThreadBase(HANDLE startProcessingEvent);
  ~CProxyThreadBase() override;

  // As CThreadedModule's, over the proxy wait set; it also returns once Interrupt was called
  // (after the object it is serving, if any).
  bool WaitAndProcessMessages(DWORD timeout, DWORD mode = kWaitNormal) override;

  // Makes the thread's current or next WaitAndProcessMessages return. Any thread.
  void Interrupt();

  void AddProxyWaitObject(CEventObject* object, std::atomic<HANDLE>* wakeSlot = nullptr) {
    m_waitSet.Add(object, wakeSlot);
  }
  void RemoveProxyWaitObject(CEventObject* object) { m_waitSet.Remove(object); }
  const CProxyWaitSet& GetProxyWaitSet() const { return m_waitSet; }

 private:
  CProxyWaitSet m_waitSet;
  CCallbackEvent m_stopEntry;
  CCallbackEvent m_queueEntry;
  std::atomic<bool> m_bInterrupt{false};
  bool m_bStopSeen = false;
  bool m_bDispatchResult = false;
  bool m_bFailedWaitReported = false;
};

template <class Tag>
class CProxyThread : public CProxyThreadBase {
 public:
  explicit CProxyThread(HANDLE startProcessingEvent) : CProxyThreadBase(startProcessingEvent) {
    s_pInstance.store(this);
  }
  ~CProxyThread() override {
    EndThreadBeforeDestruction();
    CProxyThread* self = this;
    s_pInstance.compare_exchange_strong(self, nullptr);
  }
  // The thread of this tag, or null while there is none.
  static CProxyThread* GetInstance() { return s_pInstance.load(); }

 private:
  static inline std::atomic<CProxyThread*> s_pInstance{nullptr};
};
