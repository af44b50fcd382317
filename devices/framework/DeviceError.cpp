#include "devices/framework/DeviceError.h"

#include "SharedLib/bus/Message.h"

void PublishDeviceError(const CDeviceError& error) {
  (new CMessage<CDeviceError>(MakePooled<CDeviceError>(error)))->Publish();
}
