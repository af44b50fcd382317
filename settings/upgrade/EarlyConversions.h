#pragma once
// Conversions of settings stored by the oldest releases (version numbers 13 to 20) and the steps
// of the versioned upgrade from 20000 to 25210 that convert single registry values in place.
// Every step works on the registry by path; a missing key or value skips exactly the writes
// that depend on it, and every step returns true (there is nothing it could fail at as a
// whole). The scope argument is the upgrade's; which steps run for which scope is decided by the
// upgrade table.

#include "settings/upgrade/UpgradeScope.h"

// Old version numbers: 1 to 14.
bool UpgradeMachineTypeLayout(EUpgradeScope scope);
bool UpgradeBoltHoleDimensions(EUpgradeScope scope);
bool UpgradeControlledValves(EUpgradeScope scope);
bool UpgradeCommonApplicationSettings(EUpgradeScope scope);
// Up to 15, 16, 17 and 20.
bool UpgradeMastTopHeights(EUpgradeScope scope);
bool UpgradeOrientationIntervals(EUpgradeScope scope);
bool UpgradeOrientationIntervalLength(EUpgradeScope scope);
bool UpgradeBoomStickBucketCalibration(EUpgradeScope scope);

// The receiver-offset correction of the bolt-hole heights keeps each height's value from before
// the correction, so that an upgrade cut short and run again corrects from the same value
// instead of lowering twice. Called once the old-version steps are complete and stamped.
void DiscardBoltHoleHeightBackups();

// Versioned groups.
bool UpgradeQYJType(EUpgradeScope scope);                     // 20000
bool UpgradeValveModuleType(EUpgradeScope scope);             // 20000
bool UpgradeTerrainAndProductionStatus(EUpgradeScope scope);  // 20000
bool UpgradeFactoryFitOption(EUpgradeScope scope);            // 21000
bool UpgradeTargetCrossSlopeAdjustment(EUpgradeScope scope);  // 22000
bool UpgradeHalfBoomPivotWidth(EUpgradeScope scope);          // 23300
bool UpgradeAntennaVectorOffsets(EUpgradeScope scope);        // 23300
bool SplitDual3DHexMeasureup(EUpgradeScope scope);            // 23300
bool UpgradeValveInversion(EUpgradeScope scope);              // 23300
bool UpgradeSystemTypeSettings(EUpgradeScope scope);          // 24800
bool UpgradeMastMountingLocation(EUpgradeScope scope);        // 24800
bool UpgradeMeasureupMethod(EUpgradeScope scope);             // 24800
bool UpgradeLanguageSetting(EUpgradeScope scope);             // 25000
bool MoveAppSettingsKey(EUpgradeScope scope);                 // 25210
