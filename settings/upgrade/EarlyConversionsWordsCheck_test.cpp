// The early settings conversions held against their published tables and rules: the old machine
// types, the valve inversion mask, the measure-up method, mast-top heights, orientation intervals
// and the small naming helpers.

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "settings/testing/SettingsTestSupport.h"
#include "settings/upgrade/EarlyConversions.h"
#include "settings/upgrade/UpgradeUtilities.h"

namespace {

// Marks a value that could not be read. The numbers expected from Byte() go no higher than 34, so
// an absent value fails its comparison instead of passing as a 0.
constexpr BYTE kUnread = 0xEE;

BYTE Byte(const std::string& section, const std::string& name) {
  BYTE value = kUnread;
  return ReadUpgradeByte(section, name, &value) ? value : kUnread;
}

class EarlyConversionsWords : public ::testing::Test {
 protected:
  CTemporaryHive m_hive;
};

TEST_F(EarlyConversionsWords, EveryOldMachineTypeAndItsMastLayout) {
  struct Case {
    BYTE oldValue;
    const char* subKey;
    // Single and dual receiver variants share a new number: old 1 and old 4 both become 24. What
    // told them apart has to survive in the sensor type and the mast values checked below.
    BYTE newValue;
  };
  const Case cases[] = {
      {4, "GraderSingleGPS", 24},         {0, "DozerDualGPS", 23},
      {1, "GraderDualGPS", 24},           {2, "DozerSingleGPS", 23},
      {3, "MotorScraperSingleGPS", 26},   {5, "WheelLoaderSingleGPS", 30},
      {6, "MotorScraperDualGPS", 26},     {7, "Excavator", 25},
      {9, "TowedScraperDualGPS", 27},     {10, "TowedScraperSingleGPS", 27},
      {11, "WheelLoaderDualGPS", 30},     {12, "WheelTractorDualGPS", 31},
      {13, "WheelTractorSingleGPS", 31},  {14, "CompactorDualGPS", 32},
      {15, "CompactorSingleGPS", 32},     {16, "ForemansTruckSingleGPS", 23},
      {17, "GenericDualGPS", 34},         {18, "GenericSingleGPS", 34},
      {19, "CarryAllScraperDualGPS", 28}, {20, "CarryAllScraperSingleGPS", 28},
      {21, "RubberTireDozerDualGPS", 29}, {22, "RubberTireDozerSingleGPS", 29},
  };
  const std::vector<int> single = {2, 3, 4, 5, 10, 13, 15, 16, 18, 20, 22};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subKey);
    CTemporaryHive hive;
    ASSERT_TRUE(WriteUpgradeByte("Machine", "MachineType", c.oldValue));
    // Written under the per-type sub-key and not under Machine\Controls, so finding them there
    // later proves the copy. The pivot distance of 0.05 has to come back as 0.1, which shows that
    // the fix worked on the copied value.
    ASSERT_TRUE(WriteUpgradeByte(std::string("Machine\\") + c.subKey + "\\Controls", "ControlledValves", 3));
    ASSERT_TRUE(WriteUpgradeDouble(std::string("Machine\\") + c.subKey + "\\Controls", "ValvePivotDistance", 0.05));
    UpgradeMachineTypeLayout(eUpgradeAll);
    EXPECT_EQ(c.newValue, Byte("Machine", "MachineType"));
    const bool isSingle = std::find(single.begin(), single.end(), c.oldValue) != single.end();
    // Old 16 gives sensor 2, masts 2 and 0, location 4; old 1 gives sensor 1, masts 2 and 2,
    // location 5.
    EXPECT_EQ(isSingle ? 2 : 1, Byte("Machine\\Application", "MastSensorType"));
    EXPECT_EQ(2, Byte("Machine\\Dimensions", "LeftMastType"));
    EXPECT_EQ(isSingle ? 0 : 2, Byte("Machine\\Dimensions", "RightMastType"));
    EXPECT_EQ(isSingle ? 4 : 5, Byte("Machine\\Dimensions", "MastMountingLocation"));
    // The per-type sub-key was copied into Machine before the fixes that read it.
    EXPECT_EQ(3, Byte("Machine\\Controls", "ControlledValves"));
    double pivot = 0;
    ASSERT_TRUE(ReadUpgradeDouble("Machine\\Controls", "ValvePivotDistance", &pivot));
    EXPECT_EQ(0.1, pivot);
    EXPECT_EQ(1, Byte("Machine\\Application", "HasBladePitchSensor"));
    EXPECT_EQ(0, Byte("Machine\\Application", "HasMainFallSensor"));
    EXPECT_EQ(0, Byte("Machine\\Application", "HasBladeCrossSlopeSensor"));
    EXPECT_EQ(0, Byte("Machine\\Application", "HasBladeRotationSensor"));
  }
  // 8 is the one number from 0 to 22 that the table leaves out. The step must then do nothing: the
  // number stays and no Application key is created.
  ASSERT_TRUE(WriteUpgradeByte("Machine", "MachineType", 8));
  UpgradeMachineTypeLayout(eUpgradeAll);
  EXPECT_EQ(8, Byte("Machine", "MachineType"));
  EXPECT_FALSE(UpgradeKeyExists("Machine\\Application"));
}

// The VM flag contributes 3 (bits 0 and 1) and the sideshift flag 4 (bit 2), so both together give
// 7. A flag of 5 counts as set just as 1 does.
TEST_F(EarlyConversionsWords, ValveInversionMask) {
  struct Case {
    int vm, sideshift;  // -1: absent
    int mask;           // -1: nothing written
  } const cases[] = {{1, 1, 7}, {1, -1, 3}, {-1, 5, 4}, {0, 0, -1}, {-1, -1, -1}, {0, 1, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.vm) + "/" + std::to_string(c.sideshift));
    CTemporaryHive hive;
    // Makes the Controls key exist even when both flags are absent, so that the -1/-1 case tests
    // missing values and not a missing key.
    WriteUpgradeByte("Machine\\Controls", "Other", 0);
    if (c.vm >= 0) WriteUpgradeByte("Machine\\Controls", "InvertVMValveDirection", static_cast<BYTE>(c.vm));
    if (c.sideshift >= 0)
      WriteUpgradeByte("Machine\\Controls", "InvertSideshiftValveDirection", static_cast<BYTE>(c.sideshift));
    UpgradeValveInversion(eUpgradeAll);
    WORD mask = 0;
    EXPECT_EQ(c.mask >= 0, ReadUpgradeWord("Machine\\Controls", "ValvesToInvert", &mask));
    if (c.mask >= 0) {
      EXPECT_EQ(c.mask, mask);
    }
    EXPECT_FALSE(UpgradeValueExists("Machine\\Controls", "InvertVMValveDirection"));
    EXPECT_FALSE(UpgradeValueExists("Machine\\Controls", "InvertSideshiftValveDirection"));
  }
  // All eight low bits are set beforehand, so a step that merged its bits into the old mask would
  // still read 255.
  WriteUpgradeWord("Machine\\Controls", "ValvesToInvert", 0xFF);
  WriteUpgradeByte("Machine\\Controls", "InvertSideshiftValveDirection", 1);
  UpgradeValveInversion(eUpgradeAll);
  WORD mask = 0;
  ASSERT_TRUE(ReadUpgradeWord("Machine\\Controls", "ValvesToInvert", &mask));
  EXPECT_EQ(4, mask);  // replaces the earlier value
}

// A stored method of 0 can be replaced: sensor 1 or 2 makes it 3, and sensor 3 makes it 4 if the
// QYJ type is 2. A method already at 2 is kept even with sensor 1.
TEST_F(EarlyConversionsWords, MeasureupMethodFromSensorAndStation) {
  struct Case {
    BYTE sensor;
    int qyjType;  // -1 none
    BYTE method;
    int expected;
  } const cases[] = {{1, -1, 0, 3}, {2, -1, 0, 3}, {3, 1, 0, 0},  {3, 2, 0, 4},
                     {3, 7, 0, 0},  {3, -1, 0, 0}, {4, -1, 0, 0}, {1, -1, 2, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.sensor) + " " + std::to_string(c.qyjType));
    CTemporaryHive hive;
    WriteUpgradeByte("Machine\\Application", "MastSensorType", c.sensor);
    WriteUpgradeByte("Machine\\Dimensions", "KJ205MeasureupMethod", c.method);
    if (c.qyjType >= 0) WriteUpgradeByte("Machine\\QYJ", "QYJType", static_cast<BYTE>(c.qyjType));
    UpgradeMeasureupMethod(eUpgradeAll);
    EXPECT_EQ(c.expected, Byte("Machine\\Dimensions", "KJ205MeasureupMethod"));
  }
}

TEST_F(EarlyConversionsWords, MastTopHeightsAndOrientationIntervals) {
  // The mast top lies 0.012 below the ground plane, so 2.0 becomes 1.988. For 0.005 the result
  // would be -0.007, which is held at 0. 1e308 stands for an unset height; neither it nor the
  // absent right height of hole 2 may produce a mast top.
  WriteUpgradeDouble("Machine\\Dimensions", "LeftGroundPlaneHeightAboveBolts_1", 2.0);
  WriteUpgradeDouble("Machine\\Dimensions", "RightGroundPlaneHeightAboveBolts_1", 0.005);
  WriteUpgradeDouble("Machine\\Dimensions", "LeftGroundPlaneHeightAboveBolts_2", 1e308);
  UpgradeMastTopHeights(eUpgradeAll);
  double v = 0;
  ASSERT_TRUE(ReadUpgradeDouble("Machine\\Dimensions", "LeftMastTopHeightAboveBolts_1", &v));
  EXPECT_DOUBLE_EQ(1.988, v);
  ASSERT_TRUE(ReadUpgradeDouble("Machine\\Dimensions", "RightMastTopHeightAboveBolts_1", &v));
  EXPECT_EQ(0, v);
  EXPECT_FALSE(UpgradeValueExists("Machine\\Dimensions", "LeftMastTopHeightAboveBolts_2"));
  EXPECT_FALSE(UpgradeValueExists("Machine\\Dimensions", "RightMastTopHeightAboveBolts_2"));

  // Type 24 gets a length without a count; 29, 32 and 39 get both; 23 and 36 get neither. 0 can
  // stand for "not written" because no case expects a length of 0.
  struct Case {
    BYTE type;
    double length;  // 0: not written
    int count;      // -1: not written
  } const cases[] = {{24, 0.5, -1}, {29, 0.3, 3}, {32, 0.3, 3}, {39, 0.3, 3}, {23, 0, -1}, {36, 0, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.type));
    CTemporaryHive hive;
    WriteUpgradeByte("Machine", "MachineType", c.type);
    UpgradeOrientationIntervals(eUpgradeAll);
    double low = 0;
    ASSERT_TRUE(ReadUpgradeDouble("Machine\\GPS", "OrientationLowAccuracyIntervalLength", &low));
    EXPECT_EQ(1.5, low);
    ASSERT_TRUE(ReadUpgradeDouble("Machine\\GPS", "PitchLowAccuracyIntervalLength", &low));
    EXPECT_EQ(1.5, low);
    double length = 0;
    EXPECT_EQ(c.length != 0, ReadUpgradeDouble("Machine\\GPS", "OrientationIntervalLength", &length));
    if (c.length != 0) {
      EXPECT_EQ(c.length, length);
    }
    EXPECT_EQ(c.count >= 0, UpgradeValueExists("Machine\\GPS", "OrientationIntervalCount"));

    // Runs on what the first step left behind. Types 24, 29 to 32 and 39 keep their length and the
    // others get 0.5, so 23 goes from no length to 0.5 while 29 stays at 0.3.
    UpgradeOrientationIntervalLength(eUpgradeAll);
    const bool reset = c.type != 24 && !(c.type >= 29 && c.type <= 32) && c.type != 39;
    ASSERT_EQ(reset || c.length != 0, ReadUpgradeDouble("Machine\\GPS", "OrientationIntervalLength", &length));
    EXPECT_EQ(reset ? 0.5 : c.length, length);
  }
}

TEST_F(EarlyConversionsWords, NamesAndDates) {
  // 0x0A needs its leading zero, and 0xFF must be treated as unsigned, for the suffix to read
  // 0aff. With a count of 0 the name ends at the underscore.
  const BYTE serial[] = {0x0A, 0xFF};
  EXPECT_EQ("GX785_0aff", MakeValveModuleSubkeyName(2, serial, 2));
  EXPECT_EQ("GX735_0aff", MakeValveModuleSubkeyName(5, serial, 2));
  EXPECT_EQ("Unknown_0aff", MakeValveModuleSubkeyName(6, serial, 2));
  EXPECT_EQ("K7W3_", MakeValveModuleSubkeyName(3, serial, 0));

  struct Case {
    int function, machineType;
    const char* name;  // null: none
  } const cases[] = {{1, 23, "LiftTilt_Tilt"}, {1, 29, "LiftTilt_Tilt"}, {1, 24, "LiftLift_Right"},
                     {4, 23, "LiftTilt_Lift"}, {4, 29, "LiftTilt_Lift"}, {4, 24, "LiftLift_Left"},
                     {2, 23, nullptr},         {1, 25, nullptr},         {4, 36, nullptr}};
  for (const auto& c : cases) {
    // The leftover text shows that a found name replaces the string and is not appended to it.
    std::string name = "stale";
    EXPECT_EQ(c.name != nullptr, GetValveCalibrationTableName(c.function, c.machineType, &name))
        << c.function << " " << c.machineType;
    if (c.name) {
      EXPECT_EQ(c.name, name);
    }
  }

  EXPECT_EQ(GetSettingsKeyPath("Machine\\AppSettings"), GetAppSettingsKeyPath("Machine.X.Y"));
  EXPECT_EQ(GetSettingsKeyPath("Common\\AppSettings"), GetAppSettingsKeyPath("Display.X"));
  EXPECT_EQ(GetSettingsKeyPath("Operation\\AppSettings"), GetAppSettingsKeyPath("Operation.VGSettings.A"));
  // The part before the first dot has to match as a whole: Machines is not Machine. An unknown
  // prefix gives an empty path.
  EXPECT_EQ("", GetAppSettingsKeyPath("Temp.Dimensions.X"));
  EXPECT_EQ("", GetAppSettingsKeyPath("Machines.X"));

  // tm counts months from 0, so 2 is March. A tm_isdst of -1 lets mktime work out daylight saving,
  // which makes the expected value local midnight in whatever zone the test runs.
  std::tm local{};
  local.tm_year = 2010 - 1900;
  local.tm_mon = 2;
  local.tm_mday = 7;
  local.tm_isdst = -1;
  const LONG midnight = static_cast<LONG>(std::mktime(&local));
  LONG time = 1;
  ASSERT_TRUE(ParseDayMonthYear("7 3 2010", &time));
  EXPECT_EQ(midnight, time);
  ASSERT_TRUE(ParseDayMonthYear("7.9 3 2010", &time));
  EXPECT_EQ(midnight, time);
  // A negative day, a non-number or a missing year sets the time to 0; the return value is not
  // checked here.
  for (const char* zero : {"-1 3 2010", "x 3 2010", "7 3"}) {
    time = 1;
    ParseDayMonthYear(zero, &time);
    EXPECT_EQ(0, time) << zero;
  }
  // Numbers outside the accepted range are refused and the caller's time keeps its 5. A day of 0
  // belongs here, whereas -1 belongs to the group above.
  for (const char* refused : {"32 1 2010", "1 13 2010", "1 1 1899", "0 1 2010"}) {
    time = 5;
    EXPECT_FALSE(ParseDayMonthYear(refused, &time)) << refused;
    EXPECT_EQ(5, time) << refused;
  }
}

}  // namespace
