#pragma once
// CProxyThreadedSubscriber<Tag>: a message receiver whose queue is served on the thread of its
// tag (CProxyThread<Tag>) instead of a thread of its own. Construction adds its queue event to
// that thread's wait set, destruction takes it out again; everything it receives is handled on
// that thread, one message per wake, in the order the subscribers were made. The thread must
// exist before the first subscriber is made (one made without it is never served, and says so).
//
// A derived class unsubscribes its message types in its own destructor, before this one runs.
// One that may be destroyed on another thread than its proxy thread also calls LeaveProxyThread
// first: a message taken from its queue just before the unsubscribe may still be in its handler
// on the proxy thread, and LeaveProxyThread waits for that handler to end, so none runs while the
// derived members are destroyed.

#include <atomic>
#include <memory>

#include "SharedLib/bus/QueuedMessageHandler.h"
#include "SharedLib/threads/EventObject.h"
#include "devices/proxy/ProxyThread.h"
#include "host/kernel/Event.h"

void ReportProxySubscriberWithoutThread();

template <class Tag>
class CProxyThreadedSubscriber : public CQueuedMessageHandler, public CEventObject {
 public:
  CProxyThreadedSubscriber() {
    if (CProxyThread<Tag>* thread = CProxyThread<Tag>::GetInstance()) {
      thread->AddProxyWaitObject(this, &m_hWake);
    } else {
      ReportProxySubscriberWithoutThread();
    }
  }
  ~CProxyThreadedSubscriber() override { LeaveProxyThread(); }

  // Takes the subscriber out of its thread's wait set; once this returns no handler of it runs
  // or will run there. Calling it again does nothing.
  void LeaveProxyThread() {
    if (CProxyThread<Tag>* thread = CProxyThread<Tag>::GetInstance()) thread->RemoveProxyWaitObject(this);
  }

  HANDLE GetHandle() const override { return GetQueueEvent(); }
  // Handles one queued message.
  void OnSignalled() override { ProcessNextMessage(); }

  void QueueMessage(std::shared_ptr<const CMessageBase> message) override {
    CQueuedMessageHandler::QueueMessage(std::move(message));
    // Set while this subscriber sits beyond the positions one platform wait can take.
    if (HANDLE wake = m_hWake.load()) SetEvent(wake);
  }

 private:
  std::atomic<HANDLE> m_hWake{nullptr};
};
