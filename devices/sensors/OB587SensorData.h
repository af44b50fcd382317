#pragma once
// The compaction meter's reading: six measurement words (0xFFFF is not available), the flags
// byte (bit 5 always set, bits 0 to 4 from the device) and the meter's compaction-value latency.

#include "devices/sensors/SensorData.h"

class COB587SensorData : public CSensorData {
 public:
  static constexpr int kDefaultKind = 55;

  COB587SensorData() : CSensorData(kDefaultKind, eSensorDataNoData, 0) {}
  std::shared_ptr<CSensorData> Clone() const override { return ClonePooled(*this); }

  WORD m_awMeasurement[6] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  BYTE m_bFlags = 0;
  DWORD m_dwLatencyMs = 0;
};
