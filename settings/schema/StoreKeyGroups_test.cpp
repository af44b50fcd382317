#include "settings/schema/StoreKeyGroups.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "settings/KeyID.h"

using namespace store;

namespace {

CKeyIDBase KeyNamed(CAppSettings& store, const std::string& name) {
  const std::vector<CKeyIDBase> keys = store.FindKeys(name);
  return keys.size() == 1 ? keys.front() : CKeyIDBase();
}

CSectionBuildContext::Facts MachineFacts(BYTE machineType) {
  CSectionBuildContext::Facts facts;
  facts.m_readMachineType = [machineType] { return machineType; };
  return facts;
}

TEST(StoreKeyGroups, CircleFitKeysWithTheirTypesAndLimits) {
  CAppSettings store;
  DeclareCircleFitStoreKeys(store);
  const std::vector<CKeyIDBase> keys = store.FindKeys("Machine.Hex.CircleFit.*");
  ASSERT_EQ(keys.size(), 23u);
  EXPECT_EQ(keys.front().GetName(), "Machine.Hex.CircleFit.NoGuidanceAddPointThreshold");
  EXPECT_EQ(keys.back().GetName(), "Machine.Hex.CircleFit.LastCORPositionBuffer");
  EXPECT_EQ(keys.back().GetType(), kTypeString);
  EXPECT_EQ(CKeyID<std::string>(keys.back()).GetValue(), "");

  CKeyID<double> ratio(KeyNamed(store, "Machine.Hex.CircleFit.GuidanceToSolutionRadiusRatio"));
  EXPECT_EQ(ratio.GetType(), kTypeDouble);
  EXPECT_EQ(ratio.GetValue(), 1.625);
  EXPECT_TRUE(ratio.IsValueInRange(-1e300)) << "open limits";

  CKeyID<int> points(KeyNamed(store, "Machine.Hex.CircleFit.CORMaxPointCount"));
  EXPECT_EQ(points.GetType(), kTypeInt);
  EXPECT_EQ(points.GetValue(), 512);

  CKeyID<int> rotation(KeyNamed(store, "Machine.Hex.CircleFit.ZWJCoarseMinRotationDegrees"));
  EXPECT_EQ(rotation.GetValue(), 60);
  EXPECT_TRUE(rotation.IsValueInRange(20));
  EXPECT_TRUE(rotation.IsValueInRange(355));
  EXPECT_FALSE(rotation.IsValueInRange(19));
  EXPECT_FALSE(rotation.IsValueInRange(356));
  EXPECT_EQ(rotation.GetAttributes().minwarning, kNoValue);
  EXPECT_FALSE(rotation.GetAttributes().nullable);

  CKeyID<int> filter(KeyNamed(store, "Machine.Hex.CircleFit.ClearSolverFilterLength"));
  EXPECT_EQ(filter.GetValue(), 11);
  EXPECT_FALSE(filter.IsValueInRange(101));
}

TEST(StoreKeyGroups, KWOBLDimensionKeys) {
  CAppSettings store;
  DeclareKWOBLDimensionStoreKeys(store);
  ASSERT_EQ(store.FindKeys("Machine.Dimensions.KWOBL.*").size(), 9u);
  ASSERT_EQ(store.FindKeys("Temp.Dimensions.KWOBL.*").size(), 2u);

  CKeyID<double> back(KeyNamed(store, "Machine.Dimensions.KWOBL.GPSAntennaBackFromTrackPivotPoint"));
  EXPECT_EQ(back.GetValue(), 0);
  const CKeyAttributes attributes = back.GetAttributes();
  EXPECT_EQ(attributes.min, -32.127);
  EXPECT_EQ(attributes.max, 32.128);
  EXPECT_EQ(attributes.minwarning, -32.127);
  EXPECT_EQ(attributes.maxwarning, 32.128);
  CKeyID<double> roll(KeyNamed(store, "Machine.Dimensions.KWOBL.MeasureUpChassisRoll"));
  EXPECT_TRUE(roll.IsValueInRange(-65.534));
  EXPECT_FALSE(roll.IsValueInRange(65.535));
  EXPECT_EQ(KeyNamed(store, "Temp.Dimensions.KWOBL.BladeWearChanged").GetType(), kTypeInt);
}

TEST(StoreKeyGroups, YF735KeysExistOnlyOnAnExcavator) {
  for (BYTE type : {BYTE(23), BYTE(24), BYTE(37), BYTE(38), BYTE(40)}) {
    CAppSettings store;
    CSectionBuildContext context(MachineFacts(type), nullptr);
    DeclareYF735StoreKeys(context, store);
    EXPECT_TRUE(store.FindKeys("Machine.YF735.*").empty()) << "machine type " << int(type);
  }

  CAppSettings store;
  CSectionBuildContext context(MachineFacts(25), nullptr);
  DeclareYF735StoreKeys(context, store);
  const std::vector<CKeyIDBase> keys = store.FindKeys("Machine.YF735.*");
  ASSERT_EQ(keys.size(), 4u);
  const double pi = 4 * std::atan(1.0);
  const CKeyAttributes pitch = keys[0].GetAttributes();
  EXPECT_EQ(keys[0].GetName(), "Machine.YF735.YF735PitchCalibrationAngle");
  EXPECT_EQ(pitch.min, -pi / 2);
  EXPECT_EQ(pitch.max, pi / 2);
  EXPECT_EQ(pitch.minwarning, -pi / 4);
  EXPECT_EQ(pitch.maxwarning, pi / 4);
  EXPECT_EQ(CKeyID<double>(keys[1]).GetValue(), 0);
  CKeyID<int> average(keys[3]);
  EXPECT_EQ(keys[3].GetName(), "Machine.YF735.YF735RollMeasurementsToAverage");
  EXPECT_EQ(average.GetValue(), 5);
  EXPECT_FALSE(average.IsValueInRange(0));
  EXPECT_TRUE(average.IsValueInRange(255));
}

TEST(StoreKeyGroups, LaserReceiverKeysOfBothSides) {
  CAppSettings store;
  DeclareLaserReceiverStoreKeys(store);
  for (const std::string side : {"Left", "Right"}) {
    const std::string prefix = "Machine.VJ7x5." + side + ".";
    ASSERT_EQ(store.FindKeys(prefix + "*").size(), 4u) << side;
    CKeyID<double> bench(KeyNamed(store, prefix + "LastSavedBenchAbsoluteStrikeHeight"));
    EXPECT_EQ(bench.GetValue(), 0);
    bench.SetValue(kNoValue, nullptr);
    EXPECT_EQ(bench.GetValue(), kNoValue) << "a data loss stores no saved bench";
    EXPECT_EQ(CKeyID<int>(KeyNamed(store, prefix + "ErrorCountInterval")).GetValue(), 3000);
    CKeyID<int> good(KeyNamed(store, prefix + "GoodStrikeThreshold"));
    CKeyID<int> bad(KeyNamed(store, prefix + "BadStrikeThreshold"));
    EXPECT_EQ(good.GetValue(), 0);
    EXPECT_EQ(bad.GetValue(), 10);
    EXPECT_TRUE(bad.IsValueInRange(100));
    EXPECT_FALSE(bad.IsValueInRange(101));
    EXPECT_FALSE(good.IsValueInRange(-1));
  }
}

// The robotic station's automatic search is on until the operator turns it off; a key written
// keeps its value when the sections are declared again.
TEST(StoreKeyGroups, TotalStationAutoSearch) {
  CAppSettings store;
  DeclareTotalStationStoreKeys(store);
  CKeyID<int> search(KeyNamed(store, "Machine.ZWJ.DeviceHandler.bEnableQYJAutoSearch"));
  ASSERT_TRUE(search.IsBound());
  EXPECT_EQ(search.GetValue(), 1);
  EXPECT_TRUE(search.IsValueInRange(0));
  EXPECT_FALSE(search.IsValueInRange(2));
  search.SetValue(0, nullptr);
  DeclareTotalStationStoreKeys(store);
  EXPECT_EQ(CKeyID<int>(KeyNamed(store, "Machine.ZWJ.DeviceHandler.bEnableQYJAutoSearch")).GetValue(), 0);
}

TEST(StoreKeyGroups, VerticalGuidanceOffsets) {
  CAppSettings store;
  DeclareVerticalGuidanceStoreKeys(store);
  EXPECT_EQ(store.FindKeys("Operation.VGSettings.General.*").size(), 12u);
  EXPECT_EQ(CKeyID<double>(KeyNamed(store, "Operation.VGSettings.General.LeftLaserReferenceOffset")).GetValue(),
            kNoValue);
  EXPECT_EQ(CKeyID<double>(KeyNamed(store, "Operation.VGSettings.General.RightSonicBenchSetpoint")).GetValue(),
            kNoValue);
  CKeyID<double> lift(KeyNamed(store, "Operation.VGSettings.General.RightLaserLiftVerticalOffset"));
  EXPECT_EQ(lift.GetValue(), 0);
  EXPECT_TRUE(lift.GetAttributes().nullable);
  EXPECT_EQ(CKeyID<int>(KeyNamed(store, "Operation.VGSettings.General.LastSeenSonicTypeLeft")).GetValue(), 0);
}

}  // namespace
