/*
 * Compares the version number stored in the registry with this release's and brings an older
 * settings tree forward by running tables of step callbacks. CheckRegistryVersion picks the
 * starting version and hands it to UpgradeRegistry, which runs the early steps first and the
 * versioned groups after them. The table of versions is indexed in parallel with the step groups,
 * so the two must keep the same order. The product names have to be set before a check, because
 * both the check and a completed upgrade write them into the tree.
 */
#include "settings/upgrade/RegistryUpgrader.h"

#include <mutex>

#include "SharedLib/trace/Trace.h"
#include "settings/RegistryHelpers.h"
#include "settings/upgrade/UpgradeTable.h"

namespace {

// One-based to match m_steps, so slot 0 stays 0. A zero in the last slot means the table has not
// been filled yet, which CheckRegistryVersion and UpgradeRegistry test before they use it.
DWORD g_adwVersions[kRegistryVersionCount + 1] = {};

// Guards the two names as a pair, and is held across the registry writes too, so that a product is
// not written with the manufacturer of a later call.
std::mutex g_identityLock;
std::string g_product;
std::string g_manufacturer;

TraceHandle Info() { return TraceHandle{GetDefaultTraceCategory(), eTraceInfo}; }

std::string CommonPath() { return GetProgramRootKeyPath() + "Common"; }

}  // namespace

void InitialiseRegistryVersions() {
  // Must stay ascending, because UpgradeRegistry stops its search at the first version above the
  // starting one. A version's position here also selects its group in the step table.
  static const DWORD kVersions[kRegistryVersionCount] = {20000, 21000, 22000, 23300, 23450, 24000,
                                                         24300, 24800, 24900, 25000, 25210};
  for (int i = 0; i < kRegistryVersionCount; ++i) g_adwVersions[i + 1] = kVersions[i];
}

DWORD GetRegistryVersion(int index) {
  return index >= 1 && index <= kRegistryVersionCount ? g_adwVersions[index] : 0;
}

void SetRegistryProductIdentity(const std::string& product, const std::string& manufacturer) {
  std::lock_guard<std::mutex> lock(g_identityLock);
  g_product = product;
  g_manufacturer = manufacturer;
}

CRegistryUpgrader::CRegistryUpgrader() : CRegistryUpgrader(MakeRegistryUpgradeSteps(), MakeEarlyUpgradeSteps()) {}

CRegistryUpgrader::CRegistryUpgrader(StepTable steps, EarlyStepTable early)
    : m_steps(std::move(steps)), m_early(std::move(early)) {
  // UpgradeRegistry indexes the groups 1 to kRegistryVersionCount without a bounds check. A
  // shorter table is padded with empty groups here, and groups past the last version are dropped.
  m_steps.resize(kRegistryVersionCount + 1);
}

void CRegistryUpgrader::WriteVersion(DWORD version) {
  // Lowest byte first, whatever the byte order of the machine: 25210 is 0x627A and is stored as 7A
  // 62 00 00.
  const BYTE stamp[4] = {static_cast<BYTE>(version), static_cast<BYTE>(version >> 8),
                         static_cast<BYTE>(version >> 16), static_cast<BYTE>(version >> 24)};
  WriteRegistryBinary4(CommonPath(), "Version", stamp);
}

void CRegistryUpgrader::WriteProductTexts() {
  std::lock_guard<std::mutex> lock(g_identityLock);
  WriteRegistryString(CommonPath(), "Product", g_product);
  WriteRegistryString(CommonPath(), "Manufacturer", g_manufacturer);
}

bool CRegistryUpgrader::CheckProductAndManufacturer() {
  std::string product, manufacturer;
  // False means that a text could not be read, not that it differs. A differing text is traced,
  // overwritten with the application's name and still gives true.
  if (!ReadRegistryString(CommonPath(), "Product", &product) ||
      !ReadRegistryString(CommonPath(), "Manufacturer", &manufacturer))
    return false;
  // The mutex is not recursive, so WriteProductTexts, which takes it as well, must not be called
  // from here. The caller does that after this method has returned.
  std::lock_guard<std::mutex> lock(g_identityLock);
  const TraceHandle warning{GetDefaultTraceCategory(), eTraceWarning};
  if (product != g_product) {
    WriteTraceIfEnabled(warning, "Products do not match! (Unit: %s, application: %s)", product.c_str(),
                        g_product.c_str());
    WriteRegistryString(CommonPath(), "Product", g_product);
  }
  if (manufacturer != g_manufacturer) {
    WriteTraceIfEnabled(warning, "Manufacturers do not match! (Unit: %s, application: %s)", manufacturer.c_str(),
                        g_manufacturer.c_str());
    WriteRegistryString(CommonPath(), "Manufacturer", g_manufacturer);
  }
  return true;
}

DWORD CRegistryUpgrader::CheckRegistryVersion(DWORD maximumVersion, EUpgradeScope scope) {
  if (GetRegistryVersion(kRegistryVersionCount) == 0) InitialiseRegistryVersions();
  const DWORD stored = GetStoredSettingsVersion();
  if (stored == 0) {
    // A "Version" that is there but cannot be read says nothing about the tree's age; treating
    // it as missing would have the caller wipe the settings, so the operator is asked instead.
    // One that reads as 0 is no usable version, as a missing one.
    BYTE bytes[4] = {};
    if (RegistryValueExists(CommonPath(), "Version") && !ReadRegistryBinary4(CommonPath(), "Version", bytes)) {
      WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceError},
                          "Registry version cannot be read: %s\\Version", CommonPath().c_str());
      return eRegistryNewer;
    }
    return eRegistryNoVersion;
  }
  if (stored <= 12) return eRegistryNoVersion;
  if (!CheckProductAndManufacturer()) WriteProductTexts();
  if (stored > CurrentRegistryVersion) {
    WriteTraceIfEnabled(Info(), "Registry version is newer than expected: VersionInRegistry = %d",
                        static_cast<int>(stored));
    return eRegistryNewer;
  }
  if (maximumVersion > CurrentRegistryVersion) {
    WriteTraceIfEnabled(Info(), "Registry version is newer than expected: Version = %d",
                        static_cast<int>(maximumVersion));
    return eRegistryNewer;
  }
  // A maximumVersion below the stored one moves the start back. With 24300 stored and a maximum of
  // 23450 the upgrade starts at 23450 and runs the groups 24000 and 24300 again.
  const DWORD version = stored < maximumVersion ? stored : maximumVersion;
  WriteTraceIfEnabled(Info(), "Registry version: %d", static_cast<int>(version));
  if (version == CurrentRegistryVersion) return eRegistryCurrent;
  UpgradeRegistry(version, scope);
  return eRegistryUpgraded;
}

bool CRegistryUpgrader::UpgradeFromEarlyVersion(DWORD fromVersion, EUpgradeScope scope) {
  if (fromVersion < 1 || fromVersion > 20) return true;
  const bool machine = scope == eUpgradeMachine || scope == eUpgradeAll;
  const bool common = scope == eUpgradeCommon || scope == eUpgradeAll;
  bool succeeded = true;
  for (const CEarlyStep& early : m_early) {
    // lastEntryVersion is inclusive: from version 15, a step with 15 runs and one with 14 is
    // skipped.
    if (fromVersion > early.lastEntryVersion) continue;
    if (!(early.settings == CEarlyStep::eMachine ? machine : common)) continue;
    if (!early.step.run(scope)) {
      WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceError}, "Registry upgrade step %s failed",
                          early.step.name);
      // A failure is only remembered, so the remaining steps still get their turn.
      succeeded = false;
    }
  }
  return succeeded;
}

bool CRegistryUpgrader::UpgradeRegistry(DWORD fromVersion, EUpgradeScope scope) {
  if (GetRegistryVersion(kRegistryVersionCount) == 0) InitialiseRegistryVersions();
  DWORD version = fromVersion;
  bool succeeded = true;
  if (version <= 23) {
    if (!UpgradeFromEarlyVersion(version, scope)) {
      // Versions 0 and 21 to 23 have no early steps and are not stamped here. After a failed early
      // step the stamp is left out too, but the versioned groups below still run.
      succeeded = false;
    } else if (version >= 1 && version <= 20) {
      // The old-version conversions are not all safe to repeat: once they are complete the tree
      // is stamped past them, so that a later group that fails or a start cut short repeats only
      // the versioned groups.
      WriteVersion(24);
      FinishEarlyUpgrade();
    }
    version = 24;
  }
  // Finds the oldest group newer than the starting version: from 23300 the search passes four
  // entries and stops at index 5, which is 23450. From 24 it stops at index 1, so every group
  // runs.
  int first = 1;
  while (first <= kRegistryVersionCount && GetRegistryVersion(first) <= version) ++first;
  for (int index = first; index <= kRegistryVersionCount; ++index) {
    for (const CStep& step : m_steps[index]) {
      if (!step.run(scope)) {
        WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceError}, "Registry upgrade step %s failed",
                            step.name);
        succeeded = false;
      }
    }
    version = GetRegistryVersion(index);
  }
  if (!succeeded) {
    WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceError},
                        "Registry upgrade incomplete, (%d -> %d): version left at %d", static_cast<int>(fromVersion),
                        static_cast<int>(version), static_cast<int>(fromVersion));
    return false;
  }
  WriteTraceIfEnabled(Info(), "Registry upgrade complete, (%d -> %d)", static_cast<int>(fromVersion),
                      static_cast<int>(version));
  // Comes after all steps, so that a start cut short before this line finds the older version
  // again. When no group was newer, this is the version the search began with.
  WriteVersion(version);
  WriteProductTexts();
  return true;
}
