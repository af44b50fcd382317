#pragma once
// CProlecSingleAxisDeviceHandler: a single-axis angle sensor of an excavator's arm (boom, VA boom,
// bucket linkage) or its bucket tilt. It keeps its function instance and the averaging and filter
// settings its creator gives and hands every angle record to its data callback (Deliver); the
// sensor's own protocol is not part of this build, and its record says so. I/O manager thread only.

#include <functional>

#include "devices/framework/DeviceHandlerBase.h"
#include "devices/j1939/ControlBoxStack.h"
#include "devices/sensors/TypicalSensorData.h"

// The filter of one single-axis sensor, in the order the device set reads it.
struct CSingleAxisFilter {
  int m_nMeasurementsToAverage = 0;
  double m_dMaximumDelta = 0;
  double m_dDampingFactor = 0;
  double m_dAveragingRatio = 0;
  bool m_bFilterBadPackets = false;
  DWORD m_dwNoDataTimeoutMs = 0;
  bool operator==(const CSingleAxisFilter&) const = default;
};

class CProlecSingleAxisDeviceHandler : public CDeviceHandlerBase {
 public:
  using DataCallback = std::function<void(const CTypicalSensorData&)>;

  CProlecSingleAxisDeviceHandler(CJ1939_ControlBoxHandlerStack& stack, unsigned instance, DataCallback callback,
                                 const CDeviceHandlerConnectionInfo& info, int measurementsToAverage,
                                 double maximumDelta, double dampingFactor, double averagingRatio,
                                 bool filterBadPackets, DWORD noDataTimeoutMs)
      : CDeviceHandlerBase(info),
        m_pStack(&stack),
        m_uInstance(instance),
        m_callback(std::move(callback)),
        m_filter{measurementsToAverage, maximumDelta,     dampingFactor,
                 averagingRatio,        filterBadPackets, noDataTimeoutMs} {
    m_connectionInfo.MarkProtocolNotBuilt();
  }

  void Deliver(const CTypicalSensorData& record) const {
    if (m_callback) m_callback(record);
  }
  unsigned GetInstance() const { return m_uInstance; }
  const CSingleAxisFilter& GetFilter() const { return m_filter; }
  CJ1939_ControlBoxHandlerStack* GetStack() const { return m_pStack; }

 private:
  CJ1939_ControlBoxHandlerStack* m_pStack;
  unsigned m_uInstance;
  DataCallback m_callback;
  CSingleAxisFilter m_filter;
};
