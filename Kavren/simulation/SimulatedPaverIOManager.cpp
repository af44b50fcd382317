#include "Kavren/simulation/SimulatedPaverIOManager.h"

#include "Kavren/io/IOManager.h"
#include "Kavren/paver/PaverMachineObjects.h"
#include "Kavren/paver/PaverSensorSet.h"
#include "Kavren/settings/PavingKeys.h"
#include "SharedLib/log/ProgramLog.h"

namespace kavren::simulation {
namespace {

// The paver's objects, with the sensor set's total station taking the peer's readings.
class CSimulatedPaverObjects final : public CPaverMachineObjects {
 public:
  CSimulatedPaverObjects(std::shared_ptr<CPavingMachineObjects> others, std::shared_ptr<CSimulatedPaver> paver)
      : CPaverMachineObjects(std::move(others)), m_pPaver(std::move(paver)) {}

  std::shared_ptr<C3DSensorSet> CreateSensorSet(int machineType, std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack,
                                                std::shared_ptr<CCANFrameRouter> rawRouter,
                                                CPositionProcessingHandler* handler) override {
    if (machineType != ePaver)
      return CPaverMachineObjects::CreateSensorSet(machineType, std::move(stack), std::move(rawRouter), handler);
    // The peer hands the target readings over itself: of the J1939 bus's handlers the set gets
    // only the mast tilt sensors', which the peer plays on the bus. The others' silent devices
    // would otherwise report no data between the peer's readings.
    auto paver = std::make_shared<CPaverSensorSet>(handler);
    paver->CreateDeviceHandlers(nullptr, std::move(rawRouter));
    paver->CreateTiltSensorHandlers(std::move(stack));
    WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo}, "Created the simulated paver's sensor set");
    m_pPaver->AttachSensorSet(paver);
    return paver;
  }

 private:
  std::shared_ptr<CSimulatedPaver> m_pPaver;
};

}  // namespace

SSimulatedPaverModules CreateSimulatedPaverIOManager(HANDLE startEvent, const CIOManagerCommandLine& commandLine,
                                                     std::shared_ptr<CPavingMachineObjects> others) {
  CIOManagerOptions options;
  options.programVersion = commandLine.programVersion;
  options.minorVersion = commandLine.minorVersion;
  options.controlBoxSerial = GetControlBoxSerial().m_strSerial;
  ReadIOManagerSettings(options);
  auto machineBus = std::make_shared<CSimulatedPaverPort>(0);
  auto rawBus = std::make_shared<CSimulatedPaverPort>(1);
  SSimulatedPaverModules modules;
  modules.m_pPaver = std::make_shared<CSimulatedPaver>(machineBus, rawBus);
  auto objects = std::make_shared<CSimulatedPaverObjects>(std::move(others), modules.m_pPaver);
  modules.m_pIOManager = std::make_shared<CIOManager>(
      startEvent, std::move(options),
      [machineBus, rawBus](const HW::CCANPortDescription& description) -> std::shared_ptr<HW::CCAN_PortBase> {
        return description.portNumber == 0 ? std::shared_ptr<HW::CCAN_PortBase>(machineBus)
                                           : std::shared_ptr<HW::CCAN_PortBase>(rawBus);
      },
      std::move(objects));
  return modules;
}

}  // namespace kavren::simulation
