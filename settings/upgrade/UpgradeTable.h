#pragma once
// The upgrade steps of this release in the order they run: the groups by version and the
// fall-through chain of the oldest version numbers.

#include "settings/upgrade/UpgradeSteps.h"

UpgradeStepTable MakeRegistryUpgradeSteps();
EarlyUpgradeStepTable MakeEarlyUpgradeSteps();

// Run once the old-version steps are complete and the tree is stamped past them: drops what
// those steps kept only to be able to run again.
void FinishEarlyUpgrade();
