#pragma once
// The grade program's threaded modules in creation order, each with the setting that decides
// whether it is created. Persistent modules live for the whole run; normal modules are deleted
// and created again after every configuration change.
//
// The paving program's table (Kavren/app/ThreadedModuleTable.h) holds other modules, gated by its
// machine type and the memory-test mode, and has no persistent modules.

#include <cstddef>

#include "host/win/WinTypes.h"

enum class EModuleGate {
  eAlways,
  eDemonstrationMode,  // the application's demonstration mode was on at start
  eThreeDPosition,     // Machine\Application\MastSensorType is 1, 2 or 3
  eNMEAInterface,      // Common\NMEAInterface\InterfaceStatus
  eOfficeLinkThreads,  // Machine\Application\ZOLKThreadsEnabled
  eLightbarFitted,     // Machine\Application\Lightbar is not 0
  eControlBox2Or3,
};

enum class EModule {
  eMachineConnection,
  eUSBDataSync,
  eIOManager,
  ePlayback,
  eCoverageRenderer,
  eProductionReporting,
  eNMEAInterface,
  eSnowMobileInterface,
  ePlanViewMap,
  eStandaloneCrossSectionView,
  eStandaloneProfileView,
  eSplitCrossSectionView,
  eSplitProfileView,
  eLevelView,
  eAvoidanceZones,
  ePagingManager,
  eLinework,
  eNavigationProcessor,
  eCoverageProcessor,
  ePointStoreProcessor,
  eRemoteAccessManager,
  eNormalAlignmentSearch,
  eMasterAlignmentSearch,
  eGenericBackgroundSearch,
  eLightbar,
  eThreadedWorker,
  eFTPManager,
  eWebFrontEnd,
  eSystemMonitor,
};

struct SThreadedModuleRow {
  EModule m_module;
  const char* m_pszClass;
  EModuleGate m_gate;
};

// What some modules are constructed with, read once per batch.
struct SModuleArguments {
  bool m_bThreeDPosition = false;
  bool m_bLAGuidance = false;
  bool m_bVerbosePagingLogging = false;
  DWORD m_dwReportMask = 3;
};

extern const SThreadedModuleRow kPersistentModuleRows[3];
extern const SThreadedModuleRow kNormalModuleRows[26];

// The production report mask: 0x67F for the first intelligent compaction variant, 0xE7F for the
// second, else 3. Only soil (32) and asphalt (39) compactors have a variant.
DWORD GetProductionReportMask(BYTE machineType, BYTE intelligentCompactionSetting);
