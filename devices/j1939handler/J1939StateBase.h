#pragma once
// One state of a J1939 device handler. The handler builds a state on entering it and destroys it
// on leaving: what a state does on entry is its constructor, on leaving its Stop and destructor.
// A state never changes the current state itself: it returns a device event (EJ1939DeviceEvent,
// 0 for none) from its reactions to the device's messages and to heartbeats.

#include "devices/j1939/J1939Message.h"
#include "host/win/WinTypes.h"

class CJ1939DeviceHandler;

class CJ1939StateBase {
 public:
  explicit CJ1939StateBase(CJ1939DeviceHandler& handler) : m_handler(handler) {}
  virtual ~CJ1939StateBase() = default;
  CJ1939StateBase(const CJ1939StateBase&) = delete;
  CJ1939StateBase& operator=(const CJ1939StateBase&) = delete;

  virtual int OnMessageReceived(const CJ1939Message& message) {
    (void)message;
    return 0;
  }
  virtual int DoPeriodicProcessing(DWORD tick) {
    (void)tick;
    return 0;
  }
  // Called just before the handler destroys the state for a transition.
  virtual void Stop() {}

 protected:
  CJ1939DeviceHandler& m_handler;
};
