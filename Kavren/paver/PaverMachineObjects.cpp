/*
 * Builds the engine, sensor set and control-system interface when the machine type is ePaver and
 * passes other types to the builder held in m_pOthers. RegisterPaverMachineObjects wraps the
 * earlier builder in this one and installs the result, so a request meets the paver's builder
 * first and reaches the other by forwarding. Kerb interfaces are forwarded too, through the other
 * builder's general entry point.
 */
#include "Kavren/paver/PaverMachineObjects.h"

#include "Kavren/paver/LevelingInterfaces.h"
#include "Kavren/paver/PaverEngine.h"
#include "Kavren/paver/PaverSensorSet.h"
#include "Kavren/settings/PavingKeys.h"
#include "SharedLib/trace/Trace.h"

namespace kavren {

namespace {

// Sends the kerb-and-gutter calls on to the builder that was there before.
class CForwardingObjects : public CPavingMachineObjects {
 public:
  // Asks through the general creation call with the kerb type, so the other builder makes its own
  // choice by model. The control interface is 0 and the raw router null, as neither is available
  // here.
  static std::shared_ptr<CControlSystemInterface> Kerb(CPavingMachineObjects& others, int model,
                                                       std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack,
                                                       std::shared_ptr<C3DPositioningEngine> engine) {
    return others.CreateControlSystemInterface(eKerbAndGutterMachine, model, 0, std::move(stack), nullptr,
                                               std::move(engine));
  }
};

}  // namespace

CPaverMachineObjects::CPaverMachineObjects(std::shared_ptr<CPavingMachineObjects> others)
    : m_pOthers(others ? std::move(others) : std::make_shared<CPavingMachineObjects>()) {}

std::shared_ptr<C3DPositioningEngine> CPaverMachineObjects::CreateEngine(int machineType) {
  if (machineType != ePaver) return m_pOthers->CreateEngine(machineType);
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo}, "Created the paver positioning engine");
  return std::make_shared<CPaverPositioningEngine>();
}

std::shared_ptr<C3DSensorSet> CPaverMachineObjects::CreateSensorSet(
    int machineType, std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack, std::shared_ptr<CCANFrameRouter> rawRouter,
    CPositionProcessingHandler* handler) {
  if (machineType != ePaver)
    return m_pOthers->CreateSensorSet(machineType, std::move(stack), std::move(rawRouter), handler);
  auto set = std::make_shared<CPaverSensorSet>(handler);
  // Runs after construction because the set's constructor reads which masts are in use, and that
  // decides which tilt sensor handlers are created.
  set->CreateDeviceHandlers(std::move(stack), std::move(rawRouter));
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo}, "Created the paver sensor set");
  return set;
}

std::shared_ptr<CControlSystemInterface> CPaverMachineObjects::CreateKerbInterface(
    int model, std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack, std::shared_ptr<C3DPositioningEngine> engine) {
  return CForwardingObjects::Kerb(*m_pOthers, model, std::move(stack), std::move(engine));
}

std::shared_ptr<CControlSystemInterface> CPaverMachineObjects::CreatePaverInterface(
    int controlInterface, std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack,
    std::shared_ptr<CCANFrameRouter> rawRouter, std::shared_ptr<C3DPositioningEngine> engine) {
  const TraceHandle info{GetDefaultTraceCategory(), eTraceInfo};
  // Every number other than eLedraMatic ends at the Ostrem interface below, which is handed the
  // number itself.
  if (controlInterface == eLedraMatic) {
    WriteTraceIfEnabled(info, "Created the LedraMatic control-system interface");
    return std::make_shared<CLedraMaticControlSystemInterface>(std::move(stack), std::move(rawRouter),
                                                               std::move(engine));
  }
  WriteTraceIfEnabled(info, "Created the Ostrem control-system interface");
  return std::make_shared<COstremControlSystemInterface>(controlInterface, std::move(stack), std::move(engine));
}

void RegisterPaverMachineObjects(std::shared_ptr<CPavingMachineObjects> others) {
  SetPavingMachineObjects(std::make_shared<CPaverMachineObjects>(std::move(others)));
}

}  // namespace kavren
