// The registry entry renames and conversions held against their tables: every rename of the
// common and radio sections and the move of the valve tables into the calibration store.

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "SharedLib/testing/TraceCapture.h"
#include "settings/RegistryHelpers.h"
#include "settings/testing/SettingsTestSupport.h"
#include "settings/upgrade/EntryConversions.h"
#include "settings/upgrade/UpgradeUtilities.h"

namespace {

constexpr BYTE kUnread = 0xEE;

BYTE Byte(const std::string& section, const std::string& name) {
  BYTE value = kUnread;
  return ReadUpgradeByte(section, name, &value) ? value : kUnread;
}

class EntryConversionsWords : public ::testing::Test {
 protected:
  CTemporaryHive m_hive;
  CTraceCapture m_trace;
};

TEST_F(EntryConversionsWords, EveryRenameCopiesUnderItsNewName) {
  struct Rename {
    const char* section;
    const char* from;
    const char* to;
  };
  const Rename common[] = {
      {"\\Common\\TrainingMode", "Speed", "TrainingSpeed"},
      {"\\Common\\Navigation", "File", "LoadedFile"},
      {"\\Common\\Lasers", "Grade", "LaserGrade"},
      {"\\Common\\Lightbars", "CommPort", "LightbarCommPort"},
      {"\\Common\\PlanView", "ShowOtherAntenna", "PVMShowOtherAntenna"},
      {"\\Machine\\GPS", "CommPort", "GPSCommPort"},
  };
  const Rename radio[] = {
      {"\\Machine\\Radio", "TamsoRadioNetworkID", "2400MHzQWKNetworkNumber"},
      {"\\Machine\\Radio", "TamsoRadioChannel", "2400MHzQWKRadioChannel"},
      {"\\Machine\\Radio", "QYJGanmere450RadioChannel", "450MHzGPSRadioChannel"},
      {"\\Machine\\Radio", "QYJGanmereRadioChannel", "900MHzQYJRadioMode"},
      {"\\Machine\\Radio", "QYJSilvattStationId", "2400MHzQYJStationId"},
      {"\\Machine\\Radio", "QYJRadioType", "MachineRadioType"},
  };
  BYTE n = 1;
  for (const auto& r : common) WriteUpgradeByte(r.section, r.from, n++);
  for (const auto& r : radio) WriteUpgradeByte(r.section, r.from, n++);
  RenameCommonEntries(eUpgradeAll);
  UpgradeRadioNetworkSettings(eUpgradeAll);
  n = 1;
  for (const auto* table : {&common, &radio})
    for (const auto& r : *table) {
      EXPECT_EQ(n, Byte(r.section, r.to)) << r.to;
      EXPECT_EQ(n, Byte(r.section, r.from)) << r.from << " stays";
      ++n;
    }
  EXPECT_FALSE(m_trace.Contains("Failed to rename registry setting"));

  CTemporaryHive empty;
  m_trace.Clear();
  RenameCommonEntries(eUpgradeAll);
  EXPECT_EQ(6u, m_trace.Count("Failed to rename registry setting"));
  EXPECT_TRUE(m_trace.Contains("Failed to rename registry setting Speed to TrainingSpeed"));
  // Without the radio key the radio step does nothing at all, not even warn.
  m_trace.Clear();
  UpgradeRadioNetworkSettings(eUpgradeAll);
  EXPECT_FALSE(m_trace.Contains("Failed to rename registry setting"));
}

TEST_F(EntryConversionsWords, ValveTablesMoveIntoTheirModulesSubKey) {
  WriteUpgradeByte("\\Machine", "MachineType", 24);
  WriteUpgradeByte("\\Machine\\Controls", "ValveModule", 2);
  CRegistryBlob serial;
  const BYTE serialBytes[] = {0x0A, 0x1B};
  serial.SetData(2, serialBytes);
  WriteRegistryBlob(GetSettingsKeyPath("\\Machine\\Controls"), "ValveModuleSerialNumber", serial);
  CRegistryBlob left, right;
  const BYTE leftBytes[] = {1, 2, 3}, rightBytes[] = {4, 5};
  left.SetData(3, leftBytes);
  right.SetData(2, rightBytes);
  WriteRegistryBlob(GetSettingsKeyPath("\\Machine\\Controls"), "LeftValveCalibTable", left);
  WriteRegistryBlob(GetSettingsKeyPath("\\Machine\\Controls"), "RightValveCalibTable", right);
  WriteRegistryString(GetSettingsKeyPath("\\Machine\\Controls"), "LastLeftValveCalDate", "15 3 2007");

  UpgradeValveCalibrationTables(eUpgradeAll);

  std::tm local{};
  local.tm_year = 2007 - 1900;
  local.tm_mon = 2;
  local.tm_mday = 15;
  local.tm_isdst = -1;
  const LONG midnight = static_cast<LONG>(std::mktime(&local));
  const std::string module = GetSettingsKeyPath("\\Operation\\ValveCal\\GX785_0a1b");
  CRegistryTimestampedBlob stored;
  ASSERT_TRUE(ReadRegistryTimestampedBlob(module, "LiftLift_Left", &stored));
  EXPECT_EQ(midnight, stored.GetTimestamp());
  EXPECT_EQ(3, stored.GetSize());
  ASSERT_TRUE(ReadRegistryTimestampedBlob(module, "LiftLift_Right", &stored));
  EXPECT_EQ(0, stored.GetTimestamp());
  EXPECT_EQ(2, stored.GetSize());
  EXPECT_TRUE(UpgradeValueExists("\\Machine\\Controls", "LeftValveCalibTable"));

  // A dozer's tables go to the lift-and-tilt names; an excavator has none.
  for (const auto& [type, leftName] :
       {std::pair<BYTE, const char*>{23, "LiftTilt_Lift"}, {29, "LiftTilt_Lift"}, {25, nullptr}}) {
    SCOPED_TRACE(int(type));
    DeleteRegistryKey(GetSettingsKeyPath("\\Operation"), "ValveCal");
    WriteUpgradeByte("\\Machine", "MachineType", type);
    UpgradeValveCalibrationTables(eUpgradeAll);
    EXPECT_EQ(leftName != nullptr, ReadRegistryTimestampedBlob(module, leftName ? leftName : "LiftTilt_Lift", &stored));
    if (leftName) {
      EXPECT_TRUE(ReadRegistryTimestampedBlob(module, "LiftTilt_Tilt", &stored));
    } else {
      EXPECT_FALSE(RegistryKeyExists(module));
    }
  }
}

}  // namespace
