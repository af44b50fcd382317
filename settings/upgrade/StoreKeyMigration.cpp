/*
 * Carries old binary and text registry entries over into typed keys of the settings store. A table
 * row names the old section and entry, the new key and a conversion; RunMigrationRows dispatches
 * it to a reader, and the converted value ends in SetAndPersist, which creates the key if needed,
 * sets it and persists it. An entry that is absent is skipped and its key is left alone. The step
 * functions at the end hold the tables, and their global overloads apply them to the application's
 * store.
 */
#include "settings/upgrade/StoreKeyMigration.h"

#include <cstring>

#include "SharedLib/text/StringFormat.h"
#include "settings/ArbitraryEntriesRegKey.h"
#include "settings/KeyID.h"
#include "settings/RegistryHelpers.h"
#include "settings/upgrade/UpgradeUtilities.h"

namespace {

// Keys are persisted with WriteStoreKeyToAppSettings (UpgradeUtilities.h).

// ---- Creating and setting a key ----

// A key created here carries a placeholder default until the schema declares it. Both the
// schema's declaration of an existing key and the load of a persisted key text treat a value
// equal to the key's default as "never changed" and replace it by the schema's default, so a
// placeholder equal to the value migrated would lose that value. Where they would be equal the
// key is created without a default (1e308, which the store allows only on a nullable key), or
// with the default 0 when the value is the no-value marker itself.
store::CKeyAttributes NumberKeyAttributes(double placeholder, bool nullable, bool valueEqualsPlaceholder) {
  // Example with placeholder 0: the value 2.5 gives a key with default 0 and the nullability asked
  // for, while the value 0 gives default kNoValue and a nullable key, even if the caller passed
  // false.
  store::CKeyAttributes attributes = store::InitialiseKeyAttributes();
  attributes.nullable = nullable;
  attributes.defaultnum = placeholder;
  if (valueEqualsPlaceholder) {
    if (placeholder == kNoValue) {
      attributes.defaultnum = 0;
    } else {
      attributes.defaultnum = kNoValue;
      attributes.nullable = true;
    }
  }
  return attributes;
}

// Every migration of an entry ends here. The attributes count only for a key that does not exist
// yet; an existing key keeps its own, but its value is overwritten. Running a step again therefore
// puts the old entry's value back over whatever the key holds by then.
template <class T>
void SetAndPersist(store::CAppSettings& keyStore, const std::string& keyName, const T& value,
                   const store::CKeyAttributes& attributesIfNew) {
  store::CKeyID<T> key;
  if (!key.Find(keyStore, keyName)) key.Initialise(keyStore, keyName, attributesIfNew);
  key.SetValue(value, nullptr);
  WriteStoreKeyToAppSettings(key);
}

void SetDoubleKey(store::CAppSettings& keyStore, const std::string& keyName, double value, bool nullable) {
  // The placeholder is 0, so a migrated 0 is the one value that needs the other default.
  SetAndPersist(keyStore, keyName, value, NumberKeyAttributes(0, nullable, value == 0));
}

void SetIntKey(store::CAppSettings& keyStore, const std::string& keyName, int value, double defaultValue) {
  // The default arrives as a double but the key holds an int, so the comparison uses the default
  // in the form TruncateDefault gives it. Comparing with the raw double would miss a clash that
  // appears only after that conversion.
  SetAndPersist(keyStore, keyName, value,
                NumberKeyAttributes(defaultValue, false, value == store::TruncateDefault(defaultValue)));
}

// ---- Reading old entries ----


bool ReadByte(const std::string& section, const std::string& entry, BYTE* value) {
  *value = 0;
  // The byte is zeroed before the read, so MigrateIntEntry can copy it before it looks at the
  // result. A stored 0 and a failed read differ only in the return value.
  return ReadRegistryBinary1(GetSettingsKeyPath(section), entry, value);
}

bool ReadWord(const std::string& section, const std::string& entry, WORD* value) {
  // The entry holds the low byte first: the bytes 34 12 give 0x1234.
  BYTE bytes[2] = {};
  if (!ReadRegistryBinary2(GetSettingsKeyPath(section), entry, bytes)) return false;
  *value = static_cast<WORD>(bytes[0] | bytes[1] << 8);
  return true;
}

bool ReadDword(const std::string& section, const std::string& entry, DWORD* value) {
  // Low byte first, as WriteVersion stores it. Each byte is widened to DWORD before the shift,
  // because a top byte of 0x80 or more shifted by 24 would not fit a signed int.
  BYTE bytes[4] = {};
  if (!ReadRegistryBinary4(GetSettingsKeyPath(section), entry, bytes)) return false;
  *value = static_cast<DWORD>(bytes[0]) | static_cast<DWORD>(bytes[1]) << 8 | static_cast<DWORD>(bytes[2]) << 16 |
           static_cast<DWORD>(bytes[3]) << 24;
  return true;
}

bool ReadDouble(const std::string& section, const std::string& entry, double* value) {
  BYTE bytes[8] = {};
  if (!ReadRegistryBinary8(GetSettingsKeyPath(section), entry, bytes)) return false;
  // The eight bytes are taken as the machine's own representation of a double, with no reordering.
  // Copying them avoids reading the byte array through a double pointer, which the language does
  // not allow.
  std::memcpy(value, bytes, sizeof bytes);
  return true;
}

// A value of no bytes is an empty blob, not a missing one.
bool ReadBlob(const std::string& section, const std::string& entry, CRegistryBlob* blob) {
  const std::string path = GetSettingsKeyPath(section);
  if (ReadRegistryBlob(path, entry, blob)) return true;
  // Separates an absent entry from one that is there but yields no data. The first leaves the key
  // untouched, while the second makes MigrateDoubleListEntry write the text for an empty list.
  if (!RegistryValueExists(path, entry)) return false;
  blob->Clear();
  return true;
}

// Cubes value / 100 + 0.5: a byte of 50 gives 1, and 100 gives 1.5 cubed, which is 3.375. Zero is
// handled apart because the formula would turn it into 0.125 instead of 0.
double ValveSpeedFromByte(BYTE value) {
  if (value == 0) return 0;
  const double x = value / 100.0 + 0.5;
  return x * x * x;
}

// The text starts with "0", and each double follows after a colon with six decimals, so 1.5 and 2
// become "0:1.500000:2.000000". An empty blob gives just "0". Trailing bytes that do not fill a
// double are dropped: 20 bytes yield two items.
std::string FormatDoubleList(const CRegistryBlob& blob) {
  std::string text = "0";
  const size_t count = static_cast<size_t>(blob.GetSize()) / sizeof(double);
  std::string item;
  for (size_t i = 0; i < count; ++i) {
    double value;
    // Copied bytewise because the blob's data need not be aligned for a double.
    std::memcpy(&value, blob.GetData() + i * sizeof(double), sizeof value);
    AssignFormattedString(&item, ":%lf", value);
    text += item;
  }
  return text;
}

void MigrateIntEntry(EMigration function, const std::string& section, const std::string& entry,
                     const std::string& keyName, double defaultValue, store::CAppSettings& keyStore) {
  DWORD value = 0;
  bool read = false;
  switch (function) {
    // A flag is read like any other byte and is not reduced to 0 or 1, so a stored 5 reaches the
    // key as 5.
    case EMigration::eByte:
    case EMigration::eFlag: {
      BYTE byte;
      read = ReadByte(section, entry, &byte);
      value = byte;
      break;
    }
    case EMigration::eWord: {
      WORD word;
      read = ReadWord(section, entry, &word);
      value = word;
      break;
    }
    // Serves eDword and eUnsigned alike, as both are stored in four bytes.
    default:
      read = ReadDword(section, entry, &value);
      break;
  }
  // The key type is int, so a DWORD above 0x7FFFFFFF turns negative: 0xFFFFFFFF is stored as -1.
  if (read) SetIntKey(keyStore, keyName, static_cast<int>(value), defaultValue);
}

}  // namespace

// ---- The migration functions ----

void MigrateDoubleEntry(const std::string& section, const std::string& entry, const std::string& keyName,
                        store::CAppSettings& keyStore) {
  double value;
  // Only the no-value marker asks for a nullable key here. It differs from the placeholder 0, so
  // the key is created with default 0 and the marker survives as a changed value.
  if (ReadDouble(section, entry, &value)) SetDoubleKey(keyStore, keyName, value, value == kNoValue);
}

void MigrateCoordEntry(const std::string& section, const std::string& entry, const std::string& keyName,
                       store::CAppSettings& keyStore) {
  // Three doubles in the order x, y, z. They are copied member by member, so the entry's format
  // does not depend on how C3DCoord is laid out in memory.
  BYTE bytes[24] = {};
  if (!ReadRegistryBinary24(GetSettingsKeyPath(section), entry, bytes)) return;
  C3DCoord value;
  std::memcpy(&value.x, bytes, 8);
  std::memcpy(&value.y, bytes + 8, 8);
  std::memcpy(&value.z, bytes + 16, 8);
  store::CKeyAttributes attributes = store::InitialiseKeyAttributes();
  attributes.nullable = IsCoordInvalid(value);
  // The default of a coordinate key is its default text; the empty one is the all-null
  // coordinate, which must not stand as the placeholder of an all-null value (see above).
  if (value == GetInvalidCoord()) attributes.defaultstr = store::FormatCoordText(GetZeroCoord());
  SetAndPersist(keyStore, keyName, value, attributes);
}

void MigrateValveSpeedEntry(const std::string& section, const std::string& entry, const std::string& keyName,
                            store::CAppSettings& keyStore) {
  BYTE value;
  // A stored 0 stays 0 through the conversion, and SetDoubleKey then makes a new key nullable in
  // spite of the false passed here.
  if (ReadByte(section, entry, &value)) SetDoubleKey(keyStore, keyName, ValveSpeedFromByte(value), false);
}

void MigrateScaledByteEntry(const std::string& section, const std::string& entry, const std::string& keyName,
                            double divisor, store::CAppSettings& keyStore) {
  BYTE value;
  // The division is done in double, so 25 with a divisor of 10 gives 2.5. The divisor must not be
  // 0; in a table row it comes from m_dArgument, which therefore has to be filled in for
  // eScaledByte.
  if (ReadByte(section, entry, &value)) SetDoubleKey(keyStore, keyName, value / divisor, false);
}

void MigrateByteEntry(const std::string& section, const std::string& entry, const std::string& keyName,
                      int defaultValue, store::CAppSettings& keyStore) {
  MigrateIntEntry(EMigration::eByte, section, entry, keyName, defaultValue, keyStore);
}

void MigrateFlagEntry(const std::string& section, const std::string& entry, const std::string& keyName,
                      int defaultValue, store::CAppSettings& keyStore) {
  MigrateIntEntry(EMigration::eFlag, section, entry, keyName, defaultValue, keyStore);
}

void MigrateWordEntry(const std::string& section, const std::string& entry, const std::string& keyName,
                      int defaultValue, store::CAppSettings& keyStore) {
  MigrateIntEntry(EMigration::eWord, section, entry, keyName, defaultValue, keyStore);
}

void MigrateDwordEntry(const std::string& section, const std::string& entry, const std::string& keyName,
                       LONG defaultValue, store::CAppSettings& keyStore) {
  // A double holds every 32-bit integer exactly, so the default loses nothing on its way through
  // the shared path.
  MigrateIntEntry(EMigration::eDword, section, entry, keyName, static_cast<double>(defaultValue), keyStore);
}

void MigrateUnsignedEntry(const std::string& section, const std::string& entry, const std::string& keyName,
                          DWORD defaultValue, store::CAppSettings& keyStore) {
  // Only the default is unsigned here; the value itself still goes through the cast to int in
  // MigrateIntEntry.
  MigrateIntEntry(EMigration::eUnsigned, section, entry, keyName, static_cast<double>(defaultValue), keyStore);
}

void MigrateStringEntry(const std::string& section, const std::string& entry, const std::string& keyName,
                        store::CAppSettings& keyStore) {
  std::string value;
  if (ReadRegistryString(GetSettingsKeyPath(section), entry, &value))
    SetAndPersist(keyStore, keyName, value, store::MakeTextKeyAttributes(std::string()));
}

void MigrateDoubleListEntry(const std::string& section, const std::string& entry, const std::string& keyName,
                            store::CAppSettings& keyStore) {
  CRegistryBlob blob;
  if (ReadBlob(section, entry, &blob))
    SetAndPersist(keyStore, keyName, FormatDoubleList(blob), store::MakeTextKeyAttributes(std::string()));
}

// Takes a value the caller already has instead of reading an entry. The placeholder is kNoValue,
// so a new key is nullable for any value; if the value is kNoValue itself, the default becomes 0
// to keep the two apart.
void SetNullableDoubleKey(double value, const std::string& keyName, store::CAppSettings& keyStore) {
  SetAndPersist(keyStore, keyName, value, NumberKeyAttributes(kNoValue, true, value == kNoValue));
}

// Rows run in table order and are independent of each other, so one old entry may feed several
// keys. Nothing is reported back: a row whose entry is absent just has no effect.
void RunMigrationRows(const std::vector<CMigrationRow>& rows, store::CAppSettings& keyStore) {
  for (const CMigrationRow& row : rows) {
    const std::string section = row.m_pszSection;
    const std::string entry = row.m_pszEntry;
    const std::string key = row.m_pszKey;
    // The function also decides what m_dArgument means: the divisor for eScaledByte, the default
    // for the integer kinds, and nothing for the others. There is no default branch, so a new
    // EMigration value needs a case here or its rows do nothing.
    switch (row.m_eFunction) {
      case EMigration::eDouble:
        MigrateDoubleEntry(section, entry, key, keyStore);
        break;
      case EMigration::eCoord:
        MigrateCoordEntry(section, entry, key, keyStore);
        break;
      case EMigration::eValveSpeed:
        MigrateValveSpeedEntry(section, entry, key, keyStore);
        break;
      case EMigration::eScaledByte:
        MigrateScaledByteEntry(section, entry, key, row.m_dArgument, keyStore);
        break;
      case EMigration::eByte:
      case EMigration::eFlag:
      case EMigration::eWord:
      case EMigration::eDword:
      case EMigration::eUnsigned:
        MigrateIntEntry(row.m_eFunction, section, entry, key, row.m_dArgument, keyStore);
        break;
      case EMigration::eString:
        MigrateStringEntry(section, entry, key, keyStore);
        break;
      case EMigration::eDoubleList:
        MigrateDoubleListEntry(section, entry, key, keyStore);
        break;
    }
  }
}

// ---- The steps ----

namespace migration {

void MigrateInfoscreenSettings(store::CAppSettings& keyStore) {
  // Information-line item codes 27, 28 and 29 were merged into the one item 52.
  for (const store::CKeyIDBase& found : keyStore.FindKeys("Display.Infoscreens.*")) {
    // The pattern can match keys of other types, and CKeyID<int> is meant for integer keys only,
    // so the type is tested before the typed key is built.
    if (found.CKeyIDBase::GetType() != store::kTypeInt) continue;
    const store::CKeyID<int> key(found);
    const int code = key.GetValue(keyStore.GetRevision());
    // Codes 26 and 30 stay as they are, while 28 becomes 52. Since 52 lies outside the range, a
    // repeated run finds nothing more to change.
    if (code < 27 || code > 29) continue;
    key.SetValue(52, nullptr);
    WriteStoreKeyToAppSettings(key);
  }
}

void MigrateTargetID(store::CAppSettings& keyStore) {
  static const std::vector<CMigrationRow> kRows = {
      {"Machine.ZWJ.DeviceHandler.TargetID", "\\Machine\\QYJ", "QYJTargetID", EMigration::eByte, 0},
  };
  RunMigrationRows(kRows, keyStore);
}

void MigrateValveSpeeds(store::CAppSettings& keyStore) {
  // The lift and tilt speeds start from the old left and right speeds.
  static const std::vector<CMigrationRow> kRows = {
      {"Machine.Controls.LeftValveSpeed_3D", "\\Machine\\Controls", "LeftValveSpeed", EMigration::eValveSpeed, 0},
      {"Machine.Controls.RightValveSpeed_3D", "\\Machine\\Controls", "RightValveSpeed", EMigration::eValveSpeed, 0},
      {"Machine.Controls.AuxValveSpeed_3D", "\\Machine\\Controls", "AuxValveSpeed", EMigration::eValveSpeed, 0},
      {"Machine.Controls.LiftValveSpeed_3D", "\\Machine\\Controls", "LeftValveSpeed", EMigration::eValveSpeed, 0},
      {"Machine.Controls.TiltValveSpeed_3D", "\\Machine\\Controls", "RightValveSpeed", EMigration::eValveSpeed, 0},
  };
  // LeftValveSpeed and RightValveSpeed are each read twice: a LeftValveSpeed byte of 50 sets both
  // the left and the lift key to 1.
  RunMigrationRows(kRows, keyStore);
}

void MigrateHexAndKV635Settings(store::CAppSettings& keyStore) {
  // The excavator dimension migration of the release before carries the same keys; this repeats
  // them for trees that had already passed it.
  static const std::vector<CMigrationRow> kRows = {
      {"Display.VGSettings.Hex.LaserCatcherEnabled", "\\Common\\Navigation", "LaserCatcherEnabled", EMigration::eFlag, 0},
      {"Display.VGSettings.Hex.CabRotationEnabled", "\\Common\\Navigation", "HexCabRotationSupportEnabled", EMigration::eFlag, 0},
      {"Machine.Dimensions.Hex.BodySensorOrientation", "\\Machine\\Dimensions", "ExcavatorBodySensorOrientation", EMigration::eFlag, 0},
      {"Machine.Dimensions.Hex.LaserCatcherEnabled", "\\Machine\\Dimensions", "ExcavatorLaserCatcherEnabled", EMigration::eFlag, 0},
      {"Machine.Dimensions.Hex.CabRotationEnabled", "\\Machine\\Dimensions", "ExcavatorCabRotationEnabled", EMigration::eFlag, 0},
      {"Machine.KV635.KV635PitchCalibrationAngle", "\\Machine\\KV635", "KV635PitchCalibrationAngle", EMigration::eDouble, 0},
      {"Machine.KV635.KV635RollCalibrationAngle", "\\Machine\\KV635", "KV635RollCalibrationAngle", EMigration::eDouble, 0},
  };
  // The two calibration angles are copied as stored, without a change of unit or sign.
  RunMigrationRows(kRows, keyStore);
}

void MigrateUnitsSettings(store::CAppSettings& keyStore) {
  // The old entry of the UTC offset was named "DUZOffset".
  static const std::vector<CMigrationRow> kRows = {
      {"Display.Units.Distance", "\\Common\\Units", "Distance", EMigration::eByte, 0},
      {"Display.Units.Speed", "\\Common\\Units", "Speed", EMigration::eByte, 0},
      {"Display.Units.Grade", "\\Common\\Units", "Grade", EMigration::eByte, 0},
      {"Display.Units.Crossfall", "\\Common\\Units", "Crossfall", EMigration::eByte, 0},
      {"Display.Units.Station", "\\Common\\Units", "Station", EMigration::eByte, 0},
      {"Display.Units.UTCOffset", "\\Common\\Units", "DUZOffset", EMigration::eDouble, 0},
  };
  // The offset is a double and not a byte like the other entries, so a fraction such as 5.5 is
  // kept. An offset of 0 creates a nullable key, as in SetDoubleKey.
  RunMigrationRows(kRows, keyStore);
}

}  // namespace migration

bool MigrateInfoscreenSettings(EUpgradeScope) {
  // The qualifier is needed: inside this function the plain name finds only the global overload,
  // which takes a scope and not a store.
  migration::MigrateInfoscreenSettings(store::GetAppSettings());
  return true;
}

bool MigrateTargetID(EUpgradeScope) {
  // The result is true even if the old entry was absent, so a tree that never had it does not hold
  // back the version stamp.
  migration::MigrateTargetID(store::GetAppSettings());
  return true;
}

bool MigrateValveSpeeds(EUpgradeScope) {
  migration::MigrateValveSpeeds(store::GetAppSettings());
  return true;
}

bool MigrateHexAndKV635Settings(EUpgradeScope) {
  // The scope is ignored, so the Display keys and the Machine keys of the table are both migrated
  // even when only one part is being upgraded.
  migration::MigrateHexAndKV635Settings(store::GetAppSettings());
  return true;
}

bool MigrateUnitsSettings(EUpgradeScope) {
  // The old entries are left in place, so a repeat of this group after another step's failure
  // reads the same values again.
  migration::MigrateUnitsSettings(store::GetAppSettings());
  return true;
}
