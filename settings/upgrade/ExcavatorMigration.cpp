/*
 * Copies the old registry entries of an excavator into store keys in one pass.
 * MigrateHexDimensionSettings drives it: first a table of single entries, then three calibration
 * blobs, then the bucket sub-keys. Each table row carries a form, which MigrateEntry turns into a
 * call of the matching typed migration function; bucket rows take the same route with a section
 * and key prefix built per bucket. Calibration blobs are cut into fixed-size records here and
 * written field by field. Bucket names are escaped on their way into key names, and an inverse
 * function gives the original name back.
 */
#include "settings/upgrade/ExcavatorMigration.h"

#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <vector>

#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/text/StringFormat.h"
#include "settings/ArbitraryEntriesRegKey.h"
#include "settings/KeyID.h"
#include "settings/RegKey.h"
#include "settings/RegistryHelpers.h"
#include "settings/upgrade/StoreKeyMigration.h"
#include "settings/upgrade/UpgradeUtilities.h"

namespace {

// The migration functions themselves (StoreKeyMigration.h) read one old entry each and carry it
// into its store key; this step reads the calibration tables and buckets itself.

constexpr const char* kDimensions = "\\Machine\\Dimensions";

// ---- Tables ----

enum EEntryForm {
  eFlagEntry,   // 1 byte into an int key
  eByteEntry,   // 1 byte into an int key
  eDwordEntry,  // signed 32 bits into an int key
  eDoubleEntry, // 8-byte double into a double key
};

// One row ties an old entry to the key that receives it. The section keeps its leading backslash,
// the same form MigrateBuckets builds for its bucket sections.
struct CEntryMigration {
  const char* key;
  EEntryForm form;
  const char* section;
  const char* entry;
  // Rows of eDoubleEntry hold 0 here only to fill the field, since MigrateEntry does not pass it
  // on for them.
  int defaultValue;  // of the int forms
};

// Some geometry labels change their letters with the new names (ControlLength1_DE ->
// ControlLength1_ED, JE_Extension -> HG_Extension, BucketLength_EF -> BucketLength_GJ); the
// laser-catcher lengths come from the double-underscore entries of the 24800 upgrade.
const CEntryMigration kHexDimensionEntries[] = {
    {"Display.VGSettings.Hex.LaserCatcherEnabled", eFlagEntry, "\\Common\\Navigation", "LaserCatcherEnabled", 0},
    {"Display.VGSettings.Hex.CabRotationEnabled", eFlagEntry, "\\Common\\Navigation", "HexCabRotationSupportEnabled", 0},
    {"Machine.Application.Hex.VABoomType", eByteEntry, "\\Machine\\Application", "VABoomType", 0},
    {"Machine.Dimensions.Hex.HalfBoomPivotWidth", eDoubleEntry, kDimensions, "HalfBoomPivotWidth", 0},
    {"Machine.Dimensions.Hex.RangePoleHeight", eDoubleEntry, kDimensions, "RangePoleHeight", 0},
    {"Machine.Dimensions.Hex.DistanceToCounterweigh", eDoubleEntry, kDimensions, "DistanceToCounterweigh", 0},
    {"Machine.Dimensions.Hex.BoomLength_AB", eDoubleEntry, kDimensions, "BoomLength_AB", 0},
    {"Machine.Dimensions.Hex.BoomLength_AB1", eDoubleEntry, kDimensions, "BoomLength_AB1", 0},
    {"Machine.Dimensions.Hex.BoomLength_B1B", eDoubleEntry, kDimensions, "BoomLength_B1B", 0},
    {"Machine.Dimensions.Hex.StickLength_BG", eDoubleEntry, kDimensions, "StickLength_BG", 0},
    {"Machine.Dimensions.Hex.LaserCatcherLength_BL", eDoubleEntry, kDimensions, "LaserCatcherLength__BL", 0},
    {"Machine.Dimensions.Hex.LaserCatcherLength_LM", eDoubleEntry, kDimensions, "LaserCatcherLength__LM", 0},
    {"Machine.Dimensions.Hex.BucketRam_CD", eDoubleEntry, kDimensions, "BucketRam_CD", 0},
    {"Machine.Dimensions.Hex.ControlLength1_ED", eDoubleEntry, kDimensions, "ControlLength1_DE", 0},
    {"Machine.Dimensions.Hex.BucketRamMin_CE", eDoubleEntry, kDimensions, "BucketRamMin_CE", 0},
    {"Machine.Dimensions.Hex.BucketRamMax_CE", eDoubleEntry, kDimensions, "BucketRamMax_CE", 0},
    {"Machine.Dimensions.Hex.BucketRamCalibration_CE", eDoubleEntry, kDimensions, "BucketRamCalibration_CE", 0},
    {"Machine.Dimensions.Hex.ControlLength2_DF", eDoubleEntry, kDimensions, "ControlLength2_DF", 0},
    {"Machine.Dimensions.Hex.ControlLength3_DG", eDoubleEntry, kDimensions, "ControlLength3_DG", 0},
    {"Machine.Dimensions.Hex.ControlLength4_FGCalibration", eDoubleEntry, kDimensions, "ControlLength4_FGCalibration", 0},
    {"Machine.Dimensions.Hex.LinkLength_FH", eDoubleEntry, kDimensions, "LinkLength_FH", 0},
    {"Machine.Dimensions.Hex.BoomPivotHeight_BC", eDoubleEntry, kDimensions, "BoomPivotHeight_BC", 0},
    {"Machine.Dimensions.Hex.BoomPivotCentreOffset_AC", eDoubleEntry, kDimensions, "BoomPivotCentreOffset_AC", 0},
    {"Machine.Dimensions.Hex.BucketEncoderCountsPerMetre", eDoubleEntry, kDimensions, "BucketEncoderCountsPerMetre", 0},
    {"Machine.Dimensions.Hex.BJ_WithCalibrationBucket", eDoubleEntry, kDimensions, "BJ_WithCalibrationBucket", 0},
    {"Machine.Dimensions.Hex.HG_Extension_ForCalibrationBucket", eDoubleEntry, kDimensions, "JE_Extension_ForCalibrationBucket", 0},
    {"Machine.Dimensions.Hex.BucketLength_GJ_ForCalibrationBucket", eDoubleEntry, kDimensions, "BucketLength_EF_ForCalibrationBucket", 0},
    {"Machine.Dimensions.Hex.StickBucket_HG_ForCalibrationBucket", eDoubleEntry, kDimensions, "StickBucket_HG_ForCalibrationBucket", 0},
    {"Machine.Dimensions.Hex.StickCalibrationLength", eDoubleEntry, kDimensions, "StickCalibrationLength", 0},
    {"Machine.Dimensions.Hex.MachineWidth", eDoubleEntry, kDimensions, "MachineWidth", 0},
    {"Machine.Dimensions.Hex.ArmPositionsRequiredAverageTime", eDwordEntry, kDimensions, "ArmPositionsRequiredAverageTime", 0},
    {"Machine.Dimensions.Hex.BoomPivotLateralOffset", eDoubleEntry, kDimensions, "BoomPivotLateralOffset", 0},
    {"Machine.Dimensions.Hex.BoomPivotReachOffset", eDoubleEntry, kDimensions, "BoomPivotReachOffset", 0},
    {"Machine.Dimensions.Hex.LaserCatcherEnabled", eFlagEntry, kDimensions, "ExcavatorLaserCatcherEnabled", 0},
    {"Machine.Dimensions.Hex.CabRotationEnabled", eFlagEntry, kDimensions, "ExcavatorCabRotationEnabled", 0},
    {"Machine.Dimensions.Hex.BodySensorOrientation", eFlagEntry, kDimensions, "ExcavatorBodySensorOrientation", 0},
    {"Machine.KV635.KV635PitchCalibrationAngle", eDoubleEntry, "\\Machine\\KV635", "KV635PitchCalibrationAngle", 0},
    {"Machine.KV635.KV635RollCalibrationAngle", eDoubleEntry, "\\Machine\\KV635", "KV635RollCalibrationAngle", 0},
};

// One bucket's entries, keyed Machine.Dimensions.Hex.Buckets.<bucket>.<suffix>. The tilt style
// default applies only when the entry exists but its key does not.
const struct {
  // MigrateBuckets appends this to a prefix that already ends in a dot, so it carries no dot of
  // its own.
  const char* suffix;
  EEntryForm form;
  // Need not equal the suffix: LengthA goes to LengthGJ, LengthB to LengthGH and LengthC to
  // LengthGI. Swapping two of these would still run, but would put the lengths under the wrong
  // keys.
  const char* entry;
  int defaultValue;
} kBucketEntries[] = {
    {"LengthGJ", eDoubleEntry, "LengthA", 0},
    {"LengthGH", eDoubleEntry, "LengthB", 0},
    {"LengthGI", eDoubleEntry, "LengthC", 0},
    {"Width", eDoubleEntry, "Width", 0},
    {"Length_jk", eDoubleEntry, "Length_jk", 0},
    {"Length_Gi", eDoubleEntry, "Length_Gi", 0},
    {"Length_Gj", eDoubleEntry, "Length_Gj", 0},
    {"TiltMechanismStyle", eByteEntry, "TiltMechanismStyle", 2},
    {"TiltAxisAngleAdjustment", eDoubleEntry, "TiltAxisAngleAdjustment", 0},
    {"TiltCalibration", eDoubleEntry, "TiltCalibration", 0},
    {"NegateRollSensorReadings", eFlagEntry, "NegateRollSensorReadings", 0},
    {"OffsetRollSensorReadings", eFlagEntry, "OffsetRollSensorReadings", 0},
};

// Single point where a row's form selects the typed reader, shared by the single entries and the
// bucket entries. There is no default case, so a form added to EEntryForm without a case here
// would leave its rows unmigrated at run time.
void MigrateEntry(EEntryForm form, const std::string& section, const std::string& entry, const std::string& keyName,
                  int defaultValue) {
  switch (form) {
    case eFlagEntry:
      MigrateFlagEntry(section, entry, keyName, defaultValue);
      break;
    case eByteEntry:
      MigrateByteEntry(section, entry, keyName, defaultValue);
      break;
    case eDwordEntry:
      MigrateDwordEntry(section, entry, keyName, defaultValue);
      break;
    case eDoubleEntry:
      // The double form takes no default, so defaultValue is dropped here.
      MigrateDoubleEntry(section, entry, keyName);
      break;
  }
}

// Each whole record of the blob, numbered from 1, as doubles; a short tail is dropped.
std::vector<std::vector<double>> ReadCalibrationRecords(const std::string& name, size_t doublesPerRecord) {
  // Stays empty when the blob cannot be read, so the callers' loops run zero times and write no
  // key.
  std::vector<std::vector<double>> records;
  CRegistryBlob blob;
  if (!ReadRegistryBlob(GetSettingsKeyPath(kDimensions), name, &blob)) return records;
  // doublesPerRecord must not be zero, because this size is the divisor below. The callers pass 3
  // and 2, giving records of 24 and 16 bytes.
  const size_t recordSize = doublesPerRecord * sizeof(double);
  // Integer division drops the tail: 80 bytes in 24-byte records give 3 and leave 8 bytes unread,
  // while 15 bytes in 16-byte records give 0.
  const size_t count = static_cast<size_t>(blob.GetSize()) / recordSize;
  for (size_t n = 0; n < count; ++n) {
    std::vector<double> record(doublesPerRecord);
    // The bytes are copied rather than read through a double pointer, as a byte buffer promises no
    // alignment for doubles.
    std::memcpy(record.data(), blob.GetData() + n * recordSize, recordSize);
    records.push_back(std::move(record));
  }
  return records;
}

}  // namespace

// Works in one pass over the original characters, so a "%" that an escape has just added is not
// escaped again. "1.5m" becomes "1%2E5m", and a name that already reads "%2E" becomes "%252E",
// which keeps the two apart.
std::string BucketNameToKeyComponent(const std::string& bucketName) {
  std::string component;
  component.reserve(bucketName.size());
  for (char c : bucketName) {
    if (c == '.')
      component += "%2E";
    else if (c == '%')
      component += "%25";
    else
      component += c;
  }
  return component;
}

// Decodes from left to right and does not look again at what it has produced: "%252E" gives "%"
// from the first three characters, then copies "2E", ending as "%2E" and not as ".".
std::string KeyComponentToBucketName(const std::string& component) {
  std::string name;
  name.reserve(component.size());
  for (size_t i = 0; i < component.size(); ++i) {
    // Both code characters must lie inside the text. In "100%" the sign is at index 3 of 4
    // characters, 3 + 2 < 4 fails, and the sign is copied as it is.
    if (component[i] == '%' && i + 2 < component.size()) {
      const std::string code = component.substr(i + 1, 2);
      if (code == "2E" || code == "2e") {
        name += '.';
        // Skips the two code characters; the loop's own increment then steps past the "%".
        i += 2;
        continue;
      }
      if (code == "25") {
        name += '%';
        i += 2;
        continue;
      }
    }
    // Reached by ordinary characters and by a "%" that starts neither code, such as the one in
    // "%41".
    name += component[i];
  }
  return name;
}

void MigrateN7W3BoomCalibration() {
  const std::vector<std::vector<double>> records = ReadCalibrationRecords("N7W3BoomCalibration", 3);
  for (size_t i = 0; i < records.size(); ++i) {
    // Key names count records from 1 while the vector counts from 0.
    const int n = static_cast<int>(i) + 1;
    // The keys are made nullable because a field may hold the no-value marker, which would not be
    // kept otherwise.
    SetNullableDoubleKey(records[i][0], FormatString("Machine.Dimensions.Hex.N7W3BoomCalibration.%d.SensorReading", n));
    SetNullableDoubleKey(records[i][1],
                         FormatString("Machine.Dimensions.Hex.N7W3BoomCalibration.%d.HeightMeasurement", n));
    SetNullableDoubleKey(records[i][2],
                         FormatString("Machine.Dimensions.Hex.N7W3BoomCalibration.%d.BodyPitchReading", n));
  }
}

// The name is used twice, as the registry entry to read and as a component of the key names. It
// goes into the key unescaped, so it must not contain a dot.
void MigrateN7W3ArmCalibration(const std::string& name) {
  const std::vector<std::vector<double>> records = ReadCalibrationRecords(name, 2);
  for (size_t i = 0; i < records.size(); ++i) {
    const int n = static_cast<int>(i) + 1;
    SetNullableDoubleKey(records[i][0], FormatString("Machine.Dimensions.Hex.%s.%d.SensorReading", name.c_str(), n));
    SetNullableDoubleKey(records[i][1],
                         FormatString("Machine.Dimensions.Hex.%s.%d.HeightMeasurement", name.c_str(), n));
  }
}

void MigrateBuckets() {
  // The names are collected first and the library key is closed and released before any bucket is
  // read, so no handle on it stays open during the migration.
  std::vector<std::string> buckets;
  {
    CAnonymousRegKey library(nullptr);
    const std::string path = GetProgramRegistryKeyName() + "\\Machine\\Buckets";
    library.SetName(path.c_str());
    // If the library does not open, the list stays empty and the loop below does nothing, but the
    // selected bucket's name is still migrated at the end.
    if (library.Open(true)) {
      ListRegistrySubkeys(library.GetHandle(), &buckets);
      library.Close();
    }
    library.Release();
  }
  for (const std::string& bucket : buckets) {
    const std::string section = "\\Machine\\Buckets\\" + bucket;
    // Starts at 0 and the result of the read is ignored, so a bucket without the entry counts as
    // not marked. Any nonzero byte skips the bucket.
    BYTE marked = 0;
    ReadRegistryBinary1(GetSettingsKeyPath(section), "KeyMarkedForDeletion", &marked);
    if (marked != 0) continue;
    // Only the key prefix uses the escaped name; the section above needs the name as the registry
    // has it. Bucket "Grab 1.5m" gets the prefix "Machine.Dimensions.Hex.Buckets.Grab 1%2E5m.".
    const std::string prefix = "Machine.Dimensions.Hex.Buckets." + BucketNameToKeyComponent(bucket) + ".";
    for (const auto& row : kBucketEntries) MigrateEntry(row.form, section, row.entry, prefix + row.suffix, row.defaultValue);
  }
  // The name is a value here and not part of a key name, so it is not escaped. Code that looks up
  // the selected bucket's keys has to pass it through BucketNameToKeyComponent first.
  MigrateStringEntry(kDimensions, "CurrentBucketName", "Machine.Dimensions.Hex.ExcavatorBucketName");
}

// The scope is left unnamed because it does not change the work. The steps write separate groups
// of keys.
bool MigrateHexDimensionSettings(EUpgradeScope) {
  for (const CEntryMigration& row : kHexDimensionEntries)
    MigrateEntry(row.form, row.section, row.entry, row.key, row.defaultValue);
  MigrateN7W3BoomCalibration();
  MigrateN7W3ArmCalibration("N7W3StickCalibration");
  MigrateN7W3ArmCalibration("N7W3BucketCalibration");
  MigrateBuckets();
  return true;
}
