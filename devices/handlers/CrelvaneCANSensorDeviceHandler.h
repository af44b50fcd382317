#pragma once
// A Crelvane device that broadcasts its readings in one parameter group: every message of that
// group from the device goes to DecodeSensorData, and a decoded one counts as data for the
// no-data supervision. A conflict with another device of the same kind first treats the
// sensor's data as lost.

#include "devices/handlers/CrelvaneCANDeviceHandlerDEPRECATED.h"

class CCrelvaneCANSensorDeviceHandler : public CCrelvaneCANDeviceHandlerDEPRECATED {
 public:
  // `sensorPGN`: data page bits 16-17, PDU format bits 8-15, PDU specific bits 0-7.
  CCrelvaneCANSensorDeviceHandler(const unsigned& functionInstanceBits, DWORD noDataTimeoutMs, uint32_t sensorPGN,
                                  const CDeviceHandlerConnectionInfo& info)
      : CCrelvaneCANDeviceHandlerDEPRECATED(noDataTimeoutMs, functionInstanceBits, info), m_dwSensorPGN(sensorPGN) {}

  bool ProcessSensorData(DWORD tick, const CJ1939Message& message) override;
  void SetConflict(bool conflicting) override;
  // True when the message was a reading.
  virtual bool DecodeSensorData(DWORD tick, const CJ1939Message& message) = 0;

  uint32_t GetSensorPGN() const { return m_dwSensorPGN; }

 private:
  const uint32_t m_dwSensorPGN;
};
