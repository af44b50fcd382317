/*
 * Runs the guidance and display migration on small hand-written registry trees and reads the
 * results back from a store of the fixture's own. Each test first writes old entries into a
 * temporary hive, then migrates, then checks both the keys in memory and what was persisted.
 * Entries a test leaves out must produce no keys, which is why total entry counts are compared.
 * The cases cover renamed and split entries, an absent section, and a second run over the same
 * tree. The first test also runs the information-screen step afterwards, since that step works on
 * keys the migration has just created.
 */
#include "settings/upgrade/GuidanceMigration.h"

#include <gtest/gtest.h>

#include <string>

#include "settings/KeyID.h"
#include "settings/testing/SettingsTestSupport.h"
#include "settings/upgrade/StoreKeyMigration.h"
#include "settings/upgrade/testing/MigrationTestSupport.h"

namespace {

using namespace migrationtest;

// GoogleTest builds a new fixture for each test, so every test starts with its own hive and store.
// The hive is declared first and therefore outlives the store, as members are destroyed in reverse
// order.
class GuidanceMigrationTest : public ::testing::Test {
 protected:
  // T must be the type the key is stored with: int for old bytes, words and dwords, double,
  // C3DCoord, or std::string for lists. A missing key is reported with its name through EXPECT,
  // because ASSERT cannot be used in a function that returns a value.
  template <class T>
  T Value(const std::string& name) {
    store::CKeyID<T> key;
    EXPECT_TRUE(key.Find(m_store, name)) << name;
    return key.GetValue();
  }

  CTemporaryHive m_hive;
  store::CAppSettings m_store;
};

TEST_F(GuidanceMigrationTest, RenamedSplitAndConvertedEntriesReachTheirKeys) {
  WriteDoubles("\\Machine\\CircleFit", "NoGuidanceAddPointThreshold_20081117", {0.3});
  WriteDword("\\Machine\\CircleFit", "MaxPointCount", 500);
  WriteWord("\\Machine\\CircleFit", "GPSFineMinRotationDegrees", 45);
  WriteByte("\\Machine\\Dimensions", "InsetMethodEntry", 1);
  WriteByte("\\Common\\Navigation", "LeftSensorType", 2);
  WriteByte("\\Common\\Navigation", "RightSensorType", 3);
  WriteDoubles("\\Common\\Application", "VOffsetAdjustment", {0.05});
  WriteDoubles("\\Common\\Options\\RoadingEngine", "LayeredLiftValue", {0.15});
  WriteDoubles("\\Common\\Navigation", "2dBenchPoint", {1, 2, 3});
  WriteDoubles("\\Common\\Navigation", "2DHEXDepthMemories", {0.5, 1, 1.5});
  WriteDword("\\Common\\Navigation", "CurrentDepthMemory", 2);
  WriteByte("\\Common\\InfoScreens", "Info2Line7", 28);
  WriteByte("\\Common\\InfoScreens", "CrossSectionLine5", 4);
  WriteByte("\\Common\\InfoScreens", "SplitLine3", 5);
  migration::MigrateGuidanceAndDisplaySettings(m_store);

  EXPECT_DOUBLE_EQ(Value<double>("Machine.Hex.CircleFit.NoGuidanceAddPointThreshold"), 0.3);
  EXPECT_EQ(Value<int>("Machine.Hex.CircleFit.CORMaxPointCount"), 500);
  EXPECT_EQ(Value<int>("Machine.Hex.CircleFit.GPSFineMinRotationDegrees"), 45);
  EXPECT_EQ(Value<int>("Display.VGSettings.General.InsetMethodEntry2D"), 1);
  EXPECT_EQ(Value<int>("Display.VGSettings.General.InsetMethodEntry3D"), 1);
  EXPECT_EQ(Value<int>("Display.VGSettings.General.LeftSensorType2D"), 2);
  EXPECT_EQ(Value<int>("Display.VGSettings.General.LeftSensorType3D"), 2);
  EXPECT_EQ(Value<int>("Display.VGSettings.General.RightSensorType2D"), 3);
  EXPECT_EQ(Value<int>("Display.VGSettings.General.RightSensorType3D"), 3);
  EXPECT_DOUBLE_EQ(Value<double>("Display.VGSettings.General.VerticalOffsetAdjustmentEntry"), 0.05);
  EXPECT_DOUBLE_EQ(Value<double>("Operation.VGSettings.General.LayeredLiftValue"), 0.15);
  EXPECT_EQ(Value<C3DCoord>("Operation.VGSettings.2DBench.2dBenchPoint"), (C3DCoord{1, 2, 3}));
  EXPECT_EQ(Value<std::string>("Display.VGSettings.2DMemories.DepthMemory"), "0:0.500000:1.000000:1.500000");
  EXPECT_EQ(Value<int>("Display.VGSettings.2DMemories.CurrentDepthMemoryIdx"), 2);
  EXPECT_EQ(Value<int>("Display.Infoscreens.Info2.Line7"), 28);
  EXPECT_EQ(Value<int>("Display.Infoscreens.CrossSectionView.Line5"), 4);
  EXPECT_EQ(Value<int>("Display.Infoscreens.SplitView.Line3"), 5);
  // Fourteen entries were written. The inset method and the two sensor types each feed two keys,
  // which gives 14 + 3 = 17.
  EXPECT_EQ(m_store.GetEntryCount(), 17);
  // The 17 keys are persisted by the first part of their names. Three are Machine keys and two are
  // Operation keys (LayeredLiftValue and 2dBenchPoint). The twelve Display keys are kept under
  // Common.
  EXPECT_EQ(CountPersistedValues("Machine"), 3u);
  EXPECT_EQ(CountPersistedValues("Common"), 12u);
  EXPECT_EQ(CountPersistedValues("Operation"), 2u);

  // The same upgrade group then merges the old item codes.
  migration::MigrateInfoscreenSettings(m_store);
  // Code 28 becomes 52 in the key and in the persisted text. The merge reads the store key, so it
  // must come after the migration that creates it.
  EXPECT_EQ(Value<int>("Display.Infoscreens.Info2.Line7"), 52);
  std::string text;
  ASSERT_TRUE(ReadPersistedText("Display.Infoscreens.Info2.Line7", &text));
  EXPECT_NE(text.find("value='52'"), std::string::npos) << text;
}

// Nothing is written under CircleFit, and that must not stop the tables handled beside it. The 45
// screen lines plus the cross slope and the bench mode make the 47 entries expected at the end.
TEST_F(GuidanceMigrationTest, AMissingCircleFitSectionLeavesTheOtherTablesToMigrate) {
  const struct {
    const char* prefix;
    int lines;
  } screens[] = {{"Info1", 10}, {"Info2", 10}, {"PlanView", 5}, {"CrossSection", 5},
                 {"Profile", 5}, {"LevelView", 5}, {"Split", 5}};
  for (const auto& screen : screens)
    for (int line = 1; line <= screen.lines; ++line)
      WriteByte("\\Common\\InfoScreens", std::string(screen.prefix) + "Line" + std::to_string(line),
                static_cast<BYTE>(line));
  WriteDoubles("\\Common\\Navigation", "TargetCrossSlope", {-0.02});
  WriteByte("\\Common\\Navigation", "2dBenchMode", 1);
  migration::MigrateGuidanceAndDisplaySettings(m_store);

  EXPECT_TRUE(m_store.FindKeys("Machine.Hex.CircleFit.*").empty());
  EXPECT_EQ(m_store.FindKeys("Display.Infoscreens.*").size(), 45u);
  EXPECT_EQ(Value<int>("Display.Infoscreens.Info1.Line10"), 10);
  EXPECT_EQ(Value<int>("Display.Infoscreens.ProfileView.Line5"), 5);
  EXPECT_DOUBLE_EQ(Value<double>("Operation.VGSettings.General.TargetCrossSlope"), -0.02);
  EXPECT_EQ(Value<int>("Operation.VGSettings.2DBench.2dBenchMode"), 1);
  EXPECT_EQ(m_store.GetEntryCount(), 47);
}

// The values chosen are ones easily mistaken for absent: a screen line of 0 and an empty slope
// list. Both must still become keys, the list as the bare text 0 with no values after it. The
// second run may neither add keys nor change the persisted text.
TEST_F(GuidanceMigrationTest, RunningAgainLeavesTheStoreAsTheFirstRunLeftIt) {
  WriteDoubles("\\Machine\\CircleFit", "GuidanceFilterCutoff", {2.0});
  WriteByte("\\Common\\InfoScreens", "PlanViewLine2", 0);
  WriteDoubles("\\Common\\Navigation", "2DHEXSlopeMemories", {});
  migration::MigrateGuidanceAndDisplaySettings(m_store);
  const LONG count = m_store.GetEntryCount();
  std::string first;
  ASSERT_TRUE(ReadPersistedText("Display.Infoscreens.PlanView.Line2", &first));
  migration::MigrateGuidanceAndDisplaySettings(m_store);
  EXPECT_EQ(m_store.GetEntryCount(), count);
  EXPECT_DOUBLE_EQ(Value<double>("Machine.Hex.CircleFit.GuidanceFilterCutoff"), 2.0);
  EXPECT_EQ(Value<int>("Display.Infoscreens.PlanView.Line2"), 0);
  EXPECT_EQ(Value<std::string>("Display.VGSettings.2DMemories.SlopeMemory"), "0");
  std::string second;
  ASSERT_TRUE(ReadPersistedText("Display.Infoscreens.PlanView.Line2", &second));
  EXPECT_EQ(second, first);
}

}  // namespace
