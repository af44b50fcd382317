#pragma once
// What device handlers ask of the machine configuration and the application, which live above
// devices/: the program registers its answers at start-up (Kelvor/machine). Until then, and
// after it withdraws them, every question gets the answer that moves nothing: feature
// unavailable, no machine type, normal run mode, no simulation, and no handler for any device.
// Thread-safe; the answers are read at the moment of the call.

#include <memory>

#include "devices/framework/DeviceHandlerConnectionInfo.h"

class CDeviceHandlerServices {
 public:
  virtual ~CDeviceHandlerServices() = default;
  // The machine's state for a feature (a system device): 0 unavailable, 1 available, 2 available
  // and active. Handlers keep it as their connection record's expectation.
  virtual int GetFeatureState(int featureId) = 0;
  virtual int GetMachineType() = 0;
  // The machine-control engine is enabled for this machine.
  virtual bool IsTindrellEnabled() = 0;
  // 1 in demonstration mode, where handlers treat their devices as present; 0 otherwise.
  virtual int GetRunMode() = 0;
  // 0 when the program runs normally, 1 to 6 for the simulation modes of the command line.
  virtual int GetSystemTypeFlag() = 0;
  // The connection record of the handler serving that system device, or null.
  virtual std::shared_ptr<const CDeviceHandlerConnectionInfo> FindDeviceHandlerInfo(int systemDevice) = 0;
  // The on-grade deadband the sonic tracers work to, in millimetres before rounding: the lightbar
  // vertical threshold times 500, or the grade tolerance threshold times 1000 on a machine whose
  // mast mounting (code 4, no override) reads the grade tolerance. 0 until the program answers.
  virtual double GetVerticalOnGradeDeadband() { return 0.0; }
};

// Registers the program's answers; null withdraws them.
void SetDeviceHandlerServices(std::shared_ptr<CDeviceHandlerServices> services);

namespace devices {

int GetFeatureState(int featureId);
int GetMachineType();
bool IsTindrellEnabled();
int GetRunMode();
int GetSystemTypeFlag();
std::shared_ptr<const CDeviceHandlerConnectionInfo> FindDeviceHandlerInfo(int systemDevice);
double GetVerticalOnGradeDeadband();
// A handler serves that system device and its record reports a state.
bool IsDeviceOk(int systemDevice);

}  // namespace devices
