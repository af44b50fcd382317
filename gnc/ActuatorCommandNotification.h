#pragma once
// The process-wide actuator-command notification: the last list published under each key, an
// optional filter per key (list in, list out) and the listeners (key, function). Publishing stores
// the list as its key's last list and calls every listener of the key synchronously, with the
// filter's result when a filter is installed. The three parts are created on first use under one
// lock; listeners run under that (recursive) lock, so one may subscribe or unsubscribe from inside.

#include <functional>

#include "gnc/Records.h"

namespace GNC {

using ActuatorCommandListener = std::function<void(const CActuatorCommandList&)>;
using ActuatorCommandFilter = std::function<void(const CActuatorCommandList& in, CActuatorCommandList& out)>;

class CActuatorCommandNotification {
 public:
  // A handle (above 0) for Unsubscribe; 0 for an empty function, which is refused.
  static int Subscribe(int key, ActuatorCommandListener listener);
  static void Unsubscribe(int handle);
  // An empty function removes the key's filter.
  // For tests: the program sets no filter.
  static void SetFilter(int key, ActuatorCommandFilter filter);
  // False when a listener or the filter threw; every listener is still called.
  static bool Publish(int key, const CActuatorCommandList& list);
  // False when nothing was published under the key.
  static bool GetLastList(int key, CActuatorCommandList* list);
};

// Subscribes for its lifetime.
class CActuatorCommandSubscription {
 public:
  CActuatorCommandSubscription(int key, ActuatorCommandListener listener)
      : m_nHandle(CActuatorCommandNotification::Subscribe(key, std::move(listener))) {}
  ~CActuatorCommandSubscription() { CActuatorCommandNotification::Unsubscribe(m_nHandle); }
  CActuatorCommandSubscription(const CActuatorCommandSubscription&) = delete;
  CActuatorCommandSubscription& operator=(const CActuatorCommandSubscription&) = delete;
  bool IsSubscribed() const { return m_nHandle != 0; }

 private:
  int m_nHandle;
};

}  // namespace GNC
