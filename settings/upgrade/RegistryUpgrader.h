#pragma once
// The settings version upgrade. At start-up and when a configuration file is restored the stored
// version ("Version" below "Common", settings/RegistryVersion.h) is checked against this
// release's; an older tree is upgraded group by group, oldest first, and stamped once at the end.

#include <string>
#include <vector>

#include "host/win/WinTypes.h"
#include "settings/RegistryVersion.h"
#include "settings/upgrade/UpgradeSteps.h"

// Fills the table of versions, indices 1 to 11 (20000 ... 25210).
void InitialiseRegistryVersions();
DWORD GetRegistryVersion(int index);

// The product and manufacturer names written to "Product" and "Manufacturer" below "Common".
void SetRegistryProductIdentity(const std::string& product, const std::string& manufacturer);

// Results of CheckRegistryVersion.
enum ERegistryVersionCheck : DWORD {
  eRegistryCurrent = 0,
  eRegistryUpgraded = 1,
  eRegistryNewer = 2,     // also: a "Version" value that exists but cannot be read
  eRegistryNoVersion = 4,
};

class CRegistryUpgrader {
 public:
  // The step types of the upgrade (UpgradeSteps.h) by their names in the upgrader.
  using CStep = CUpgradeStep;
  using StepTable = UpgradeStepTable;
  using CEarlyStep = CEarlyUpgradeStep;
  using EarlyStepTable = EarlyUpgradeStepTable;

  // The steps of this release.
  CRegistryUpgrader();
  explicit CRegistryUpgrader(StepTable steps, EarlyStepTable early = {});

  DWORD CheckRegistryVersion(DWORD maximumVersion, EUpgradeScope scope);
  // Runs every group newer than fromVersion and stamps the tree; the version is written only
  // when every step succeeded, so a failed upgrade is repeated at the next start. A tree of the
  // oldest numbering (20 or less) is stamped 24 as soon as its old-version steps are done, so
  // that a repeat runs only the groups. False when a step failed.
  bool UpgradeRegistry(DWORD fromVersion, EUpgradeScope scope);
  bool CheckProductAndManufacturer();
  // The old-version steps for a stored version of 1 to 20 (nothing for any other); no stamp.
  bool UpgradeFromEarlyVersion(DWORD fromVersion, EUpgradeScope scope);

 private:
  void WriteProductTexts();
  void WriteVersion(DWORD version);
  StepTable m_steps;
  EarlyStepTable m_early;
};
