// The vertical guidance keys as declared: each key's default and the limits the store holds it to.

#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "settings/AppSettings.h"
#include "settings/KeyID.h"

namespace {

// This number plays two parts in the table of doubles. As a limit it marks that side as open, and
// as a default it is expected literally, even outside the limits: BenchHeight defaults to 1e308
// while its range is -10000 to 10000.
constexpr double kOpen = 1e308;

// One row per key. Both limits are inclusive, so the loop expects the limit itself to be accepted
// and a value just past it to be refused.
struct CDoubleKey {
  const char* name;
  double defaultValue, minimum, maximum;
};

struct CIntKey {
  const char* name;
  int defaultValue, minimum, maximum;  // minimum > maximum: open
};

TEST(VerticalGuidanceSettingsKeys, DoubleKeysHaveTheirDefaultsAndLimits) {
  // Declared on the program's store: the keys stay registered after the test, and a store of the
  // test's own would leave them pointing at a store that is gone.
  DeclareVerticalGuidanceSettingsKeys();
  store::CAppSettings& settings = store::GetAppSettings();
  // Slopes are held as angles in radians, so the limit is the angle of a 10% grade, about 0.0997
  // rad, and not 0.1.
  const double slope = std::atan(0.1);
  const CDoubleKey keys[] = {
      {"Display.VGSettings.General.VerticalOffsetAdjustmentEntry", 0.01, 0, 0.125},
      {"Display.VGSettings.General.TargetCrossSlopeAdjustmentDozer", 0, 0, slope},
      {"Display.VGSettings.General.TargetCrossSlopeAdjustmentGrader", std::atan(0.001), 0, slope},
      {"Display.VGSettings.General.CrossSlopeFocusInsetEntry", 0, 0, 100},
      {"Display.VGSettings.General.3DLiftInsetDistance", 0, 0, 100},
      {"Display.VGSettings.General.3DCrossSlopeInsetDistance", 0, 0, 100},
      {"Operation.VGSettings.General.TargetCrossSlope", 0, -std::numbers::pi / 2, std::numbers::pi / 2},
      {"Operation.VGSettings.General.LeftLaserLiftVerticalOffset", 0, -10000, 10000},
      {"Operation.VGSettings.General.RightSonicLiftVerticalOffset", 0, -10000, 10000},
      {"Operation.VGSettings.General.VerticalOffsetEntry", 0, -300, 300},
      {"Operation.VGSettings.General.VerticalLift", 0, -300, 300},
      {"Operation.VGSettings.General.PerpendicularLift", 0, -300, 300},
      {"Operation.VGSettings.General.LayeredLiftValue", 0, -300, 300},
      {"Operation.VGSettings.General.BenchHeightAdjustment", 0, -10000, 10000},
      {"Operation.VGSettings.General.BenchHeight", kOpen, -10000, 10000},
      {"Operation.VGSettings.General.LeftLaserReferenceOffset", kOpen, -10000, 10000},
      {"Operation.VGSettings.General.RightSonicBenchSetpoint", kOpen, -10000, 10000},
      {"Temp.VGSettings.2DMemories.CurrentDepthMemoryValue", 0, kOpen, kOpen},
  };
  for (const CDoubleKey& k : keys) {
    SCOPED_TRACE(k.name);
    store::CKeyID<double> key;
    // Find binds to a key that is already declared. A missing name ends the whole test here,
    // because the checks below would otherwise question an unbound handle.
    ASSERT_TRUE(key.Find(settings, k.name));
    EXPECT_DOUBLE_EQ(key.GetDefault(), k.defaultValue);
    if (k.minimum != kOpen) {
      EXPECT_TRUE(key.IsValueInRange(k.minimum));
      // The step of 1e-6 is far wider than the spacing of doubles near 10000, so the probe really
      // lands outside even the widest closed range in the table. The range is only queried and no
      // value is written, which leaves the program's settings as they were.
      EXPECT_FALSE(key.IsValueInRange(k.minimum - 1e-6));
    }
    if (k.maximum != kOpen) {
      EXPECT_TRUE(key.IsValueInRange(k.maximum));
      EXPECT_FALSE(key.IsValueInRange(k.maximum + 1e-6));
    }
    // A key without a lower limit has to take a value far below the limits of the closed rows.
    if (k.minimum == kOpen) {
      EXPECT_TRUE(key.IsValueInRange(-1e12));
    }
  }
}

TEST(VerticalGuidanceSettingsKeys, IntKeysHaveTheirDefaultsAndRanges) {
  // Declared on the program's store: the keys stay registered after the test, and a store of the
  // test's own would leave them pointing at a store that is gone.
  DeclareVerticalGuidanceSettingsKeys();
  store::CAppSettings& settings = store::GetAppSettings();
  const CIntKey keys[] = {
      {"Display.VGSettings.General.InsetMethodEntry3D", 0, 0, 7},
      {"Display.VGSettings.General.InsetMethodEntry2D", 10, 7, 19},
      {"Display.VGSettings.General.LeftSensorType2D", 1, 0, 4},
      {"Display.VGSettings.General.RightSensorType2D", 0, 0, 4},
      {"Display.VGSettings.General.LeftSensorType3D", 2, 0, 4},
      {"Display.VGSettings.General.RightSensorType3D", 2, 0, 4},
      {"Display.VGSettings.General.UseOverCutProtection", 1, 1, 0},
      {"Display.VGSettings.Hex.LaserCatcherEnabled", 1, 1, 0},
      {"Operation.VGSettings.General.LastSeenSonicTypeLeft", 0, 0, 2},
      {"Operation.VGSettings.General.VerticalOffsetAppliedTo", 3, 0, 5},
      {"Operation.VGSettings.General.ReferenceSurfaceIDEntry", 0, 0, 255},
      {"Operation.VGSettings.2DBench.2dBenchMode", 0, 0, 4},
  };
  for (const CIntKey& k : keys) {
    SCOPED_TRACE(k.name);
    store::CKeyID<int> key;
    ASSERT_TRUE(key.Find(settings, k.name));
    EXPECT_EQ(key.GetDefault(), k.defaultValue);
    // An inverted pair marks a key without limits: the row 1, 1, 0 reads as default 1, open range.
    // For a closed row both ends are accepted and both neighbours refused, so 0 to 255 is probed
    // at 0, 255, -1 and 256.
    if (k.minimum <= k.maximum) {
      EXPECT_TRUE(key.IsValueInRange(k.minimum));
      EXPECT_TRUE(key.IsValueInRange(k.maximum));
      EXPECT_FALSE(key.IsValueInRange(k.minimum - 1));
      EXPECT_FALSE(key.IsValueInRange(k.maximum + 1));
    } else {
      // The open integer keys in the table are switches by use, yet the store holds them to no
      // range, so values other than 0 and 1 must pass as well.
      EXPECT_TRUE(key.IsValueInRange(-5));
      EXPECT_TRUE(key.IsValueInRange(12345));
    }
  }
}

}  // namespace
