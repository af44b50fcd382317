/*
 * Chooses which machine objects the I/O manager works with and holds the one factory that makes
 * them for the whole program. The factory here checks the numbers from the settings, logs, and
 * returns null everywhere; a derived factory, registered through SetPavingMachineObjects, supplies
 * real objects. It has to be registered before the I/O manager asks for its objects. Callers must
 * be ready for null from every create call.
 */
#include "Kavren/io/MachineObjects.h"

#include "Kavren/io/ControlSystemInterface.h"
#include "Kavren/position/PositioningEngine.h"
#include "Kavren/position/SensorSet.h"
#include "SharedLib/trace/Trace.h"

namespace kavren {

namespace {

// Made on first use, so it works whatever the order of static initialisation. It returns the
// pointer by reference so that the setter can replace it, and it is never left null.
std::shared_ptr<CPavingMachineObjects>& Registered() {
  static std::shared_ptr<CPavingMachineObjects> objects = std::make_shared<CPavingMachineObjects>();
  return objects;
}

TraceHandle Level(LONG level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

// Logs the unknown type itself, so callers add their own line only when it returns true. Type 7
// therefore gives one error and no "is built" warning.
bool IsKnownMachineType(int machineType) {
  if (machineType == 0 || machineType == 1) return true;
  WriteTraceIfEnabled(Level(eTraceError), "Unknown MachineType=%d", machineType);
  return false;
}

void LogNotBuilt(const char* what, int machineType) {
  WriteTraceIfEnabled(Level(eTraceWarning), "No %s is built for MachineType=%d", what, machineType);
}

}  // namespace

std::shared_ptr<C3DPositioningEngine> CPavingMachineObjects::CreateEngine(int machineType) {
  if (IsKnownMachineType(machineType)) LogNotBuilt("positioning engine", machineType);
  return nullptr;
}

std::shared_ptr<C3DSensorSet> CPavingMachineObjects::CreateSensorSet(int machineType,
                                                                     std::shared_ptr<CJ1939_ControlBoxHandlerStack>,
                                                                     std::shared_ptr<CCANFrameRouter>,
                                                                     CPositionProcessingHandler*) {
  if (IsKnownMachineType(machineType)) LogNotBuilt("sensor set", machineType);
  return nullptr;
}

std::shared_ptr<CControlSystemInterface> CPavingMachineObjects::CreateControlSystemInterface(
    int machineType, int kerbMachineModel, int paverControlInterface,
    std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack, std::shared_ptr<CCANFrameRouter> rawRouter,
    std::shared_ptr<C3DPositioningEngine> engine) {
  if (machineType == 0) {
    // Model 0 is valid here, whereas paver interface 0 below is not: that range starts at 1.
    if (kerbMachineModel >= 0 && kerbMachineModel <= 3)
      return CreateKerbInterface(kerbMachineModel, std::move(stack), std::move(engine));
    WriteTraceIfEnabled(Level(eTraceError), "Unknown MachineModel=%d", kerbMachineModel);
    return nullptr;
  }
  if (machineType == 1) {
    if (paverControlInterface >= 1 && paverControlInterface <= 3)
      return CreatePaverInterface(paverControlInterface, std::move(stack), std::move(rawRouter), std::move(engine));
    WriteTraceIfEnabled(Level(eTraceError), "Unknown Paver 2D control type=%d", paverControlInterface);
    return nullptr;
  }
  // Both known types have returned by now, so this is reached by unknown ones only.
  WriteTraceIfEnabled(Level(eTraceError), "Unknown MachineType=%d", machineType);
  return nullptr;
}

// Reached only with a model already checked to be 0 to 3.
std::shared_ptr<CControlSystemInterface> CPavingMachineObjects::CreateKerbInterface(
    int, std::shared_ptr<CJ1939_ControlBoxHandlerStack>, std::shared_ptr<C3DPositioningEngine>) {
  LogNotBuilt("control-system interface", 0);
  return nullptr;
}

std::shared_ptr<CControlSystemInterface> CPavingMachineObjects::CreatePaverInterface(
    int, std::shared_ptr<CJ1939_ControlBoxHandlerStack>, std::shared_ptr<CCANFrameRouter>,
    std::shared_ptr<C3DPositioningEngine>) {
  LogNotBuilt("control-system interface", 1);
  return nullptr;
}

// The reference stays good only while that factory is registered or held elsewhere.
CPavingMachineObjects& GetPavingMachineObjects() { return *Registered(); }

void SetPavingMachineObjects(std::shared_ptr<CPavingMachineObjects> objects) {
  // Null puts the default factory back, which keeps the dereference in the getter valid.
  Registered() = objects ? std::move(objects) : std::make_shared<CPavingMachineObjects>();
}

}  // namespace kavren
