/*
 * Writes old registry entries into a temporary hive, runs migrations on a local key store, then
 * checks the key in the store and the text persisted for it. The table tests go through
 * RunMigrationRows, so they cover the choice of function as well as the conversion; others call a
 * migration function or a whole upgrade step directly. Several tests then play the next program
 * start, loading the persisted text into a second, empty store, because a value may survive in
 * memory and still be lost on loading. Entries have to be written before the migration runs, since
 * a missing one is skipped without an error.
 */
#include "settings/upgrade/StoreKeyMigration.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SharedLib/testing/TraceCapture.h"
#include "settings/ArbitraryEntriesRegKey.h"
#include "settings/KeyID.h"
#include "settings/KeyText.h"
#include "settings/RegKey.h"
#include "settings/testing/SettingsTestSupport.h"
#include "settings/upgrade/testing/MigrationTestSupport.h"

namespace {

using namespace migrationtest;

class StoreKeyMigrationTest : public ::testing::Test {
 protected:
  // Wraps one row in a list for RunMigrationRows. The row holds bare char pointers, so strings
  // whose c_str() goes into it must live until the call returns.
  void Run(const CMigrationRow& row) { RunMigrationRows({row}, m_store); }

  // Declared before the store, so it is constructed first and destroyed last: the hive object
  // exists for the whole life of the store.
  CTemporaryHive m_hive;
  store::CAppSettings m_store;
};

// One migration per function: the old stored form, the value and type of the key it gives, its
// nullability, and where it is persisted (the families cycle through the three AppSettings keys).
struct FunctionCase {
  const char* label;
  EMigration function;
  std::vector<BYTE> stored;  // raw bytes; for eString the text itself
  // Read as the default by the integer functions and as the divisor by eScaledByte; the other
  // cases pass 0.
  double argument;
  // The type counts as well as the number: 1.0 expects a double key, 7 an int key.
  store::KeyValue expected;
  bool nullable;
};

// Copies the doubles in the byte order of the host, which on Windows is the little-endian order of
// the stored form. An empty list gives an empty blob, as the loop then never touches the first
// element.
std::vector<BYTE> DoubleBytes(std::vector<double> values) {
  std::vector<BYTE> bytes(values.size() * 8);
  for (size_t i = 0; i < values.size(); ++i) std::memcpy(&bytes[i * 8], &values[i], 8);
  return bytes;
}

// Leaves out a terminating null; the bytes only carry the text through the table and are turned
// back into a string before writing.
std::vector<BYTE> TextBytes(const std::string& text) { return std::vector<BYTE>(text.begin(), text.end()); }

// Runs all conversions against one store, each case with its own key and entry, and checks value,
// type, attributes and persisted text.
TEST_F(StoreKeyMigrationTest, EachFunctionConvertsItsStoredFormAndPersistsTheKey) {
  // The speeds follow the cube: 1 gives 0.51 cubed = 0.132651, 100 gives 1.5 cubed = 3.375, 255
  // gives 3.05 cubed = 28.372625, while 0 gives 0 and not 0.125. Words are low byte first, so
  // 0x34, 0x12 is 0x1234, and a single byte 9 still reads as 9. The list of 11 bytes holds one
  // double, 1.5, and its last three bytes are ignored.
  const FunctionCase cases[] = {
      {"double", EMigration::eDouble, DoubleBytes({2.5}), 0, 2.5, false},
      {"double no value", EMigration::eDouble, DoubleBytes({kNoValue}), 0, kNoValue, true},
      {"coordinate", EMigration::eCoord, DoubleBytes({1, 2, 3}), 0, C3DCoord{1, 2, 3}, false},
      {"coordinate one null", EMigration::eCoord, DoubleBytes({1, kNoValue, 3}), 0, C3DCoord{1, kNoValue, 3}, true},
      // 0 is also the placeholder default: the key is made without one (see below), so nullable.
      {"valve speed 0", EMigration::eValveSpeed, {0}, 0, 0.0, true},
      {"valve speed 1", EMigration::eValveSpeed, {1}, 0, 0.132651, false},
      {"valve speed 50", EMigration::eValveSpeed, {50}, 0, 1.0, false},
      {"valve speed 100", EMigration::eValveSpeed, {100}, 0, 3.375, false},
      {"valve speed 150", EMigration::eValveSpeed, {150}, 0, 8.0, false},
      {"valve speed 255", EMigration::eValveSpeed, {255}, 0, 28.372625, false},
      {"scaled byte", EMigration::eScaledByte, {50}, 10000, 0.005, false},
      {"byte", EMigration::eByte, {7}, 0, 7, false},
      {"flag", EMigration::eFlag, {1}, 0, 1, false},
      {"word", EMigration::eWord, {0x34, 0x12}, 0, 0x1234, false},
      {"word from a shorter value", EMigration::eWord, {9}, 0, 9, false},
      {"double word", EMigration::eDword, {0xFF, 0xFF, 0xFF, 0xFF}, 0, -1, false},
      {"unsigned", EMigration::eUnsigned, {0x10, 0x27, 0, 0}, 0, 10000, false},
      {"text", EMigration::eString, TextBytes("Ditch 1"), 0, std::string("Ditch 1"), false},
      {"list", EMigration::eDoubleList, DoubleBytes({1.5, 2}), 0, std::string("0:1.500000:2.000000"), false},
      {"list, trailing bytes", EMigration::eDoubleList, {0, 0, 0, 0, 0, 0, 0xF8, 0x3F, 1, 2, 3}, 0,
       std::string("0:1.500000"), false},
      {"empty list", EMigration::eDoubleList, {}, 0, std::string("0"), false},
      {"list of 7 bytes", EMigration::eDoubleList, {1, 2, 3, 4, 5, 6, 7}, 0, std::string("0"), false},
  };
  const char* const families[] = {"Machine.", "Display.", "Operation."};
  // Numbers the cases: it picks the family by n % 3 (case 4 gets "Display.") and makes key and
  // entry names unique, so no case can find the key of an earlier one.
  int n = 0;
  for (const FunctionCase& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string key = std::string(families[n % 3]) + "Test.Key" + std::to_string(n);
    const std::string entry = "Entry" + std::to_string(n);
    ++n;
    // Text goes through the text writer because its migration expects a REG_SZ value; the other
    // forms are written as raw bytes.
    if (c.function == EMigration::eString)
      WriteText("\\Machine\\Old", entry, std::string(c.stored.begin(), c.stored.end()));
    else
      WriteBytes("\\Machine\\Old", entry, c.stored);
    Run({key.c_str(), "\\Machine\\Old", entry.c_str(), c.function, c.argument});

    const LONG index = m_store.FindEntry(key.c_str(), 0);
    ASSERT_GE(index, 0);
    const store::KeyValue value = m_store.ReadValue(index, store::LATEST_REVISION);
    // Has to come before the comparison of doubles: std::get throws when the expected value holds
    // another type than the one read.
    ASSERT_EQ(value.index(), c.expected.index());
    // Doubles get a tolerance because results such as 0.51 cubed are not exact in binary. The
    // no-value marker still has to match, as its difference from itself is 0.
    if (const double* d = std::get_if<double>(&value))
      EXPECT_NEAR(*d, std::get<double>(c.expected), 1e-12);
    else
      EXPECT_EQ(value, c.expected);
    const store::CKeyIDBase handle(index, &m_store);
    EXPECT_EQ(handle.GetAttributes().nullable, c.nullable);
    // The no-value marker as a limit means the limit is open, which is what a key created by a
    // migration has to have whatever its type.
    EXPECT_EQ(handle.GetAttributes().min, kNoValue);
    EXPECT_EQ(handle.GetAttributes().max, kNoValue);

    std::string text;
    ASSERT_TRUE(ReadPersistedText(key, &text));
    // The expected text is formatted from the key as it now stands, so this proves that the final
    // state was persisted, not how the text is spelled. Literal texts are compared in the tests of
    // existing and nullable keys below.
    EXPECT_EQ(text, store::FormatKeyText(handle, store::LATEST_REVISION));
  }
  // Each key was committed as a revision of its own.
  EXPECT_GE(m_store.GetRevision(), 2 * n);
}

// Covers missing sections, missing values and data too long for the form. Each long blob exceeds
// its form by a single byte: 2 for a byte, 9 for a double, 5 for a double word, 25 for a
// coordinate.
TEST_F(StoreKeyMigrationTest, UnreadableEntriesCreateNoKeyAndWriteNothing) {
  WriteBytes("\\Machine\\Old", "TwoBytes", {1, 2});
  WriteBytes("\\Machine\\Old", "NineBytes", std::vector<BYTE>(9, 0));
  WriteBytes("\\Machine\\Old", "FiveBytes", std::vector<BYTE>(5, 0));
  WriteBytes("\\Machine\\Old", "25Bytes", std::vector<BYTE>(25, 0));
  const CMigrationRow rows[] = {
      {"Machine.Test.MissingSection", "\\Machine\\Nowhere", "Anything", EMigration::eDouble, 0},
      {"Machine.Test.MissingValue", "\\Machine\\Old", "Missing", EMigration::eByte, 0},
      {"Machine.Test.MissingList", "\\Machine\\Old", "Missing", EMigration::eDoubleList, 0},
      {"Machine.Test.MissingText", "\\Machine\\Old", "Missing", EMigration::eString, 0},
      {"Machine.Test.ByteTooLong", "\\Machine\\Old", "TwoBytes", EMigration::eFlag, 0},
      {"Machine.Test.SpeedTooLong", "\\Machine\\Old", "TwoBytes", EMigration::eValveSpeed, 0},
      {"Machine.Test.DoubleTooLong", "\\Machine\\Old", "NineBytes", EMigration::eDouble, 0},
      {"Machine.Test.DwordTooLong", "\\Machine\\Old", "FiveBytes", EMigration::eUnsigned, 0},
      {"Machine.Test.CoordTooLong", "\\Machine\\Old", "25Bytes", EMigration::eCoord, 0},
  };
  // The rows run one after another on the same store and are checked together afterwards, so a
  // single key created by any of them spoils the count.
  for (const CMigrationRow& row : rows) Run(row);
  EXPECT_EQ(m_store.GetEntryCount(), 0);
  // Every key name above starts with "Machine.", so this is the one family where a wrong write
  // would show. A row added with another prefix needs its own count.
  EXPECT_EQ(CountPersistedValues("Machine"), 0u);
}

// The key is declared first with default 5 and limits 0 to 10, then receives 7 from the old entry.
// The placeholder 0 passed to the migration must not replace the 5.
TEST_F(StoreKeyMigrationTest, AnExistingKeyKeepsItsAttributes) {
  store::CKeyID<int> key;
  key.Initialise(m_store, "Machine.Test.Declared", store::MakeIntegerKeyAttributes(5, 0, 10));
  WriteByte("\\Machine\\Old", "Value", 7);
  MigrateByteEntry("\\Machine\\Old", "Value", "Machine.Test.Declared", 0, m_store);
  EXPECT_EQ(key.GetValue(), 7);
  EXPECT_EQ(key.GetAttributes(), store::MakeIntegerKeyAttributes(5, 0, 10));
  std::string text;
  ASSERT_TRUE(ReadPersistedText("Machine.Test.Declared", &text));
  // The declared limits and default reach the registry together with the migrated value, so the
  // text describes the key as declared, not as the migration would have created it.
  EXPECT_EQ(text, " min='0' max='10' defaultnum='5' type='int' value='7'");
  // One entry shows that the migration found the declared key by its name and did not add a
  // second.
  EXPECT_EQ(m_store.GetEntryCount(), 1);
}

TEST_F(StoreKeyMigrationTest, SetNullableDoubleKeyCreatesANullableKeyWithoutDefault) {
  SetNullableDoubleKey(1.25, "Machine.Test.Calibration.1.SensorReading", m_store);
  store::CKeyID<double> key;
  ASSERT_TRUE(key.Find(m_store, "Machine.Test.Calibration.1.SensorReading"));
  EXPECT_EQ(key.GetValue(), 1.25);
  EXPECT_TRUE(key.GetAttributes().nullable);
  // An absent default reads back as the no-value marker, and the persisted text below accordingly
  // has no default and no limits, only the nullable flag, type and value.
  EXPECT_EQ(key.GetDefault(), kNoValue);
  std::string text;
  ASSERT_TRUE(ReadPersistedText("Machine.Test.Calibration.1.SensorReading", &text));
  EXPECT_EQ(text, " nullable='true' type='double' value='1.25'");
}

// A migrated value that happens to equal the placeholder default of its function must not read
// as "never changed": neither the schema declaring the key afterwards in the same run, nor the
// next start loading the persisted text into a schema-declared key, may swap it for the schema's
// default.
struct PlaceholderCase {
  const char* label;
  EMigration function;  // eCoord for SetNullableDoubleKey with the value below
  std::vector<BYTE> stored;
  double argument;
};

TEST_F(StoreKeyMigrationTest, AMigratedValueEqualToThePlaceholderDefaultSurvivesTheSchemaDefault) {
  // The pair 2 and 2 shows that the rule is equality with the placeholder, not with zero. The
  // controls hold values that differ from it and must survive just the same.
  const PlaceholderCase cases[] = {
      {"byte 0, default 0", EMigration::eByte, {0}, 0},
      {"byte 2, default 2", EMigration::eByte, {2}, 2},
      {"flag 0", EMigration::eFlag, {0}, 0},
      {"word 0", EMigration::eWord, {0, 0}, 0},
      {"unsigned 0", EMigration::eUnsigned, {0, 0, 0, 0}, 0},
      {"double 0", EMigration::eDouble, DoubleBytes({0}), 0},
      {"valve speed 0", EMigration::eValveSpeed, {0}, 0},
      {"scaled byte 0", EMigration::eScaledByte, {0}, 128},
      {"double 2.5 (control)", EMigration::eDouble, DoubleBytes({2.5}), 0},
      {"byte 3 (control)", EMigration::eByte, {3}, 0},
  };
  // Starts before the first migration so that a complaint raised in any case, by migrating,
  // declaring or loading, is caught by the checks after the loop.
  CTraceCapture trace;
  int n = 0;
  for (const PlaceholderCase& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string key = "Machine.Test.Placeholder" + std::to_string(n);
    const std::string entry = "Entry" + std::to_string(n);
    ++n;
    WriteBytes("\\Machine\\Old", entry, c.stored);
    Run({key.c_str(), "\\Machine\\Old", entry.c_str(), c.function, c.argument});
    const LONG index = m_store.FindEntry(key.c_str(), 0);
    ASSERT_GE(index, 0);
    const store::KeyValue migrated = m_store.ReadValue(index, store::LATEST_REVISION);
    // The schema handle must have the type the migration gave the key, so it is taken from the
    // stored value instead of being listed in the table. The schema default 5 equals none of the
    // migrated values, and all of them lie within 0 to 300, so a swap would be visible and
    // clamping cannot interfere.
    const bool isInt = std::holds_alternative<int>(migrated);
    // The schema's own declaration: default 5, limits 0 to 300.
    const store::CKeyAttributes schema = isInt ? store::MakeIntegerKeyAttributes(5, 0, 300)
                                               : store::MakeKeyAttributes(5, 0, 300, kNoValue, kNoValue);

    // Same run: the schema declares the key after the upgrade.
    if (isInt)
      store::CKeyID<int>().Initialise(m_store, key, schema);
    else
      store::CKeyID<double>().Initialise(m_store, key, schema);
    // The index found before the declaration is used again, so declaring must keep the entry in
    // place as well as its value. For byte 0 the key must still read 0 here, not 5.
    EXPECT_EQ(m_store.ReadValue(index, store::LATEST_REVISION), migrated);

    // Next start: the schema declares the key, then the persisted text is loaded.
    std::string text;
    ASSERT_TRUE(ReadPersistedText(key, &text));
    // An empty store plays the next start. The schema is declared before the text is loaded,
    // because that is the order in which the schema's default could win over the persisted value.
    store::CAppSettings next;
    if (isInt)
      store::CKeyID<int>().Initialise(next, key, schema);
    else
      store::CKeyID<double>().Initialise(next, key, schema);
    ASSERT_TRUE(store::SetKeyFromText(next, key, text, nullptr));
    // The key is looked up afresh, as the index above belongs to the other store. The text is
    // printed on failure since it is the only thing carried from one store to the other.
    EXPECT_EQ(next.ReadValue(next.FindEntry(key.c_str(), 0), store::LATEST_REVISION), migrated) << text;
  }
  // A key made without a default is nullable, so the store finds nothing wrong with it.
  EXPECT_FALSE(trace.Contains("Default value is out of range"));
  EXPECT_FALSE(trace.Contains("Setting to default value"));
}

// Here the migrated value is the no-value marker itself, one key in each family. The schemas
// declared later have real defaults, 1,2,3 and 5, which must not fill in for the marker.
TEST_F(StoreKeyMigrationTest, NoValueMarkersSurviveANullableSchemaDefault) {
  WriteBytes("\\Machine\\Old", "Point", DoubleBytes({kNoValue, kNoValue, kNoValue}));
  MigrateCoordEntry("\\Machine\\Old", "Point", "Operation.Test.Point", m_store);
  SetNullableDoubleKey(kNoValue, "Machine.Test.Reading", m_store);
  WriteBytes("\\Machine\\Old", "Offset", DoubleBytes({kNoValue}));
  MigrateDoubleEntry("\\Machine\\Old", "Offset", "Display.Test.Offset", m_store);

  store::CKeyAttributes coordSchema = store::MakeTextKeyAttributes("1,2,3");
  // Set by hand because the key has to accept the marker: the test is about a schema that allows
  // no value and still has a default.
  coordSchema.nullable = true;
  const store::CKeyAttributes doubleSchema = store::CopyKeyAttributes(store::MakeKeyAttributes(5, 0, 9, 0, 9), true);
  store::CKeyID<C3DCoord> point;
  point.Initialise(m_store, "Operation.Test.Point", coordSchema);
  store::CKeyID<double> reading, offset;
  reading.Initialise(m_store, "Machine.Test.Reading", doubleSchema);
  offset.Initialise(m_store, "Display.Test.Offset", doubleSchema);
  // A coordinate counts as invalid here with all three parts at the marker, which is what the 24
  // stored bytes contained.
  EXPECT_EQ(point.GetValue(), GetInvalidCoord());
  EXPECT_EQ(reading.GetValue(), kNoValue);
  EXPECT_EQ(offset.GetValue(), kNoValue);

  store::CAppSettings next;
  // The same three handles are bound to the second store, so the checks at the end read the loaded
  // values and no longer those of m_store.
  point.Initialise(next, "Operation.Test.Point", coordSchema);
  reading.Initialise(next, "Machine.Test.Reading", doubleSchema);
  offset.Initialise(next, "Display.Test.Offset", doubleSchema);
  for (const char* name : {"Operation.Test.Point", "Machine.Test.Reading", "Display.Test.Offset"}) {
    std::string text;
    ASSERT_TRUE(ReadPersistedText(name, &text)) << name;
    ASSERT_TRUE(store::SetKeyFromText(next, name, text, nullptr)) << name;
  }
  EXPECT_EQ(point.GetValue(), GetInvalidCoord());
  EXPECT_EQ(reading.GetValue(), kNoValue);
  EXPECT_EQ(offset.GetValue(), kNoValue);
}

// Guards against a long text being cut or joined wrongly between persisting and loading.
TEST_F(StoreKeyMigrationTest, ALongListTextIsPersistedWholeAndLoadsBack) {
  // The no-value marker prints 309 digits before the point: four of them pass the length at
  // which a persisted text continues in further values.
  WriteBytes("\\Common\\Navigation", "Memories", DoubleBytes({kNoValue, -kNoValue, kNoValue, 0.25, kNoValue}));
  MigrateDoubleListEntry("\\Common\\Navigation", "Memories", "Display.Test.Memories", m_store);
  store::CKeyID<std::string> key;
  ASSERT_TRUE(key.Find(m_store, "Display.Test.Memories"));
  const std::string list = key.GetValue();
  // Each marker takes a colon, 309 digits and ".000000", 317 characters, and the negative one 318.
  // With the leading "0" and ":0.250000" the text has 1 + 3 * 317 + 318 + 9 = 1279 characters.
  EXPECT_GT(list.size(), 1200u);
  EXPECT_EQ(list.substr(0, 5), "0:100");
  // The short number stands between long ones, so its presence with both colons shows that the
  // list goes on correctly after the markers.
  EXPECT_NE(list.find(":0.250000:"), std::string::npos);

  CKelvorRegKey root("Kelvor", nullptr);
  auto* appSettings = static_cast<CArbitraryEntriesRegKey*>(
      root.CreateSubKey("Common")->CreateArbitraryEntriesSubKey("AppSettings"));
  // No schema is declared in this store, so loading itself has to create the key with its text
  // type; otherwise Find below fails.
  store::CAppSettings next;
  appSettings->Load(next, nullptr);
  store::CKeyID<std::string> loaded;
  ASSERT_TRUE(loaded.Find(next, "Display.Test.Memories"));
  EXPECT_EQ(loaded.GetValue(), list);
}

// This step works on keys already in the store, not on old registry entries. Codes 26 and 30 lie
// just outside the changed range and pin down both of its ends.
TEST_F(StoreKeyMigrationTest, InfoscreenCodes27To29BecomeOneCode) {
  const int codes[] = {26, 27, 28, 29, 30};
  for (int i = 0; i < 5; ++i) {
    store::CKeyID<int> key;
    key.Initialise(m_store, "Display.Infoscreens.Info1.Line" + std::to_string(i + 1),
                   store::MakeIntegerKeyAttributes(0, 0, 100));
    key.SetValue(codes[i], nullptr);
  }
  // Holds a code from the range under a name outside "Display.Infoscreens.", to show that the step
  // selects keys by name and not by value alone.
  store::CKeyID<int> other;
  other.Initialise(m_store, "Display.Other.Line1", store::MakeIntegerKeyAttributes(0, 0, 100));
  other.SetValue(28, nullptr);

  migration::MigrateInfoscreenSettings(m_store);
  const int expected[] = {26, 52, 52, 52, 30};
  for (int i = 0; i < 5; ++i) {
    const std::string name = "Display.Infoscreens.Info1.Line" + std::to_string(i + 1);
    store::CKeyID<int> key;
    ASSERT_TRUE(key.Find(m_store, name));
    EXPECT_EQ(key.GetValue(), expected[i]) << name;
    std::string text;
    // Setting a value does not persist it; only the step does, and only for keys it changed. So a
    // text must exist exactly where the code became 52.
    EXPECT_EQ(ReadPersistedText(name, &text), expected[i] == 52) << name;
  }
  EXPECT_EQ(other.GetValue(), 28);
  EXPECT_EQ(CountPersistedValues("Common"), 3u);
}

// Checks whole steps where the key name differs from the entry name or where one entry feeds two
// keys.
TEST_F(StoreKeyMigrationTest, StepsReadTheirRenamedAndSharedEntries) {
  // The two speeds differ so that a mix-up shows: the left entry, 100, feeds the Left and Lift
  // keys with 3.375, and the right entry, 50, feeds Right and Tilt with 1.0.
  WriteByte("\\Machine\\Controls", "LeftValveSpeed", 100);
  WriteByte("\\Machine\\Controls", "RightValveSpeed", 50);
  WriteByte("\\Machine\\QYJ", "QYJTargetID", 12);
  WriteDoubles("\\Common\\Units", "DUZOffset", {-5.5});
  WriteByte("\\Common\\Units", "Distance", 1);
  WriteByte("\\Common\\Navigation", "HexCabRotationSupportEnabled", 1);
  WriteDoubles("\\Machine\\KV635", "KV635RollCalibrationAngle", {0.75});
  migration::MigrateValveSpeeds(m_store);
  migration::MigrateTargetID(m_store);
  migration::MigrateUnitsSettings(m_store);
  migration::MigrateHexAndKV635Settings(m_store);

  const struct {
    const char* key;
    // Held as a KeyValue so that the comparison covers the type too: 12 must be an int key and 1.0
    // a double key.
    store::KeyValue value;
  } expected[] = {
      {"Machine.Controls.LeftValveSpeed_3D", 3.375},
      {"Machine.Controls.RightValveSpeed_3D", 1.0},
      {"Machine.Controls.LiftValveSpeed_3D", 3.375},
      {"Machine.Controls.TiltValveSpeed_3D", 1.0},
      {"Machine.ZWJ.DeviceHandler.TargetID", 12},
      {"Display.Units.UTCOffset", -5.5},
      {"Display.Units.Distance", 1},
      {"Display.VGSettings.Hex.CabRotationEnabled", 1},
      {"Machine.KV635.KV635RollCalibrationAngle", 0.75},
  };
  for (const auto& e : expected) {
    const LONG index = m_store.FindEntry(e.key, 0);
    ASSERT_GE(index, 0) << e.key;
    EXPECT_EQ(m_store.ReadValue(index, store::LATEST_REVISION), e.value) << e.key;
    std::string text;
    EXPECT_TRUE(ReadPersistedText(e.key, &text)) << e.key;
  }
  // Nothing for the entries the tree does not have (the auxiliary speed, the other units ...).
  EXPECT_EQ(m_store.GetEntryCount(), static_cast<LONG>(std::size(expected)));
}

}  // namespace
