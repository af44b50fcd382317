#pragma once
// The grade program's services of the device response monitor, which the application registers
// at start-up (SetDeviceResponseMonitorServices).

#include <memory>

#include "Kelvor/machine/DeviceResponseMonitor.h"

std::shared_ptr<CDeviceResponseMonitorServices> MakeProgramDeviceResponseMonitorServices();
