#pragma once
// CKV755DeviceHandler: a blade or machine angle sensor (blade slope, blade pitch, mainfall) on
// the control box's J1939 stack. It keeps the function instance, the filter settings and the
// flags its creator gives and hands every angle record to its data callback (Deliver). The
// sensor's own protocol is not part of this build, and its record says so; ConfigureFilter replaces the
// filter settings the sensor would be sent. Every kind it serves is an inclination, which lies within ±90°: a record
// beyond that is refused as out of range (no value, status 5) and counted.
//
// I/O manager thread only.

#include <cmath>
#include <functional>
#include <numbers>

#include "devices/framework/DeviceHandlerBase.h"
#include "devices/j1939/ControlBoxStack.h"
#include "devices/sensors/TypicalSensorData.h"

class CKV755DeviceHandler : public CDeviceHandlerBase {
 public:
  using DataCallback = std::function<void(const CTypicalSensorData&)>;

  struct CFilter {
    DWORD m_dwPeriodMs = 100;
    double m_dLagDerivativeGain = 0;  // x 1000
    double m_dMaximumRate = 0;        // rad per 100 ms
    double m_dCutoff = 0;             // Hz
    double m_dLagDerivativeCutoff = 0;
    bool operator==(const CFilter&) const = default;
  };

  CKV755DeviceHandler(CJ1939_ControlBoxHandlerStack& stack, unsigned instance, const CDeviceHandlerConnectionInfo& info,
                      DataCallback callback, bool firstFlag, double filterCutoff, DWORD reportingPeriodMs,
                      double lagDerivativeCutoff, double lagDerivativeGain, double maximumRate, bool lastFlag)
      : CDeviceHandlerBase(info),
        m_pStack(&stack),
        m_uInstance(instance),
        m_callback(std::move(callback)),
        m_bFirstFlag(firstFlag),
        m_bLastFlag(lastFlag),
        m_filter{reportingPeriodMs, lagDerivativeGain, maximumRate, filterCutoff, lagDerivativeCutoff} {
    m_connectionInfo.MarkProtocolNotBuilt();
  }

  void ConfigureFilter(DWORD periodMs, double lagDerivativeGain, double maximumRate, double cutoff) {
    m_filter.m_dwPeriodMs = periodMs;
    m_filter.m_dLagDerivativeGain = lagDerivativeGain;
    m_filter.m_dMaximumRate = maximumRate;
    m_filter.m_dCutoff = cutoff;
    ++m_nFilterConfigurations;
  }
  // The sensor's report rate, kept for the sensor (its meaning is the sensor's); the blade
  // control managers set it when they take the blade slope.
  void SetReportRate(int rate) { m_nReportRate = rate; }
  int GetReportRate() const { return m_nReportRate; }
  static constexpr double kMaxAngle = std::numbers::pi / 2;  // radians

  void Deliver(const CTypicalSensorData& record) {
    if (!m_callback) return;
    if (record.m_dValue == CTypicalSensorData::kNoValue || !std::isfinite(record.m_dValue) ||
        std::fabs(record.m_dValue) <= kMaxAngle) {
      m_callback(record);
      return;
    }
    ++m_nOutOfRangeReadings;
    CTypicalSensorData refused(record);
    refused.m_dValue = CTypicalSensorData::kNoValue;
    refused.m_bValid = false;
    refused.SetStatus(eSensorDataOutOfRange);
    m_callback(refused);
  }
  // Records refused since construction because their angle lies beyond ±90°.
  int GetOutOfRangeCount() const { return m_nOutOfRangeReadings; }

  unsigned GetInstance() const { return m_uInstance; }
  bool GetFirstFlag() const { return m_bFirstFlag; }
  bool GetLastFlag() const { return m_bLastFlag; }
  const CFilter& GetFilter() const { return m_filter; }
  int GetFilterConfigurationCount() const { return m_nFilterConfigurations; }
  CJ1939_ControlBoxHandlerStack* GetStack() const { return m_pStack; }

 private:
  CJ1939_ControlBoxHandlerStack* m_pStack;
  unsigned m_uInstance;
  DataCallback m_callback;
  bool m_bFirstFlag;
  bool m_bLastFlag;
  CFilter m_filter;
  int m_nFilterConfigurations = 0;
  int m_nReportRate = 0;  // 0 until a manager sets one
  int m_nOutOfRangeReadings = 0;
};
