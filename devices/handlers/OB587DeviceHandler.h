#pragma once
// COB587DeviceHandler: the compactor's OB587 compaction meter. It hands every meter record to its
// data callback (Deliver) and sends the meter the machine's speed and pitch (SendSpeedAndPitch):
// extended frame 0x13FFF3C3, 4 bytes: |speed| x 100 as a little-endian 16-bit word, then
// pitch x 1800 / pi as a little-endian 16-bit word; nothing while the handler's state is 4 (the
// meter's software is not acceptable). I/O manager thread only.

#include <functional>
#include <memory>

#include "devices/framework/DeviceHandlerBase.h"
#include "devices/j1939/ControlBoxStack.h"
#include "devices/sensors/OB587SensorData.h"

class COB587DeviceHandler : public CDeviceHandlerBase {
 public:
  static constexpr uint32_t kSpeedAndPitchFrameId = 0x13FFF3C3;
  using DataCallback = std::function<void(const COB587SensorData&)>;

  COB587DeviceHandler(std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack, DataCallback callback,
                      const CDeviceHandlerConnectionInfo& info, int target)
      : CDeviceHandlerBase(info), m_pStack(std::move(stack)), m_callback(std::move(callback)), m_nTarget(target) {}

  // m/s and radians; false when nothing was sent.
  bool SendSpeedAndPitch(double speed, double pitch);
  void Deliver(const COB587SensorData& record) const {
    if (m_callback) m_callback(record);
  }
  int GetTarget() const { return m_nTarget; }

 private:
  std::shared_ptr<CJ1939_ControlBoxHandlerStack> m_pStack;
  DataCallback m_callback;
  int m_nTarget;
};
