// The excavator settings migration, every row of its tables: single keys, the arm-sensor
// calibration records and the bucket library.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "settings/KeyID.h"
#include "settings/KeySet.h"
#include "settings/RegKey.h"
#include "settings/RegistryHelpers.h"
#include "settings/testing/SettingsTestSupport.h"
#include "settings/upgrade/ExcavatorMigration.h"
#include "settings/upgrade/UpgradeUtilities.h"

namespace {

// Stands in for the migration's own form enum, which sits in an unnamed namespace of its source
// file and cannot be used here. The tables below are spelled out again for the same reason, so a
// row added there needs a row here.
enum class F { DoubleEntry, DwordEntry, ByteEntry, FlagEntry };

// A row states the expected mapping and also selects, through its form, how Write stores the old
// value and how Expect reads the new one.
struct Row {
  const char* key;
  const char* section;
  const char* entry;
  F form;
};

// A row's position is its test value: the test counts from 1 while writing and again while
// checking. Distinct numbers make two swapped entries of the same form show up. BoomLength_AB is
// row 7 and carries 7.5; ArmPositionsRequiredAverageTime is row 31 and carries 131.
const Row kSingleRows[] = {
    {"Display.VGSettings.Hex.LaserCatcherEnabled", "\\Common\\Navigation", "LaserCatcherEnabled", F::FlagEntry},
    {"Display.VGSettings.Hex.CabRotationEnabled", "\\Common\\Navigation", "HexCabRotationSupportEnabled", F::FlagEntry},
    {"Machine.Application.Hex.VABoomType", "\\Machine\\Application", "VABoomType", F::ByteEntry},
    {"Machine.Dimensions.Hex.HalfBoomPivotWidth", "\\Machine\\Dimensions", "HalfBoomPivotWidth", F::DoubleEntry},
    {"Machine.Dimensions.Hex.RangePoleHeight", "\\Machine\\Dimensions", "RangePoleHeight", F::DoubleEntry},
    {"Machine.Dimensions.Hex.DistanceToCounterweigh", "\\Machine\\Dimensions", "DistanceToCounterweigh",
     F::DoubleEntry},
    {"Machine.Dimensions.Hex.BoomLength_AB", "\\Machine\\Dimensions", "BoomLength_AB", F::DoubleEntry},
    {"Machine.Dimensions.Hex.BoomLength_AB1", "\\Machine\\Dimensions", "BoomLength_AB1", F::DoubleEntry},
    {"Machine.Dimensions.Hex.BoomLength_B1B", "\\Machine\\Dimensions", "BoomLength_B1B", F::DoubleEntry},
    {"Machine.Dimensions.Hex.StickLength_BG", "\\Machine\\Dimensions", "StickLength_BG", F::DoubleEntry},
    {"Machine.Dimensions.Hex.LaserCatcherLength_BL", "\\Machine\\Dimensions", "LaserCatcherLength__BL", F::DoubleEntry},
    {"Machine.Dimensions.Hex.LaserCatcherLength_LM", "\\Machine\\Dimensions", "LaserCatcherLength__LM", F::DoubleEntry},
    {"Machine.Dimensions.Hex.BucketRam_CD", "\\Machine\\Dimensions", "BucketRam_CD", F::DoubleEntry},
    {"Machine.Dimensions.Hex.ControlLength1_ED", "\\Machine\\Dimensions", "ControlLength1_DE", F::DoubleEntry},
    {"Machine.Dimensions.Hex.BucketRamMin_CE", "\\Machine\\Dimensions", "BucketRamMin_CE", F::DoubleEntry},
    {"Machine.Dimensions.Hex.BucketRamMax_CE", "\\Machine\\Dimensions", "BucketRamMax_CE", F::DoubleEntry},
    {"Machine.Dimensions.Hex.BucketRamCalibration_CE", "\\Machine\\Dimensions", "BucketRamCalibration_CE",
     F::DoubleEntry},
    {"Machine.Dimensions.Hex.ControlLength2_DF", "\\Machine\\Dimensions", "ControlLength2_DF", F::DoubleEntry},
    {"Machine.Dimensions.Hex.ControlLength3_DG", "\\Machine\\Dimensions", "ControlLength3_DG", F::DoubleEntry},
    {"Machine.Dimensions.Hex.ControlLength4_FGCalibration", "\\Machine\\Dimensions", "ControlLength4_FGCalibration",
     F::DoubleEntry},
    {"Machine.Dimensions.Hex.LinkLength_FH", "\\Machine\\Dimensions", "LinkLength_FH", F::DoubleEntry},
    {"Machine.Dimensions.Hex.BoomPivotHeight_BC", "\\Machine\\Dimensions", "BoomPivotHeight_BC", F::DoubleEntry},
    {"Machine.Dimensions.Hex.BoomPivotCentreOffset_AC", "\\Machine\\Dimensions", "BoomPivotCentreOffset_AC",
     F::DoubleEntry},
    {"Machine.Dimensions.Hex.BucketEncoderCountsPerMetre", "\\Machine\\Dimensions", "BucketEncoderCountsPerMetre",
     F::DoubleEntry},
    {"Machine.Dimensions.Hex.BJ_WithCalibrationBucket", "\\Machine\\Dimensions", "BJ_WithCalibrationBucket",
     F::DoubleEntry},
    {"Machine.Dimensions.Hex.HG_Extension_ForCalibrationBucket", "\\Machine\\Dimensions",
     "JE_Extension_ForCalibrationBucket", F::DoubleEntry},
    {"Machine.Dimensions.Hex.BucketLength_GJ_ForCalibrationBucket", "\\Machine\\Dimensions",
     "BucketLength_EF_ForCalibrationBucket", F::DoubleEntry},
    {"Machine.Dimensions.Hex.StickBucket_HG_ForCalibrationBucket", "\\Machine\\Dimensions",
     "StickBucket_HG_ForCalibrationBucket", F::DoubleEntry},
    {"Machine.Dimensions.Hex.StickCalibrationLength", "\\Machine\\Dimensions", "StickCalibrationLength",
     F::DoubleEntry},
    {"Machine.Dimensions.Hex.MachineWidth", "\\Machine\\Dimensions", "MachineWidth", F::DoubleEntry},
    {"Machine.Dimensions.Hex.ArmPositionsRequiredAverageTime", "\\Machine\\Dimensions",
     "ArmPositionsRequiredAverageTime", F::DwordEntry},
    {"Machine.Dimensions.Hex.BoomPivotLateralOffset", "\\Machine\\Dimensions", "BoomPivotLateralOffset",
     F::DoubleEntry},
    {"Machine.Dimensions.Hex.BoomPivotReachOffset", "\\Machine\\Dimensions", "BoomPivotReachOffset", F::DoubleEntry},
    {"Machine.Dimensions.Hex.LaserCatcherEnabled", "\\Machine\\Dimensions", "ExcavatorLaserCatcherEnabled",
     F::FlagEntry},
    {"Machine.Dimensions.Hex.CabRotationEnabled", "\\Machine\\Dimensions", "ExcavatorCabRotationEnabled", F::FlagEntry},
    {"Machine.Dimensions.Hex.BodySensorOrientation", "\\Machine\\Dimensions", "ExcavatorBodySensorOrientation",
     F::FlagEntry},
    {"Machine.KV635.KV635PitchCalibrationAngle", "\\Machine\\KV635", "KV635PitchCalibrationAngle", F::DoubleEntry},
    {"Machine.KV635.KV635RollCalibrationAngle", "\\Machine\\KV635", "KV635RollCalibrationAngle", F::DoubleEntry},
};

// Has no section, because the test supplies the bucket's section and key prefix.
struct BucketRow {
  const char* suffix;
  const char* entry;
  F form;
};

// Numbered by position like the single rows: LengthGJ is row 1 and carries 1.5, TiltMechanismStyle
// is row 8 and carries 8, which differs from its default of 2.
const BucketRow kBucketRows[] = {
    {"LengthGJ", "LengthA", F::DoubleEntry},
    {"LengthGH", "LengthB", F::DoubleEntry},
    {"LengthGI", "LengthC", F::DoubleEntry},
    {"Width", "Width", F::DoubleEntry},
    {"Length_jk", "Length_jk", F::DoubleEntry},
    {"Length_Gi", "Length_Gi", F::DoubleEntry},
    {"Length_Gj", "Length_Gj", F::DoubleEntry},
    {"TiltMechanismStyle", "TiltMechanismStyle", F::ByteEntry},
    {"TiltAxisAngleAdjustment", "TiltAxisAngleAdjustment", F::DoubleEntry},
    {"TiltCalibration", "TiltCalibration", F::DoubleEntry},
    {"NegateRollSensorReadings", "NegateRollSensorReadings", F::FlagEntry},
    {"OffsetRollSensorReadings", "OffsetRollSensorReadings", F::FlagEntry},
};

// Turns a row number into a value of the row's form. The half added to doubles is exact in binary,
// so Expect can compare with plain equality. Bytes hold the number itself, so a table may not grow
// past 255 rows without wrapping.
void Write(const std::string& section, const char* entry, F form, int n) {
  if (form == F::DoubleEntry)
    WriteUpgradeDouble(section, entry, n + 0.5);
  else if (form == F::DwordEntry)
    WriteUpgradeDword(section, entry, static_cast<DWORD>(n + 100));
  else
    WriteUpgradeByte(section, entry, static_cast<BYTE>(n));
}

// Recomputes what Write stored for the same form and number, then checks both the live store and
// the registry. A failed ASSERT leaves only this helper, so the test goes on with the next row,
// and the trace names the key concerned.
void Expect(const std::string& key, F form, int n) {
  SCOPED_TRACE(key);
  if (form == F::DoubleEntry) {
    store::CKeyID<double> handle;
    ASSERT_TRUE(handle.Find(store::GetAppSettings(), key));
    EXPECT_EQ(n + 0.5, handle.GetValue());
  } else {
    // Dword, byte and flag entries all end up in int keys, so one branch serves the three.
    store::CKeyID<int> handle;
    ASSERT_TRUE(handle.Find(store::GetAppSettings(), key));
    // Flags are expected unchanged, not reduced to 0 or 1: ExcavatorLaserCatcherEnabled is row 34
    // and its key must hold 34.
    EXPECT_EQ(form == F::DwordEntry ? n + 100 : n, handle.GetValue());
  }
  // Registry names hold 8-bit texts one byte per character.
  std::string persisted;
  // Checks only that a text was persisted under the key's name; its content is not compared here.
  EXPECT_TRUE(ReadRegistryString(GetAppSettingsKeyPath(key), ByteTextToRegistryName(key), &persisted));
}

// Lays the doubles out back to back as the migration reads them, followed by extraBytes bytes of
// filler that imitate an incomplete last record.
void WriteBlob(const char* name, const std::vector<double>& values, size_t extraBytes) {
  // The buffer is filled with 0xAB throughout and the doubles then overwrite its start, so only
  // the tail keeps the filler.
  std::vector<BYTE> bytes(values.size() * 8 + extraBytes, 0xAB);
  std::memcpy(bytes.data(), values.data(), values.size() * 8);
  CRegistryBlob blob;
  blob.SetData(static_cast<LONG>(bytes.size()), bytes.data());
  WriteRegistryBlob(GetSettingsKeyPath("\\Machine\\Dimensions"), name, blob);
}

// The step works on the program's one store: the keys of earlier tests are retired first, and
// those this test makes when it ends.
class ExcavatorMigrationWords : public ::testing::Test {
 protected:
  // The hive member is constructed before this body runs and destroyed after the destructor's
  // body, so both calls of RetireKeys happen while the temporary hive exists.
  ExcavatorMigrationWords() { RetireKeys(); }
  ~ExcavatorMigrationWords() override { RetireKeys(); }
  static void RetireKeys() {
    // Together these prefixes cover the keys of both tables. A new row outside them needs its
    // prefix added, or its key would survive into later tests.
    for (const char* prefix :
         {"Machine.Dimensions.Hex", "Machine.Application.Hex", "Display.VGSettings.Hex", "Machine.KV635"})
      store::DeleteKeys(store::GetAppSettings(), prefix, nullptr);
  }
  CTemporaryHive m_hive;
};

TEST_F(ExcavatorMigrationWords, EveryRowReachesItsKey) {
  int n = 1;
  // The counter must advance exactly as in the checking loop further down, since nothing else
  // links a row to its value.
  for (const Row& row : kSingleRows) Write(row.section, row.entry, row.form, n++);
  WriteBlob("N7W3BoomCalibration", {1, 2, 3, 4, 5, 6, 7, 8, 9}, 8);  // 80 bytes: three records
  WriteBlob("N7W3StickCalibration", {11, 12, 13, 14}, 8);            // 40 bytes: two records
  // Two doubles and no filler make 16 bytes, exactly one record.
  WriteBlob("N7W3BucketCalibration", {21, 22}, 0);
  n = 1;
  // The name holds a space and a two-byte UTF-8 character, neither of which is escaped, so it
  // appears unchanged in the key names checked below.
  for (const BucketRow& row : kBucketRows) Write("\\Machine\\Buckets\\Ditch \xC3\xA9", row.entry, row.form, n++);
  WriteUpgradeByte("\\Machine\\Buckets\\Gone", "LengthA", 1);
  WriteUpgradeByte("\\Machine\\Buckets\\Gone", "KeyMarkedForDeletion", 1);
  // This bucket has a single entry, to show that absent entries produce no keys, not even the tilt
  // style with its default.
  WriteUpgradeDouble("\\Machine\\Buckets\\Sparse", "LengthA", 0.75);
  WriteRegistryString(GetSettingsKeyPath("\\Machine\\Dimensions"), "CurrentBucketName", "Ditch \xC3\xA9");

  ASSERT_TRUE(MigrateHexDimensionSettings(eUpgradeAll));

  n = 1;
  for (const Row& row : kSingleRows) Expect(row.key, row.form, n++);
  store::CAppSettings& keyStore = store::GetAppSettings();
  // Listed in the order of the doubles within a record, because the index is used to compute the
  // expected value.
  const char* const boomFields[] = {"SensorReading", "HeightMeasurement", "BodyPitchReading"};
  for (int record = 1; record <= 3; ++record)
    for (int field = 0; field < 3; ++field) {
      char name[128];
      std::snprintf(name, sizeof name, "Machine.Dimensions.Hex.N7W3BoomCalibration.%d.%s", record, boomFields[field]);
      store::CKeyID<double> key;
      ASSERT_TRUE(key.Find(keyStore, name)) << name;
      // The blob counts from 1 upwards, three values a record: record 2, field 0 expects 4, and
      // record 3, field 2 expects 9.
      EXPECT_EQ((record - 1) * 3 + field + 1, key.GetValue()) << name;
      EXPECT_TRUE(key.GetAttributes().nullable) << name;
    }
  // The 8 bytes after the third record must not start a fourth.
  EXPECT_TRUE(keyStore.FindKeys("Machine.Dimensions.Hex.N7W3BoomCalibration.4.*").empty());
  for (const char* table : {"N7W3StickCalibration", "N7W3BucketCalibration"}) {
    // Index 4 is the first letter after "N7W3", which is "S" for the stick table and "B" for the
    // bucket table.
    const int records = table[4] == 'S' ? 2 : 1;
    const double base = table[4] == 'S' ? 11 : 21;
    for (int record = 1; record <= records; ++record) {
      const std::string prefix = std::string("Machine.Dimensions.Hex.") + table + "." + std::to_string(record) + ".";
      store::CKeyID<double> reading, height;
      ASSERT_TRUE(reading.Find(keyStore, prefix + "SensorReading")) << prefix;
      ASSERT_TRUE(height.Find(keyStore, prefix + "HeightMeasurement")) << prefix;
      // Two values a record: for the stick table, record 2 expects 11 + 2 = 13 here and 14 as its
      // height.
      EXPECT_EQ(base + 2 * (record - 1), reading.GetValue());
      EXPECT_EQ(base + 2 * (record - 1) + 1, height.GetValue());
    }
    // Asks for the number after the last whole record: 3 for the stick table, whose blob had a
    // tail, and 2 for the bucket table.
    EXPECT_TRUE(
        keyStore.FindKeys(std::string("Machine.Dimensions.Hex.") + table + "." + std::to_string(records + 1) + ".*")
            .empty());
  }

  n = 1;
  for (const BucketRow& row : kBucketRows)
    Expect(std::string("Machine.Dimensions.Hex.Buckets.Ditch \xC3\xA9.") + row.suffix, row.form, n++);
  EXPECT_TRUE(keyStore.FindKeys("Machine.Dimensions.Hex.Buckets.Gone.*").empty());
  const std::vector<store::CKeyIDBase> sparse = keyStore.FindKeys("Machine.Dimensions.Hex.Buckets.Sparse.*");
  // An ASSERT, because the next line reads element 0.
  ASSERT_EQ(1u, sparse.size());
  EXPECT_EQ("Machine.Dimensions.Hex.Buckets.Sparse.LengthGJ", sparse[0].GetName());
  store::CKeyID<std::string> selected;
  ASSERT_TRUE(selected.Find(keyStore, "Machine.Dimensions.Hex.ExcavatorBucketName"));
  // The selected name arrives as a string value with its UTF-8 bytes unchanged.
  EXPECT_EQ("Ditch \xC3\xA9", selected.GetValue());
}

}  // namespace
