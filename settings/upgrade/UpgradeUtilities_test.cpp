/*
 * Checks the shared upgrade helpers in two groups: pure text conversions, run from tables of
 * cases, and registry operations, run in a fixture with its own hive and trace capture. Registry
 * tests put raw bytes or store keys in, call one helper, and then read the result back by other
 * means. Failure cases also check that outputs stay untouched and that nothing was created.
 */
#include "settings/upgrade/UpgradeUtilities.h"

#include <gtest/gtest.h>

#include <ctime>

#include "SharedLib/testing/TraceCapture.h"
#include "settings/KeyText.h"
#include "settings/RegistryHelpers.h"
#include "settings/upgrade/testing/UpgradeTestSupport.h"

using namespace upgradetest;

namespace {

// The tests without a fixture use another suite name, because GoogleTest does not allow TEST and
// TEST_F in one suite.
class UpgradeUtilities : public ::testing::Test {
 protected:
  CTemporaryHive m_hive;
  CTraceCapture m_trace;
};

}  // namespace

// Expected times come from LocalMidnight and not from fixed numbers, since the seconds for a local
// date depend on the time zone of the machine running the test.
TEST(UpgradeUtilityTexts, DatesOfDayMonthYear) {
  const struct {
    const char* text;
    bool parsed;
    LONG time;
  } kCases[] = {
      {"15 3 2007", true, LocalMidnight(15, 3, 2007)},
      {"15.9 3.2 2007.7", true, LocalMidnight(15, 3, 2007)},  // each cut to a whole number
      {"15  3 2007", true, LocalMidnight(15, 3, 2007)},
      {"1 1 1970", true, LocalMidnight(1, 1, 1970)},
      {"", true, 0},          // no number: no date
      {"15 3", true, 0},      // a missing year
      {"15 x 2007", true, 0},
      {"-1 3 2007", true, 0},  // negative
      {"0 3 2007", false, 0},  // outside the calendar: no time at all
      {"32 3 2007", false, 0},
      {"15 13 2007", false, 0},
      {"15 3 1899", false, 0},
      {"1 1 2100", false, 0},  // beyond a 32-bit time
  };
  for (const auto& c : kCases) {
    // A start value that no case expects separates the two outcomes: text without a usable number
    // sets 0, while a date outside the limits leaves 12345 in place.
    LONG time = 12345;
    EXPECT_EQ(ParseDayMonthYear(c.text, &time), c.parsed) << c.text;
    EXPECT_EQ(time, c.parsed ? c.time : 12345) << c.text;
  }
}

TEST(UpgradeUtilityTexts, NamesOfModulesTablesAndAppSettingsKeys) {
  // 0A needs its leading zero and FF its lower case, so this pair covers both rules of the
  // hexadecimal form. The calls below also pass lengths 1 and 0 to show that the length alone
  // limits what is read.
  const BYTE serial[] = {0x0A, 0xFF};
  EXPECT_EQ(MakeValveModuleSubkeyName(2, serial, 2), "GX785_0aff");
  EXPECT_EQ(MakeValveModuleSubkeyName(5, serial, 1), "GX735_0a");
  EXPECT_EQ(MakeValveModuleSubkeyName(6, serial, 2), "Unknown_0aff");
  EXPECT_EQ(MakeValveModuleSubkeyName(0, serial, 0), "Unknown_");

  // Machine types are given as plain numbers, so the test also pins the codes: 23 and 29 are the
  // two dozers, 24 the grader. Function 2 and type 25 have no table.
  const struct {
    int function;
    int machineType;
    const char* name;  // null: none
  } kTables[] = {
      {1, 23, "LiftTilt_Tilt"}, {1, 29, "LiftTilt_Tilt"}, {1, 24, "LiftLift_Right"}, {4, 23, "LiftTilt_Lift"},
      {4, 29, "LiftTilt_Lift"}, {4, 24, "LiftLift_Left"}, {2, 23, nullptr},          {4, 25, nullptr},
  };
  for (const auto& c : kTables) {
    // Shows that a pair without a table leaves the caller's string alone.
    std::string name = "unchanged";
    EXPECT_EQ(GetValveCalibrationTableName(c.function, c.machineType, &name), c.name != nullptr);
    EXPECT_EQ(name, c.name ? c.name : "unchanged") << c.function << " " << c.machineType;
  }

  const std::string root = GetProgramRootKeyPath();
  EXPECT_EQ(GetAppSettingsKeyPath("Machine.Hex.CircleFit"), root + "Machine\\AppSettings");
  EXPECT_EQ(GetAppSettingsKeyPath("Display.Units"), root + "Common\\AppSettings");
  EXPECT_EQ(GetAppSettingsKeyPath("Operation.Anything"), root + "Operation\\AppSettings");
  // Common is a section, not a first name component, and "Machine" lacks the dot; both give an
  // empty path.
  EXPECT_EQ(GetAppSettingsKeyPath("Common.Units"), "");
  EXPECT_EQ(GetAppSettingsKeyPath("Machine"), "");

  EXPECT_EQ(GetFileNameFromPath("\\Storage Card\\Languages\\Deutsch.qlp"), "Deutsch.qlp");
  EXPECT_EQ(GetFileNameFromPath("Deutsch.qlp"), "Deutsch.qlp");
  EXPECT_EQ(GetFileNameFromPath("folder\\"), "");
  EXPECT_EQ(GetSettingsKeyPath("\\Common\\Lasers"), GetSettingsKeyPath("Common\\Lasers"));
}

TEST_F(UpgradeUtilities, CopyWithLogKeepsTheOldValueAndWarnsWhenMissing) {
  // Zeros inside the data show that all four bytes are copied, not just the text up to the first
  // zero.
  PutRaw("Common\\Lasers", "Grade", REG_SZ, {'a', 0, 0, 0});
  EXPECT_TRUE(CopyRegistryValueWithLog("\\Common\\Lasers", "Grade", "LaserGrade"));
  DWORD type = 0;
  EXPECT_EQ(GetRaw("Common\\Lasers", "LaserGrade", &type), (std::vector<BYTE>{'a', 0, 0, 0}));
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_TRUE(Has("Common\\Lasers", "Grade"));
  EXPECT_FALSE(m_trace.Contains("Failed to rename"));

  // A missing value and a missing key fail alike, each with a single warning that names the
  // entries but not the section.
  EXPECT_FALSE(CopyRegistryValueWithLog("\\Common\\Lasers", "Missing", "New"));
  EXPECT_FALSE(CopyRegistryValueWithLog("\\Common\\NoSuchKey", "Grade", "LaserGrade"));
  EXPECT_EQ(m_trace.Count("Failed to rename registry setting Missing to New"), 1u);
  EXPECT_EQ(m_trace.Count("Failed to rename registry setting Grade to LaserGrade"), 1u);
  EXPECT_FALSE(Has("Common\\NoSuchKey", "LaserGrade"));
}

TEST_F(UpgradeUtilities, StoreKeysWrittenIntoTheirAppSettingsKey) {
  store::CAppSettings keys;
  store::CKeyID<int> machine;
  machine.Initialise(keys, "Machine.Hex.Count", store::MakeIntegerKeyAttributes(5, 0, 10));
  // Differs from the 5 in the attributes, so finding 7 in the text proves that the current value
  // was written.
  machine.SetValue(7, nullptr);
  store::CKeyID<double> display;
  display.Initialise(keys, "Display.Scale", store::MakeKeyAttributes(1, 0, 2, 0, 2));
  store::CKeyID<int> other;
  // Its first component belongs to no AppSettings key, so the write is refused and, as checked
  // below, no "Stray" key appears.
  other.Initialise(keys, "Stray.Key", store::MakeIntegerKeyAttributes(1, 0, 9));

  EXPECT_TRUE(WriteStoreKeyToAppSettings(machine));
  EXPECT_TRUE(WriteStoreKeyToAppSettings(display));
  EXPECT_FALSE(WriteStoreKeyToAppSettings(other));

  const std::string text = GetText("Machine\\AppSettings", "Machine.Hex.Count");
  EXPECT_NE(text.find("type='int'"), std::string::npos) << text;
  EXPECT_NE(text.find("value='7'"), std::string::npos) << text;
  EXPECT_NE(GetText("Common\\AppSettings", "Display.Scale").find("type='double'"), std::string::npos);
  EXPECT_FALSE(UpgradeKeyExists("Stray"));

  // The text reads back into a store as the same key and value.
  store::CAppSettings loaded;
  // The loaded store has never seen this key, so its type and value can come only from the text.
  ASSERT_TRUE(store::SetKeyFromText(loaded, "Machine.Hex.Count", text, nullptr));
  store::CKeyID<int> back;
  ASSERT_TRUE(back.Find(loaded, "Machine.Hex.Count"));
  EXPECT_EQ(back.GetValue(), 7);
}
