/*
 * Builds the upgrade's work list as plain data: one table of step groups indexed by version
 * position, and one flat chain for the oldest version numbers. Both wrap functions from the
 * conversion and migration headers through the same macro. Making a table runs no step; the caller
 * runs them later and passes the scope. The order of rows is the order of execution, so moving a
 * row changes the upgrade itself.
 */
#include "settings/upgrade/UpgradeTable.h"

#include "settings/upgrade/EarlyConversions.h"
#include "settings/upgrade/EntryConversions.h"
#include "settings/upgrade/ExcavatorMigration.h"
#include "settings/upgrade/GraderGainsMigration.h"
#include "settings/upgrade/GuidanceMigration.h"
#include "settings/upgrade/StoreKeyMigration.h"

// The name text is taken from the function's own identifier, so renaming a step function also
// changes the name that the table tests compare.
#define UPGRADE_STEP(name) (CUpgradeStep{#name, name})

UpgradeStepTable MakeRegistryUpgradeSteps() {
  // One entry more than there are versions, so that a version's position is used directly as the
  // index. Entries not assigned below stay empty lists, and a loop over them simply does nothing.
  UpgradeStepTable steps(kRegistryVersionCount + 1);
  // Index by position in the version table: 1 is 20000 ... 11 is 25210. 6 (24000) and 9 (24900)
  // have no steps.
  steps[1] = {
      UPGRADE_STEP(UpgradeQYJType),
      UPGRADE_STEP(UpgradeValveModuleType),
      UPGRADE_STEP(UpgradeTerrainAndProductionStatus),
  };
  steps[2] = {
      UPGRADE_STEP(RenameCommonEntries),
      UPGRADE_STEP(UpgradeRadioNetworkSettings),
      UPGRADE_STEP(UpgradeFactoryFitOption),
  };
  steps[3] = {
      UPGRADE_STEP(UpgradeTargetCrossSlopeAdjustment),
  };
  steps[4] = {
      UPGRADE_STEP(UpgradeHalfBoomPivotWidth),
      UPGRADE_STEP(UpgradeAntennaVectorOffsets),
      UPGRADE_STEP(SplitDual3DHexMeasureup),
      UPGRADE_STEP(UpgradeValveInversion),
  };
  steps[5] = {
      UPGRADE_STEP(UpgradeWirelessCommsSettings),
      UPGRADE_STEP(UpgradeLightbarSetting),
  };
  steps[7] = {
      UPGRADE_STEP(UpgradeNMEABaudRate),
  };
  steps[8] = {
      UPGRADE_STEP(MigrateGuidanceAndDisplaySettings),
      UPGRADE_STEP(MigrateInfoscreenSettings),
      UPGRADE_STEP(UpgradeSystemTypeSettings),
      UPGRADE_STEP(UpgradeMastMountingLocation),
      UPGRADE_STEP(UpgradeMeasureupMethod),
      UPGRADE_STEP(RenameLaserCatcherLengths),
  };
  steps[10] = {
      UPGRADE_STEP(MigrateTargetID),
      UPGRADE_STEP(MigrateHexDimensionSettings),
      UPGRADE_STEP(MigrateValveSpeeds),
      UPGRADE_STEP(MigrateGraderGains),
      UPGRADE_STEP(UpgradeLanguageSetting),
  };
  steps[11] = {
      UPGRADE_STEP(MigrateHexAndKV635Settings),
      UPGRADE_STEP(MigrateUnitsSettings),
      UPGRADE_STEP(MoveAppSettingsKey),
  };
  return steps;
}

// The highest versions must not decrease down the list, because a version runs an unbroken tail of
// it. Stored version 14 runs all nine rows, 16 starts at UpgradeOrientationIntervals and runs
// four, 18 runs only the two rows of 20, and 21 runs none.
EarlyUpgradeStepTable MakeEarlyUpgradeSteps() {
  using S = CEarlyUpgradeStep;
  // Highest stored version that runs the step, whose settings it touches, the step. A version
  // runs every row from the first whose highest version it does not exceed.
  return {
      S{14, S::eMachine, UPGRADE_STEP(UpgradeMachineTypeLayout)},
      S{14, S::eMachine, UPGRADE_STEP(UpgradeBoltHoleDimensions)},
      S{14, S::eMachine, UPGRADE_STEP(UpgradeControlledValves)},
      S{14, S::eCommon, UPGRADE_STEP(UpgradeCommonApplicationSettings)},
      S{15, S::eMachine, UPGRADE_STEP(UpgradeMastTopHeights)},
      S{16, S::eMachine, UPGRADE_STEP(UpgradeOrientationIntervals)},
      S{17, S::eMachine, UPGRADE_STEP(UpgradeOrientationIntervalLength)},
      S{20, S::eMachine, UPGRADE_STEP(UpgradeValveCalibrationTables)},
      S{20, S::eMachine, UPGRADE_STEP(UpgradeBoomStickBucketCalibration)},
  };
}

// The backups let the chain start over after an interruption. Dropping them before the tree is
// stamped would leave a repeated run without them.
void FinishEarlyUpgrade() { DiscardBoltHoleHeightBackups(); }
