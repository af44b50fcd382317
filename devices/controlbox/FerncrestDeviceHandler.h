#pragma once
// The guidance-only manager's control-box link handler, on the control-box J1939 stack. It is a
// plain device handler for now: its record names it "Ferncrest"; its J1939 states, beeper records
// and training positions are not in this build.

#include "devices/framework/DeviceHandlerBase.h"
#include "devices/j1939/ControlBoxStack.h"

class CKelvorFerncrestDeviceHandler : public CDeviceHandlerBase {
 public:
  explicit CKelvorFerncrestDeviceHandler(CJ1939_ControlBoxHandlerStack& stack);

  CJ1939_ControlBoxHandlerStack& GetStack() { return m_stack; }

 private:
  CJ1939_ControlBoxHandlerStack& m_stack;
};
