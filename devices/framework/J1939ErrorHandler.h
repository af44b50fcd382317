#pragma once
// Recognises the fault report of the maker's J1939 devices (PGN 0xFFCD, 3 bytes: fault code in
// bits 0-6 of byte 0, report kind 0x80 or 0x40 in byte 1, the device id in byte 2), describes it
// from a text resource, publishes the description when its level is not 1 and logs it.
// Device-specific subclasses replace the description to raise the level of the codes that matter.

#include <string>

#include "devices/framework/DeviceError.h"
#include "devices/j1939/J1939Message.h"
#include "host/win/WinTypes.h"

class CJ1939ErrorHandler {
 public:
  static constexpr UINT kErrorDetectedText = 20064;  // "%1 error detected"
  static constexpr uint32_t kPgnFaultReport = 0xFFCD;

  CJ1939ErrorHandler(std::string deviceName, UINT textResourceId, DWORD deviceId)
      : m_strDeviceName(std::move(deviceName)), m_uTextResourceId(textResourceId), m_dwDeviceId(deviceId) {}
  virtual ~CJ1939ErrorHandler() = default;

  // False when the message is no fault report of this device; otherwise publishes and logs it.
  virtual bool ProcessMessage(const CJ1939Message& message);
  // Level 1; "%1" the device name, "%2" the fault code and "%3" byte 1, both as "0x%02X".
  virtual CDeviceError DescribeFault(const CJ1939Message& message);
  virtual bool IsFaultMessage(const CJ1939Message& message);

  // When the owning handler's name or address changes.
  void SetIdentity(DWORD deviceId, std::string deviceName) {
    m_dwDeviceId = deviceId;
    m_strDeviceName = std::move(deviceName);
  }
  const std::string& GetDeviceName() const { return m_strDeviceName; }

 protected:
  std::string m_strDeviceName;
  UINT m_uTextResourceId;
  DWORD m_dwDeviceId;  // compared with byte 2 of the report
};
