#pragma once
// CProlecLCDeviceHandler: the excavator stick's angle sensor with its laser catcher. It keeps its
// function instance, filter settings and the catcher's inverted flag and hands angle records and
// laser-catcher records to their own callbacks (DeliverAngle, DeliverLaserCatcher); the sensor's
// own protocol is not part of this build, and its record says so. I/O manager thread only.

#include <functional>

#include "devices/handlers/ProlecSingleAxisDeviceHandler.h"

class CProlecLCDeviceHandler : public CDeviceHandlerBase {
 public:
  using DataCallback = std::function<void(const CTypicalSensorData&)>;

  CProlecLCDeviceHandler(CJ1939_ControlBoxHandlerStack& stack, unsigned instance, DataCallback angleCallback,
                         DataCallback laserCatcherCallback, const CDeviceHandlerConnectionInfo& info,
                         int measurementsToAverage, double maximumDelta, double dampingFactor, double averagingRatio,
                         bool filterBadPackets, DWORD noDataTimeoutMs, bool laserCatcherInverted)
      : CDeviceHandlerBase(info),
        m_pStack(&stack),
        m_uInstance(instance),
        m_angleCallback(std::move(angleCallback)),
        m_catcherCallback(std::move(laserCatcherCallback)),
        m_filter{measurementsToAverage, maximumDelta, dampingFactor, averagingRatio, filterBadPackets, noDataTimeoutMs},
        m_bCatcherInverted(laserCatcherInverted) {
    m_connectionInfo.MarkProtocolNotBuilt();
  }

  void DeliverAngle(const CTypicalSensorData& record) const {
    if (m_angleCallback) m_angleCallback(record);
  }
  void DeliverLaserCatcher(const CTypicalSensorData& record) const {
    if (m_catcherCallback) m_catcherCallback(record);
  }
  unsigned GetInstance() const { return m_uInstance; }
  const CSingleAxisFilter& GetFilter() const { return m_filter; }
  bool IsLaserCatcherInverted() const { return m_bCatcherInverted; }
  CJ1939_ControlBoxHandlerStack* GetStack() const { return m_pStack; }

 private:
  CJ1939_ControlBoxHandlerStack* m_pStack;
  unsigned m_uInstance;
  DataCallback m_angleCallback;
  DataCallback m_catcherCallback;
  CSingleAxisFilter m_filter;
  bool m_bCatcherInverted;
};
