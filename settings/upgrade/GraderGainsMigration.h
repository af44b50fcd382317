#pragma once
// The motor grader's 3D control gains, from the fixed-point byte tuning entries of
// Machine\Controls into double store keys below Machine.GNC.3DGraderGains (settings version
// 25000).

#include "settings/AppSettings.h"
#include "settings/upgrade/UpgradeScope.h"

// Upgrade step, on the program's key store; runs whatever the scope and always succeeds.
bool MigrateGraderGains(EUpgradeScope scope);

namespace migration {
// The same step on a given key store.
void MigrateGraderGains(store::CAppSettings& keyStore);
}  // namespace migration
