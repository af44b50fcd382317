#pragma once
// A device's fault report, published for the screens that show device faults. Handlers publish
// one only when its level is not 1 (info).

#include <string>

#include "host/win/WinTypes.h"

class CDeviceError {
 public:
  CDeviceError() = default;
  CDeviceError(DWORD identity, LONG level, std::string text, BYTE faultCode)
      : m_dwIdentity(identity), m_lLevel(level), m_strText(std::move(text)), m_bFaultCode(faultCode) {}

  DWORD m_dwIdentity = 0;  // the handler's preferred address
  LONG m_lLevel = 0;       // a trace level
  std::string m_strText;
  BYTE m_bFaultCode = 0;
};

// Publishes a copy of the report asynchronously.
void PublishDeviceError(const CDeviceError& error);
