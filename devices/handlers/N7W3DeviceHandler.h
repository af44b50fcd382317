#pragma once
// The excavator arm-sensor controllers, which report the boom, stick and bucket angles together
// (CN7W3ArmSensorData). CN7W3DeviceHandler serves the older controller; CN9W3DeviceHandler
// (N9W3DeviceHandler.h) the newer one. Each keeps what its creator gives and hands every arm
// record to its data callback (Deliver); the controllers' own protocol is not part of this
// build, and its record says so. I/O manager thread only.

#include <functional>
#include <memory>

#include "devices/framework/DeviceHandlerBase.h"
#include "devices/j1939/ControlBoxStack.h"
#include "devices/sensors/N7W3ArmSensorData.h"

class CArmSensorControllerHandler : public CDeviceHandlerBase {
 public:
  using DataCallback = std::function<void(const CN7W3ArmSensorData&)>;

  CArmSensorControllerHandler(const CDeviceHandlerConnectionInfo& info, DataCallback callback, int flag,
                              int stickPotOnRight)
      : CDeviceHandlerBase(info), m_callback(std::move(callback)), m_nFlag(flag), m_nStickPotOnRight(stickPotOnRight) {
    m_connectionInfo.MarkProtocolNotBuilt();
  }

  void Deliver(const CN7W3ArmSensorData& record) const {
    if (m_callback) m_callback(record);
  }
  int GetFlag() const { return m_nFlag; }
  int GetStickPotOnRight() const { return m_nStickPotOnRight; }

 private:
  DataCallback m_callback;
  int m_nFlag;
  int m_nStickPotOnRight;
};

class CN7W3DeviceHandler : public CArmSensorControllerHandler {
 public:
  CN7W3DeviceHandler(std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack, DataCallback callback,
                     const CDeviceHandlerConnectionInfo& info, int flag, int stickPotOnRight)
      : CArmSensorControllerHandler(info, std::move(callback), flag, stickPotOnRight), m_pStack(std::move(stack)) {}

  CJ1939_ControlBoxHandlerStack* GetStack() const { return m_pStack.get(); }

 private:
  std::shared_ptr<CJ1939_ControlBoxHandlerStack> m_pStack;
};
