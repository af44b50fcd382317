/*
 * Keeps the fixed table of threaded modules and picks from it the rows that suit a machine.
 * SelectModuleRows walks the table from top to bottom and asks IsModuleWanted about each row's
 * gate, so the table's order becomes the creation order. Nothing is created here and no state is
 * kept: the same facts give the same rows.
 */
#include "Kavren/app/ThreadedModuleTable.h"

namespace kavren {

using G = EPavingModuleGate;
using M = EPavingModule;

// The size is written here and in the header, and both must change with the number of rows. With
// 12 kept and a row taken out, the last element would be zeroed: eIOManager, a null class name and
// eAlways, which every selection would include.
const SPavingModuleRow kPavingModuleRows[12] = {
    {M::eIOManager, "CIOManager", G::eNotMemoryTest},
    {M::eDesignLoader, "CDesignLoaderThread", G::eAlways},
    {M::ePlanViewMap, "CPlanViewMap", G::eNotMemoryTest},
    {M::eProfileView, "CProfileView", G::eKerbAndGutter},
    {M::eCrossSectionView, "CCrossSectionView", G::ePaver},
    {M::ePagingManager, "CPagingManager", G::ePaver},
    {M::eNavigationProcessor, "CKavrenNavigationProcessor", G::ePaver},
    {M::eLightbar, "CLightbarThread", G::ePaverWithLightbar},
    {M::eThreadedWorker, "CThreadedWorker", G::eNotMemoryTest},
    {M::eBestElementSearch, "CBestGuidableElementsSearchThread", G::eNotMemoryTest},
    {M::eStationing, "CStationingAndMAOffsetCalculatorThread", G::eNotMemoryTest},
    {M::eSystemMonitor, "CSystemMonitorModule", G::eAlways},
};

// Machine types other than 0 and 1 pass neither machine gate: type 2 gets only the eAlways and
// eNotMemoryTest modules.
bool IsModuleWanted(EPavingModuleGate gate, const SPavingModuleFacts& facts) {
  switch (gate) {
    case G::eAlways: return true;
    case G::eNotMemoryTest: return !facts.m_bMemoryTest;
    case G::eKerbAndGutter: return !facts.m_bMemoryTest && facts.m_nMachineType == 0;
    case G::ePaver: return !facts.m_bMemoryTest && facts.m_nMachineType == 1;
    // The lightbar type counts only on a paver: type 1 with lightbar 0 fails here, and so does
    // type 0 with lightbar 1.
    case G::ePaverWithLightbar: return !facts.m_bMemoryTest && facts.m_nMachineType == 1 && facts.m_nLightbarType != 0;
  }
  // Reached only by a gate value outside the enumeration, whose module is then left out.
  return false;
}

// The pointers lead into the static table, so they stay valid after the call and the caller must
// not delete them.
std::vector<const SPavingModuleRow*> SelectModuleRows(const SPavingModuleFacts& facts) {
  std::vector<const SPavingModuleRow*> rows;
  for (const SPavingModuleRow& row : kPavingModuleRows)
    if (IsModuleWanted(row.m_gate, facts)) rows.push_back(&row);
  return rows;
}

}  // namespace kavren
