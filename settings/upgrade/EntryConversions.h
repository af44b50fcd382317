#pragma once
// Upgrade steps that keep settings as registry values but rename, resize or move them. Each
// works on the registry by path and returns true; a missing old value is skipped (a rename
// logs its warning for it).

#include "settings/upgrade/UpgradeScope.h"

bool RenameCommonEntries(EUpgradeScope scope);            // 21000
bool UpgradeRadioNetworkSettings(EUpgradeScope scope);    // 21000
bool UpgradeWirelessCommsSettings(EUpgradeScope scope);   // 23450
bool UpgradeLightbarSetting(EUpgradeScope scope);         // 23450
bool UpgradeNMEABaudRate(EUpgradeScope scope);            // 24300
bool RenameLaserCatcherLengths(EUpgradeScope scope);      // 24800
// Old version numbers 1 to 20: the left and right valve tables of Machine\Controls move into the
// per-module valve calibration store below Operation\ValveCal.
bool UpgradeValveCalibrationTables(EUpgradeScope scope);
