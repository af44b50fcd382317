// Whole upgrades of settings trees built in the layouts of older releases, through the version
// check as start-up runs it.

#include <gtest/gtest.h>

#include <ctime>
#include <functional>

#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/testing/TraceCapture.h"
#include "settings/RegistryHelpers.h"
#include "settings/upgrade/RegistryUpgrader.h"
#include "settings/upgrade/UpgradeTable.h"
#include "settings/upgrade/UpgradeUtilities.h"
#include "settings/upgrade/testing/UpgradeTestSupport.h"

using namespace upgradetest;

namespace {

// Builds the expected form of a migrated valve table: the time stamp as four bytes, lowest first,
// followed by the old table bytes. A stamp of 0x01020304 gives 04 03 02 01. The cast to DWORD
// makes the shifts work on an unsigned value.
std::vector<BYTE> Stamped(LONG stamp, const std::vector<BYTE>& data) {
  std::vector<BYTE> bytes;
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<BYTE>(static_cast<DWORD>(stamp) >> shift));
  for (BYTE b : data) bytes.push_back(b);
  return bytes;
}

// The texts equal those the fixture sets as the program's identity, so a tree built with this logs
// no mismatch. A test that wants one has to replace them afterwards.
void PutIdentity(DWORD version) {
  PutVersion(version);
  PutText("Common", "Product", "Product");
  PutText("Common", "Manufacturer", "Maker");
}

// A dual-receiver grader of the oldest numbering: its settings still in the per-type sub-key,
// one bolt-hole height under the old name, receiver selection 3.
void BuildVersion13Grader() {
  PutIdentity(13);
  PutByte(kMachine, "MachineType", 1);
  // The settings below are written under this sub-key, while the check reads them from the common
  // Controls and Dimensions sections. The upgrade has to move them up before the steps that
  // convert them can find them.
  const std::string sub = "Machine\\GraderDualGPS";
  PutDouble(sub + "\\Controls", "ValvePivotDistance", 0.05);
  PutByte(sub + "\\Controls", "ControlledValves", 1);
  PutByte(sub + "\\Controls", "ValveModule", 1);
  PutRaw(sub + "\\Controls", "ValveModuleSerialNumber", REG_BINARY, {0x12, 0x34});
  PutRaw(sub + "\\Controls", "LeftValveCalibTable", REG_BINARY, {9, 8, 7});
  PutText(sub + "\\Controls", "LastLeftValveCalDate", "1 6 2005");
  // The three heights cover three cases: an old name that must become
  // LeftGroundPlaneHeightAboveBolts_1, a height smaller than the receiver offset, and an ordinary
  // one already under its later name.
  PutDouble(sub + "\\Dimensions", "LeftAntennaHeightFromBoltHoles", 0.5);
  PutDouble(sub + "\\Dimensions", "LeftGroundPlaneHeightAboveBolts_2", 0.05);
  PutDouble(sub + "\\Dimensions", "RightGroundPlaneHeightAboveBolts_2", 0.6);
  PutByte(kGPS, "UserSelectedReceiver", 3);
  PutByte("Machine\\Radio", "QYJSilvattNetworkNumber", 0);
  PutByte("Machine\\Radio", "QYJRadioType", 2);
  PutByte("Common\\Application", "TerrainRecordingMode", 1);
  PutText("Common\\Application", "LanguageResource", "\\Storage Card\\Lang\\Francais.qlp");
  PutText("", "SelectedLanguage", "\\Storage Card\\Lang\\Francais.qlp");
  PutRaw("Common\\NMEAInterface", "BaudRate", REG_BINARY, {0x80, 0x25});  // 9600 in 2 bytes
  PutByte("Common\\TrainingMode", "Speed", 3);
  PutText("Common\\Application\\AppSettings", "Display.Units", " type='int' value='1'");
}

// Expected state after the whole chain from 13. Many values pass through several steps, so a wrong
// number here can come from the order of the steps as well as from a single one.
void CheckVersion13Grader() {
  EXPECT_EQ(GetByte(kMachine, "MachineType"), 24);
  EXPECT_DOUBLE_EQ(GetDouble(kControls, "ValvePivotDistance"), 0.1);
  EXPECT_EQ(GetByte(kControls, "AuxValveModule"), 1);
  EXPECT_EQ(GetByte(kControls, "ValveModule"), 5);
  EXPECT_EQ(GetByte(kApplication, "HasBladePitchSensor"), 1);
  EXPECT_EQ(GetByte(kApplication, "MastSensorType"), 1);
  EXPECT_EQ(GetByte(kDimensions, "MastMountingLocation"), 5);
  EXPECT_EQ(GetByte(kDimensions, "BoltHoleDefined_2"), 1);
  // Heights lowered by the receiver's 0.073 exactly once, and the mast tops 0.012 below them.
  EXPECT_NEAR(GetDouble(kDimensions, "LeftGroundPlaneHeightAboveBolts_1"), 0.427, 1e-12);
  // 0.05 less the 0.073 offset would be negative, so the height stops at 0. The mast top derived
  // from it stays at 0 too and does not become -0.012.
  EXPECT_DOUBLE_EQ(GetDouble(kDimensions, "LeftGroundPlaneHeightAboveBolts_2"), 0.0);
  EXPECT_NEAR(GetDouble(kDimensions, "RightGroundPlaneHeightAboveBolts_2"), 0.527, 1e-12);
  EXPECT_NEAR(GetDouble(kDimensions, "LeftMastTopHeightAboveBolts_1"), 0.415, 1e-12);
  EXPECT_DOUBLE_EQ(GetDouble(kDimensions, "LeftMastTopHeightAboveBolts_2"), 0.0);
  EXPECT_DOUBLE_EQ(GetDouble(kGPS, "OrientationLowAccuracyIntervalLength"), 1.5);
  EXPECT_DOUBLE_EQ(GetDouble(kGPS, "OrientationIntervalLength"), 0.5);
  // The key name ends in the serial number bytes written as hex digits, 12 and 34. The table keeps
  // its bytes 9, 8, 7 and gains the old calibration date in front, as local midnight of that day.
  EXPECT_EQ(GetRaw("Operation\\ValveCal\\GX735_1234", "LiftLift_Left"), Stamped(LocalMidnight(1, 6, 2005), {9, 8, 7}));
  EXPECT_EQ(GetByte("Common\\Coverage", "TerrainRecordingMode"), 1);
  EXPECT_EQ(GetByte("Common\\Production", "ProductionReportingStatus"), 1);
  // Read lowest byte first, these four bytes are 0x00100000, or 1048576.
  EXPECT_EQ(GetRaw("Common\\Application", "LogFileSize"), (std::vector<BYTE>{0, 0, 0x10, 0}));
  EXPECT_EQ(GetByte("Machine\\Radio", "2400MHzGPSNetworkNumber"), 1);
  EXPECT_EQ(GetByte("Machine\\Radio", "MachineRadioType"), 2);
  EXPECT_EQ(GetByte("Common\\TrainingMode", "TrainingSpeed"), 3);
  // The two-byte rate is widened to four bytes by adding zeros at the high end, so it still reads
  // 0x2580, which is 9600.
  EXPECT_EQ(GetRaw("Common\\NMEAInterface", "BaudRate"), (std::vector<BYTE>{0x80, 0x25, 0, 0}));
  EXPECT_EQ(GetByte(kApplication, "SystemType"), 0);
  EXPECT_EQ(GetByte(kApplication, "AllowQYJSupport"), 0);
  EXPECT_EQ(GetText("", "SelectedLanguage"), "Francais.qlp");
  EXPECT_EQ(GetText("Common\\Application", "LanguageResource"), "Francais.qlp");
  EXPECT_EQ(GetText("Common\\AppSettings", "Display.Units"), " type='int' value='1'");
  // Searches the names of the whole finished tree: no value may be left whose name contains
  // BeforeReceiverOffset.
  for (const auto& [name, value] : SnapshotSettings())
    EXPECT_EQ(name.find("BeforeReceiverOffset"), std::string::npos) << name;
}

// A dozer already in the new machine numbering.
void BuildVersion15Dozer() {
  PutIdentity(15);
  PutByte(kMachine, "MachineType", 23);
  PutDouble(kDimensions, "LeftGroundPlaneHeightAboveBolts_1", 0.3);
  PutRaw(kDimensions, "KV4BoomCalibration", REG_BINARY, {1, 2});
  PutByte(kControls, "ValveModule", 2);
  PutByte(kControls, "ControlledValves", 3);
  PutRaw(kControls, "ValveModuleSerialNumber", REG_BINARY, {0xAB});
  PutRaw(kControls, "RightValveCalibTable", REG_BINARY, {5});
  PutText(kControls, "LastRightValveCalDate", "2 2 2010");
}

void CheckVersion15Dozer() {
  // 0.3 less 0.012 gives 0.288. The ground plane height itself stays at 0.3, because a tree that
  // starts at 15 does not get the 0.073 receiver offset that the version 13 grader gets.
  EXPECT_NEAR(GetDouble(kDimensions, "LeftMastTopHeightAboveBolts_1"), 0.288, 1e-12);
  EXPECT_DOUBLE_EQ(GetDouble(kDimensions, "LeftGroundPlaneHeightAboveBolts_1"), 0.3);
  EXPECT_DOUBLE_EQ(GetDouble(kGPS, "OrientationLowAccuracyIntervalLength"), 1.5);
  EXPECT_DOUBLE_EQ(GetDouble(kGPS, "OrientationIntervalLength"), 0.5);
  // The single serial byte 0xAB appears as ab, in lower case. The right valve's table is filed as
  // LiftTilt_Tilt here, whereas the grader's left table became LiftLift_Left.
  EXPECT_EQ(GetRaw("Operation\\ValveCal\\GX785_ab", "LiftTilt_Tilt"), Stamped(LocalMidnight(2, 2, 2010), {5}));
  EXPECT_EQ(GetRaw(kDimensions, "KV655BoomCalibration"), (std::vector<BYTE>{1, 2}));
  EXPECT_EQ(GetByte(kControls, "ControlledValves"), 3);  // the 1 to 14 chain did not run
  EXPECT_FALSE(Has(kControls, "AuxValveModule"));
}

// An excavator: from 17 only the orientation interval, the valve tables and the calibrations.
void BuildVersion17Excavator() {
  PutIdentity(17);
  PutByte(kMachine, "MachineType", 25);
  PutByte(kApplication, "MastSensorType", 1);
  PutDouble(kDimensions, "LeftGroundPlaneHeightAboveBolts_1", 0.3);
  PutRaw(kDimensions, "KV4BucketCalibration", REG_BINARY, {3});
}

void CheckVersion17Excavator() {
  EXPECT_DOUBLE_EQ(GetDouble(kGPS, "OrientationIntervalLength"), 0.5);
  // The step that writes this interval, and the one that derives mast tops, no longer apply from
  // version 17. The ground plane height is in the tree, so a mast top would have appeared if that
  // step had run.
  EXPECT_FALSE(Has(kGPS, "OrientationLowAccuracyIntervalLength"));
  EXPECT_FALSE(Has(kDimensions, "LeftMastTopHeightAboveBolts_1"));
  EXPECT_EQ(GetRaw(kDimensions, "KV655BucketCalibration"), (std::vector<BYTE>{3}));
  EXPECT_EQ(GetByte(kDimensions, "LeftMeasureupDefault"), 1);  // no dual measure-up to split
  ExpectCoord(kDimensions, "RightMeasureupMastOffset", C3DCoord{0, 0, 0.1245});
  EXPECT_EQ(GetByte(kDimensions, "MastMountingLocation"), 5);
  EXPECT_FALSE(Has(kApplication, "SystemType"));  // the sensor flags are not there to decide on
}

// A single-receiver excavator at 21000: the groups from 22000 on.
void BuildVersion21000Excavator() {
  PutIdentity(21000);
  PutByte(kMachine, "MachineType", 25);
  PutByte(kApplication, "MastSensorType", 2);
  // The three sensor flags must be present, even as 0, for the upgrade to decide on a system type.
  // The version 17 excavator has none of them and ends without a SystemType, while this one gets
  // 1.
  for (const char* flag : {"HasMainFallSensor", "HasBladeRotationSensor", "HasBladeCrossSlopeSensor"})
    PutByte(kApplication, flag, 0);
  PutByte(kApplication, "FactoryFitOption", 1);
  PutByte(kApplication, "WirelessCommsEnabled", 1);
  PutByte(kApplication, "HasLightbar", 1);
  // Both widths are stored with different values, so the check can tell which one survives: the
  // Single3D width of 0.55 replaces 0.4, and its own entry is removed.
  PutDouble(kDimensions, "HalfBoomPivotWidth", 0.4);
  PutDouble(kDimensions, "Single3DHalfBoomPivotWidth", 0.55);
  PutCoord(kDimensions, "VectorSingle3DMasterAPCOffset", C3DCoord{0, 0, 0.1});
  // The z coordinates trace the single measure-up into the left one. PositionMaster arrives
  // unchanged as LeftMeasureupMast, and the offset of 0.1 becomes 0.1 + 0.085 = 0.185. Splitting
  // before the offset is raised would leave 0.1 on the left side.
  PutCoord(kDimensions, "PositionMaster", C3DCoord{1, 2, 3});
  PutCoord(kDimensions, "PositionBucketTipCentre", C3DCoord{6, 0, -1});
  PutCoord(kDimensions, "PositionBoomPivotRHS", C3DCoord{1, 0.5, 1});
  PutCoord(kDimensions, "PositionCentreOfRotation", C3DCoord{0, 0, 0});
  PutDouble(kDimensions, "Single3DBodyPitchWhenMeasured", 0.05);
  PutDouble(kDimensions, "Single3DBodySlopeWhenMeasured", -0.02);
  PutByte(kDimensions, "KJ205MeasureupMethod", 0);
  PutDouble(kDimensions, "LaserCatcherLength_LM", 0.8);
  PutByte(kControls, "InvertVMValveDirection", 1);
  PutDouble("Common\\Navigation", "TargetCrossSlopeAdjustment", 0.01);
  PutByte("Common\\TrainingMode", "Speed", 3);
  PutRaw("Common\\NMEAInterface", "SnowmobileBaudRate", REG_BINARY, {0xC0, 0x12});  // 4800
}

void CheckVersion21000Excavator() {
  EXPECT_DOUBLE_EQ(GetDouble(kDimensions, "HalfBoomPivotWidth"), 0.55);
  EXPECT_FALSE(Has(kDimensions, "Single3DHalfBoomPivotWidth"));
  ExpectCoord(kDimensions, "LeftMeasureupMast", C3DCoord{1, 2, 3});
  // The master offset moved to the mast top (0.085 above the antenna) before the split took it.
  ExpectCoord(kDimensions, "LeftMeasureupMastOffset", C3DCoord{0, 0, 0.185});
  EXPECT_DOUBLE_EQ(GetDouble(kDimensions, "LeftMeasureupRoll"), -0.02);
  // There was a single measure-up, and it went to the left. The right side has to be marked with
  // kNoValue, since a pitch of 0 would look like a real measurement.
  EXPECT_EQ(GetDouble(kDimensions, "RightMeasureupPitch"), kNoValue);
  EXPECT_FALSE(Has(kDimensions, "VectorSingle3DMasterOffset"));
  EXPECT_FALSE(Has(kDimensions, "PositionMaster"));
  // The system type follows the single mast on the left; then the masts are set as excavators
  // have them.
  EXPECT_EQ(GetByte(kApplication, "SystemType"), 1);
  EXPECT_EQ(GetByte(kDimensions, "MastMountingLocation"), 5);
  EXPECT_EQ(GetByte(kDimensions, "RightMastType"), 2);
  EXPECT_EQ(GetByte(kDimensions, "KJ205MeasureupMethod"), 3);
  // The single invert flag becomes a two-byte value, lowest byte first, with its two lowest bits
  // set.
  EXPECT_EQ(GetRaw(kControls, "ValvesToInvert"), (std::vector<BYTE>{3, 0}));
  EXPECT_DOUBLE_EQ(GetDouble("Common\\Navigation", "TargetCrossSlopeAdjustmentGrader"), 0.01);
  EXPECT_EQ(GetByte(kApplication, "WirelessCommsRadioType"), 1);
  EXPECT_EQ(GetByte(kApplication, "Lightbar"), 1);
  EXPECT_EQ(GetRaw("Common\\NMEAInterface", "SnowmobileBaudRate"), (std::vector<BYTE>{0xC0, 0x12, 0, 0}));
  EXPECT_DOUBLE_EQ(GetDouble(kDimensions, "LaserCatcherLength__LM"), 0.8);
  // Speed is in the tree but keeps its old name. A group is applied to trees below its version, so
  // one already at 21000 skips the 21000 group. The version 13 grader, which does pass through it,
  // ends with TrainingSpeed 3.
  EXPECT_FALSE(Has("Common\\TrainingMode", "TrainingSpeed"));  // the 21000 group did not run
  EXPECT_FALSE(Has(kApplication, "IntelligentCompactionSetting"));
}

// Sets up work for the 24800 group on purpose: the three sensor flags and an old laser catcher
// length. Since the tree is already at 24800, these must stay as they are, while the language path
// and the units key are still converted.
void BuildVersion24800Dozer() {
  PutIdentity(24800);
  PutByte(kMachine, "MachineType", 23);
  PutByte(kDimensions, "MastMountingLocation", 5);
  PutByte(kDimensions, "LeftMastType", 2);
  PutByte(kDimensions, "RightMastType", 2);
  PutDouble(kDimensions, "LaserCatcherLength_BL", 1.5);
  PutByte(kApplication, "MastSensorType", 0);
  for (const char* flag : {"HasMainFallSensor", "HasBladeRotationSensor", "HasBladeCrossSlopeSensor"})
    PutByte(kApplication, flag, 0);
  PutText("", "SelectedLanguage", "\\Storage Card\\Lang\\Dansk.qlp");
  PutText("Common\\Application\\AppSettings", "Display.Units", " type='int' value='2'");
}

void CheckVersion24800Dozer() {
  EXPECT_EQ(GetText("", "SelectedLanguage"), "Dansk.qlp");
  EXPECT_EQ(GetText("Common\\AppSettings", "Display.Units"), " type='int' value='2'");
  EXPECT_FALSE(Has(kApplication, "SystemType"));  // the 24800 group did not run
  EXPECT_FALSE(Has(kDimensions, "LaserCatcherLength__BL"));
}

void BuildVersion25000Dozer() {
  PutIdentity(25000);
  PutByte(kMachine, "MachineType", 23);
  PutText("", "SelectedLanguage", "\\Storage Card\\Lang\\Dansk.qlp");
  PutText("Common\\Application\\AppSettings", "Display.Units", " type='int' value='2'");
}

// Compared with the 24800 tree, the language keeps its full path and only the units key moves.
// This places the language conversion in a group that no longer applies at 25000, and the move of
// the units key in the later one.
void CheckVersion25000Dozer() {
  EXPECT_EQ(GetText("", "SelectedLanguage"), "\\Storage Card\\Lang\\Dansk.qlp");
  EXPECT_EQ(GetText("Common\\AppSettings", "Display.Units"), " type='int' value='2'");
}

// Pairs a tree builder with the check for its upgraded form. Both work on whichever hive is
// current, so they must be called while the same CTemporaryHive is alive.
struct COldTree {
  DWORD version;
  std::function<void()> build;
  std::function<void()> check;
};

// The entry versions take different paths: 13, 15 and 17 go through some of the old-version steps,
// the others only through versioned groups. A new tree needs a version equal to the one its
// builder stores, since the test uses it for the expected log text and for the repeat run.
const COldTree kOldTrees[] = {
    {13, BuildVersion13Grader, CheckVersion13Grader},
    {15, BuildVersion15Dozer, CheckVersion15Dozer},
    {17, BuildVersion17Excavator, CheckVersion17Excavator},
    {21000, BuildVersion21000Excavator, CheckVersion21000Excavator},
    {24800, BuildVersion24800Dozer, CheckVersion24800Dozer},
    {25000, BuildVersion25000Dozer, CheckVersion25000Dozer},
};

// The fixture holds the trace but no hive. Tests with several cases open a new CTemporaryHive for
// each case and clear the trace themselves, otherwise a line logged by one case could satisfy the
// next.
class RegistryUpgrade : public ::testing::Test {
 protected:
  void SetUp() override { SetRegistryProductIdentity("Product", "Maker"); }
  CTraceCapture m_trace;
};

}  // namespace

TEST_F(RegistryUpgrade, OldTreesReachTheCurrentLayoutAndStayThereWhenRunAgain) {
  for (const COldTree& tree : kOldTrees) {
    SCOPED_TRACE(tree.version);
    CTemporaryHive hive;
    m_trace.Clear();
    tree.build();
    CRegistryUpgrader upgrader;
    // A result of 1 means the tree was upgraded. The same call on a tree already at the current
    // version returns 0 and leaves it untouched, which is checked further down.
    EXPECT_EQ(upgrader.CheckRegistryVersion(CurrentRegistryVersion, eUpgradeAll), 1u);
    EXPECT_EQ(GetStoredSettingsVersion(), CurrentRegistryVersion);
    EXPECT_TRUE(m_trace.Contains("Registry upgrade complete, (" + std::to_string(tree.version) + " -> 25210)"));
    tree.check();
    const TreeSnapshot upgraded = SnapshotSettings();

    EXPECT_EQ(CRegistryUpgrader().CheckRegistryVersion(CurrentRegistryVersion, eUpgradeAll), 0u);
    EXPECT_EQ(SnapshotSettings(), upgraded);

    // The versioned groups again over the converted tree (as when the last stamp was lost).
    // Trees of the oldest numbering were stamped past their old-version steps once those were
    // done, so they repeat from there.
    PutVersion(tree.version <= 20 ? 24 : tree.version);
    EXPECT_EQ(CRegistryUpgrader().CheckRegistryVersion(CurrentRegistryVersion, eUpgradeAll), 1u);
    // The repeat must change nothing, so each step has to recognise its own finished work. For
    // example, the mast offset of 0.185 in the 21000 tree may not gain another 0.085 and become
    // 0.27.
    EXPECT_EQ(SnapshotSettings(), upgraded);
  }
}

// The reference is the snapshot of an upgrade that ran without a break. It is held as a value, so
// it can still be compared after other hives have been opened and filled.
TEST_F(RegistryUpgrade, AnUpgradeCutShortEndsLikeOneThatRanThrough) {
  CTemporaryHive straight;
  BuildVersion13Grader();
  CRegistryUpgrader().CheckRegistryVersion(CurrentRegistryVersion, eUpgradeAll);
  const TreeSnapshot expected = SnapshotSettings();

  // Stopped inside the old-version steps: they run again from the start at the next start.
  {
    CTemporaryHive hive;
    BuildVersion13Grader();
    // Calling this directly runs the old-version steps without moving the stamp, which stays at
    // 13. The full upgrade that follows therefore goes through them a second time on converted
    // data. The left height must still end at 0.427, not at 0.354 from a second 0.073.
    CRegistryUpgrader().UpgradeFromEarlyVersion(13, eUpgradeAll);
    EXPECT_EQ(GetStoredSettingsVersion(), 13u);
    CRegistryUpgrader().CheckRegistryVersion(CurrentRegistryVersion, eUpgradeAll);
    EXPECT_EQ(SnapshotSettings(), expected);
  }
  // A later group fails: the tree keeps the stamp past the old-version steps, and the next start
  // repeats only the versioned groups.
  {
    CTemporaryHive hive;
    BuildVersion13Grader();
    CRegistryUpgrader::StepTable steps = MakeRegistryUpgradeSteps();
    // Adds a step that reports failure to one of the versioned groups, leaving the real steps in
    // place. The old-version steps are the regular ones and finish, so the stamp moves from 13 to
    // 24 and no further.
    steps[11].push_back({"Failing", [](EUpgradeScope) { return false; }});
    CRegistryUpgrader failing(steps, MakeEarlyUpgradeSteps());
    failing.CheckRegistryVersion(CurrentRegistryVersion, eUpgradeAll);
    EXPECT_EQ(GetStoredSettingsVersion(), 24u);
    CRegistryUpgrader().CheckRegistryVersion(CurrentRegistryVersion, eUpgradeAll);
    EXPECT_EQ(SnapshotSettings(), expected);
  }
}

// Runs each case on the same mixed tree and turns the effects into a string of digits, so a
// failure shows at once which steps ran too often or not at all.
TEST_F(RegistryUpgrade, OldVersionStepsByEntryVersionAndScope) {
  // One effect of each old-version step on a tree that gives each something to do.
  const struct {
    const char* step;
    // Looks for the effect in the current hive, so it must be called before the case's temporary
    // hive goes out of scope.
    std::function<bool()> ran;
  } kEffects[] = {
      {"MachineTypeLayout", [] { return GetByte(kMachine, "MachineType") == 23; }},
      {"BoltHoleDimensions", [] { return Has(kDimensions, "MachineBodyBackFromBlade"); }},
      {"ControlledValves", [] { return Has(kControls, "AuxValveModule"); }},
      {"CommonApplicationSettings", [] { return Has("Common\\Application", "LogFileSize"); }},
      {"MastTopHeights", [] { return Has(kDimensions, "LeftMastTopHeightAboveBolts_1"); }},
      {"OrientationIntervals", [] { return Has(kGPS, "OrientationLowAccuracyIntervalLength"); }},
      {"OrientationIntervalLength", [] { return Has(kGPS, "OrientationIntervalLength"); }},
      {"BoomStickBucketCalibration", [] { return Has(kDimensions, "KV655BoomCalibration"); }},
  };
  // Reading the rows downwards shows where each step stops applying. From 14 all eight run, from
  // 15 the last four, from 16 the last three, from 17 the last two, from 18 to 20 the last one,
  // from 21 none. At 13, the common scope runs just the fourth step and the machine scope runs the
  // other seven.
  const struct {
    DWORD version;
    EUpgradeScope scope;
    const char* ran;  // one digit per effect above
  } kCases[] = {
      {13, eUpgradeAll, "11111111"},    {14, eUpgradeAll, "11111111"},     {15, eUpgradeAll, "00001111"},
      {16, eUpgradeAll, "00000111"},    {17, eUpgradeAll, "00000011"},     {18, eUpgradeAll, "00000001"},
      {20, eUpgradeAll, "00000001"},    {21, eUpgradeAll, "00000000"},     {23, eUpgradeAll, "00000000"},
      {13, eUpgradeCommon, "00010000"}, {15, eUpgradeCommon, "00000000"}, {13, eUpgradeMachine, "11101111"},
  };
  for (const auto& c : kCases) {
    CTemporaryHive hive;
    PutIdentity(c.version);
    // The values below give each step something to act on: type 16 must become 23, the ripper
    // distance must yield MachineBodyBackFromBlade, the height a mast top, and KV4BoomCalibration
    // its KV655 counterpart.
    PutByte(kMachine, "MachineType", 16);  // an old foreman's truck: a dozer in the new numbering
    PutDouble(kDimensions, "RipperBackFromBlade", 2.0);
    PutDouble(kDimensions, "LeftGroundPlaneHeightAboveBolts_1", 0.3);
    PutRaw(kDimensions, "KV4BoomCalibration", REG_BINARY, {1});
    PutByte(kControls, "ValveModule", 3);
    // Enters below the version check, so the version and scope come from the case and not from a
    // comparison with the stored stamp.
    CRegistryUpgrader().UpgradeRegistry(c.version, c.scope);
    std::string ran;
    for (const auto& effect : kEffects) ran += effect.ran() ? '1' : '0';
    EXPECT_EQ(ran, c.ran) << c.version << " scope " << c.scope;
    // The stamp reaches the current version in every case, also when the scope limited the upgrade
    // to the common or the machine steps.
    EXPECT_EQ(GetStoredSettingsVersion(), CurrentRegistryVersion);
  }
}

// Covers both ends of the range: no version, or one below 13, gives 4; one above the current
// version gives 2; an equal one gives 0. The version 13 tree in the tests above is upgraded, which
// makes 12 the highest version refused as too old.
TEST_F(RegistryUpgrade, VersionsThatAreNotUpgraded) {
  const struct {
    int version;  // -1: no Version value
    DWORD result;
    const char* logged;  // null: nothing
  } kCases[] = {
      {-1, 4, nullptr},
      {0, 4, nullptr},
      {12, 4, nullptr},
      {5, 4, nullptr},
      {25211, 2, "Registry version is newer than expected: VersionInRegistry = 25211"},
      {25210, 0, "Registry version: 25210"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.version);
    CTemporaryHive hive;
    m_trace.Clear();
    // Uses a tree full of old entries whatever version is then stamped on it. If a step ran by
    // mistake it would find work to do, and the snapshot would differ.
    BuildVersion13Grader();
    if (c.version < 0) {
      DeleteRegistryValue(GetSettingsKeyPath("Common"), "Version");
    } else {
      PutVersion(static_cast<DWORD>(c.version));
    }
    const TreeSnapshot before = SnapshotSettings();
    EXPECT_EQ(CRegistryUpgrader().CheckRegistryVersion(CurrentRegistryVersion, eUpgradeAll), c.result);
    EXPECT_EQ(SnapshotSettings(), before);  // no step ran
    if (c.logged) EXPECT_TRUE(m_trace.Contains(c.logged));
    else EXPECT_FALSE(m_trace.Contains("Registry version"));
  }
}

// The tree is at 24800, so each case goes through a real upgrade and returns 1. A text that
// differs is logged and replaced. An absent manufacturer is filled in without a log line, so
// absent and different are separate cases.
TEST_F(RegistryUpgrade, IdentityTextsThatDifferAreLoggedAndRewrittenBeforeTheUpgrade) {
  const struct {
    const char* product;       // null: not stored
    const char* manufacturer;  // null: not stored
    bool productLogged;
    bool manufacturerLogged;
  } kCases[] = {
      {"Old product", "Maker", true, false},
      {"Product", "Old maker", false, true},
      {"product", "maker", true, true},  // the comparison is case-sensitive
      {"Product", nullptr, false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.product ? c.product : "-") + "/" + (c.manufacturer ? c.manufacturer : "-"));
    CTemporaryHive hive;
    m_trace.Clear();
    BuildVersion24800Dozer();
    // The builder has already stored matching texts. They are deleted first so that a null in the
    // table really means an absent value.
    DeleteRegistryValue(GetSettingsKeyPath("Common"), "Product");
    DeleteRegistryValue(GetSettingsKeyPath("Common"), "Manufacturer");
    if (c.product) PutText("Common", "Product", c.product);
    if (c.manufacturer) PutText("Common", "Manufacturer", c.manufacturer);
    EXPECT_EQ(CRegistryUpgrader().CheckRegistryVersion(CurrentRegistryVersion, eUpgradeAll), 1u);
    EXPECT_EQ(m_trace.Contains(std::string("Products do not match! (Unit: ") + (c.product ? c.product : "") +
                               ", application: Product)"),
              c.productLogged);
    EXPECT_EQ(m_trace.Contains(std::string("Manufacturers do not match! (Unit: ") +
                               (c.manufacturer ? c.manufacturer : "") + ", application: Maker)"),
              c.manufacturerLogged);
    EXPECT_EQ(GetText("Common", "Product"), "Product");
    EXPECT_EQ(GetText("Common", "Manufacturer"), "Maker");
    const std::vector<std::string> lines = m_trace.Lines();
    // Gives the index of the first trace line containing the text, or the number of lines if there
    // is none. A message that was never logged thus sorts after every real line, and the order
    // check below fails for it.
    const auto first = [&](const std::string& text) {
      for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find(text) != std::string::npos) return i;
      return lines.size();
    };
    if (c.productLogged) {
      EXPECT_LT(first("Products do not match!"), first("Registry upgrade complete"));
    }
  }
}
