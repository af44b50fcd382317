#pragma once
// CHarnikDeviceHandler: the compactor's Harnik compaction meter. It keeps its measurement range and
// low-frequency cut-off and hands every meter record to its data callback (Deliver); the meter's
// own protocol is not part of this build, and its record says so. I/O manager thread only.

#include <functional>
#include <memory>

#include "devices/framework/DeviceHandlerBase.h"
#include "devices/j1939/ControlBoxStack.h"
#include "devices/sensors/HarnikSensorData.h"

class CHarnikDeviceHandler : public CDeviceHandlerBase {
 public:
  using DataCallback = std::function<void(const CHarnikSensorData&)>;

  CHarnikDeviceHandler(std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack, DataCallback callback,
                       const CDeviceHandlerConnectionInfo& info, int measurementRange, double lowFrequencyCutoff)
      : CDeviceHandlerBase(info),
        m_pStack(std::move(stack)),
        m_callback(std::move(callback)),
        m_nRange(measurementRange),
        m_dCutoff(lowFrequencyCutoff) {
    m_connectionInfo.MarkProtocolNotBuilt();
  }

  void Deliver(const CHarnikSensorData& record) const {
    if (m_callback) m_callback(record);
  }
  int GetMeasurementRange() const { return m_nRange; }
  double GetLowFrequencyCutoff() const { return m_dCutoff; }

 private:
  std::shared_ptr<CJ1939_ControlBoxHandlerStack> m_pStack;
  DataCallback m_callback;
  int m_nRange;
  double m_dCutoff;
};
