#pragma once
// The N9W3 arm-sensor controller's handler with its connection state set by the test, as the
// controller's protocol would set it; parameters are fed through ReceiveParameter and the read
// ended through m_onConfigurationComplete.

#include "devices/handlers/N9W3DeviceHandler.h"

class CScriptedN9W3Handler : public CN9W3DeviceHandler {
 public:
  explicit CScriptedN9W3Handler(CJ1939_ControlBoxHandlerStack& stack)
      : CN9W3DeviceHandler(stack, nullptr, CDeviceHandlerConnectionInfo(), 0, 0, false) {}
  void SetState(int state) { m_connectionInfo.SetConnectionState(state); }
};
