#pragma once
// Operations shared by the settings upgrade steps. Section paths are relative to the program's
// settings root ("Machine\Dimensions"); a leading backslash is allowed ("\Common\Lasers").

#include <string>

#include "SharedLib/numeric/Coord.h"
#include "host/win/WinTypes.h"
#include "settings/KeyID.h"
#include "settings/dialog/ValueHelpers.h"

// The full path below HKEY_CURRENT_USER of a section path.
std::string GetSettingsKeyPath(const std::string& section);

// Section-path forms of the registry helpers. Readers fill the value only when it was read (a
// value shorter than the size read leaves the rest zero); a longer value fails to read.
bool UpgradeKeyExists(const std::string& section);
bool UpgradeValueExists(const std::string& section, const std::string& name);
bool ReadUpgradeByte(const std::string& section, const std::string& name, BYTE* value);
bool ReadUpgradeWord(const std::string& section, const std::string& name, WORD* value);
bool ReadUpgradeDouble(const std::string& section, const std::string& name, double* value);
bool ReadUpgradeCoord(const std::string& section, const std::string& name, C3DCoord* value);
bool WriteUpgradeByte(const std::string& section, const std::string& name, BYTE value);
bool WriteUpgradeWord(const std::string& section, const std::string& name, WORD value);
bool WriteUpgradeDword(const std::string& section, const std::string& name, DWORD value);
bool WriteUpgradeDouble(const std::string& section, const std::string& name, double value);
bool WriteUpgradeCoord(const std::string& section, const std::string& name, const C3DCoord& value);
// Deletes the value when it is there; a missing value is nothing to do, not an error.
void DeleteUpgradeValue(const std::string& section, const std::string& name);
// True when any component is the no-value marker.
bool IsInvalidCoord(const C3DCoord& value);

// Copies the value (type and data) to the new name in the same key; the old value stays. A
// failed copy (no key, no old value) logs "Failed to rename registry setting %s to %s".
bool CopyRegistryValueWithLog(const std::string& section, const std::string& oldName, const std::string& newName);

// GetFileNameFromPath (the text after the last backslash) is the dialogs' own.

// "day month year", numbers separated by single spaces, to the local time of midnight at the
// start of that day (seconds since 1970). A missing, non-numeric or negative number gives 0.
// False, with *time untouched, for a year below 1900, a month outside 1 to 12, a day outside 1
// to 31 or a date the 32-bit time cannot hold.
bool ParseDayMonthYear(const std::string& text, LONG* time);

// The per-module sub-key of the valve calibration store: module type name, "_" and the serial
// bytes as lower-case hexadecimal pairs.
std::string MakeValveModuleSubkeyName(int moduleType, const BYTE* serial, size_t length);

// The value name of an old valve calibration table: function 4 is the left valve, 1 the right.
// False for any other function or a machine type other than Dozer, Grader and Rubber Tire Dozer.
bool GetValveCalibrationTableName(int valveFunction, int machineType, std::string* name);

// The full path of the AppSettings key that persists a store key of this dotted name
// ("Machine.", "Display." or "Operation."); empty for any other first component.
std::string GetAppSettingsKeyPath(const std::string& dottedName);

// Writes the key's current value as its key text under its dotted name into its AppSettings key
// (created when missing). Nothing is written for a key without an AppSettings key.
bool WriteStoreKeyToAppSettings(const store::CKeyIDBase& key);
