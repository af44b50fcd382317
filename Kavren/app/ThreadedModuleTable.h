#pragma once
// The paving program's threaded modules in creation order, each with what decides whether it is
// created: the machine type (Machine.MachineType), the memory-test mode and, for the lightbar,
// Machine.Paver.Lightbars.LightbarType. Every module is a normal one: the whole set is stopped and
// created again after a configuration change.
//
// The grade program's table (Kelvor/app/ThreadedModuleTable.h) holds other modules, gated by its
// own settings, and keeps three persistent modules that live through configuration changes.

#include <vector>

namespace kavren {

enum class EPavingModule {
  eIOManager,
  eDesignLoader,
  ePlanViewMap,
  eProfileView,
  eCrossSectionView,
  ePagingManager,
  eNavigationProcessor,
  eLightbar,
  eThreadedWorker,
  eBestElementSearch,
  eStationing,
  eSystemMonitor,
};

enum class EPavingModuleGate {
  eAlways,             // also in memory-test mode
  eNotMemoryTest,      // every machine type
  eKerbAndGutter,      // machine type 0, not in memory-test mode
  ePaver,              // machine type 1, not in memory-test mode
  ePaverWithLightbar,  // a paver with a lightbar type set
};

struct SPavingModuleRow {
  EPavingModule m_module;
  const char* m_pszClass;
  EPavingModuleGate m_gate;
};

extern const SPavingModuleRow kPavingModuleRows[12];

// What the gates are decided by, read once per creation of the set.
struct SPavingModuleFacts {
  int m_nMachineType = 0;
  bool m_bMemoryTest = false;
  int m_nLightbarType = 0;
};

bool IsModuleWanted(EPavingModuleGate gate, const SPavingModuleFacts& facts);
// The rows to create for the facts, in creation order.
std::vector<const SPavingModuleRow*> SelectModuleRows(const SPavingModuleFacts& facts);

}  // namespace kavren
