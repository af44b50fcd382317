#pragma once
// CPavingMachineObjects: where the I/O manager gets the machine-specific objects it runs (the
// positioning engine, the sensor set and the control-system interface). The concrete kerb-and-
// gutter and paver classes live in higher libraries, which register their builder at start-up
// (SetPavingMachineObjects). The default builder makes nothing and says so in the log: the
// program then positions nothing and drives nothing.
//
// CreateControlSystemInterface chooses by machine type and, within it, by the kerb machine
// model (0 to 3) or the paver's 2D control interface (1 to 3); an unknown value is logged
// ("Unknown MachineType=%d", "Unknown MachineModel=%d", "Unknown Paver 2D control type=%d") and
// gives no interface.

#include <memory>

#include "devices/can/CANFrameRouter.h"
#include "devices/j1939/ControlBoxStack.h"

namespace kavren {

class C3DPositioningEngine;
class C3DSensorSet;
class CControlSystemInterface;
class CPositionProcessingHandler;

class CPavingMachineObjects {
 public:
  virtual ~CPavingMachineObjects() = default;

  // The engine of machine type 0 (kerb and gutter) or 1 (paver); none otherwise.
  virtual std::shared_ptr<C3DPositioningEngine> CreateEngine(int machineType);
  // The sensor set of the machine type, reporting its measurements to the handler.
  virtual std::shared_ptr<C3DSensorSet> CreateSensorSet(int machineType,
                                                        std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack,
                                                        std::shared_ptr<CCANFrameRouter> rawRouter,
                                                        CPositionProcessingHandler* handler);
  // Dispatches to the two builders below by machine type and model, logging unknown values.
  std::shared_ptr<CControlSystemInterface> CreateControlSystemInterface(
      int machineType, int kerbMachineModel, int paverControlInterface,
      std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack, std::shared_ptr<CCANFrameRouter> rawRouter,
      std::shared_ptr<C3DPositioningEngine> engine);

 protected:
  // Kerb-and-gutter machine of model 0 to 3.
  virtual std::shared_ptr<CControlSystemInterface> CreateKerbInterface(
      int model, std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack, std::shared_ptr<C3DPositioningEngine> engine);
  // Paver with 2D control interface 1 to 3.
  virtual std::shared_ptr<CControlSystemInterface> CreatePaverInterface(
      int controlInterface, std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack,
      std::shared_ptr<CCANFrameRouter> rawRouter, std::shared_ptr<C3DPositioningEngine> engine);
};

// The registered builder; the default one until a higher library registers its own. Set before
// the I/O manager thread starts.
CPavingMachineObjects& GetPavingMachineObjects();
void SetPavingMachineObjects(std::shared_ptr<CPavingMachineObjects> objects);

}  // namespace kavren
