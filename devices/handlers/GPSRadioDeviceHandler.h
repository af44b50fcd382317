#pragma once
// CGPSRadioDeviceHandler: the GNSS correction radio on the CAN harness. It keeps the radio
// settings record (byte 0 the 900 MHz network number, 1 the 2400 MHz network number, 2 the 450 MHz
// channel, 6 = 255) and whether the office link shares the radio; the radio's own protocol is not
// part of this build. I/O manager thread only.
//
// A radio assumed present (demonstration mode, and training mode, whose bus has no radio: the
// simulated receivers' positions need no corrections) is connected from its first heartbeat,
// unless the machine has it only as an option.

#include <array>

#include "devices/framework/DeviceHandlerBase.h"
#include "devices/j1939/ControlBoxStack.h"

class CGPSRadioDeviceHandler : public CDeviceHandlerBase {
 public:
  using RadioSettings = std::array<BYTE, 7>;

  CGPSRadioDeviceHandler(const CDeviceHandlerConnectionInfo& info, CJ1939_ControlBoxHandlerStack& stack,
                         const RadioSettings& settings, bool officeLinkOverRadio);

  const RadioSettings& GetRadioSettings() const { return m_settings; }
  bool IsOfficeLinkOverRadio() const { return m_bOfficeLink; }
  CJ1939_ControlBoxHandlerStack* GetStack() const { return m_pStack; }

  void DoPeriodicProcessing(DWORD tick) override;

 private:
  CJ1939_ControlBoxHandlerStack* m_pStack;
  RadioSettings m_settings;
  bool m_bOfficeLink;
};
