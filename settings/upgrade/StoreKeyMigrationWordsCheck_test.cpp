// The migration steps of units, tracking target and excavator flags, every row of their tables.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/KeyID.h"
#include "settings/RegistryHelpers.h"
#include "settings/testing/SettingsTestSupport.h"
#include "settings/upgrade/StoreKeyMigration.h"
#include "settings/upgrade/UpgradeUtilities.h"

namespace {

using store::CKeyID;

// Each test gets its own hive object and an empty key store. The store is handed to every step by
// hand, so the program's own key store takes no part and the results depend on nothing another
// test left behind.
class StoreKeyMigrationWords : public ::testing::Test {
 protected:
  // The caller picks T to fit the row: int for byte entries, double for double entries. A missing
  // key is reported with EXPECT rather than ASSERT because gtest's ASSERT macros cannot be used in
  // a function that returns a value, so the test goes on with the handle as Find left it.
  template <class T>
  CKeyID<T> Key(const std::string& name) {
    CKeyID<T> key;
    EXPECT_TRUE(key.Find(m_store, name)) << name;
    return key;
  }
  // The result of the read is dropped, so callers have to judge by the text itself, either by a
  // part they search for or by its not being empty.
  std::string Persisted(const std::string& family, const std::string& name) {
    std::string text;
    ReadRegistryString(GetSettingsKeyPath(family + "\\AppSettings"), name, &text);
    return text;
  }

  CTemporaryHive m_hive;
  store::CAppSettings m_store;
};

TEST_F(StoreKeyMigrationWords, UnitsTargetAndExcavatorFlagsFromTheirOldEntries) {
  WriteUpgradeByte("Common\\Units", "Distance", 2);
  WriteUpgradeByte("Common\\Units", "Speed", 1);
  WriteUpgradeByte("Common\\Units", "Grade", 3);
  WriteUpgradeByte("Common\\Units", "Crossfall", 1);
  WriteUpgradeByte("Common\\Units", "Station", 2);
  WriteUpgradeDouble("Common\\Units", "DUZOffset", -5.5);
  migration::MigrateUnitsSettings(m_store);
  EXPECT_EQ(2, Key<int>("Display.Units.Distance").GetValue());
  EXPECT_EQ(1, Key<int>("Display.Units.Speed").GetValue());
  EXPECT_EQ(3, Key<int>("Display.Units.Grade").GetValue());
  EXPECT_EQ(1, Key<int>("Display.Units.Crossfall").GetValue());
  EXPECT_EQ(2, Key<int>("Display.Units.Station").GetValue());
  EXPECT_EQ(-5.5, Key<double>("Display.Units.UTCOffset").GetValue());
  // The value moves from an entry called DUZOffset to a key called UTCOffset. Only the value part
  // of the persisted text is compared, so its attributes may change without breaking this line.
  EXPECT_NE(std::string::npos, Persisted("Common", "Display.Units.UTCOffset").find("value='-5.5'"));

  WriteUpgradeByte("Machine\\QYJ", "QYJTargetID", 7);
  migration::MigrateTargetID(m_store);
  EXPECT_EQ(7, Key<int>("Machine.ZWJ.DeviceHandler.TargetID").GetValue());

  // The five bytes run from 1 to 5, so two rows that swapped their entries would fail. Values
  // above 1 also show that a flag is carried as the number it is: 2 stays 2 and is not reduced to
  // 1.
  WriteUpgradeByte("Common\\Navigation", "LaserCatcherEnabled", 1);
  WriteUpgradeByte("Common\\Navigation", "HexCabRotationSupportEnabled", 2);
  WriteUpgradeByte("Machine\\Dimensions", "ExcavatorBodySensorOrientation", 3);
  WriteUpgradeByte("Machine\\Dimensions", "ExcavatorLaserCatcherEnabled", 4);
  WriteUpgradeByte("Machine\\Dimensions", "ExcavatorCabRotationEnabled", 5);
  WriteUpgradeDouble("Machine\\KV635", "KV635PitchCalibrationAngle", 0.01);
  WriteUpgradeDouble("Machine\\KV635", "KV635RollCalibrationAngle", -0.02);
  migration::MigrateHexAndKV635Settings(m_store);
  EXPECT_EQ(1, Key<int>("Display.VGSettings.Hex.LaserCatcherEnabled").GetValue());
  EXPECT_EQ(2, Key<int>("Display.VGSettings.Hex.CabRotationEnabled").GetValue());
  EXPECT_EQ(3, Key<int>("Machine.Dimensions.Hex.BodySensorOrientation").GetValue());
  EXPECT_EQ(4, Key<int>("Machine.Dimensions.Hex.LaserCatcherEnabled").GetValue());
  EXPECT_EQ(5, Key<int>("Machine.Dimensions.Hex.CabRotationEnabled").GetValue());
  EXPECT_EQ(0.01, Key<double>("Machine.KV635.KV635PitchCalibrationAngle").GetValue());
  EXPECT_EQ(-0.02, Key<double>("Machine.KV635.KV635RollCalibrationAngle").GetValue());
  EXPECT_FALSE(Persisted("Common", "Display.VGSettings.Hex.CabRotationEnabled").empty());
}

}  // namespace
