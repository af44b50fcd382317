#pragma once
// The display's own device handler, the first handler every inner I/O manager makes: builds the
// display's J1939 NAME (manufacturer 139, function 130 "Display", industry group 3, arbitrary
// address capable, identity number from the control box serial) and owns the control-box stack
// that claims address 246. Its record serves no device (system device 0), so it is connected
// from the start.

#include <memory>
#include <string>

#include "devices/framework/DeviceHandlerBase.h"
#include "devices/j1939/ControlBoxStack.h"

class CKelvorControlBoxDeviceHandler : public CDeviceHandlerBase {
 public:
  static constexpr uint8_t kPreferredAddress = 246;

  // serial: the control box serial text, whose digits become the NAME's identity number.
  CKelvorControlBoxDeviceHandler(std::shared_ptr<CCANFrameRouter> router, const std::string& serial,
                                 const std::string& softwareIdentification, const CSoftwareVersionRecord& version);
  ~CKelvorControlBoxDeviceHandler() override;

  static J1939_NAME BuildDisplayName(const std::string& serial);
  static CDeviceHandlerConnectionInfo BuildConnectionInfo();

  void DoManualRestart() { m_pStack->DoManualRestart(); }
  CJ1939_ControlBoxHandlerStack& GetStack() { return *m_pStack; }
  const std::shared_ptr<CJ1939_ControlBoxHandlerStack>& GetSharedStack() const { return m_pStack; }

 private:
  std::shared_ptr<CJ1939_ControlBoxHandlerStack> m_pStack;
};
