#pragma once
// CCompactionMeterRecords: the latest record of each compaction meter of a compactor (the OB587
// meter and the Harnik meter). Every record is forwarded as CCompactionData; a change of the
// flags, and the first record after a faulty one, publishes the flags, and the OB587 meter's
// flags give the direction of travel (bit value 4 forwards, else 8 reverse, else unknown).
// The stores start with status 4 (no data), so a meter's first record always publishes its flags.
// I/O manager thread only, inside the standard position calculator.

#include <functional>

#include "devices/sensors/HarnikSensorData.h"
#include "devices/sensors/OB587SensorData.h"

class CCompactionMeterRecords {
 public:
  static constexpr DWORD kHarnikLatencyMs = 10;

  // gear receives 1 forwards, -1 reverse, 0 unknown (the calculator's gear input).
  explicit CCompactionMeterRecords(std::function<void(int gear)> gear);

  void OnOB587Data(const COB587SensorData& record);
  void OnHarnikData(const CHarnikSensorData& record);

  const COB587SensorData& GetOB587Record() const { return m_ob587; }
  const CHarnikSensorData& GetHarnikRecord() const { return m_harnik; }

 private:
  std::function<void(int)> m_gear;
  COB587SensorData m_ob587;
  CHarnikSensorData m_harnik;
};
