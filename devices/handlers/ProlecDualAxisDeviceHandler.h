#pragma once
// CProlecDualAxisDeviceHandler: the excavator body's dual-axis pitch and roll sensor. It keeps
// its function instance, filter and averaging settings, the mounting orientation and the
// calibration angles its creator gives and hands every pitch/roll record to its data callback
// (Deliver); the sensor's own protocol is not part of this build, and its record says so. I/O manager
// thread only.

#include <functional>

#include "devices/framework/DeviceHandlerBase.h"
#include "devices/j1939/ControlBoxStack.h"
#include "devices/sensors/PitchRollSensorData.h"

class CProlecDualAxisDeviceHandler : public CDeviceHandlerBase {
 public:
  using DataCallback = std::function<void(const CPitchRollSensorData&)>;

  struct CSettings {
    bool m_bFilterBadPackets = false;
    DWORD m_dwNoDataTimeoutMs = 0;
    int m_nPitchMeasurementsToAverage = 0;
    int m_nRollMeasurementsToAverage = 0;
    int m_nOrientation = 0;
    double m_dPitchCalibration = 0;  // rad
    double m_dRollCalibration = 0;   // rad
    int m_nPitchSign = 1;
    int m_nRollSign = -1;
    bool operator==(const CSettings&) const = default;
  };

  CProlecDualAxisDeviceHandler(CJ1939_ControlBoxHandlerStack& stack, unsigned instance, DataCallback callback,
                               const CDeviceHandlerConnectionInfo& info, bool filterBadPackets, DWORD noDataTimeoutMs,
                               int pitchMeasurementsToAverage, int rollMeasurementsToAverage, int orientation,
                               double pitchCalibration, double rollCalibration, int pitchSign, int rollSign)
      : CDeviceHandlerBase(info),
        m_pStack(&stack),
        m_uInstance(instance),
        m_callback(std::move(callback)),
        m_settings{filterBadPackets,          noDataTimeoutMs, pitchMeasurementsToAverage,
                   rollMeasurementsToAverage, orientation,     pitchCalibration,
                   rollCalibration,           pitchSign,       rollSign} {
    m_connectionInfo.MarkProtocolNotBuilt();
  }

  void Deliver(const CPitchRollSensorData& record) const {
    if (m_callback) m_callback(record);
  }
  // The calibration the calculator sends at each dimension step: its pitch and roll calibration
  // angles and mounting orientation replace the sensor's.
  void SetCalibration(const CPitchRollSensorData& calibration) {
    m_settings.m_dPitchCalibration = calibration.m_dPitch;
    m_settings.m_dRollCalibration = calibration.m_dRoll;
    m_settings.m_nOrientation = calibration.m_uOrientation;
  }
  unsigned GetInstance() const { return m_uInstance; }
  const CSettings& GetSettings() const { return m_settings; }
  CJ1939_ControlBoxHandlerStack* GetStack() const { return m_pStack; }

 private:
  CJ1939_ControlBoxHandlerStack* m_pStack;
  unsigned m_uInstance;
  DataCallback m_callback;
  CSettings m_settings;
};
