#pragma once
// The settings version upgrade. At start-up and when a configuration file is restored the stored
// version ("Version" below "Common", settings/RegistryVersion.h) is checked against this
// release's; an older tree is upgraded group by group, oldest first, and stamped once at the end.

#include <functional>
#include <string>
#include <vector>

#include "host/win/WinTypes.h"
#include "settings/RegistryVersion.h"

constexpr int kRegistryVersionCount = 11;

// Fills the table of versions, indices 1 to 11 (20000 ... 25210).
void InitialiseRegistryVersions();
DWORD GetRegistryVersion(int index);

// The product and manufacturer names written to "Product" and "Manufacturer" below "Common".
void SetRegistryProductIdentity(const std::string& product, const std::string& manufacturer);

enum EUpgradeScope {
  eUpgradeMachine = 0,  // below "Machine" and "Operation"
  eUpgradeCommon = 1,   // below "Common"
  eUpgradeAll = 2,
};

// Results of CheckRegistryVersion.
enum ERegistryVersionCheck : DWORD {
  eRegistryCurrent = 0,
  eRegistryUpgraded = 1,
  eRegistryNewer = 2,     // also: a "Version" value that exists but cannot be read
  eRegistryNoVersion = 4,
};

class CRegistryUpgrader {
 public:
  // One step of a group; false when it could not do its work.
  struct CStep {
    const char* name;
    std::function<bool(EUpgradeScope)> run;
  };
  // The steps of each group, by table index 1 to 11 (entry 0 unused).
  using StepTable = std::vector<std::vector<CStep>>;
  // One step of the chain of the oldest version numbers (1 to 20): it runs for every stored
  // version up to lastEntryVersion, when the scope covers the settings it touches.
  struct CEarlyStep {
    enum ESettings { eMachine, eCommon };
    DWORD lastEntryVersion;
    ESettings settings;
    CStep step;
  };
  using EarlyStepTable = std::vector<CEarlyStep>;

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
