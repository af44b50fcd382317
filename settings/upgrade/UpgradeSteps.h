#pragma once
// The steps of the settings version upgrade and their tables, as the upgrade table makes them and
// the upgrader (RegistryUpgrader.h) runs them.

#include <functional>
#include <vector>

#include "host/win/WinTypes.h"
#include "settings/upgrade/UpgradeScope.h"

constexpr int kRegistryVersionCount = 11;

// One step of a group; false when it could not do its work.
struct CUpgradeStep {
  const char* name;
  std::function<bool(EUpgradeScope)> run;
};
// The steps of each group, by table index 1 to 11 (entry 0 unused).
using UpgradeStepTable = std::vector<std::vector<CUpgradeStep>>;
// One step of the chain of the oldest version numbers (1 to 20): it runs for every stored
// version up to lastEntryVersion, when the scope covers the settings it touches.
struct CEarlyUpgradeStep {
  enum ESettings { eMachine, eCommon };
  DWORD lastEntryVersion;
  ESettings settings;
  CUpgradeStep step;
};
using EarlyUpgradeStepTable = std::vector<CEarlyUpgradeStep>;
