/*
 * Turns the machine type, mast sensor and transfer mode into a ready position calculator in two
 * steps: a class name is chosen first, then that name selects the constructor. The dual, single
 * and 2D excavator classes return early with their own device parts, while the blade and transfer
 * classes go on to the shared blade setup. Settings are read during the build, so they must be in
 * place beforehand. The I/O manager reaches all this through a registered callback, which adds the
 * epoch tolerance for a guidance-only manager.
 */
#include "Kelvor/position/CalculatorFactory.h"

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/position/2DHexMachinePositionCalculator.h"
#include "Kelvor/position/BladeMachineCalculators.h"
#include "Kelvor/position/Dual3DHexMachinePositionCalculator.h"
#include "Kelvor/position/ExcavatorDeviceSet.h"
#include "Kelvor/position/PositionCalculatorSettings.h"
#include "Kelvor/position/ProgramNavigationCalculator.h"
#include "Kelvor/position/Single3DHexMachinePositionCalculator.h"
#include "Kelvor/position/TransferHexMeasureUpMachinePositionCalculator.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/trace/Trace.h"
#include "devices/controlbox/ControlBoxDeviceHandler.h"
#include "devices/iomanager/ControlsStateInterface.h"
#include "devices/iomanager/KelvorIOManager.h"
#include "gnc/NavigationCalculator.h"
#include "settings/schema/MachineCodes.h"

// The result depends on the arguments alone. CreateMachinePositionCalculator compares the returned
// text literally, so a changed spelling here must be changed there as well.
std::string GetPositionCalculatorClass(int machineType, bool measureUpTransfer, int mastSensorType) {
  switch (machineType) {
    case eGrader:
    case eMillerPlaner: return "CGraderMachinePositionCalculator";
    case eExcavator:
      // The transfer flag is tested before the mast and wins over it: an excavator in transfer
      // mode with a dual GNSS mast still gets the transfer calculator.
      if (measureUpTransfer) return "CTransferHexMeasureUpMachinePositionCalculator";
      if (mastSensorType == eDualGNSS) return "CDual3DHexMachinePositionCalculator";
      if (mastSensorType == eSingleGNSS || mastSensorType == eTotalStation)
        return "CSingle3DHexMachinePositionCalculator";
      return "C2DHexMachinePositionCalculator";
    case eBackhoeLoader:
      return measureUpTransfer ? "CTransferHexMeasureUpMachinePositionCalculator" : "C2DHexMachinePositionCalculator";
    default: return "CDozerMachinePositionCalculator";
  }
}

namespace {

// An excavator calculator with its device set, the GNSS settings of its receivers and the
// bench's settings.
template <class Calculator>
std::unique_ptr<CMachinePositionCalculator> MakeExcavatorCalculator(
    CMachinePositionCalculator::CCollaborators collaborators, bool twoReceivers, CDeviceHandlerList& list,
    std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack) {
  collaborators.gnss = ReadGNSSSettings(false, twoReceivers);
  collaborators.bench = ReadBenchServices();
  return std::make_unique<Calculator>(std::move(collaborators), nullptr,
                                      ReadExcavatorDeviceParts(&list, std::move(stack)));
}

}  // namespace

std::unique_ptr<CMachinePositionCalculator> CreateMachinePositionCalculator(
    int machineType, CControlsStateInterface* controls, CDeviceHandlerList& list,
    std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack, bool guidanceOnly, std::function<void(int pattern)> beep) {
  // Read once, because the value both picks the class and later tells the single-mast calculator
  // whether its source is a total station or GNSS.
  const int mastSensorType = GetMastSensorType();
  const std::string name = GetPositionCalculatorClass(machineType, IsTransferMeasureUpMode(), mastSensorType);
  CMachinePositionCalculator::CCollaborators collaborators;
  collaborators.pSettings = std::make_shared<CVerticalGuidanceSettings>();
  collaborators.beep = std::move(beep);
  // The controls state manager takes every position status (the stand-in takes none).
  collaborators.pControls = dynamic_cast<CPositionStatusReceiver*>(controls);
  // A guidance-only machine computes its cut and fill, at the blade's or the bucket's tips, and its
  // grade events through the navigation calculator.
  if (guidanceOnly && name != "CTransferHexMeasureUpMachinePositionCalculator") {
    // pOwnNavigation holds the object and pNavigation is a plain pointer to it, so the two must
    // travel together in the same collaborators.
    collaborators.pOwnNavigation = std::make_shared<CProgramNavigationCalculator>(controls);
    collaborators.pNavigation = collaborators.pOwnNavigation.get();
  }
  if (name == "CDual3DHexMachinePositionCalculator")
    return MakeExcavatorCalculator<CDual3DHexMachinePositionCalculator>(std::move(collaborators), true, list,
                                                                        std::move(stack));
  if (name == "C2DHexMachinePositionCalculator")
    return MakeExcavatorCalculator<C2DHexMachinePositionCalculator>(std::move(collaborators), false, list,
                                                                    std::move(stack));
  // Built without the helper template, since this constructor also takes the positioning source
  // and a stack for the broadcast.
  if (name == "CSingle3DHexMachinePositionCalculator") {
    collaborators.gnss = ReadGNSSSettings(false, false);
    collaborators.bench = ReadBenchServices();
    // The circle-fit broadcast goes through the control box's stack, like the device set's traffic.
    std::shared_ptr<CJ1939_Stack> broadcast = stack;
    // broadcast is copied beforehand because the same argument list moves stack, and C++ leaves
    // the order of evaluation open: passing stack itself could hand over an already emptied
    // pointer.
    return std::make_unique<CSingle3DHexMachinePositionCalculator>(
        std::move(collaborators), nullptr,
        mastSensorType == eTotalStation ? CSingle3DHexMachinePositionCalculator::eTotalStation
                                        : CSingle3DHexMachinePositionCalculator::eGNSS,
        std::move(broadcast), ReadExcavatorDeviceParts(&list, std::move(stack)));
  }
  // The receivers' heights follow the 3D bench on the blade machines too.
  collaborators.bench.benchHeightAdjustment = ReadBenchServices().benchHeightAdjustment;
  // The same facts give the receiver count, the calculator settings and a constructor argument, so
  // the three cannot disagree about the machine.
  const CStandardMachineFacts facts = ReadStandardMachineFacts();
  collaborators.gnss = ReadGNSSSettings(false, facts.IsTwoReceivers());
  const CStandardCalculatorSettings settings = ReadStandardCalculatorSettings(facts);
  CBladeMachineParts parts = ReadBladeMachineParts(controls, &list, std::move(stack));
  if (name == "CGraderMachinePositionCalculator")
    return std::make_unique<CGraderMachinePositionCalculator>(std::move(collaborators), facts, settings,
                                                              std::move(parts));
  if (name == "CDozerMachinePositionCalculator")
    return std::make_unique<CDozerMachinePositionCalculator>(std::move(collaborators), facts, settings,
                                                             std::move(parts));
  // stack was moved into the call that read the blade parts, so it is taken from parts.pStack
  // here. The two branches before this one move parts away but also return, which leaves it
  // intact.
  if (name == "CTransferHexMeasureUpMachinePositionCalculator")
    return std::make_unique<CTransferHexMeasureUpMachinePositionCalculator>(
        std::move(collaborators), &list, parts.pStack, ReadTransferDeviceSetConfig());
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceError},
                      "%s: no such calculator - no machine positions", name.c_str());
  return nullptr;
}

void RegisterPositionCalculatorFactory(std::function<void(int pattern)> beep) {
  // The callback keeps its own copy of beep and copies it again for each build, so one
  // registration can serve several builds.
  SetPositionCalculatorFactory(
      [beep](int machineType, CInnerManager& manager) -> std::unique_ptr<CProxyThreadedSubscriber<CIOManagerProxy>> {
        CKelvorControlBoxDeviceHandler* box = manager.GetControlBoxHandler();
        // Without a control box handler there is no stack to build on; the manager gets null, and
        // this call has added nothing to its handler list.
        if (!box) return nullptr;
        auto* guidanceOnly = dynamic_cast<CKelvorIOManager*>(&manager);
        std::unique_ptr<CMachinePositionCalculator> calculator =
            CreateMachinePositionCalculator(machineType, manager.GetControls(), manager.GetDeviceHandlers(),
                                            box->GetSharedStack(), guidanceOnly != nullptr, beep);
        // The guidance-only manager's late-right-receiver allowance widens the calculator's
        // missed-epoch check.
        if (calculator && guidanceOnly) calculator->SetEpochToleranceFlag(guidanceOnly->AllowsLateGPSRight());
        return calculator;
      });
}

void UnregisterPositionCalculatorFactory() { SetPositionCalculatorFactory(nullptr); }
