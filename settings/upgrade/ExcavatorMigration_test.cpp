/*
 * Exercises the excavator migration against a temporary registry hive and checks its results in
 * two places. Tests write old entries, run the whole step or MigrateBuckets alone, and read the
 * keys from the program's live store. Several then load the persisted AppSettings into a second,
 * empty store, which shows what would be found after a restart. Since the live store outlasts each
 * test, the fixture retires the migrated keys before and after every test that uses it. The bucket
 * name escaping is tested on its own, without registry or store.
 */
#include "settings/upgrade/ExcavatorMigration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "SharedLib/numeric/Numeric.h"
#include "settings/ArbitraryEntriesRegKey.h"
#include "settings/KeySet.h"
#include "settings/KeyText.h"
#include "settings/RegistryHelpers.h"
#include "settings/testing/SettingsTestSupport.h"
#include "settings/upgrade/testing/MigrationTestSupport.h"

namespace {

using migrationtest::SectionPath;
using migrationtest::WriteByte;
using migrationtest::WriteDouble;

// The excavator's calibration lists all live in the dimensions section.
void WriteDoubles(const std::string& name, const std::vector<double>& values, size_t fillerBytes) {
  // Sections are written without a leading backslash here, unlike in the migration's tables. An
  // empty list with filler gives a blob shorter than one record.
  migrationtest::WriteDoubles("Machine\\Dimensions", name, values, fillerBytes);
}

// Returns false and leaves *value alone when the key is missing, so callers check the result
// before trusting the value. Without a third argument it reads the live store; tests pass a loaded
// store to check what was persisted.
template <class T>
bool Read(const std::string& key, T* value, store::CAppSettings& keyStore = store::GetAppSettings()) {
  store::CKeyID<T> id;
  if (!id.Find(keyStore, key)) return false;
  *value = id.GetValue();
  return true;
}

// Looks for the exact name in the live store only, where a negative index means there is no such
// entry.
bool Exists(const std::string& key) { return store::GetAppSettings().FindEntry(key.c_str(), 0) >= 0; }

// What the AppSettings keys hold, read back as the program reads them at start-up.
void LoadPersisted(store::CAppSettings* keyStore) {
  // Key objects keep their name by pointer: the text must outlive the tree.
  const std::string rootName = GetProgramRegistryKeyName();
  // The tree is built over the registry as the migration left it, so this must run after the step
  // under test and inside the fixture's hive.
  CKelvorRegKey root(rootName.c_str(), nullptr);
  store::CChangeSet changeSet;
  // Only the AppSettings keys below these two sections are loaded; a key persisted under another
  // section would look missing to the tests.
  for (const char* section : {"Machine", "Common"})
    static_cast<CArbitraryEntriesRegKey*>(root.CreateSubKey(section)->CreateArbitraryEntriesSubKey("AppSettings"))
        ->Load(*keyStore, &changeSet);
  // Both sections are loaded into one change set, which is committed once after the loop.
  changeSet.Commit();
}

// The step works on the program's one store, which lives as long as the test program: each test
// starts with the keys of earlier tests retired, and retires the keys it made when it ends.
class ExcavatorMigration : public ::testing::Test {
 protected:
  // Runs after the hive member is constructed, and the destructor's call runs before that member
  // is destroyed, so the hive is in place both times.
  ExcavatorMigration() { RetireKeys(); }
  ~ExcavatorMigration() override { RetireKeys(); }
  static void RetireKeys() {
    // Has to cover every prefix the migration writes below. A key left behind would make the tests
    // for absent keys and the key counts depend on test order.
    for (const char* prefix : {"Machine.Dimensions.Hex", "Machine.Application.Hex", "Display.VGSettings.Hex",
                               "Machine.KV635"})
      store::DeleteKeys(store::GetAppSettings(), prefix, nullptr);
  }
  CTemporaryHive m_hive;
};

}  // namespace

TEST_F(ExcavatorMigration, SingleEntriesLandInTheirKeysAndArePersisted) {
  WriteByte("Common\\Navigation", "LaserCatcherEnabled", 1);
  WriteByte("Machine\\Application", "VABoomType", 3);
  // Four bytes, the size of a dword entry; the write takes the address of the value.
  const int32_t averageTime = 1500;
  ASSERT_TRUE(
      WriteRegistryBinary4(SectionPath("Machine\\Dimensions"), "ArmPositionsRequiredAverageTime", &averageTime));
  // Renamed labels, and the laser-catcher length of the double-underscore entry only.
  WriteDouble("Machine\\Dimensions", "ControlLength1_DE", 0.75);
  WriteDouble("Machine\\Dimensions", "JE_Extension_ForCalibrationBucket", 0.125);
  WriteDouble("Machine\\Dimensions", "BucketLength_EF_ForCalibrationBucket", 1.5);
  WriteDouble("Machine\\Dimensions", "LaserCatcherLength__BL", 2.25);
  // A decoy under the single-underscore name. The key must end up with 2.25 from the entry above,
  // not with this 9.0.
  WriteDouble("Machine\\Dimensions", "LaserCatcherLength_BL", 9.0);
  // The marker is written as an ordinary double and must pass through the migration and the
  // persisted text unchanged.
  WriteDouble("Machine\\Dimensions", "MachineWidth", kNoValue);
  WriteDouble("Machine\\KV635", "KV635RollCalibrationAngle", -0.5);
  // A 2-byte value where a byte is expected does not read.
  ASSERT_TRUE(WriteRegistryBinary2(SectionPath("Machine\\Dimensions"), "ExcavatorCabRotationEnabled", "\x01\x01"));

  EXPECT_TRUE(MigrateHexDimensionSettings(eUpgradeAll));

  store::CAppSettings persisted;
  LoadPersisted(&persisted);
  // The expected values are doubles for both kinds of key, and isInt selects the type the key is
  // read as.
  const struct {
    const char* key;
    double expected;
    bool isInt;
  } kCases[] = {
      {"Display.VGSettings.Hex.LaserCatcherEnabled", 1, true},
      {"Machine.Application.Hex.VABoomType", 3, true},
      {"Machine.Dimensions.Hex.ArmPositionsRequiredAverageTime", 1500, true},
      {"Machine.Dimensions.Hex.ControlLength1_ED", 0.75, false},
      {"Machine.Dimensions.Hex.HG_Extension_ForCalibrationBucket", 0.125, false},
      {"Machine.Dimensions.Hex.BucketLength_GJ_ForCalibrationBucket", 1.5, false},
      {"Machine.Dimensions.Hex.LaserCatcherLength_BL", 2.25, false},
      {"Machine.Dimensions.Hex.MachineWidth", kNoValue, false},
      {"Machine.KV635.KV635RollCalibrationAngle", -0.5, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.key);
    // Each case is checked twice, in the store the step wrote to and in the one loaded from the
    // registry, so a value that was set but not persisted fails here.
    for (store::CAppSettings* keyStore : {&store::GetAppSettings(), &persisted}) {
      if (c.isInt) {
        int value = 0;
        ASSERT_TRUE(Read(c.key, &value, *keyStore));
        EXPECT_EQ(value, c.expected);
      } else {
        double value = 0;
        ASSERT_TRUE(Read(c.key, &value, *keyStore));
        // Exact equality is also used for kNoValue, so this comparison needs a marker that equals
        // itself, which a NaN does not.
        EXPECT_EQ(value, c.expected);
      }
    }
  }
  // The no-value marker is kept only because the new key was made nullable.
  store::CKeyID<double> width;
  ASSERT_TRUE(width.Find(store::GetAppSettings(), "Machine.Dimensions.Hex.MachineWidth"));
  EXPECT_TRUE(width.GetAttributes().nullable);

  // The third key, Machine.Dimensions.Hex.CabRotationEnabled, has an entry of the wrong size; the
  // other three have no entry at all. Both situations must leave no key, not one holding a
  // default.
  for (const char* absent : {"Machine.Dimensions.Hex.BoomLength_AB", "Machine.Dimensions.Hex.LaserCatcherLength_LM",
                             "Machine.Dimensions.Hex.CabRotationEnabled", "Display.VGSettings.Hex.CabRotationEnabled"})
    EXPECT_FALSE(Exists(absent)) << absent;
}

TEST_F(ExcavatorMigration, CalibrationTablesGiveOneKeyGroupPerWholeRecord) {
  // Boom: three doubles a record; 80 bytes hold three whole records and a tail.
  WriteDoubles("N7W3BoomCalibration", {0.1, 1.1, 2.1, 0.2, 1.2, 2.2, 0.3, 1.3, kNoValue}, 8);
  // Stick: two doubles a record; 40 bytes hold two.
  WriteDoubles("N7W3StickCalibration", {5.1, 6.1, 5.2, 6.2}, 8);
  // Bucket: less than one record gives nothing.
  WriteDoubles("N7W3BucketCalibration", {}, 15);

  MigrateHexDimensionSettings(eUpgradeAll);

  // Samples from the first, middle and last records show that the fields are neither shifted nor
  // swapped; the key counts below cover the rest.
  const struct {
    const char* key;
    double expected;
  } kCases[] = {
      {"Machine.Dimensions.Hex.N7W3BoomCalibration.1.SensorReading", 0.1},
      {"Machine.Dimensions.Hex.N7W3BoomCalibration.1.HeightMeasurement", 1.1},
      {"Machine.Dimensions.Hex.N7W3BoomCalibration.2.BodyPitchReading", 2.2},
      {"Machine.Dimensions.Hex.N7W3BoomCalibration.3.HeightMeasurement", 1.3},
      {"Machine.Dimensions.Hex.N7W3BoomCalibration.3.BodyPitchReading", kNoValue},
      {"Machine.Dimensions.Hex.N7W3StickCalibration.1.SensorReading", 5.1},
      {"Machine.Dimensions.Hex.N7W3StickCalibration.2.HeightMeasurement", 6.2},
  };
  for (const auto& c : kCases) {
    double value = 0;
    ASSERT_TRUE(Read(c.key, &value)) << c.key;
    EXPECT_EQ(value, c.expected) << c.key;
  }
  // Three records of three fields make 9 keys, and two records of two fields make 4. A key made
  // from a tail would raise the count.
  EXPECT_EQ(store::GetAppSettings().FindKeys("Machine.Dimensions.Hex.N7W3BoomCalibration.*").size(), 9u);
  EXPECT_EQ(store::GetAppSettings().FindKeys("Machine.Dimensions.Hex.N7W3StickCalibration.*").size(), 4u);
  // 15 bytes fall one short of a 16-byte record, so the table gives no key.
  EXPECT_TRUE(store::GetAppSettings().FindKeys("Machine.Dimensions.Hex.N7W3BucketCalibration.*").empty());

  store::CAppSettings persisted;
  LoadPersisted(&persisted);
  EXPECT_EQ(persisted.FindKeys("Machine.Dimensions.Hex.N7W3BoomCalibration.*").size(), 9u);
  double value = 0;
  // The last field of the last boom record holds the no-value marker, which has to survive being
  // written to the registry and read back.
  ASSERT_TRUE(Read("Machine.Dimensions.Hex.N7W3BoomCalibration.3.BodyPitchReading", &value, persisted));
  EXPECT_EQ(value, kNoValue);
}

// Migrates the same bucket twice, first with the mark and then without it, so the mark alone
// accounts for the difference.
TEST_F(ExcavatorMigration, BucketsMarkedForDeletionAreSkippedUntilTheMarkGoes) {
  const std::string ditch = "Machine\\Buckets\\Ditch 1";
  WriteDouble(ditch, "LengthA", 1.25);
  WriteDouble(ditch, "Width", 0.9);
  // Zero is neither the default of 2 nor the -1 that the variable below starts with, so reading 0
  // proves that the stored byte was carried over.
  WriteByte(ditch, "TiltMechanismStyle", 0);
  WriteByte(ditch, "KeyMarkedForDeletion", 1);

  MigrateBuckets();
  EXPECT_TRUE(store::GetAppSettings().FindKeys("Machine.Dimensions.Hex.Buckets.Ditch 1.*").empty());

  // The entry is removed altogether rather than set to 0, so this also shows that a missing mark
  // means the bucket is kept.
  ASSERT_TRUE(DeleteRegistryValue(SectionPath(ditch), "KeyMarkedForDeletion"));
  MigrateBuckets();
  double length = 0, width = 0;
  int style = -1;
  EXPECT_TRUE(Read("Machine.Dimensions.Hex.Buckets.Ditch 1.LengthGJ", &length));
  EXPECT_TRUE(Read("Machine.Dimensions.Hex.Buckets.Ditch 1.Width", &width));
  EXPECT_TRUE(Read("Machine.Dimensions.Hex.Buckets.Ditch 1.TiltMechanismStyle", &style));
  EXPECT_EQ(length, 1.25);
  EXPECT_EQ(width, 0.9);
  EXPECT_EQ(style, 0);
  // Only the entries the bucket has become keys.
  EXPECT_EQ(store::GetAppSettings().FindKeys("Machine.Dimensions.Hex.Buckets.Ditch 1.*").size(), 3u);
}

TEST_F(ExcavatorMigration, BucketNamesStayOneKeyLevelAndReadBackWhole) {
  const std::string dotted = "Grab 1.5m";
  // The literal is split because a hex escape takes in every hex digit that follows, and the "ffe"
  // of "ffel" would otherwise become part of the escape.
  const std::string accented = "Grabenl\xC3\xB6" "ffel";  // UTF-8
  WriteDouble("Machine\\Buckets\\" + dotted, "LengthB", 0.5);
  WriteByte("Machine\\Buckets\\" + dotted, "NegateRollSensorReadings", 1);
  WriteDouble("Machine\\Buckets\\" + accented, "TiltCalibration", 3.5);
  // The name is stored with its dot, as the entry holds a value and not a key name.
  ASSERT_TRUE(WriteRegistryString(SectionPath("Machine\\Dimensions"), "CurrentBucketName", dotted));

  MigrateBuckets();

  double value = 0;
  int flag = 0;
  // The dot in "1.5m" appears as %2E, so LengthGH stays directly below the bucket's single
  // component.
  EXPECT_TRUE(Read("Machine.Dimensions.Hex.Buckets.Grab 1%2E5m.LengthGH", &value));
  EXPECT_EQ(value, 0.5);
  EXPECT_TRUE(Read("Machine.Dimensions.Hex.Buckets.Grab 1%2E5m.NegateRollSensorReadings", &flag));
  EXPECT_EQ(flag, 1);
  EXPECT_TRUE(Read("Machine.Dimensions.Hex.Buckets." + accented + ".TiltCalibration", &value));
  EXPECT_EQ(value, 3.5);
  // A bucket without a tilt style entry gets no tilt style key.
  EXPECT_FALSE(Exists("Machine.Dimensions.Hex.Buckets." + accented + ".TiltMechanismStyle"));

  // The bucket list gives one name per bucket, and the selected bucket keeps the name as shown.
  std::vector<std::string> names;
  // The children are key components, so each is decoded before it is compared with the names
  // written above.
  for (const std::string& child : store::ListChildKeyNames(store::GetAppSettings(), "Machine.Dimensions.Hex.Buckets"))
    names.push_back(KeyComponentToBucketName(child));
  EXPECT_NE(std::find(names.begin(), names.end(), dotted), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), accented), names.end());
  // An unescaped dot would have split the name and listed a bucket called "Grab 1".
  EXPECT_EQ(std::find(names.begin(), names.end(), "Grab 1"), names.end());
  std::string selected;
  EXPECT_TRUE(Read("Machine.Dimensions.Hex.ExcavatorBucketName", &selected));
  EXPECT_EQ(selected, dotted);

  store::CAppSettings persisted;
  LoadPersisted(&persisted);
  EXPECT_TRUE(Read("Machine.Dimensions.Hex.Buckets." + accented + ".TiltCalibration", &value, persisted));
  EXPECT_TRUE(Read("Machine.Dimensions.Hex.ExcavatorBucketName", &selected, persisted));
  // Read has just filled the variable from the loaded store, so this compares the persisted name,
  // not the live one.
  EXPECT_EQ(selected, dotted);
}

// No bucket is written, so the bucket loop has nothing to do; the name must move all the same.
TEST_F(ExcavatorMigration, WithoutABucketLibraryTheSelectedNameStillMoves) {
  ASSERT_TRUE(WriteRegistryString(SectionPath("Machine\\Dimensions"), "CurrentBucketName", "Trench"));
  MigrateBuckets();
  std::string selected;
  EXPECT_TRUE(Read("Machine.Dimensions.Hex.ExcavatorBucketName", &selected));
  EXPECT_EQ(selected, "Trench");
}

// Covers a single entry, a calibration table, a bucket and the selected name, then compares the
// store after one run with the store after two.
TEST_F(ExcavatorMigration, RunningAgainChangesNothing) {
  WriteDouble("Machine\\Dimensions", "StickLength_BG", 2.75);
  WriteDoubles("N7W3StickCalibration", {7.1, 8.1}, 0);
  WriteDouble("Machine\\Buckets\\Again", "LengthC", 0.4);
  ASSERT_TRUE(WriteRegistryString(SectionPath("Machine\\Dimensions"), "CurrentBucketName", "Again"));

  MigrateHexDimensionSettings(eUpgradeAll);
  const LONG entries = store::GetAppSettings().GetEntryCount();
  // A separate store keeps the result of the first run, since the second run writes to the live
  // store and the registry again.
  store::CAppSettings first;
  LoadPersisted(&first);

  MigrateHexDimensionSettings(eUpgradeAll);
  EXPECT_EQ(store::GetAppSettings().GetEntryCount(), entries);
  store::CAppSettings second;
  LoadPersisted(&second);
  // Equal counts, together with the loop below finding each first-run key again, rule out both
  // added and lost keys.
  ASSERT_EQ(second.GetEntryCount(), first.GetEntryCount());
  for (const store::CKeyIDBase& key : first.FindKeys("*")) {
    // If a key were gone, at(0) would throw and fail the test instead of reading past the end.
    store::CKeyIDBase other = second.FindKeys(key.GetName()).at(0);
    // Comparing the formatted text of both keys takes in more than one typed value and works
    // without knowing each key's type.
    EXPECT_EQ(store::FormatKeyText(other, store::LATEST_REVISION), store::FormatKeyText(key, store::LATEST_REVISION))
        << key.GetName();
  }
  double value = 0;
  EXPECT_TRUE(Read("Machine.Dimensions.Hex.Buckets.Again.LengthGI", &value));
  EXPECT_EQ(value, 0.4);
}

TEST(BucketKeyComponent, EscapesTheSeparatorAndReadsBackEveryName) {
  // Each pair is tested in both directions. "a..b." checks that neighbouring and trailing dots
  // each get their own escape, and "%2E" that a name which looks like an escape does not come back
  // as a dot.
  const struct {
    const char* name;
    const char* component;
  } kCases[] = {
      {"Ditch 1", "Ditch 1"},
      {"1.5m", "1%2E5m"},
      {"a..b.", "a%2E%2Eb%2E"},
      {"50%", "50%25"},
      {"%2E", "%252E"},
      {"", ""},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(BucketNameToKeyComponent(c.name), c.component) << c.name;
    EXPECT_EQ(KeyComponentToBucketName(c.component), c.name) << c.name;
  }
  // Components not written by the escape keep what they cannot mean.
  EXPECT_EQ(KeyComponentToBucketName("1%2e5"), "1.5");
  // The sign is the last character, so no code can follow it and it is kept.
  EXPECT_EQ(KeyComponentToBucketName("100%"), "100%");
  // Only one character follows the sign, one too few for a code.
  EXPECT_EQ(KeyComponentToBucketName("%4"), "%4");
  // Two hex digits follow, but only the codes for "." and "%" are decoded, so the text stays as it
  // is.
  EXPECT_EQ(KeyComponentToBucketName("%41"), "%41");
}
