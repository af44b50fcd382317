#pragma once
// Wires the lift readings of a dual-lift manager (dozer or grader): on each side the laser or the
// sonic sink, as the side's vertical guidance source says; a side with neither stays unwired.
// Manager has OnLeftLaserReading, OnRightLaserReading, OnLeftSonicReading and OnRightSonicReading.

#include "Kelvor/control/Dozer2DSensors.h"
#include "Kelvor/control/GNCDevices.h"
#include "devices/sensors/LiftSensorData.h"

namespace Dozer2D {

template <class Manager>
void WireDualLiftSinks(const CFacts& facts, CGNCDeviceSinks& sinks, Manager& manager) {
  if (facts.m_nLeftSource == eGuidanceSourceLaser)
    sinks.LeftLaser.Wire([&manager](const CLiftSensorData& reading) { manager.OnLeftLaserReading(reading); });
  else if (facts.m_nLeftSource == eGuidanceSourceSonic)
    sinks.LeftSonic.Wire([&manager](const CLiftSensorData& reading) { manager.OnLeftSonicReading(reading); });
  if (facts.m_nRightSource == eGuidanceSourceLaser)
    sinks.RightLaser.Wire([&manager](const CLiftSensorData& reading) { manager.OnRightLaserReading(reading); });
  else if (facts.m_nRightSource == eGuidanceSourceSonic)
    sinks.RightSonic.Wire([&manager](const CLiftSensorData& reading) { manager.OnRightSonicReading(reading); });
}

}  // namespace Dozer2D
