#pragma once
// Carrying old typed registry entries into keys of the key store. Each migration function reads
// one entry below the settings root in its old stored form (raw little-endian bytes, type not
// checked, data longer than the form fails), converts it, sets the store key of the given dotted
// name (committed at once, as its own revision) and persists the key as text in the AppSettings
// key of its family: "Machine." in Machine\AppSettings, "Display." in Common\AppSettings,
// "Operation." in Operation\AppSettings.
//
// A missing or unreadable entry changes nothing. A key the store already holds keeps its
// attributes; a missing key is created with open limits and the placeholder default of its
// function, unless the value migrated equals that placeholder: the key then gets no default
// (and is nullable), so that the schema's default cannot later replace the value as one that was
// "never changed". The old entry is never touched, so running a migration again gives the same
// store.
//
// Section paths start with a backslash ("\Machine\Controls"). The key store is the program's
// unless another is given.

#include <string>
#include <vector>

#include "host/win/WinTypes.h"
#include "settings/AppSettings.h"
#include "settings/upgrade/UpgradeScope.h"

// Doubles (8 bytes) as read; nullable exactly when the value is the no-value marker 1e308.
void MigrateDoubleEntry(const std::string& section, const std::string& entry, const std::string& keyName,
                        store::CAppSettings& keyStore = store::GetAppSettings());
// Three doubles x, y, z (24 bytes); nullable when any of them is 1e308.
void MigrateCoordEntry(const std::string& section, const std::string& entry, const std::string& keyName,
                       store::CAppSettings& keyStore = store::GetAppSettings());
// A byte v (percent of the old speed scale) as the double (v / 100 + 0.5) cubed, 0 for 0.
void MigrateValveSpeedEntry(const std::string& section, const std::string& entry, const std::string& keyName,
                            store::CAppSettings& keyStore = store::GetAppSettings());
// A fixed-point byte as the double byte / divisor.
void MigrateScaledByteEntry(const std::string& section, const std::string& entry, const std::string& keyName,
                            double divisor, store::CAppSettings& keyStore = store::GetAppSettings());
// Integer keys from a byte, a flag byte, a word (2 bytes) or a double word (4 bytes); the
// default is the placeholder of a key the store does not hold yet.
void MigrateByteEntry(const std::string& section, const std::string& entry, const std::string& keyName,
                      int defaultValue, store::CAppSettings& keyStore = store::GetAppSettings());
void MigrateFlagEntry(const std::string& section, const std::string& entry, const std::string& keyName,
                      int defaultValue, store::CAppSettings& keyStore = store::GetAppSettings());
void MigrateWordEntry(const std::string& section, const std::string& entry, const std::string& keyName,
                      int defaultValue, store::CAppSettings& keyStore = store::GetAppSettings());
void MigrateDwordEntry(const std::string& section, const std::string& entry, const std::string& keyName,
                       LONG defaultValue, store::CAppSettings& keyStore = store::GetAppSettings());
void MigrateUnsignedEntry(const std::string& section, const std::string& entry, const std::string& keyName,
                          DWORD defaultValue, store::CAppSettings& keyStore = store::GetAppSettings());
// A REG_SZ text into a text key with an empty default.
void MigrateStringEntry(const std::string& section, const std::string& entry, const std::string& keyName,
                        store::CAppSettings& keyStore = store::GetAppSettings());
// A blob of consecutive doubles into the list text "0" followed by ":%lf" for each double
// (1.5 and 2 give "0:1.500000:2.000000"; a blob shorter than 8 bytes gives "0").
void MigrateDoubleListEntry(const std::string& section, const std::string& entry, const std::string& keyName,
                            store::CAppSettings& keyStore = store::GetAppSettings());
// Sets (creating it nullable, with no default) and persists a double key from a value at hand.
void SetNullableDoubleKey(double value, const std::string& keyName,
                          store::CAppSettings& keyStore = store::GetAppSettings());

// One call of a migration function, as the tables of the upgrade steps list them.
enum class EMigration {
  eDouble,
  eCoord,
  eValveSpeed,
  eScaledByte,
  eByte,
  eFlag,
  eWord,
  eDword,
  eUnsigned,
  eString,
  eDoubleList,
};

struct CMigrationRow {
  const char* m_pszKey;
  const char* m_pszSection;
  const char* m_pszEntry;
  EMigration m_eFunction;
  double m_dArgument;  // the default of the integer functions, the divisor of eScaledByte; else unused
};

// Makes the calls in the order given; each stands alone.
void RunMigrationRows(const std::vector<CMigrationRow>& rows, store::CAppSettings& keyStore);

// Upgrade steps, on the program's key store. They run whatever the scope and always succeed:
// a missing entry is skipped.
bool MigrateInfoscreenSettings(EUpgradeScope scope);
bool MigrateTargetID(EUpgradeScope scope);
bool MigrateValveSpeeds(EUpgradeScope scope);
bool MigrateHexAndKV635Settings(EUpgradeScope scope);
bool MigrateUnitsSettings(EUpgradeScope scope);

// The same steps on a given key store.
namespace migration {
void MigrateInfoscreenSettings(store::CAppSettings& keyStore);
void MigrateTargetID(store::CAppSettings& keyStore);
void MigrateValveSpeeds(store::CAppSettings& keyStore);
void MigrateHexAndKV635Settings(store::CAppSettings& keyStore);
void MigrateUnitsSettings(store::CAppSettings& keyStore);
}  // namespace migration
