#include "Kelvor/position/CalculatorFactory.h"

#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/position/BladeMachineCalculators.h"
#include "SharedLib/trace/Trace.h"
#include "devices/controlbox/ControlBoxDeviceHandler.h"
#include "devices/iomanager/KelvorIOManager.h"

std::string GetPositionCalculatorClass(int machineType, bool measureUpTransfer, int mastSensorType) {
  switch (machineType) {
    case 24:  // grader
    case 36:  // milling machine
      return "CGraderMachinePositionCalculator";
    case 25:  // excavator
      if (measureUpTransfer) return "CTransferHexMeasureUpMachinePositionCalculator";
      if (mastSensorType == 1) return "CDual3DHexMachinePositionCalculator";
      if (mastSensorType == 2 || mastSensorType == 3) return "CSingle3DHexMachinePositionCalculator";
      return "C2DHexMachinePositionCalculator";
    case 37:  // backhoe loader
      return measureUpTransfer ? "CTransferHexMeasureUpMachinePositionCalculator" : "C2DHexMachinePositionCalculator";
    default: return "CDozerMachinePositionCalculator";
  }
}

std::unique_ptr<CMachinePositionCalculator> CreateMachinePositionCalculator(
    int machineType, CControlsStateManager* controls, CDeviceHandlerList& list,
    std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack) {
  const std::string name = GetPositionCalculatorClass(machineType, false, GetMastSensorType());
  CMachinePositionCalculator::CCollaborators collaborators;
  const CStandardMachineFacts facts = ReadStandardMachineFacts();
  const CStandardCalculatorSettings settings = ReadStandardCalculatorSettings(facts);
  CBladeMachineParts parts = ReadBladeMachineParts(controls, &list, std::move(stack));
  if (name == "CGraderMachinePositionCalculator")
    return std::make_unique<CGraderMachinePositionCalculator>(std::move(collaborators), facts, settings,
                                                              std::move(parts));
  if (name == "CDozerMachinePositionCalculator")
    return std::make_unique<CDozerMachinePositionCalculator>(std::move(collaborators), facts, settings,
                                                             std::move(parts));
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo}, "%s: not built yet - no machine positions",
                      name.c_str());
  return nullptr;
}

void RegisterPositionCalculatorFactory() {
  SetPositionCalculatorFactory(
      [](int machineType, CInnerManager& manager) -> std::unique_ptr<CProxyThreadedSubscriber<CIOManagerProxy>> {
        CKelvorControlBoxDeviceHandler* box = manager.GetControlBoxHandler();
        if (!box) return nullptr;
        return CreateMachinePositionCalculator(machineType, manager.GetControls(), manager.GetDeviceHandlers(),
                                               box->GetSharedStack());
      });
}

void UnregisterPositionCalculatorFactory() { SetPositionCalculatorFactory(nullptr); }
