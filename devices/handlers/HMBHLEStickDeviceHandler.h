#pragma once
// CHMBHLEStickDeviceHandler: the extendable-stick (E-stick) encoder of a backhoe loader. It hands
// every encoder record to its data callback (Deliver); the encoder's own protocol is not part of
// this build. I/O manager thread only.

#include <functional>

#include "devices/framework/DeviceHandlerBase.h"
#include "devices/j1939/ControlBoxStack.h"
#include "devices/sensors/TypicalSensorData.h"

class CHMBHLEStickDeviceHandler : public CDeviceHandlerBase {
 public:
  using DataCallback = std::function<void(const CTypicalSensorData&)>;

  CHMBHLEStickDeviceHandler(CJ1939_ControlBoxHandlerStack& stack, DataCallback callback,
                            const CDeviceHandlerConnectionInfo& info)
      : CDeviceHandlerBase(info), m_pStack(&stack), m_callback(std::move(callback)) {}

  void Deliver(const CTypicalSensorData& record) const {
    if (m_callback) m_callback(record);
  }
  CJ1939_ControlBoxHandlerStack* GetStack() const { return m_pStack; }

 private:
  CJ1939_ControlBoxHandlerStack* m_pStack;
  DataCallback m_callback;
};
