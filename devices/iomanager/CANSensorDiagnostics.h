#pragma once
// CCANSensorDiagnostics: the latest reading of every sensor kind, for the CAN sensor diagnostics
// screens, published as CMessage<CCANSensorDiagnostics> and shared read-only once published.
// One slot per kind 0 to 94; a slot holds a copy of the reading or nothing.
//
// An averaged result (status 2) is the one reading that a newer reading of the same kind does not
// displace through Add: the publisher copies the record after publishing it and drops the
// averaged results from the copy, so each is shown at least once.

#include <array>
#include <memory>

#include "devices/sensors/SensorData.h"

class CCANSensorDiagnostics {
 public:
  // All slots empty, or each sharing the previous record's reading.
  explicit CCANSensorDiagnostics(const CCANSensorDiagnostics* previous = nullptr);
  virtual ~CCANSensorDiagnostics() = default;

  // A copy into its kind's slot unless that slot holds an averaged result; kind 95 is ignored.
  void Add(const CSensorData& reading);
  // A copy into its kind's slot whatever it holds; kind 95 is ignored.
  void Set(const CSensorData& reading);
  // Empties every slot whose reading is an averaged result.
  void DropAveragedReadings();

  // The reading of a kind, null when the slot is empty or the kind has no slot.
  std::shared_ptr<const CSensorData> Get(int kind) const;

 private:
  static bool HasSlot(int kind) { return kind >= 0 && kind < CSensorData::kKindCount; }

  std::array<std::shared_ptr<const CSensorData>, CSensorData::kKindCount> m_aSlots;
};

// The record of the excavator position calculators: the same slots and the arm's joint angles of
// the last cycle (radians; 1e308 none or not written on this machine).
class CExcavatorCANSensorDiagnostics : public CCANSensorDiagnostics {
 public:
  using CCANSensorDiagnostics::CCANSensorDiagnostics;

  double m_dBoomAngle = 1e308;
  double m_dStickAngle = 1e308;
  double m_dBucketAngle = 1e308;  // the bucket joint less the bucket's own angle
  double m_dTiltAngle = 1e308;
  double m_dVABoomAngle = 1e308;
  double m_dCabRotationAngle = 1e308;
  double m_dStickLength = 1e308;  // the extendable stick's effective B-G length (metres)
};
