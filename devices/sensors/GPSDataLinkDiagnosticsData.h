#pragma once
// The state of a GNSS receiver's correction data link: the kind is the source receiver's system
// device; status 0 while the receiver calls the link state valid, 3 when it does not, 4 for no
// data. The RSI flag and the four link values are only filled while the state is valid; the
// first link value is an age in tenths of a second.

#include <memory>

#include "devices/sensors/SensorData.h"

class CGPSDataLinkDiagnosticsData : public CSensorData {
 public:
  CGPSDataLinkDiagnosticsData() = default;
  CGPSDataLinkDiagnosticsData(int source, int status, DWORD tick) : CSensorData(source, status, tick) {}
  std::shared_ptr<CSensorData> Clone() const override { return ClonePooled(*this); }
  int GetGPSDataType() const override { return eGPSDataLinkDiagnostics; }

  BYTE m_bSequence = 255;  // 3 bits; 255 until the first message
  bool m_bValid = false;
  bool m_bRSIGood = false;
  bool m_bLinkFlag = false;
  BYTE m_abLinkValues[4] = {0, 0, 0, 0};
};
