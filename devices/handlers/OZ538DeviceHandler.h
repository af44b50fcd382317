#pragma once
// COZ538DeviceHandler: the compactor's OZ538 device. It keeps the prefix of its settings keys and
// hands every record to its data callback (Deliver); the device's own protocol is not part of
// this build. I/O manager thread only.

#include <functional>
#include <memory>
#include <string>

#include "devices/framework/DeviceHandlerBase.h"
#include "devices/j1939/ControlBoxStack.h"
#include "devices/sensors/OZ538SensorData.h"

class COZ538DeviceHandler : public CDeviceHandlerBase {
 public:
  using DataCallback = std::function<void(const COZ538SensorData&)>;

  COZ538DeviceHandler(std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack, DataCallback callback,
                      const CDeviceHandlerConnectionInfo& info, std::string keyPrefix)
      : CDeviceHandlerBase(info),
        m_pStack(std::move(stack)),
        m_callback(std::move(callback)),
        m_strKeyPrefix(std::move(keyPrefix)) {}

  void Deliver(const COZ538SensorData& record) const {
    if (m_callback) m_callback(record);
  }
  const std::string& GetKeyPrefix() const { return m_strKeyPrefix; }

 private:
  std::shared_ptr<CJ1939_ControlBoxHandlerStack> m_pStack;
  DataCallback m_callback;
  std::string m_strKeyPrefix;
};
