// Whole upgrades that carry old registry entries into store keys persisted in the AppSettings
// keys. Needs the store-key migration steps (build it once they are in the tree).

#include <gtest/gtest.h>

#include "SharedLib/testing/TraceCapture.h"
#include "settings/KeySet.h"
#include "settings/RegistryHelpers.h"
#include "settings/upgrade/RegistryUpgrader.h"
#include "settings/upgrade/testing/UpgradeTestSupport.h"

using namespace upgradetest;

namespace {

class MigrationsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override { SetRegistryProductIdentity("Product", "Maker"); }
  // The upgrade fills keys of the program's one store, which lives as long as the test program:
  // they are retired, so that no later test reads the units or speeds of these old trees.
  void TearDown() override {
    for (const char* prefix : {"Machine.ZWJ", "Machine.Controls", "Display.Units", "Display.VGSettings.Hex"})
      store::DeleteKeys(store::GetAppSettings(), prefix, nullptr);
  }
  CTemporaryHive m_hive;
  CTraceCapture m_trace;
};

bool Holds(const std::string& section, const std::string& key, const std::string& text) {
  return GetText(section, key).find(text) != std::string::npos;
}

}  // namespace

TEST_F(MigrationsEndToEnd, OldEntriesLandInTheAppSettingsKeysOnceFromEveryLaterVersion) {
  for (DWORD version : {24800u, 25000u}) {
    SCOPED_TRACE(version);
    CTemporaryHive hive;
    PutVersion(version);
    PutText("Common", "Product", "Product");
    PutText("Common", "Manufacturer", "Maker");
    PutByte("Machine\\QYJ", "QYJTargetID", 7);
    PutByte("Machine\\Controls", "LeftValveSpeed", 100);
    PutByte("Common\\Units", "Distance", 2);
    PutDouble("Common\\Units", "DUZOffset", 10.5);
    PutByte("Common\\Navigation", "LaserCatcherEnabled", 1);

    EXPECT_EQ(CRegistryUpgrader().CheckRegistryVersion(CurrentRegistryVersion, eUpgradeAll), 1u);
    // 25000 group (only for trees below 25000).
    if (version < 25000) {
      EXPECT_TRUE(Holds("Machine\\AppSettings", "Machine.ZWJ.DeviceHandler.TargetID", "value='7'"));
      EXPECT_TRUE(Holds("Machine\\AppSettings", "Machine.Controls.LeftValveSpeed_3D", "value='3.375'"));
      EXPECT_TRUE(Holds("Machine\\AppSettings", "Machine.Controls.LiftValveSpeed_3D", "value='3.375'"));
    }
    // 25210 group.
    EXPECT_TRUE(Holds("Common\\AppSettings", "Display.Units.Distance", "value='2'"));
    EXPECT_TRUE(Holds("Common\\AppSettings", "Display.Units.UTCOffset", "value='10.5'"));
    EXPECT_TRUE(Holds("Common\\AppSettings", "Display.VGSettings.Hex.LaserCatcherEnabled", "value='1'"));

    const TreeSnapshot upgraded = SnapshotSettings();
    PutVersion(version);
    EXPECT_EQ(CRegistryUpgrader().CheckRegistryVersion(CurrentRegistryVersion, eUpgradeAll), 1u);
    EXPECT_EQ(SnapshotSettings(), upgraded);
  }
}
