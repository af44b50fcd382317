/*
 * Chooses by machine type between the kerb-and-gutter objects and those of the base builder.
 * Registration hands one shared builder to the paving code, which then reaches these overrides
 * through the base class.
 */
#include "Kavren/kerb/KerbMachineObjects.h"

#include "Kavren/kerb/KerbAndGutterControlSystemInterface.h"
#include "Kavren/kerb/KerbAndGutterPositioningEngine.h"
#include "Kavren/kerb/KerbAndGutterSensorSet.h"
#include "Kavren/settings/PavingKeys.h"

namespace kavren {

std::shared_ptr<C3DPositioningEngine> CKerbMachineObjects::CreateEngine(int machineType) {
  if (machineType != eKerbAndGutterMachine) return CPavingMachineObjects::CreateEngine(machineType);
  return std::make_shared<CKerbAndGutterPositioningEngine>();
}

std::shared_ptr<C3DSensorSet> CKerbMachineObjects::CreateSensorSet(int machineType,
                                                                   std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack,
                                                                   std::shared_ptr<CCANFrameRouter> rawRouter,
                                                                   CPositionProcessingHandler* handler) {
  if (machineType != eKerbAndGutterMachine)
    return CPavingMachineObjects::CreateSensorSet(machineType, std::move(stack), std::move(rawRouter), handler);
  // The raw frame router is not passed on here; the kerb set is built from the stack and the
  // position handler alone.
  auto set = std::make_shared<CKerbAndGutterSensorSet>(std::move(stack), handler);
  // The device handlers are a separate step after construction, done here so that the caller
  // receives the set with it already carried out.
  set->CreateDeviceHandlers();
  return set;
}

std::shared_ptr<CControlSystemInterface> CKerbMachineObjects::CreateKerbInterface(
    int model, std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack, std::shared_ptr<C3DPositioningEngine> engine) {
  return CreateKerbControlInterface(model, std::move(stack), std::move(engine));
}

void RegisterKerbMachineObjects() { SetPavingMachineObjects(std::make_shared<CKerbMachineObjects>()); }

}  // namespace kavren
