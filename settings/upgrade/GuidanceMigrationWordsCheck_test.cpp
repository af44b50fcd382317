// The guidance and display settings migration, every row of its tables: each old entry reaches
// its store key under the right name, from the right section, in the right stored form.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "settings/KeyID.h"
#include "settings/RegistryHelpers.h"
#include "settings/testing/SettingsTestSupport.h"
#include "settings/upgrade/GuidanceMigration.h"
#include "settings/upgrade/UpgradeUtilities.h"

namespace {

// The value type each old entry is stored with. It selects the writer that seeds the entry, the
// number expected back, and the type of store key that must hold it. The unsigned, byte, word and
// flag forms all end in int keys, while lists of doubles end in text keys.
enum class F { DoubleEntry, UnsignedEntry, ByteEntry, WordEntry, FlagEntry, CoordEntry, DoubleListEntry };

// One expected move: key is the full store key name, section and entry say where the old value
// lies. The entry name can differ from the last part of the key, as with MaxPointCount, which goes
// to CORMaxPointCount.
struct Row {
  const char* key;
  const char* section;
  const char* entry;
  F form;
};

// InsetMethodEntry, LeftSensorType and RightSensorType each appear in two rows, because one old
// entry fills both a 2D and a 3D key. The 61 rows therefore name 58 distinct entries. A row added
// here is seeded and checked by the test without further code, provided its form is one of those
// above.
const Row kRows[] = {
    {"Machine.Hex.CircleFit.NoGuidanceAddPointThreshold", "\\Machine\\CircleFit",
     "NoGuidanceAddPointThreshold_20081117", F::DoubleEntry},
    {"Machine.Hex.CircleFit.ConvergeAddPointThreshold", "\\Machine\\CircleFit", "ConvergeAddPointThreshold",
     F::DoubleEntry},
    {"Machine.Hex.CircleFit.GuidanceAddPointThreshold", "\\Machine\\CircleFit", "GuidanceAddPointThreshold",
     F::DoubleEntry},
    {"Machine.Hex.CircleFit.ConvergeToSolutionRadiusRatio", "\\Machine\\CircleFit", "ConvergeToSolutionRadiusRatio",
     F::DoubleEntry},
    {"Machine.Hex.CircleFit.GuidanceToSolutionRadiusRatio", "\\Machine\\CircleFit", "GuidanceToSolutionRadiusRatio",
     F::DoubleEntry},
    {"Machine.Hex.CircleFit.ConvergeMinPointCount", "\\Machine\\CircleFit", "ConvergeMinPointCount", F::UnsignedEntry},
    {"Machine.Hex.CircleFit.SolutionMinPointCount", "\\Machine\\CircleFit", "SolutionMinPointCount", F::UnsignedEntry},
    {"Machine.Hex.CircleFit.CORMaxPointCount", "\\Machine\\CircleFit", "MaxPointCount", F::UnsignedEntry},
    {"Machine.Hex.CircleFit.GuidanceFilterCutoff", "\\Machine\\CircleFit", "GuidanceFilterCutoff", F::DoubleEntry},
    {"Machine.Hex.CircleFit.ClearSolverFilterLength", "\\Machine\\CircleFit", "ClearSolverFilterLength", F::ByteEntry},
    {"Machine.Hex.CircleFit.MeasureupCORDistanceThreshold", "\\Machine\\CircleFit", "MeasureupCORDistanceThreshold",
     F::DoubleEntry},
    {"Machine.Hex.CircleFit.GPSAbsoluteMinRadiusTolerance", "\\Machine\\CircleFit", "GPSAbsoluteMinRadiusTolerance",
     F::DoubleEntry},
    {"Machine.Hex.CircleFit.GPSRadiusToAccuracyRatio", "\\Machine\\CircleFit", "GPSRadiusToAccuracyRatio",
     F::DoubleEntry},
    {"Machine.Hex.CircleFit.GPSFineMinRotationDegrees", "\\Machine\\CircleFit", "GPSFineMinRotationDegrees",
     F::WordEntry},
    {"Machine.Hex.CircleFit.GPSMediumMinRotationDegrees", "\\Machine\\CircleFit", "GPSMediumMinRotationDegrees",
     F::WordEntry},
    {"Machine.Hex.CircleFit.GPSCoarseMinRotationDegrees", "\\Machine\\CircleFit", "GPSCoarseMinRotationDegrees",
     F::WordEntry},
    {"Machine.Hex.CircleFit.ZWJFineRadiusTolerance", "\\Machine\\CircleFit", "ZWJFineRadiusTolerance", F::DoubleEntry},
    {"Machine.Hex.CircleFit.ZWJMediumRadiusTolerance", "\\Machine\\CircleFit", "ZWJMediumRadiusTolerance",
     F::DoubleEntry},
    {"Machine.Hex.CircleFit.ZWJCoarseRadiusTolerance", "\\Machine\\CircleFit", "ZWJCoarseRadiusTolerance",
     F::DoubleEntry},
    {"Machine.Hex.CircleFit.ZWJFineMinRotationDegrees", "\\Machine\\CircleFit", "ZWJFineMinRotationDegrees",
     F::WordEntry},
    {"Machine.Hex.CircleFit.ZWJMediumMinRotationDegrees", "\\Machine\\CircleFit", "ZWJMediumMinRotationDegrees",
     F::WordEntry},
    {"Machine.Hex.CircleFit.ZWJCoarseMinRotationDegrees", "\\Machine\\CircleFit", "ZWJCoarseMinRotationDegrees",
     F::WordEntry},
    {"Display.VGSettings.General.TargetCrossSlopeAdjustmentDozer", "\\Common\\Navigation",
     "TargetCrossSlopeAdjustmentDozer", F::DoubleEntry},
    {"Display.VGSettings.General.TargetCrossSlopeAdjustmentGrader", "\\Common\\Navigation",
     "TargetCrossSlopeAdjustmentGrader", F::DoubleEntry},
    {"Display.VGSettings.General.VerticalOffsetAdjustmentEntry", "\\Common\\Application", "VOffsetAdjustment",
     F::DoubleEntry},
    {"Display.VGSettings.General.InsetMethodEntry2D", "\\Machine\\Dimensions", "InsetMethodEntry", F::ByteEntry},
    {"Display.VGSettings.General.InsetMethodEntry3D", "\\Machine\\Dimensions", "InsetMethodEntry", F::ByteEntry},
    {"Display.VGSettings.General.CrossSlopeFocusInsetEntry", "\\Machine\\Dimensions", "CrossSlopeFocusInsetEntry",
     F::DoubleEntry},
    {"Display.VGSettings.General.CrossSlopeNonFocusInsetEntry", "\\Machine\\Dimensions", "CrossSlopeNonFocusInsetEntry",
     F::DoubleEntry},
    {"Display.VGSettings.General.UseOverCutProtection", "\\Common\\Navigation", "UseOverCutProtection", F::FlagEntry},
    {"Operation.VGSettings.General.TargetCrossSlope", "\\Common\\Navigation", "TargetCrossSlope", F::DoubleEntry},
    {"Display.VGSettings.General.AutoReverseCrossSlope", "\\Common\\Navigation", "AutoReverseCrossSlope", F::FlagEntry},
    {"Operation.VGSettings.General.LeftLaserReferenceOffset", "\\Common\\Navigation", "LeftLaserReferenceOffset",
     F::DoubleEntry},
    {"Operation.VGSettings.General.RightLaserReferenceOffset", "\\Common\\Navigation", "RightLaserReferenceOffset",
     F::DoubleEntry},
    {"Operation.VGSettings.General.LeftSonicReferenceOffset", "\\Common\\Navigation", "LeftSonicReferenceOffset",
     F::DoubleEntry},
    {"Operation.VGSettings.General.RightSonicReferenceOffset", "\\Common\\Navigation", "RightSonicReferenceOffset",
     F::DoubleEntry},
    {"Display.VGSettings.General.3DLiftInsetDistance", "\\Common\\Navigation", "3DLiftInsetDistance", F::DoubleEntry},
    {"Display.VGSettings.General.3DCrossSlopeInsetDistance", "\\Common\\Navigation", "3DCrossSlopeInsetDistance",
     F::DoubleEntry},
    {"Operation.VGSettings.General.LeftLaserLiftVerticalOffset", "\\Common\\Navigation", "LeftLaserLiftVerticalOffset",
     F::DoubleEntry},
    {"Operation.VGSettings.General.RightLaserLiftVerticalOffset", "\\Common\\Navigation",
     "RightLaserLiftVerticalOffset", F::DoubleEntry},
    {"Operation.VGSettings.General.LeftSonicLiftVerticalOffset", "\\Common\\Navigation", "LeftSonicLiftVerticalOffset",
     F::DoubleEntry},
    {"Operation.VGSettings.General.RightSonicLiftVerticalOffset", "\\Common\\Navigation",
     "RightSonicLiftVerticalOffset", F::DoubleEntry},
    {"Operation.VGSettings.General.VerticalOffsetEntry", "\\Common\\Navigation", "VerticalOffsetEntry", F::DoubleEntry},
    {"Operation.VGSettings.General.VerticalOffsetAppliedTo", "\\Common\\Navigation", "VerticalOffsetAppliedTo",
     F::ByteEntry},
    {"Operation.VGSettings.General.VerticalLift", "\\Common\\Navigation", "VerticalLift", F::DoubleEntry},
    {"Operation.VGSettings.General.PerpendicularLift", "\\Common\\Navigation", "PerpendicularLift", F::DoubleEntry},
    {"Operation.VGSettings.General.ReferenceSurfaceIDEntry", "\\Common\\Navigation", "ReferenceSurfaceIDEntry",
     F::ByteEntry},
    {"Display.VGSettings.General.LeftSensorType2D", "\\Common\\Navigation", "LeftSensorType", F::ByteEntry},
    {"Display.VGSettings.General.LeftSensorType3D", "\\Common\\Navigation", "LeftSensorType", F::ByteEntry},
    {"Display.VGSettings.General.RightSensorType2D", "\\Common\\Navigation", "RightSensorType", F::ByteEntry},
    {"Display.VGSettings.General.RightSensorType3D", "\\Common\\Navigation", "RightSensorType", F::ByteEntry},
    {"Operation.VGSettings.General.LayeredLiftValue", "\\Common\\Options\\RoadingEngine", "LayeredLiftValue",
     F::DoubleEntry},
    {"Operation.VGSettings.General.BenchHeightAdjustment", "\\Machine\\Dimensions", "BenchHeightAdjustment",
     F::DoubleEntry},
    {"Operation.VGSettings.General.BenchHeight", "\\Machine\\Dimensions", "BenchHeight", F::DoubleEntry},
    {"Operation.VGSettings.2DBench.2dBenchPoint", "\\Common\\Navigation", "2dBenchPoint", F::CoordEntry},
    {"Operation.VGSettings.2DBench.2dReferencePoint", "\\Common\\Navigation", "2dReferencePoint", F::CoordEntry},
    {"Operation.VGSettings.2DBench.2dBenchMode", "\\Common\\Navigation", "2dBenchMode", F::ByteEntry},
    {"Display.VGSettings.2DMemories.DepthMemory", "\\Common\\Navigation", "2DHEXDepthMemories", F::DoubleListEntry},
    {"Display.VGSettings.2DMemories.SlopeMemory", "\\Common\\Navigation", "2DHEXSlopeMemories", F::DoubleListEntry},
    {"Display.VGSettings.2DMemories.CurrentDepthMemoryIdx", "\\Common\\Navigation", "CurrentDepthMemory",
     F::UnsignedEntry},
    {"Display.VGSettings.2DMemories.CurrentSlopeMemoryIdx", "\\Common\\Navigation", "CurrentSlopeMemory",
     F::UnsignedEntry},
};

// Seeds every old entry with a number of its own, runs the migration once, then looks up each key
// and compares. Because the numbers differ between entries, a key filled from the wrong entry
// shows up as a wrong value and not just as a missing key.
TEST(GuidanceMigrationWords, EveryRowReachesItsKey) {
  CTemporaryHive hive;
  // A local store starts without keys from other tests, which the exact count of
  // information-screen keys at the end relies on.
  store::CAppSettings keyStore;
  // One value per old entry; entries that feed two keys give both the same value.
  std::map<std::string, int> numbers;
  // The first row that names an entry gives it the next free number, starting at 1. The second row
  // of a shared entry is skipped, so InsetMethodEntry is written once, with 26, and both of its
  // keys must show 26.
  for (const Row& row : kRows) {
    const std::string id = std::string(row.section) + "\\" + row.entry;
    if (numbers.count(id)) continue;
    const int n = static_cast<int>(numbers.size()) + 1;
    numbers[id] = n;
    const std::string section = row.section;
    switch (row.form) {
      // Adding a quarter keeps the value exact in binary, so the later comparison can use plain
      // equality. It also shows up a conversion that drops the fraction: entry 1 must come back as
      // 1.25, not 1.
      case F::DoubleEntry: WriteUpgradeDouble(section, row.entry, n + 0.25); break;
      // Values from 1001 upwards do not fit in one byte, so reading this entry as a byte would
      // give a different number.
      case F::UnsignedEntry: WriteUpgradeDword(section, row.entry, static_cast<DWORD>(1000 + n)); break;
      case F::ByteEntry:
      // Flags get their running number, not 0 or 1. UseOverCutProtection is written as 29 and must
      // arrive as 29, so the migration has to carry the byte over unchanged and not reduce it to
      // true or false.
      case F::FlagEntry: WriteUpgradeByte(section, row.entry, static_cast<BYTE>(n)); break;
      // 300 + n lies above 255, so a word cut down to its low byte would fail the comparison.
      case F::WordEntry: WriteUpgradeWord(section, row.entry, static_cast<WORD>(300 + n)); break;
      // The three components differ in size or sign, so swapped axes are noticed.
      case F::CoordEntry: WriteUpgradeCoord(section, row.entry, C3DCoord{double(n), 2.0 * n, -1.0 * n}); break;
      case F::DoubleListEntry: {
        const double values[] = {n * 0.5, 1.0};
        CRegistryBlob blob;
        // The old list is the raw bytes of its doubles with no count in front: two values of 8
        // bytes make the 16 given here. The number of values must follow from the length of the
        // blob.
        blob.SetData(16, reinterpret_cast<const BYTE*>(values));
        WriteRegistryBlob(GetSettingsKeyPath(section), row.entry, blob);
        break;
      }
    }
  }
  // Each row holds the screen's name in the store key, its prefix in the old entry name, and its
  // number of lines as text. The two names differ for some screens: CrossSectionLine2 becomes
  // Display.Infoscreens.CrossSectionView.Line2. The line counts add up to 45.
  const char* const screens[][3] = {{"Info1", "Info1", "10"},        {"Info2", "Info2", "10"},
                                    {"PlanView", "PlanView", "5"},   {"CrossSectionView", "CrossSection", "5"},
                                    {"ProfileView", "Profile", "5"}, {"LevelView", "LevelView", "5"},
                                    {"SplitView", "Split", "5"}};
  int code = 1;
  for (const auto& screen : screens)
    for (int line = 1; line <= std::stoi(screen[2]); ++line, code = code % 60 + 1)
      WriteUpgradeByte("\\Common\\InfoScreens", std::string(screen[1]) + "Line" + std::to_string(line),
                       static_cast<BYTE>(code == 27 || code == 28 || code == 29 ? 60 : code));

  // The overload that takes a store is called, so the keys land in the local store and not in the
  // program's own.
  migration::MigrateGuidanceAndDisplaySettings(keyStore);

  for (const Row& row : kRows) {
    SCOPED_TRACE(row.key);
    // Looks the number up by the same section and entry text used when writing. Each row was
    // numbered in the first loop, so the map's operator[] finds an existing number here and does
    // not insert a zero.
    const int n = numbers[std::string(row.section) + "\\" + row.entry];
    switch (row.form) {
      case F::DoubleEntry: {
        store::CKeyID<double> key;
        ASSERT_TRUE(key.Find(keyStore, row.key));
        EXPECT_EQ(n + 0.25, key.GetValue());
        break;
      }
      case F::UnsignedEntry:
      case F::ByteEntry:
      case F::FlagEntry:
      case F::WordEntry: {
        store::CKeyID<int> key;
        ASSERT_TRUE(key.Find(keyStore, row.key));
        // Undoes the offsets of the writing switch: 1000 for unsigned, 300 for words, none for
        // bytes and flags. The two places must be changed together.
        const int expected = row.form == F::UnsignedEntry ? 1000 + n : row.form == F::WordEntry ? 300 + n : n;
        EXPECT_EQ(expected, key.GetValue());
        break;
      }
      case F::CoordEntry: {
        store::CKeyID<C3DCoord> key;
        ASSERT_TRUE(key.Find(keyStore, row.key));
        EXPECT_EQ((C3DCoord{double(n), 2.0 * n, -1.0 * n}), key.GetValue());
        break;
      }
      case F::DoubleListEntry: {
        store::CKeyID<std::string> key;
        ASSERT_TRUE(key.Find(keyStore, row.key));
        char text[64];
        // The list is stored as text: a leading 0, then each value with six decimals, separated by
        // colons. The depth memories are entry 55, so they must read 0:27.500000:1.000000.
        std::snprintf(text, sizeof text, "0:%lf:%lf", n * 0.5, 1.0);
        EXPECT_EQ(text, key.GetValue());
        break;
      }
    }
    std::string persisted;
    // Finding the key in the store shows only the value in memory. This also requires a registry
    // value named after the full key, under the AppSettings path chosen for that key.
    EXPECT_TRUE(ReadRegistryString(GetAppSettingsKeyPath(row.key), row.key, &persisted));
  }

  // The check loop recomputes the codes instead of remembering them, so it must start at 1 and
  // step through screens and lines in the same order as the writing loop.
  code = 1;
  for (const auto& screen : screens) {
    for (int line = 1; line <= std::stoi(screen[2]); ++line, code = code % 60 + 1) {
      const std::string name = std::string("Display.Infoscreens.") + screen[0] + ".Line" + std::to_string(line);
      store::CKeyID<int> key;
      ASSERT_TRUE(key.Find(keyStore, name)) << name;
      EXPECT_EQ(code == 27 || code == 28 || code == 29 ? 60 : code, key.GetValue()) << name;
    }
  }
  // An exact count, so an extra key under this prefix fails as much as a lost one.
  EXPECT_EQ(45u, keyStore.FindKeys("Display.Infoscreens.*").size());
}

}  // namespace
