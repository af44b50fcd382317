#pragma once
// The paving I/O manager on the simulated paver (the "-3dtraining" start): both CAN ports are the
// simulated buses of CSimulatedPaver, so no adapter is opened and every control output the
// program sends is counted and dropped; the paver's machine objects are built as on a real paver,
// and the sensor set's total-station handler is attached to the peer when the set is made.

#include <memory>

#include "Kavren/io/IOManagerModule.h"
#include "Kavren/simulation/SimulatedPaver.h"

namespace kavren {
class CPavingMachineObjects;
}

namespace kavren::simulation {

struct SSimulatedPaverModules {
  std::shared_ptr<CThreadedModule> m_pIOManager;
  std::shared_ptr<CSimulatedPaver> m_pPaver;
};

// On the UI thread while the modules are made, after the settings are loaded. `others` builds
// the objects of every machine type but the paver (the kerb-and-gutter machine's builder).
SSimulatedPaverModules CreateSimulatedPaverIOManager(HANDLE startEvent, const CIOManagerCommandLine& commandLine,
                                                     std::shared_ptr<CPavingMachineObjects> others);

}  // namespace kavren::simulation
