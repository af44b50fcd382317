/*
 * Two constant tables list the program's threaded modules, one row per module with its identifier,
 * a name as text and the gate that stands for its condition. A separate function picks a
 * production report mask from the machine type and a setting, and uses neither table.
 */
#include "Kelvor/app/ThreadedModuleTable.h"

#include "settings/schema/MachineCodes.h"

using G = EModuleGate;
using M = EModule;

// The bound is written out, so a fourth row without a new bound fails to compile, while a removed
// row would leave a zero-filled one at the end.
const SThreadedModuleRow kPersistentModuleRows[3] = {
    {M::eMachineConnection, "CZOLKMachineConnection", G::eOfficeLinkThreads},
    {M::eUSBDataSync, "USBDataSync::CUSBDataSyncThread", G::eControlBox2Or3},
    {M::eIOManager, "CIOManager", G::eAlways},
};

// Five rows have a gate other than eAlways. The remote access row shares eOfficeLinkThreads with
// the machine connection row above, so a change to that gate's meaning touches both tables.
const SThreadedModuleRow kNormalModuleRows[26] = {
    {M::ePlayback, "CPlaybackThread", G::eDemonstrationMode},
    {M::eCoverageRenderer, "CCoverageRenderer", G::eAlways},
    {M::eProductionReporting, "CProductionReportingThread", G::eThreeDPosition},
    {M::eNMEAInterface, "CNMEAInterfaceThread", G::eNMEAInterface},
    {M::eSnowMobileInterface, "CSnowMobileInterfaceThread", G::eAlways},
    {M::ePlanViewMap, "CPlanViewMap", G::eAlways},
    {M::eStandaloneCrossSectionView, "CStandaloneCrossSectionView", G::eAlways},
    {M::eStandaloneProfileView, "CStandaloneProfileView", G::eAlways},
    {M::eSplitCrossSectionView, "CSplitCrossSectionView", G::eAlways},
    {M::eSplitProfileView, "CSplitProfileView", G::eAlways},
    {M::eLevelView, "CLevelView", G::eAlways},
    {M::eAvoidanceZones, "CAvoidanceZones", G::eAlways},
    {M::ePagingManager, "CPagingManager", G::eAlways},
    {M::eLinework, "CLWKReaderThread", G::eAlways},
    {M::eNavigationProcessor, "CKelvorNavigationProcessor", G::eAlways},
    {M::eCoverageProcessor, "CCoverageProcessor", G::eAlways},
    {M::ePointStoreProcessor, "CPointStoreProcessor", G::eAlways},
    {M::eRemoteAccessManager, "CRASManager", G::eOfficeLinkThreads},
    {M::eNormalAlignmentSearch, "CNormalAlignmentBackgroundSearchThread", G::eAlways},
    {M::eMasterAlignmentSearch, "CMasterAlignmentBackgroundSearchThread", G::eAlways},
    {M::eGenericBackgroundSearch, "CGenericBackgroundSearchThread", G::eAlways},
    {M::eLightbar, "CLightbarModule", G::eLightbarFitted},
    {M::eThreadedWorker, "CThreadedWorker", G::eAlways},
    {M::eFTPManager, "CFTPManagerThread", G::eAlways},
    {M::eWebFrontEnd, "CKelvorwwwThread", G::eAlways},
    {M::eSystemMonitor, "CKelvorSystemMonitorModule", G::eAlways},
};

// The setting counts only for the compactor family: another machine type with setting 2 still gets
// 3.
DWORD GetProductionReportMask(BYTE machineType, BYTE intelligentCompactionSetting) {
  const bool compactor = IsCompactorFamilyType(machineType);
  if (compactor && intelligentCompactionSetting == 1) return 0x67F;
  // Setting 2 keeps the bits of setting 1 and adds 0x800: 0x67F + 0x800 = 0xE7F.
  if (compactor && intelligentCompactionSetting == 2) return 0xE7F;
  // Also reached by a compactor whose setting is 0 or above 2. Both bits of 3 are in the larger
  // masks too.
  return 3;
}
