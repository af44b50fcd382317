#pragma once
// The display's own device handler, as far as the CAN bus needs it: builds the display's J1939 NAME
// (manufacturer 139, function 130 "Display", industry group 3, arbitrary address capable, identity
// number from the control box serial) and owns the control-box stack that claims address 246.

#include <memory>
#include <string>

#include "devices/j1939/ControlBoxStack.h"

class CKelvorControlBoxDeviceHandler {
 public:
  static constexpr uint8_t kPreferredAddress = 246;

  // serial: the control box serial text, whose digits become the NAME's identity number.
  CKelvorControlBoxDeviceHandler(std::shared_ptr<CCANFrameRouter> router, const std::string& serial,
                                 const std::string& softwareIdentification, const CSoftwareVersionRecord& version);

  static J1939_NAME BuildDisplayName(const std::string& serial);

  void DoManualRestart() { m_stack.DoManualRestart(); }
  CJ1939_ControlBoxHandlerStack& GetStack() { return m_stack; }

 private:
  CJ1939_ControlBoxHandlerStack m_stack;
};
