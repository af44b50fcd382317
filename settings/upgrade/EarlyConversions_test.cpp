/*
 * Checks the settings conversions by writing old values into a temporary registry hive, running
 * one or more steps and reading the results back. The read helpers report an absent value as -1
 * (bytes), NaN (doubles) or an empty vector (raw data), so the case tables can expect absence the
 * same way as a number. Table cases open a hive of their own inside the loop to keep values apart.
 * Some tests run a step twice, or run steps in a fixed order, because the later run depends on
 * what the earlier one left.
 */
#include "settings/upgrade/EarlyConversions.h"

#include <gtest/gtest.h>

#include <cmath>

#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/testing/TraceCapture.h"
#include "settings/RegistryHelpers.h"
#include "settings/upgrade/UpgradeUtilities.h"
#include "settings/upgrade/testing/UpgradeTestSupport.h"

using namespace upgradetest;

namespace {

class EarlyConversions : public ::testing::Test {
 protected:
  CTemporaryHive m_hive;
  // Collects trace output while a test runs; the measure-up split is the test that reads it.
  CTraceCapture m_trace;
};

}  // namespace

TEST_F(EarlyConversions, OldMachineTypesTakeTheirPerTypeSettingsAndMastLayout) {
  const struct {
    BYTE oldValue;
    const char* subkey;
    int newValue;  // -1: the type is not in the old table and nothing changes
    // Two-mast machines end with 1, 2, 2, 5 in these columns and one-mast machines with 2, 2, 0,
    // 4.
    int sensor, left, right, mounting;
  } kCases[] = {
      {1, "GraderDualGPS", 24, 1, 2, 2, 5},
      {16, "ForemansTruckSingleGPS", 23, 2, 2, 0, 4},
      {4, "GraderSingleGPS", 24, 2, 2, 0, 4},
      {7, "Excavator", 25, 1, 2, 2, 5},
      {8, "Unknown", -1, -1, -1, -1, -1},
  };
  for (const auto& c : kCases) {
    CTemporaryHive hive;
    PutByte(kMachine, "MachineType", c.oldValue);
    const std::string sub = std::string(kMachine) + "\\" + c.subkey;
    // An arbitrary name, so that finding it in Machine shows the sub-key is copied as a whole and
    // not by a list of known settings.
    PutByte(sub, "OwnValue", 9);
    PutDouble(sub + "\\Controls", "ValvePivotDistance", 0.05);
    PutByte(sub + "\\Controls", "ControlledValves", 2);
    UpgradeMachineTypeLayout(eUpgradeAll);
    EXPECT_EQ(GetByte(kMachine, "MachineType"), c.newValue < 0 ? c.oldValue : c.newValue) << +c.oldValue;
    // The sub-key Unknown exists and holds values, yet nothing is copied: the old number decides,
    // not the keys that are present.
    if (c.newValue < 0) {
      EXPECT_FALSE(Has(kMachine, "OwnValue"));
      EXPECT_FALSE(UpgradeKeyExists(kApplication));
      continue;
    }
    EXPECT_EQ(GetByte(kMachine, "OwnValue"), 9) << +c.oldValue;
    EXPECT_DOUBLE_EQ(GetDouble(kControls, "ValvePivotDistance"), 0.1) << +c.oldValue;
    EXPECT_EQ(GetByte(kApplication, "MastSensorType"), c.sensor) << +c.oldValue;
    EXPECT_EQ(GetByte(kDimensions, "LeftMastType"), c.left);
    EXPECT_EQ(GetByte(kDimensions, "RightMastType"), c.right);
    EXPECT_EQ(GetByte(kDimensions, "MastMountingLocation"), c.mounting);
    EXPECT_EQ(GetByte(kApplication, "HasBladePitchSensor"), 1);
    for (const char* flag : {"HasMainFallSensor", "HasBladeCrossSlopeSensor", "HasBladeRotationSensor"})
      EXPECT_EQ(GetByte(kApplication, flag), 0) << flag;
    // The bolt-hole marks follow the old number, not the new one. Old 4 also becomes 24 but gets
    // none; old 1 gets them even when no hole has a value.
    EXPECT_EQ(Has(kDimensions, "BoltHoleDefined_1"), c.oldValue == 1);
  }
}

TEST_F(EarlyConversions, DualReceiverGraderMarksTheBoltHolesItHasValuesFor) {
  PutByte(kMachine, "MachineType", 1);
  // One valid value on either side is enough to define a hole: a left height for hole 2, a right
  // distance for hole 7.
  PutDouble(kDimensions, "LeftGroundPlaneHeightAboveBolts_2", 0.4);
  PutDouble(kDimensions, "RightAntennaBackFromCuttingEdgeBolts_7", 0.1);
  PutDouble(kDimensions, "LeftAntennaInFromBladeTip_3", kNoValue);  // unset counts as not there
  PutDouble(kControls, "ValvePivotDistance", 0.2);
  PutByte(kControls, "ControlledValves", 0);
  UpgradeMachineTypeLayout(eUpgradeAll);
  // Holes 1 to 7 in order. The undefined ones are expected as a stored 0, since an absent mark
  // would read as -1.
  const int kDefined[] = {0, 1, 0, 0, 0, 0, 1};
  for (int hole = 1; hole <= 7; ++hole)
    EXPECT_EQ(GetByte(kDimensions, "BoltHoleDefined_" + std::to_string(hole)), kDefined[hole - 1]) << hole;
  // 0.2 is already above 0.1 and stays, unlike the 0.05 in the table test. With ControlledValves
  // at 0 the pitch sensor flag is 0 too.
  EXPECT_DOUBLE_EQ(GetDouble(kControls, "ValvePivotDistance"), 0.2);
  EXPECT_EQ(GetByte(kApplication, "HasBladePitchSensor"), 0);
}

TEST_F(EarlyConversions, BoltHoleHeightsLoweredOnceForReceiverThreeEvenWhenRunAgain) {
  // The names without a hole number feed hole 1: this height ends up in
  // LeftGroundPlaneHeightAboveBolts_1, the distance below in
  // RightAntennaBackFromCuttingEdgeBolts_1. Receiver 3 lowers heights by 0.073, so 0.5 gives
  // 0.427, while the distance of 0.25 is not corrected.
  PutDouble(kDimensions, "LeftAntennaHeightFromBoltHoles", 0.5);
  PutDouble(kDimensions, "RightAntennaBackFromBoltHoles", 0.25);
  PutDouble(kDimensions, "LeftGroundPlaneHeightAboveBolts_2", 0.05);
  // An unset height has to come through as the marker itself and must not be treated as a
  // measurement.
  PutDouble(kDimensions, "RightGroundPlaneHeightAboveBolts_2", kNoValue);
  PutDouble(kDimensions, "RightGroundPlaneHeightAboveBolts_7", 1.0);
  PutDouble(kDimensions, "RipperBackFromBlade", 3.5);
  // The two per-side methods become one value; the left 0 does not hide the right 1.
  PutByte(kDimensions, "KJ205MeasureupMethodLeft", 0);
  PutByte(kDimensions, "KJ205MeasureupMethodRight", 1);
  PutByte(kGPS, "UserSelectedReceiver", 3);

  // A second run stands for an upgrade that was cut short and starts again.
  for (int run = 0; run < 2; ++run) {
    // Without the value kept from before the correction, the second run would take hole 7 from
    // 0.927 to 0.854. Hole 2 cannot show this, as 0.05 - 0.073 is negative and ends at 0 either
    // way.
    UpgradeBoltHoleDimensions(eUpgradeMachine);
    EXPECT_NEAR(GetDouble(kDimensions, "LeftGroundPlaneHeightAboveBolts_1"), 0.427, 1e-12) << run;
    EXPECT_DOUBLE_EQ(GetDouble(kDimensions, "LeftGroundPlaneHeightAboveBolts_2"), 0.0) << run;  // clamped
    EXPECT_EQ(GetDouble(kDimensions, "RightGroundPlaneHeightAboveBolts_2"), kNoValue) << run;
    EXPECT_NEAR(GetDouble(kDimensions, "RightGroundPlaneHeightAboveBolts_7"), 0.927, 1e-12) << run;
    EXPECT_FALSE(Has(kDimensions, "LeftGroundPlaneHeightAboveBolts_3")) << run;
  }
  EXPECT_DOUBLE_EQ(GetDouble(kDimensions, "RightAntennaBackFromCuttingEdgeBolts_1"), 0.25);
  // The old name is still there after both runs: the conversion copies this value and does not
  // move it.
  EXPECT_TRUE(Has(kDimensions, "LeftAntennaHeightFromBoltHoles"));
  EXPECT_DOUBLE_EQ(GetDouble(kDimensions, "MachineBodyBackFromBlade"), 3.5);
  EXPECT_EQ(GetByte(kDimensions, "KJ205MeasureupMethod"), 1);

  // Once the old-version steps are behind the tree, what kept them repeatable goes.
  DiscardBoltHoleHeightBackups();
  const TreeSnapshot after = SnapshotSettings();
  for (const auto& [name, value] : after) EXPECT_EQ(name.find("BeforeReceiverOffset"), std::string::npos) << name;

  // Any other receiver: the heights stay as they are.
  CTemporaryHive other;
  PutDouble(kDimensions, "LeftGroundPlaneHeightAboveBolts_2", 0.5);
  PutByte(kGPS, "UserSelectedReceiver", 2);
  UpgradeBoltHoleDimensions(eUpgradeMachine);
  EXPECT_DOUBLE_EQ(GetDouble(kDimensions, "LeftGroundPlaneHeightAboveBolts_2"), 0.5);
}

TEST_F(EarlyConversions, ValveModulesCommonSettingsAndMastTops) {
  // A nonzero module is copied to AuxValveModule, and no ControlledValves value is made up where
  // there was none.
  PutByte(kControls, "ValveModule", 3);
  UpgradeControlledValves(eUpgradeMachine);
  EXPECT_EQ(GetByte(kControls, "AuxValveModule"), 3);
  EXPECT_FALSE(Has(kControls, "ControlledValves"));
  // With module 0 the stored 5 does not survive; it is reset to 0.
  PutByte(kControls, "ValveModule", 0);
  PutByte(kControls, "ControlledValves", 5);
  UpgradeControlledValves(eUpgradeMachine);
  EXPECT_EQ(GetByte(kControls, "ControlledValves"), 0);

  // These settings go from Application to Coverage in three value types, and the raw block has to
  // arrive byte for byte. CoverageRequiredPasses was not stored, so no default may appear for it.
  PutByte("Common\\Application", "TerrainRecordingMode", 2);
  PutDouble("Common\\Application", "TerrainRecordSpacing", 0.75);
  PutRaw("Common\\Application", "ZXQFileSizeOfBlock", REG_BINARY, {1, 2, 3, 4});
  // The old size is one byte long and is replaced, not converted: the result is 00 00 10 00, low
  // byte first, which is 0x100000 or 1048576.
  PutRaw("Common\\Application", "LogFileSize", REG_BINARY, {9});
  UpgradeCommonApplicationSettings(eUpgradeCommon);
  EXPECT_EQ(GetByte("Common\\Coverage", "TerrainRecordingMode"), 2);
  EXPECT_DOUBLE_EQ(GetDouble("Common\\Coverage", "TerrainRecordSpacing"), 0.75);
  EXPECT_EQ(GetRaw("Common\\Coverage", "ZXQFileSizeOfBlock"), (std::vector<BYTE>{1, 2, 3, 4}));
  EXPECT_FALSE(Has("Common\\Coverage", "CoverageRequiredPasses"));
  EXPECT_EQ(GetRaw("Common\\Application", "LogFileSize"), (std::vector<BYTE>{0x00, 0x00, 0x10, 0x00}));
  // Nothing was stored under this name before. The step writes the 0 itself; an absent value would
  // read as -1.
  EXPECT_EQ(GetByte("Common\\Application", "EnableK7W3OnlyForVelmantic"), 0);

  // 0.5 - 0.012 = 0.488, while 0.005 - 0.012 falls below zero and is held at 0. The unset height
  // of hole 4 yields no mast top at all.
  PutDouble(kDimensions, "LeftGroundPlaneHeightAboveBolts_1", 0.5);
  PutDouble(kDimensions, "RightGroundPlaneHeightAboveBolts_1", 0.005);
  PutDouble(kDimensions, "LeftGroundPlaneHeightAboveBolts_4", kNoValue);
  UpgradeMastTopHeights(eUpgradeMachine);
  EXPECT_NEAR(GetDouble(kDimensions, "LeftMastTopHeightAboveBolts_1"), 0.488, 1e-12);
  EXPECT_DOUBLE_EQ(GetDouble(kDimensions, "RightMastTopHeightAboveBolts_1"), 0.0);
  EXPECT_FALSE(Has(kDimensions, "LeftMastTopHeightAboveBolts_4"));

  // The stick data is copied unchanged under its new name. There is no old boom data, so the new
  // boom name must not appear.
  PutRaw(kDimensions, "KV4StickCalibration", REG_BINARY, {1, 2, 3});
  UpgradeBoomStickBucketCalibration(eUpgradeMachine);
  EXPECT_EQ(GetRaw(kDimensions, "KV655StickCalibration"), (std::vector<BYTE>{1, 2, 3}));
  EXPECT_FALSE(Has(kDimensions, "KV655BoomCalibration"));
}

// Type 23 gets no length from the first step and 0.5 from the second; 29 gets 0.3 and keeps it.
// Without a machine type the second step writes nothing, although the first still stores both
// low-accuracy lengths.
TEST_F(EarlyConversions, OrientationIntervalsByMachineType) {
  const struct {
    int type;  // -1: no MachineType
    double length, lengthAfterSecondStep;  // NaN: not written
    int count;
  } kCases[] = {
      {24, 0.5, 0.5, -1},  {29, 0.3, 0.3, 3},         {32, 0.3, 0.3, 3},           {39, 0.3, 0.3, 3},
      {23, std::nan(""), 0.5, -1}, {25, std::nan(""), 0.5, -1}, {-1, std::nan(""), std::nan(""), -1},
  };
  for (const auto& c : kCases) {
    CTemporaryHive hive;
    if (c.type >= 0) PutByte(kMachine, "MachineType", static_cast<BYTE>(c.type));
    UpgradeOrientationIntervals(eUpgradeMachine);
    EXPECT_DOUBLE_EQ(GetDouble(kGPS, "OrientationLowAccuracyIntervalLength"), 1.5);
    EXPECT_DOUBLE_EQ(GetDouble(kGPS, "PitchLowAccuracyIntervalLength"), 1.5);
    const double length = GetDouble(kGPS, "OrientationIntervalLength");
    // NaN compares unequal to itself, so absence needs isnan and not an equality check.
    if (std::isnan(c.length)) EXPECT_TRUE(std::isnan(length)) << c.type;
    else EXPECT_DOUBLE_EQ(length, c.length) << c.type;
    // A count of 3 is expected as the four bytes 3, 0, 0, 0, low byte first; the vector stays
    // empty where no count is written.
    std::vector<BYTE> count;
    if (c.count >= 0) count = {static_cast<BYTE>(c.count), 0, 0, 0};
    EXPECT_EQ(GetRaw(kGPS, "OrientationIntervalCount"), count) << c.type;
    // The order matters: this step has to find the 0.3 or 0.5 written by the first one and leave
    // it alone.
    UpgradeOrientationIntervalLength(eUpgradeMachine);
    const double after = GetDouble(kGPS, "OrientationIntervalLength");
    if (std::isnan(c.lengthAfterSecondStep)) EXPECT_TRUE(std::isnan(after)) << c.type;
    else EXPECT_DOUBLE_EQ(after, c.lengthAfterSecondStep) << c.type;
  }
}

TEST_F(EarlyConversions, SmallVersionedConversions) {
  // With sensor type 3 and no QYJ key yet, the step creates type 1. The second run must not put
  // that 1 over the 2 stored in between.
  PutByte(kApplication, "MastSensorType", 3);
  UpgradeQYJType(eUpgradeAll);
  EXPECT_EQ(GetByte("Machine\\QYJ", "QYJType"), 1);
  PutByte("Machine\\QYJ", "QYJType", 2);
  UpgradeQYJType(eUpgradeAll);  // an existing QYJ key is left alone
  EXPECT_EQ(GetByte("Machine\\QYJ", "QYJType"), 2);

  // Module 1 is renumbered to 5, while 2 keeps its number.
  PutByte(kControls, "ValveModule", 1);
  UpgradeValveModuleType(eUpgradeAll);
  EXPECT_EQ(GetByte(kControls, "ValveModule"), 5);
  PutByte(kControls, "ValveModule", 2);
  UpgradeValveModuleType(eUpgradeAll);
  EXPECT_EQ(GetByte(kControls, "ValveModule"), 2);

  PutByte("Common\\Coverage", "TerrainRecordingMode", 3);
  UpgradeTerrainAndProductionStatus(eUpgradeAll);
  EXPECT_EQ(GetByte("Common\\Production", "ProductionReportingStatus"), 1);
  // The 0 has to arrive as a stored 0; a skipped write would read as -1.
  PutByte(kApplication, "FactoryFitOption", 0);
  UpgradeFactoryFitOption(eUpgradeAll);
  EXPECT_EQ(GetByte(kApplication, "IntelligentCompactionSetting"), 0);
  PutDouble("Common\\Navigation", "TargetCrossSlopeAdjustment", -0.02);
  UpgradeTargetCrossSlopeAdjustment(eUpgradeAll);
  EXPECT_DOUBLE_EQ(GetDouble("Common\\Navigation", "TargetCrossSlopeAdjustmentGrader"), -0.02);

  // A full path is cut down to the file name after its last backslash; a bare file name passes
  // unchanged.
  PutText("", "SelectedLanguage", "\\Storage Card\\Lang\\Deutsch.qlp");
  PutText("Common\\Application", "LanguageResource", "English.qlp");
  UpgradeLanguageSetting(eUpgradeAll);
  EXPECT_EQ(GetText("", "SelectedLanguage"), "Deutsch.qlp");
  EXPECT_EQ(GetText("Common\\Application", "LanguageResource"), "English.qlp");

  // Both keys exist beforehand, so the values have to be merged: Display.Units arrives next to
  // Display.Other without clearing it. The old key itself is still there afterwards.
  PutText("Common\\Application\\AppSettings", "Display.Units", " type='int' value='1'");
  PutText("Common\\AppSettings", "Display.Other", "kept");
  MoveAppSettingsKey(eUpgradeAll);
  EXPECT_EQ(GetText("Common\\AppSettings", "Display.Units"), " type='int' value='1'");
  EXPECT_EQ(GetText("Common\\AppSettings", "Display.Other"), "kept");
  EXPECT_TRUE(UpgradeKeyExists("Common\\Application\\AppSettings"));
}

TEST_F(EarlyConversions, ValveInversionFlagsBecomeOneMask) {
  const struct {
    int vm, sideshift;  // -1: missing
    // The two bytes of a 16-bit value, low byte first. VM alone gives 3, sideshift alone 4, both
    // 7; with no flag set the vector is empty because no mask is stored.
    std::vector<BYTE> mask;
  } kCases[] = {
      {1, 1, {7, 0}}, {1, -1, {3, 0}}, {0, 5, {4, 0}}, {0, 0, {}}, {-1, -1, {}},
  };
  for (const auto& c : kCases) {
    CTemporaryHive hive;
    if (c.vm >= 0) PutByte(kControls, "InvertVMValveDirection", static_cast<BYTE>(c.vm));
    if (c.sideshift >= 0) PutByte(kControls, "InvertSideshiftValveDirection", static_cast<BYTE>(c.sideshift));
    UpgradeValveInversion(eUpgradeAll);
    EXPECT_EQ(GetRaw(kControls, "ValvesToInvert"), c.mask) << c.vm << " " << c.sideshift;
    EXPECT_FALSE(Has(kControls, "InvertVMValveDirection"));
    EXPECT_FALSE(Has(kControls, "InvertSideshiftValveDirection"));
    UpgradeValveInversion(eUpgradeAll);  // again: the flags are gone, the mask stays
    // A run that finds no flags must not write 0 over the mask, or a repeated upgrade would lose
    // the inversion.
    EXPECT_EQ(GetRaw(kControls, "ValvesToInvert"), c.mask);
  }
}

TEST_F(EarlyConversions, SystemTypeFromSensorsAndMasts) {
  // With sensor 1 the masts decide: left 3 gives 27, right 3 gives 28, two 2s give 0. With sensor
  // 2 the location counts as well: at location 3 a left mast of 3 gives 31 and one of 2 gives 3.
  // Sensor 5 gives 11.
  const struct {
    // Sensor 3 needs the QYJ type: at location 3, type 1 gives 10 and allows QYJ support, while
    // type 0 gives 7 and does not. Without a QYJ key neither value is written. At location 4 with
    // type 1 the support flag is written although no system type is.
    int machineType, mounting, leftMast, rightMast, sensor, qyjType;  // qyjType -1: no QYJ key
    // One value for all three sensor flags. Set on machine type 24 with sensor 0 they give 32;
    // cleared, or set on type 23, the result is 25.
    BYTE fallRotationCross;
    int systemType;  // -1: none written
    int allow;       // -1: not written either
  } kCases[] = {
      {24, 5, 2, 2, 0, -1, 1, 32, 0},  {24, 5, 2, 2, 0, -1, 0, 25, 0},  {23, 5, 2, 2, 0, -1, 1, 25, 0},
      {23, 5, 3, 2, 1, -1, 0, 27, 0},  {23, 5, 2, 3, 1, -1, 0, 28, 0},  {23, 5, 2, 2, 1, -1, 0, 0, 0},
      {23, 1, 3, 0, 2, -1, 0, 29, 0},  {23, 6, 2, 0, 2, -1, 0, 1, 0},   {23, 3, 3, 0, 2, -1, 0, 31, 0},
      {23, 3, 2, 0, 2, -1, 0, 3, 0},   {23, 2, 2, 3, 2, -1, 0, 30, 0},  {23, 2, 2, 2, 2, -1, 0, 2, 0},
      {23, 4, 2, 0, 2, -1, 0, 4, 0},   {23, 7, 2, 2, 3, 1, 0, 8, 1},    {23, 3, 2, 2, 3, 1, 0, 10, 1},
      {23, 2, 2, 2, 3, 1, 0, 9, 1},    {23, 4, 2, 2, 3, 1, 0, -1, 1},   {23, 1, 2, 2, 3, 2, 0, 5, 0},
      {23, 3, 2, 2, 3, 0, 0, 7, 0},    {23, 2, 2, 2, 3, 2, 0, 6, 0},    {23, 2, 2, 2, 3, -1, 0, -1, -1},
      {23, 5, 3, 3, 4, -1, 0, 15, 0},  {23, 5, 2, 3, 4, -1, 0, 12, 0},  {23, 3, 3, 0, 4, -1, 0, 17, 0},
      {23, 3, 2, 0, 4, -1, 0, 14, 0},  {23, 2, 0, 3, 4, -1, 0, 16, 0},  {23, 2, 0, 2, 4, -1, 0, 13, 0},
      {23, 4, 2, 2, 4, -1, 0, -1, 0},  {23, 4, 2, 2, 5, -1, 0, 11, 0},  {23, 4, 2, 2, 6, -1, 0, -1, 0},
  };
  for (const auto& c : kCases) {
    CTemporaryHive hive;
    PutByte(kMachine, "MachineType", static_cast<BYTE>(c.machineType));
    PutByte(kDimensions, "MastMountingLocation", static_cast<BYTE>(c.mounting));
    PutByte(kDimensions, "LeftMastType", static_cast<BYTE>(c.leftMast));
    PutByte(kDimensions, "RightMastType", static_cast<BYTE>(c.rightMast));
    PutByte(kApplication, "MastSensorType", static_cast<BYTE>(c.sensor));
    for (const char* flag : {"HasMainFallSensor", "HasBladeRotationSensor", "HasBladeCrossSlopeSensor"})
      PutByte(kApplication, flag, c.fallRotationCross);
    if (c.qyjType >= 0) PutByte("Machine\\QYJ", "QYJType", static_cast<BYTE>(c.qyjType));
    UpgradeSystemTypeSettings(eUpgradeAll);
    const std::string which = std::to_string(c.sensor) + "/" + std::to_string(c.mounting) + "/" +
                              std::to_string(c.leftMast) + std::to_string(c.rightMast);
    EXPECT_EQ(GetByte(kApplication, "SystemType"), c.systemType) << which;
    EXPECT_EQ(GetByte(kApplication, "AllowQYJSupport"), c.allow) << which;
  }

  // A machine that has a system type already, or lacks one of the readings, is left alone.
  CTemporaryHive hive;
  // Sensor 5 would give 11 as in the table, but HasBladeCrossSlopeSensor is absent, and one
  // missing reading is enough to stop the step.
  PutByte(kMachine, "MachineType", 23);
  PutByte(kDimensions, "MastMountingLocation", 5);
  PutByte(kDimensions, "LeftMastType", 2);
  PutByte(kDimensions, "RightMastType", 2);
  PutByte(kApplication, "MastSensorType", 5);
  PutByte(kApplication, "HasMainFallSensor", 0);
  PutByte(kApplication, "HasBladeRotationSensor", 0);
  UpgradeSystemTypeSettings(eUpgradeAll);
  EXPECT_FALSE(Has(kApplication, "SystemType"));
  // Completes the readings, so that the stored system type of 40 is now what stops the step.
  // AllowQYJSupport must stay absent as well.
  PutByte(kApplication, "HasBladeCrossSlopeSensor", 0);
  PutByte(kApplication, "SystemType", 40);
  UpgradeSystemTypeSettings(eUpgradeAll);
  EXPECT_EQ(GetByte(kApplication, "SystemType"), 40);
  EXPECT_FALSE(Has(kApplication, "AllowQYJSupport"));
}

TEST_F(EarlyConversions, ExcavatorMastsPivotWidthAndMeasureupMethod) {
  // For an excavator with sensor 2 the single-receiver width of 0.6 replaces the general 0.4, and
  // the value it came from is removed.
  PutByte(kMachine, "MachineType", 25);
  PutByte(kApplication, "MastSensorType", 2);
  PutDouble(kDimensions, "Single3DHalfBoomPivotWidth", 0.6);
  PutDouble(kDimensions, "HalfBoomPivotWidth", 0.4);
  UpgradeHalfBoomPivotWidth(eUpgradeAll);
  EXPECT_DOUBLE_EQ(GetDouble(kDimensions, "HalfBoomPivotWidth"), 0.6);
  EXPECT_FALSE(Has(kDimensions, "Single3DHalfBoomPivotWidth"));
  PutByte(kApplication, "MastSensorType", 1);  // dual: the general width stays
  // Unset, but still to be deleted: the removal does not depend on the value being usable.
  PutDouble(kDimensions, "Single3DHalfBoomPivotWidth", kNoValue);
  UpgradeHalfBoomPivotWidth(eUpgradeAll);
  EXPECT_DOUBLE_EQ(GetDouble(kDimensions, "HalfBoomPivotWidth"), 0.6);
  EXPECT_FALSE(Has(kDimensions, "Single3DHalfBoomPivotWidth"));

  // None of the three values exists beforehand. The step fills in the two-mast layout for the
  // machine type 25 and sensor type 1 set above.
  UpgradeMastMountingLocation(eUpgradeAll);
  EXPECT_EQ(GetByte(kDimensions, "MastMountingLocation"), 5);
  EXPECT_EQ(GetByte(kDimensions, "LeftMastType"), 2);
  EXPECT_EQ(GetByte(kDimensions, "RightMastType"), 2);

  // Sensor 1 turns method 0 into 3 but leaves method 2 as it is. Sensor 3 reaches 4 with QYJ type
  // 2, while types 1 and 5 stay at 0.
  const struct {
    int sensor, qyjType, method, result;  // qyjType -1: none; result -1: unchanged
  } kMethods[] = {
      {1, -1, 0, 3}, {2, -1, 0, 3}, {3, 1, 0, 0}, {3, 2, 0, 4}, {3, 5, 0, 0}, {3, -1, 0, -1}, {0, -1, 0, 0},
      {1, -1, 2, -1},
  };
  for (const auto& c : kMethods) {
    CTemporaryHive hive;
    PutByte(kApplication, "MastSensorType", static_cast<BYTE>(c.sensor));
    PutByte(kDimensions, "KJ205MeasureupMethod", static_cast<BYTE>(c.method));
    if (c.qyjType >= 0) PutByte("Machine\\QYJ", "QYJType", static_cast<BYTE>(c.qyjType));
    UpgradeMeasureupMethod(eUpgradeAll);
    EXPECT_EQ(GetByte(kDimensions, "KJ205MeasureupMethod"), c.result < 0 ? c.method : c.result)
        << c.sensor << " " << c.qyjType;
  }
}

TEST_F(EarlyConversions, AntennaVectorsMoveToTheMastTop) {
  PutByte(kMachine, "MachineType", 25);
  // With no MastTopToDessekOffset stored, 0.085 is added to the third component: 0.3 + 0.085 =
  // 0.385. The first two components are not changed.
  PutCoord(kDimensions, "VectorMasterAPCOffset", C3DCoord{0.1, 0.2, 0.3});
  // One unset component makes the whole vector unusable, so no VectorSlaveOffset is written from
  // it.
  PutCoord(kDimensions, "VectorSlaveAPCOffset", C3DCoord{0.1, kNoValue, 0.3});
  UpgradeAntennaVectorOffsets(eUpgradeAll);
  ExpectCoord(kDimensions, "VectorMasterOffset", C3DCoord{0.1, 0.2, 0.385});
  EXPECT_FALSE(Has(kDimensions, "VectorSlaveOffset"));
  EXPECT_FALSE(Has(kDimensions, "VectorMasterAPCOffset"));
  EXPECT_FALSE(Has(kDimensions, "VectorSlaveAPCOffset"));  // deleted though invalid

  // A stored offset takes the place of 0.085, so a third component of 1 becomes 1.2.
  PutDouble(kGPS, "MastTopToDessekOffset", 0.2);
  PutCoord(kDimensions, "VectorSingle3DMasterAPCOffset", C3DCoord{0, 0, 1});
  UpgradeAntennaVectorOffsets(eUpgradeAll);
  ExpectCoord(kDimensions, "VectorSingle3DMasterOffset", C3DCoord{0, 0, 1.2});

  PutByte(kMachine, "MachineType", 23);  // not an excavator: untouched
  PutCoord(kDimensions, "VectorMasterAPCOffset", C3DCoord{1, 1, 1});
  UpgradeAntennaVectorOffsets(eUpgradeAll);
  EXPECT_TRUE(Has(kDimensions, "VectorMasterAPCOffset"));
}

TEST_F(EarlyConversions, DualReceiverMeasureupSplitIntoLeftAndRight) {
  PutByte(kMachine, "MachineType", 25);
  PutByte(kApplication, "MastSensorType", 1);
  // The left mast is the origin of the measured vectors: it ends at (0,0,0) and the right mast at
  // VectorMS, while the boom pivot and the bucket tip keep their coordinates.
  PutCoord(kDimensions, "VectorMS", C3DCoord{1, 0, 1});
  // From here to VectorMS the line is (1,0,1), a rise of 1 over a run of 1, which is where the
  // expected roll of pi/4 comes from.
  PutCoord(kDimensions, "VectorMSFacingBackwards", C3DCoord{0, 0, 0});  // 45 degrees up
  PutCoord(kDimensions, "VectorMP", C3DCoord{2, 0, -1});
  PutCoord(kDimensions, "VectorMB", C3DCoord{5, 0, -2});
  // 3 pi/2 lies outside the stored range, so a full turn comes off: 3 pi/2 - 2 pi = -pi/2.
  PutDouble(kDimensions, "BodyPitchWhenMeasured", 3 * kPi / 2);
  // The left side has its own offset of 0.2; the right has none stored and gets 0.1245 in the
  // third component.
  PutCoord(kDimensions, "VectorMasterOffset", C3DCoord{0, 0, 0.2});
  SplitDual3DHexMeasureup(eUpgradeAll);

  EXPECT_TRUE(m_trace.Contains("Upgrading Dual 3D hex measureup to split format:"));
  // The length is the square root of 2 with every digit of the double written out, so a shorter
  // number format in the trace would fail here.
  EXPECT_TRUE(m_trace.Contains("VectorMS: (1,0,1) Length: 1.4142135623730951454746218587388284504413604736328125"));
  // An offset that was not stored gets no trace line, even though a default is written for the
  // right side.
  EXPECT_FALSE(m_trace.Contains("VectorSlaveOffset:"));
  EXPECT_EQ(GetByte(kDimensions, "LeftMeasureupDefault"), 0);
  EXPECT_EQ(GetByte(kDimensions, "RightMeasureupDefault"), 0);
  ExpectCoord(kDimensions, "LeftMeasureupMast", C3DCoord{0, 0, 0});
  ExpectCoord(kDimensions, "RightMeasureupMast", C3DCoord{1, 0, 1});
  // No centre of rotation was stored. That alone does not send the sides to their defaults; the
  // point is written as unset.
  ExpectCoord(kDimensions, "LeftMeasureupCentreOfRotation", C3DCoord{kNoValue, kNoValue, kNoValue});
  ExpectCoord(kDimensions, "RightMeasureupBoomPivotRHS", C3DCoord{2, 0, -1});
  ExpectCoord(kDimensions, "LeftMeasureupBucketTipCentre", C3DCoord{5, 0, -2});
  EXPECT_DOUBLE_EQ(GetDouble(kDimensions, "LeftMeasureupPitch"), -kPi / 2);  // wrapped into [-pi, pi)
  EXPECT_DOUBLE_EQ(GetDouble(kDimensions, "RightMeasureupRoll"), kPi / 4);
  ExpectCoord(kDimensions, "LeftMeasureupMastOffset", C3DCoord{0, 0, 0.2});
  ExpectCoord(kDimensions, "RightMeasureupMastOffset", C3DCoord{0, 0, 0.1245});
  for (const char* old : {"VectorMS", "VectorMasterOffset", "VectorMP", "BodyPitchWhenMeasured"})
    EXPECT_FALSE(Has(kDimensions, old)) << old;

  // Split once: a tree that has the new values is not split again.
  PutCoord(kDimensions, "VectorMS", C3DCoord{9, 9, 9});
  SplitDual3DHexMeasureup(eUpgradeAll);
  ExpectCoord(kDimensions, "RightMeasureupMast", C3DCoord{1, 0, 1});

  // An incomplete measure-up: both sides fall back to their defaults.
  CTemporaryHive hive;
  PutByte(kMachine, "MachineType", 25);
  PutByte(kApplication, "MastSensorType", 1);
  // VectorMS alone is not enough to split. No mast position is written, the offset is 0.1245, and
  // VectorMS is removed even so.
  PutCoord(kDimensions, "VectorMS", C3DCoord{1, 0, 1});
  SplitDual3DHexMeasureup(eUpgradeAll);
  EXPECT_EQ(GetByte(kDimensions, "LeftMeasureupDefault"), 1);
  EXPECT_EQ(GetByte(kDimensions, "RightMeasureupDefault"), 1);
  EXPECT_FALSE(Has(kDimensions, "LeftMeasureupMast"));
  ExpectCoord(kDimensions, "LeftMeasureupMastOffset", C3DCoord{0, 0, 0.1245});
  EXPECT_FALSE(Has(kDimensions, "VectorMS"));
}

TEST_F(EarlyConversions, SingleReceiverMeasureupGoesToTheLeftSide) {
  PutByte(kMachine, "MachineType", 25);
  // Sensor type 3 takes the one-mast way: location 1, right mast type 0, and the positions go to
  // the left side unchanged.
  PutByte(kApplication, "MastSensorType", 3);
  PutCoord(kDimensions, "PositionMaster", C3DCoord{1, 2, 3});
  PutCoord(kDimensions, "VectorSingle3DMasterOffset", C3DCoord{0, 0, 0.3});
  PutCoord(kDimensions, "PositionBucketTipCentre", C3DCoord{6, 0, 0});
  PutCoord(kDimensions, "PositionBoomPivotRHS", C3DCoord{1, 0.5, 1});
  PutCoord(kDimensions, "PositionCentreOfRotation", C3DCoord{0, 0, 0});
  PutDouble(kDimensions, "Single3DBodyPitchWhenMeasured", 0.1);
  PutDouble(kDimensions, "Single3DBodySlopeWhenMeasured", kPi);  // wraps to -pi
  SplitDual3DHexMeasureup(eUpgradeAll);
  EXPECT_EQ(GetByte(kDimensions, "MastMountingLocation"), 1);
  EXPECT_EQ(GetByte(kDimensions, "RightMastType"), 0);
  ExpectCoord(kDimensions, "LeftMeasureupMast", C3DCoord{1, 2, 3});
  ExpectCoord(kDimensions, "LeftMeasureupMastOffset", C3DCoord{0, 0, 0.3});
  ExpectCoord(kDimensions, "LeftMeasureupBucketTipCentre", C3DCoord{6, 0, 0});
  EXPECT_DOUBLE_EQ(GetDouble(kDimensions, "LeftMeasureupPitch"), 0.1);
  EXPECT_DOUBLE_EQ(GetDouble(kDimensions, "LeftMeasureupRoll"), -kPi);
  // The right side is written as unset and not left out. The pitch shows the difference: an absent
  // value would read as NaN and fail against kNoValue.
  ExpectCoord(kDimensions, "RightMeasureupMast", C3DCoord{kNoValue, kNoValue, kNoValue});
  EXPECT_EQ(GetDouble(kDimensions, "RightMeasureupPitch"), kNoValue);
  EXPECT_FALSE(Has(kDimensions, "PositionMaster"));
  EXPECT_FALSE(Has(kDimensions, "Single3DBodySlopeWhenMeasured"));
}
