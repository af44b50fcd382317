#pragma once
// CKV835LindoveDeviceHandler: an angle sensor on the Lindove CAN protocol, and
// CKV83LindoveDeviceHandler, the excavator body's pitch sensor, which is the same handler under
// a name of its own (it listens on any CAN identifier, -1). Each keeps its averaging settings and
// hands every angle record to its data callback (Deliver); a CManualRestart message starts the
// manual restart procedure (counted here). The sensor's own protocol is not part of this build,
// and its record says so. I/O manager thread only.

#include <functional>
#include <memory>

#include "devices/framework/DeviceCommand.h"
#include "devices/framework/DeviceHandlerBase.h"
#include "devices/j1939/ControlBoxStack.h"
#include "devices/sensors/TypicalSensorData.h"

class CKV835LindoveDeviceHandler : public CDeviceHandlerBase {
 public:
  using DataCallback = std::function<void(const CTypicalSensorData&)>;

  CKV835LindoveDeviceHandler(std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack, DataCallback callback,
                             const CDeviceHandlerConnectionInfo& info, int canIdentifier, int measurementsToAverage,
                             double cornerFrequency, bool flag);
  ~CKV835LindoveDeviceHandler() override;

  using CDeviceHandlerBase::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CManualRestart>) override { StartManualRestart(); }
  void StartManualRestart() override { ++m_nManualRestarts; }

  void Deliver(const CTypicalSensorData& record) const {
    if (m_callback) m_callback(record);
  }
  CJ1939_ControlBoxHandlerStack* GetStack() const { return m_pStack.get(); }
  int GetCanIdentifier() const { return m_nCanIdentifier; }
  int GetMeasurementsToAverage() const { return m_nMeasurementsToAverage; }
  double GetCornerFrequency() const { return m_dCornerFrequency; }
  bool GetFlag() const { return m_bFlag; }
  int GetManualRestartCount() const { return m_nManualRestarts; }

 private:
  std::shared_ptr<CJ1939_ControlBoxHandlerStack> m_pStack;
  DataCallback m_callback;
  int m_nCanIdentifier;
  int m_nMeasurementsToAverage;
  double m_dCornerFrequency;
  bool m_bFlag;
  int m_nManualRestarts = 0;
};

class CKV83LindoveDeviceHandler : public CKV835LindoveDeviceHandler {
 public:
  CKV83LindoveDeviceHandler(std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack, DataCallback callback,
                            const CDeviceHandlerConnectionInfo& info, int measurementsToAverage, double cornerFrequency,
                            bool flag)
      : CKV835LindoveDeviceHandler(std::move(stack), std::move(callback), info, -1, measurementsToAverage,
                                   cornerFrequency, flag) {}
};
