#pragma once
// The machine objects of an asphalt paver (machine type 1) for the paving I/O manager: the paver
// engine, the paver sensor set with its device handlers, and the control-system interface of the
// 2D leveling system in use (1 and 3 Ostrem, 2 LedraMatic). Every other machine type is left to
// the builder that was registered before (the kerb-and-gutter machine's, or the default one).

#include <memory>

#include "Kavren/io/MachineObjects.h"

namespace kavren {

class CPaverMachineObjects : public CPavingMachineObjects {
 public:
  explicit CPaverMachineObjects(std::shared_ptr<CPavingMachineObjects> others);

  std::shared_ptr<C3DPositioningEngine> CreateEngine(int machineType) override;
  std::shared_ptr<C3DSensorSet> CreateSensorSet(int machineType, std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack,
                                                std::shared_ptr<CCANFrameRouter> rawRouter,
                                                CPositionProcessingHandler* handler) override;

 protected:
  std::shared_ptr<CControlSystemInterface> CreateKerbInterface(int model,
                                                               std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack,
                                                               std::shared_ptr<C3DPositioningEngine> engine) override;
  std::shared_ptr<CControlSystemInterface> CreatePaverInterface(int controlInterface,
                                                                std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack,
                                                                std::shared_ptr<CCANFrameRouter> rawRouter,
                                                                std::shared_ptr<C3DPositioningEngine> engine) override;

 private:
  std::shared_ptr<CPavingMachineObjects> m_pOthers;
};

// Registers the paver's builder, which hands every other machine type to `others` (the
// kerb-and-gutter machine's builder; the default one when null). Call once at start-up, before
// the I/O manager thread starts.
void RegisterPaverMachineObjects(std::shared_ptr<CPavingMachineObjects> others = nullptr);

}  // namespace kavren
