#pragma once
// Holds the one handler subscribed to message type T through it, or none. Changing the handler
// unsubscribes the old one first, which purges the messages of type T still queued to it, so that
// nothing meant for the old handler reaches it after the change. The bus holds raw pointers: the
// held handler must outlive the subscription or be reset first.

#include "SharedLib/bus/MessageBus.h"

template <class T>
class CScopedSubscription {
 public:
  CScopedSubscription() = default;
  ~CScopedSubscription() { Reset(); }
  CScopedSubscription(const CScopedSubscription&) = delete;
  CScopedSubscription& operator=(const CScopedSubscription&) = delete;

  void Set(CMessageInterface* handler) {
    if (handler == m_pHandler) return;
    Reset();
    if (!handler) return;
    SubscribeToMessage<T>(handler);
    m_pHandler = handler;
  }
  void Reset() {
    if (!m_pHandler) return;
    UnsubscribeFromMessage<T>(m_pHandler);
    m_pHandler = nullptr;
  }
  CMessageInterface* Get() const { return m_pHandler; }

 private:
  CMessageInterface* m_pHandler = nullptr;
};
