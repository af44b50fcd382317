#pragma once
// CGNCManager_Compactor_3D: the blade control manager of compactors, the dozer 3D manager with
// the compaction sensors added. It takes the readings of one compaction sensor (the OB587 sensor,
// or else the Harnik meter) and of an optional OZ538 surface-temperature device, sets the KZQ
// sensor status with its decoupling test, publishes the compaction values and the sensor flags,
// turns the OB587 sensor's gear flags into the travel direction, stamps the compaction values
// onto every machine position it creates and sends the OB587 sensor the machine's speed and
// pitch with each published position.
//
// Only a good reading (state 0) sets the gear and publishes flags, and a stored reading stamps
// positions only while it is good and younger than kReadingMaxAgeMs: a sensor that reports a
// fault or falls silent leaves the positions with no compaction values rather than its last ones.
// An absent speed or pitch is not sent. I/O manager thread only.

#include <memory>

#include "Kelvor/control/GNCManagerDozer3D.h"
#include "devices/sensors/HarnikSensorData.h"
#include "devices/sensors/OB587SensorData.h"
#include "devices/sensors/OZ538SensorData.h"

class CGNCManager_Compactor_3D : public CGNCManager_Dozer_3D {
 public:
  static constexpr int kKZQStatusIndex = 23;
  static constexpr int kDecouplingDetected = 62;
  // A stored reading this old or older no longer stamps positions.
  static constexpr DWORD kReadingMaxAgeMs = 1000;
  static constexpr DWORD kHarnikLatencyMs = 10;

  // Reads the RMV and jump decoupling thresholds of the coverage settings.
  CGNCManager_Compactor_3D(CIOManagerGNC& ioManager, CJ1939_ControlBoxHandlerStack& stack, CGNCDevices* devices);
  ~CGNCManager_Compactor_3D() override;

  void BindSensorData() override;
  std::shared_ptr<CMachinePosition> CreateMachinePosition(DWORD timeStamp) override;
  void OnSensorDataWithPosition(const GNC::CEstimates3D& estimates,
                                const std::shared_ptr<CMachinePosition>& position) override;

  void OnHarnikReading(const CHarnikSensorData& reading);
  void OnOB587Reading(const COB587SensorData& reading);
  void OnOZ538Reading(const COZ538SensorData& reading);

  WORD GetRMVDecouplingThreshold() const { return m_wRMVThreshold; }
  WORD GetJumpDecouplingThreshold() const { return m_wJumpThreshold; }

 protected:
  // A stored reading that may stamp a position now.
  bool IsFresh(const CSensorData& reading, DWORD arrival, DWORD now) const;

  CHarnikSensorData m_harnik;
  COZ538SensorData m_oz538;
  COB587SensorData m_ob587;
  // When each stored reading arrived (program tick).
  DWORD m_dwHarnikTick = 0;
  DWORD m_dwOZ538Tick = 0;
  DWORD m_dwOB587Tick = 0;
  WORD m_wRMVThreshold;
  WORD m_wJumpThreshold;
};
