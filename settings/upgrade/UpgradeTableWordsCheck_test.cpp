// The settings version upgrade held against its published tables: the versions, the steps of
// every group in their order, the chain of the oldest version numbers, and which groups a stored
// version runs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SharedLib/testing/TraceCapture.h"
#include "settings/RegistryHelpers.h"
#include "settings/testing/SettingsTestSupport.h"
#include "settings/upgrade/RegistryUpgrader.h"
#include "settings/upgrade/UpgradeTable.h"

namespace {

// The table counts from 1 and the array from 0, hence the i - 1.
TEST(UpgradeTableWords, VersionsByIndex) {
  InitialiseRegistryVersions();
  const DWORD versions[] = {20000, 21000, 22000, 23300, 23450, 24000, 24300, 24800, 24900, 25000, 25210};
  for (int i = 1; i <= 11; ++i) EXPECT_EQ(versions[i - 1], GetRegistryVersion(i)) << i;
  // The current version equals the last entry of the table, so a new version has to change both.
  EXPECT_EQ(25210u, CurrentRegistryVersion);
}

// Compares names, not functions, so a step that is added, dropped or moved within its group shows
// up as a different list.
TEST(UpgradeTableWords, StepsOfEveryGroupInOrder) {
  // The leading empty list stands for the unused index 0 and keeps both tables on the same index.
  // The empty lists at 6 and 9 are checked too: a step added there fails the test.
  const std::vector<std::vector<std::string>> expected = {
      {},
      {"UpgradeQYJType", "UpgradeValveModuleType", "UpgradeTerrainAndProductionStatus"},
      {"RenameCommonEntries", "UpgradeRadioNetworkSettings", "UpgradeFactoryFitOption"},
      {"UpgradeTargetCrossSlopeAdjustment"},
      {"UpgradeHalfBoomPivotWidth", "UpgradeAntennaVectorOffsets", "SplitDual3DHexMeasureup", "UpgradeValveInversion"},
      {"UpgradeWirelessCommsSettings", "UpgradeLightbarSetting"},
      {},
      {"UpgradeNMEABaudRate"},
      {"MigrateGuidanceAndDisplaySettings", "MigrateInfoscreenSettings", "UpgradeSystemTypeSettings",
       "UpgradeMastMountingLocation", "UpgradeMeasureupMethod", "RenameLaserCatcherLengths"},
      {},
      {"MigrateTargetID", "MigrateHexDimensionSettings", "MigrateValveSpeeds", "MigrateGraderGains",
       "UpgradeLanguageSetting"},
      {"MigrateHexAndKV635Settings", "MigrateUnitsSettings", "MoveAppSettingsKey"},
  };
  const UpgradeStepTable steps = MakeRegistryUpgradeSteps();
  // Stops the test on a mismatch, because the loop below indexes the expected list by the size of
  // the real one.
  ASSERT_EQ(expected.size(), steps.size());
  for (size_t i = 1; i < steps.size(); ++i) {
    std::vector<std::string> names;
    for (const CUpgradeStep& step : steps[i]) names.push_back(step.name);
    EXPECT_EQ(expected[i], names) << "group " << i;
  }
}

// Checks the highest version and the settings kind besides the name, since these two decide
// whether a row runs for a given stored version and scope.
TEST(UpgradeTableWords, ChainOfTheOldestVersions) {
  struct Row {
    const char* name;
    DWORD lastEntryVersion;
    CEarlyUpgradeStep::ESettings settings;
  };
  using S = CEarlyUpgradeStep;
  const std::vector<Row> expected = {
      {"UpgradeMachineTypeLayout", 14, S::eMachine},
      {"UpgradeBoltHoleDimensions", 14, S::eMachine},
      {"UpgradeControlledValves", 14, S::eMachine},
      {"UpgradeCommonApplicationSettings", 14, S::eCommon},
      {"UpgradeMastTopHeights", 15, S::eMachine},
      {"UpgradeOrientationIntervals", 16, S::eMachine},
      {"UpgradeOrientationIntervalLength", 17, S::eMachine},
      {"UpgradeValveCalibrationTables", 20, S::eMachine},
      {"UpgradeBoomStickBucketCalibration", 20, S::eMachine},
  };
  const EarlyUpgradeStepTable early = MakeEarlyUpgradeSteps();
  ASSERT_EQ(expected.size(), early.size());
  for (size_t i = 0; i < early.size(); ++i) {
    EXPECT_STREQ(expected[i].name, early[i].step.name) << i;
    EXPECT_EQ(expected[i].lastEntryVersion, early[i].lastEntryVersion) << expected[i].name;
    EXPECT_EQ(expected[i].settings, early[i].settings) << expected[i].name;
  }
}

// Replaces the real steps with one recorder per group, so the tests see which groups the upgrader
// picks, and in which order, without converting any settings.
class UpgradeDriverWords : public ::testing::Test {
 protected:
  UpgradeDriverWords() {
    InitialiseRegistryVersions();
    SetRegistryProductIdentity("Product", "Maker");
    // Groups 6 and 9 get a recorder as well. That is why 24000 and 24900 turn up in the expected
    // runs although the release tables have no steps there.
    m_steps.resize(kRegistryVersionCount + 1);
    for (int i = 1; i <= kRegistryVersionCount; ++i)
      m_steps[i].push_back({"step", [this, i](EUpgradeScope) {
                              // Looks the version up when the step runs; i is captured by value
                              // because the loop has ended by then. Returning true reports the
                              // step as done.
                              m_ran.push_back(GetRegistryVersion(i));
                              return true;
                            }});
  }
  // Writes the version together with the same product and manufacturer names that the constructor
  // set. A failed ASSERT here leaves only this helper, not the test that called it.
  void Store(DWORD version) {
    const std::string common = GetProgramRootKeyPath() + "Common";
    ASSERT_TRUE(WriteRegistryBinary4(common, "Version", &version));
    ASSERT_TRUE(WriteRegistryString(common, "Product", "Product"));
    ASSERT_TRUE(WriteRegistryString(common, "Manufacturer", "Maker"));
  }

  CTemporaryHive m_hive;
  CTraceCapture m_trace;
  UpgradeStepTable m_steps;
  std::vector<DWORD> m_ran;
};

// A group runs when its version is above the smaller of stored version and maximum. 24850 is no
// table version, yet it runs 24900 and everything later. 23 lies past the chain of the oldest
// numbers and runs all eleven groups.
TEST_F(UpgradeDriverWords, AStoredVersionRunsEveryLaterGroupOldestFirst) {
  struct Case {
    DWORD stored, maximum;
    std::vector<DWORD> groups;
  } const cases[] = {
      {25000, 25210, {25210}},
      {24000, 25210, {24300, 24800, 24900, 25000, 25210}},  // every group from 24300 (24900 is empty in the release)
      {24850, 25210, {24900, 25000, 25210}},
      {23, 25210, {20000, 21000, 22000, 23300, 23450, 24000, 24300, 24800, 24900, 25000, 25210}},
      {21000, 25210, {22000, 23300, 23450, 24000, 24300, 24800, 24900, 25000, 25210}},
      {25210, 24300, {24800, 24900, 25000, 25210}},  // the smaller of stored and maximum
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    // Each case writes into a hive of its own, and the trace and the recorded groups are cleared,
    // so no result of the case before can satisfy these checks.
    CTemporaryHive hive;
    m_trace.Clear();
    m_ran.clear();
    Store(c.stored);
    // The result 1 means that an upgrade ran; the next test shows 0 for nothing to do and 2 for a
    // refused version.
    EXPECT_EQ(1u, CRegistryUpgrader(m_steps).CheckRegistryVersion(c.maximum, eUpgradeAll));
    EXPECT_EQ(c.groups, m_ran);
    // Both messages name the version the upgrade started from, not the stored one: for stored
    // 25210 with maximum 24300 they say 24300.
    const DWORD from = std::min(c.stored, c.maximum);
    EXPECT_TRUE(m_trace.Contains("Registry version: " + std::to_string(from)));
    EXPECT_TRUE(m_trace.Contains("Registry upgrade complete, (" + std::to_string(from) + " -> 25210)"));
    EXPECT_EQ(25210u, GetStoredSettingsVersion());
  }
}

TEST_F(UpgradeDriverWords, ACurrentTreeIsNotRestampedAndNewerOnesAreRefused) {
  // Stored as another value type: a rewrite would make it REG_BINARY.
  const std::string common = GetProgramRootKeyPath() + "Common";
  // Stores the version in its usual binary form first; the raw call below then replaces only that
  // value and leaves the product names in place.
  Store(25210);
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_CURRENT_USER, common.c_str(), 0, KEY_ALL_ACCESS, &key));
  const DWORD current = 25210;
  RegSetValueEx(key, "Version", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&current), 4);
  RegCloseKey(key);
  EXPECT_EQ(0u, CRegistryUpgrader(m_steps).CheckRegistryVersion(25210, eUpgradeAll));
  EXPECT_TRUE(m_ran.empty());
  // Comparing the number would prove nothing, as a rewrite would store 25210 again. Only the value
  // type tells an untouched value from a rewritten one.
  DWORD type = 0;
  GetRegistryValueType(common, "Version", &type);
  EXPECT_EQ(static_cast<DWORD>(REG_DWORD), type);

  // The tree still holds 25210 here and only the maximum is too high. It is refused on its own
  // account, not cut down to the stored version, and no group runs.
  EXPECT_EQ(2u, CRegistryUpgrader(m_steps).CheckRegistryVersion(25300, eUpgradeAll));
  EXPECT_TRUE(m_trace.Contains("Registry version is newer than expected: Version = 25300"));
  EXPECT_TRUE(m_ran.empty());
}

}  // namespace
