#pragma once
// The kerb-and-gutter machine's objects for the paving I/O manager: for machine type 0 the
// positioning engine, the sensor set (with its total-station handler) and the valve control of
// the machine model. Other machine types are left to the default builder. RegisterKerbMachineObjects
// installs it as the I/O manager's builder; call it before the I/O manager thread starts.

#include <memory>

#include "Kavren/io/MachineObjects.h"

namespace kavren {

class CKerbMachineObjects : public CPavingMachineObjects {
 public:
  std::shared_ptr<C3DPositioningEngine> CreateEngine(int machineType) override;
  std::shared_ptr<C3DSensorSet> CreateSensorSet(int machineType, std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack,
                                                std::shared_ptr<CCANFrameRouter> rawRouter,
                                                CPositionProcessingHandler* handler) override;

 protected:
  std::shared_ptr<CControlSystemInterface> CreateKerbInterface(int model,
                                                               std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack,
                                                               std::shared_ptr<C3DPositioningEngine> engine) override;
};

void RegisterKerbMachineObjects();

}  // namespace kavren
