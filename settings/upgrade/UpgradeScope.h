#pragma once
// Which settings a step of the settings version upgrade covers; the steps take it from the
// upgrader that runs them.

enum EUpgradeScope {
  eUpgradeMachine = 0,  // below "Machine" and "Operation"
  eUpgradeCommon = 1,   // below "Common"
  eUpgradeAll = 2,
};
