#pragma once
// The move of the excavator circle-fit tuning, the general vertical-guidance settings, the 2D
// benching points, the excavator's 2D depth and slope memories and the information-screen lines
// from typed registry entries into store keys (settings version 24800).

#include "settings/AppSettings.h"
#include "settings/upgrade/UpgradeScope.h"

// Upgrade step, on the program's key store; runs whatever the scope and always succeeds.
bool MigrateGuidanceAndDisplaySettings(EUpgradeScope scope);

namespace migration {
// The same step on a given key store.
void MigrateGuidanceAndDisplaySettings(store::CAppSettings& keyStore);
}  // namespace migration
