#include "settings/upgrade/EntryConversions.h"

#include <gtest/gtest.h>

#include <ctime>

#include "SharedLib/testing/TraceCapture.h"
#include "settings/RegistryHelpers.h"
#include "settings/upgrade/UpgradeUtilities.h"
#include "settings/upgrade/testing/UpgradeTestSupport.h"

using namespace upgradetest;

namespace {

const char kRadio[] = "Machine\\Radio";

class EntryConversions : public ::testing::Test {
 protected:
  CTemporaryHive m_hive;
  CTraceCapture m_trace;
};

std::vector<BYTE> Stamped(LONG stamp, std::vector<BYTE> data) {
  std::vector<BYTE> bytes;
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<BYTE>(static_cast<DWORD>(stamp) >> shift));
  for (BYTE b : data) bytes.push_back(b);
  return bytes;
}

}  // namespace

TEST_F(EntryConversions, CommonRenamesCopyAndWarnForEachMissingName) {
  PutByte("Common\\TrainingMode", "Speed", 4);
  PutText("Common\\Navigation", "File", "\\JXData\\Site.dsn");
  RenameCommonEntries(eUpgradeAll);
  EXPECT_EQ(GetByte("Common\\TrainingMode", "TrainingSpeed"), 4);
  EXPECT_EQ(GetByte("Common\\TrainingMode", "Speed"), 4);
  EXPECT_EQ(GetText("Common\\Navigation", "LoadedFile"), "\\JXData\\Site.dsn");
  EXPECT_EQ(m_trace.Count("Failed to rename registry setting"), 4u);
  EXPECT_TRUE(m_trace.Contains("Failed to rename registry setting CommPort to GPSCommPort"));
  EXPECT_FALSE(Has("Machine\\GPS", "GPSCommPort"));
}

TEST_F(EntryConversions, RadioNetworkNumbersSplitOnceAndRenamesRepeat) {
  const struct {
    int silvatt;  // -1: missing
    int expected;
  } kCases[] = {{0, 1}, {7, 7}, {-1, -1}};
  for (const auto& c : kCases) {
    CTemporaryHive hive;
    CTraceCapture trace;
    PutByte(kRadio, "QYJGanmereNetworkNumber", 12);
    if (c.silvatt >= 0) PutByte(kRadio, "QYJSilvattNetworkNumber", static_cast<BYTE>(c.silvatt));
    PutByte(kRadio, "TamsoRadioChannel", 3);
    UpgradeRadioNetworkSettings(eUpgradeAll);
    EXPECT_EQ(GetByte(kRadio, "900MHzGPSNetworkNumber"), 12);
    EXPECT_EQ(GetByte(kRadio, "900MHzQYJNetworkNumber"), 12);
    EXPECT_EQ(GetByte(kRadio, "2400MHzGPSNetworkNumber"), c.expected) << c.silvatt;
    EXPECT_EQ(GetByte(kRadio, "2400MHzQYJNetworkNumber"), c.expected) << c.silvatt;
    EXPECT_FALSE(Has(kRadio, "QYJGanmereNetworkNumber"));
    EXPECT_FALSE(Has(kRadio, "QYJSilvattNetworkNumber"));
    EXPECT_EQ(GetByte(kRadio, "2400MHzQWKRadioChannel"), 3);
    EXPECT_EQ(trace.Count("Failed to rename registry setting"), 5u);

    // Again: the numbers are not touched (their old values are gone), the renames copy again.
    PutByte(kRadio, "900MHzGPSNetworkNumber", 99);
    PutByte(kRadio, "TamsoRadioChannel", 4);
    UpgradeRadioNetworkSettings(eUpgradeAll);
    EXPECT_EQ(GetByte(kRadio, "900MHzGPSNetworkNumber"), 99);
    EXPECT_EQ(GetByte(kRadio, "2400MHzQWKRadioChannel"), 4);
  }
  CTemporaryHive empty;
  CTraceCapture trace;
  UpgradeRadioNetworkSettings(eUpgradeAll);  // no radio key: nothing, not even warnings
  EXPECT_FALSE(UpgradeKeyExists(kRadio));
  EXPECT_EQ(trace.Count("Failed to rename"), 0u);
}

TEST_F(EntryConversions, FlagsBaudRatesAndLaserCatcherLengths) {
  PutByte("Machine\\Application", "WirelessCommsEnabled", 5);
  PutByte("Machine\\Application", "HasLightbar", 0);
  UpgradeWirelessCommsSettings(eUpgradeAll);
  UpgradeLightbarSetting(eUpgradeAll);
  EXPECT_EQ(GetByte("Machine\\Application", "WirelessCommsRadioType"), 1);
  EXPECT_EQ(GetByte("Machine\\Application", "Lightbar"), 0);

  PutRaw("Common\\NMEAInterface", "BaudRate", REG_BINARY, {0x00, 0x96});  // 38400
  PutRaw("Common\\NMEAInterface", "SnowmobileBaudRate", REG_BINARY, {0x00, 0xC2, 0x01, 0x00});  // 115200
  for (int run = 0; run < 2; ++run) {
    UpgradeNMEABaudRate(eUpgradeAll);
    EXPECT_EQ(GetRaw("Common\\NMEAInterface", "BaudRate"), (std::vector<BYTE>{0x00, 0x96, 0, 0})) << run;
    EXPECT_EQ(GetRaw("Common\\NMEAInterface", "SnowmobileBaudRate"), (std::vector<BYTE>{0x00, 0xC2, 0x01, 0x00}));
  }

  PutDouble("Machine\\Dimensions", "LaserCatcherLength_BL", 1.25);
  RenameLaserCatcherLengths(eUpgradeAll);
  EXPECT_DOUBLE_EQ(GetDouble("Machine\\Dimensions", "LaserCatcherLength__BL"), 1.25);
  EXPECT_TRUE(Has("Machine\\Dimensions", "LaserCatcherLength_BL"));
  EXPECT_FALSE(Has("Machine\\Dimensions", "LaserCatcherLength__LM"));
}

TEST_F(EntryConversions, ValveTablesMoveIntoTheModulesCalibrationStore) {
  std::tm march{};
  march.tm_mday = 15;
  march.tm_mon = 2;
  march.tm_year = 107;
  march.tm_isdst = -1;
  const LONG midnight = static_cast<LONG>(std::mktime(&march));

  const struct {
    int machineType;
    const char* left;   // null: no table written
    const char* right;
  } kCases[] = {
      {24, "LiftLift_Left", "LiftLift_Right"},
      {23, "LiftTilt_Lift", "LiftTilt_Tilt"},
      {29, "LiftTilt_Lift", "LiftTilt_Tilt"},
      {25, nullptr, nullptr},
  };
  for (const auto& c : kCases) {
    CTemporaryHive hive;
    PutByte("Machine", "MachineType", static_cast<BYTE>(c.machineType));
    PutByte(kControls, "ValveModule", 2);
    PutRaw(kControls, "ValveModuleSerialNumber", REG_BINARY, {0x0A, 0x1B});
    PutRaw(kControls, "LeftValveCalibTable", REG_BINARY, {1, 2, 3});
    PutText(kControls, "LastLeftValveCalDate", "15 3 2007");
    PutRaw(kControls, "RightValveCalibTable", REG_BINARY, {4, 5});
    UpgradeValveCalibrationTables(eUpgradeMachine);
    const std::string target = "Operation\\ValveCal\\GX785_0a1b";
    if (!c.left) {
      EXPECT_FALSE(UpgradeKeyExists(target));
      continue;
    }
    EXPECT_EQ(GetRaw(target, c.left), Stamped(midnight, {1, 2, 3})) << c.machineType;
    EXPECT_EQ(GetRaw(target, c.right), Stamped(0, {4, 5})) << c.machineType;  // no date: time 0
    EXPECT_TRUE(Has(kControls, "LeftValveCalibTable"));
  }

  // A date outside the calendar is stored as no date; without a serial number nothing moves.
  CTemporaryHive hive;
  PutByte("Machine", "MachineType", 24);
  PutByte(kControls, "ValveModule", 9);
  PutRaw(kControls, "ValveModuleSerialNumber", REG_BINARY, {0xFF});
  PutRaw(kControls, "LeftValveCalibTable", REG_BINARY, {1});
  PutText(kControls, "LastLeftValveCalDate", "40 3 2007");
  UpgradeValveCalibrationTables(eUpgradeMachine);
  EXPECT_EQ(GetRaw("Operation\\ValveCal\\Unknown_ff", "LiftLift_Left"), Stamped(0, {1}));
  CTemporaryHive noSerial;
  PutByte("Machine", "MachineType", 24);
  PutByte(kControls, "ValveModule", 2);
  PutRaw(kControls, "LeftValveCalibTable", REG_BINARY, {1});
  UpgradeValveCalibrationTables(eUpgradeMachine);
  EXPECT_FALSE(UpgradeKeyExists("Operation\\ValveCal"));
}
