#pragma once
// CWQ755DeviceHandler: the blade rotation sensor. It keeps its function instance (-1 any) and
// direction flag and hands every rotation record to its data callback (Deliver); the sensor's
// own protocol is not part of this build, and its record says so. I/O manager thread only.

#include <functional>

#include "devices/framework/DeviceHandlerBase.h"
#include "devices/j1939/ControlBoxStack.h"
#include "devices/sensors/TypicalSensorData.h"

class CWQ755DeviceHandler : public CDeviceHandlerBase {
 public:
  using DataCallback = std::function<void(const CTypicalSensorData&)>;

  CWQ755DeviceHandler(CJ1939_ControlBoxHandlerStack& stack, int instance, const CDeviceHandlerConnectionInfo& info,
                      DataCallback callback, bool notInverted)
      : CDeviceHandlerBase(info),
        m_pStack(&stack),
        m_nInstance(instance),
        m_callback(std::move(callback)),
        m_bNotInverted(notInverted) {
    m_connectionInfo.MarkProtocolNotBuilt();
  }

  void Deliver(const CTypicalSensorData& record) const {
    if (m_callback) m_callback(record);
  }
  int GetInstance() const { return m_nInstance; }
  bool IsNotInverted() const { return m_bNotInverted; }
  CJ1939_ControlBoxHandlerStack* GetStack() const { return m_pStack; }

 private:
  CJ1939_ControlBoxHandlerStack* m_pStack;
  int m_nInstance;
  DataCallback m_callback;
  bool m_bNotInverted;
};
