/*
 * Gives the upgrade steps typed access to settings below the program's root, plus the small
 * conversions that several steps share. Every section path passes through GetSettingsKeyPath
 * before it reaches a registry helper, so steps never build full paths themselves. Numbers of two
 * and four bytes are taken apart and put together here, low byte first. Store keys go the other
 * way round: their dotted name selects the AppSettings key they are written into.
 */
#include "settings/upgrade/UpgradeUtilities.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/trace/Trace.h"
#include "settings/ArbitraryEntriesRegKey.h"
#include "settings/RegistryHelpers.h"
#include "settings/schema/MachineCodes.h"

std::string GetSettingsKeyPath(const std::string& section) {
  // Drops one leading backslash at most, because the root path already ends with one.
  // "\Common\Lasers" and "Common\Lasers" give the same path, and an empty section gives the root
  // itself.
  const size_t start = !section.empty() && section[0] == '\\' ? 1 : 0;
  return GetProgramRootKeyPath() + section.substr(start);
}

bool UpgradeKeyExists(const std::string& section) { return RegistryKeyExists(GetSettingsKeyPath(section)); }

bool UpgradeValueExists(const std::string& section, const std::string& name) {
  return RegistryValueExists(GetSettingsKeyPath(section), name);
}

bool ReadUpgradeByte(const std::string& section, const std::string& name, BYTE* value) {
  // The readers go through a local, so a failed read leaves the caller's variable, often holding a
  // default, as it was.
  BYTE read = 0;
  if (!ReadRegistryBinary1(GetSettingsKeyPath(section), name, &read)) return false;
  *value = read;
  return true;
}

bool ReadUpgradeWord(const std::string& section, const std::string& name, WORD* value) {
  // Zeroed first because a shorter value fills only its own bytes: a stored single byte 05 reads
  // as 5.
  BYTE bytes[2] = {};
  if (!ReadRegistryBinary2(GetSettingsKeyPath(section), name, bytes)) return false;
  *value = static_cast<WORD>(bytes[0] | bytes[1] << 8);
  return true;
}

bool ReadUpgradeDouble(const std::string& section, const std::string& name, double* value) {
  double read = 0;
  if (!ReadRegistryBinary8(GetSettingsKeyPath(section), name, &read)) return false;
  *value = read;
  return true;
}

bool ReadUpgradeCoord(const std::string& section, const std::string& name, C3DCoord* value) {
  double read[3] = {};
  if (!ReadRegistryBinary24(GetSettingsKeyPath(section), name, read)) return false;
  *value = C3DCoord{read[0], read[1], read[2]};
  return true;
}

bool WriteUpgradeByte(const std::string& section, const std::string& name, BYTE value) {
  return WriteRegistryBinary1(GetSettingsKeyPath(section), name, value);
}

bool WriteUpgradeWord(const std::string& section, const std::string& name, WORD value) {
  // Low byte first, matching ReadUpgradeWord: 0x1234 is stored as 34 12.
  const BYTE bytes[2] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8)};
  return WriteRegistryBinary2(GetSettingsKeyPath(section), name, bytes);
}

bool WriteUpgradeDword(const std::string& section, const std::string& name, DWORD value) {
  const BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                         static_cast<BYTE>(value >> 24)};
  return WriteRegistryBinary4(GetSettingsKeyPath(section), name, bytes);
}

bool WriteUpgradeDouble(const std::string& section, const std::string& name, double value) {
  return WriteRegistryBinary8(GetSettingsKeyPath(section), name, &value);
}

bool WriteUpgradeCoord(const std::string& section, const std::string& name, const C3DCoord& value) {
  const double components[3] = {value.x, value.y, value.z};
  return WriteRegistryBinary24(GetSettingsKeyPath(section), name, components);
}

void DeleteUpgradeValue(const std::string& section, const std::string& name) {
  const std::string path = GetSettingsKeyPath(section);
  if (RegistryValueExists(path, name)) DeleteRegistryValue(path, name);
}

bool IsInvalidCoord(const C3DCoord& value) {
  // One marked component is enough to make the whole coordinate unusable, even if the other two
  // hold real numbers.
  return value.x == kNoValue || value.y == kNoValue || value.z == kNoValue;
}

bool CopyRegistryValueWithLog(const std::string& section, const std::string& oldName, const std::string& newName) {
  if (CopyRegistryValue(GetSettingsKeyPath(section), oldName, newName)) return true;
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceWarning}, "Failed to rename registry setting %s to %s",
                      oldName.c_str(), newName.c_str());
  return false;
}

namespace {

// A number at the start of text, cut to a whole number; false when there is none or it is
// negative. *end is set after the number.
bool ReadWholeNumber(const char* text, double* value, const char** end) {
  char* after = nullptr;
  const double read = std::strtod(text, &after);
  // strtod also accepts "inf" and "nan", which the finite test turns away. Without a number it
  // leaves the end pointer at the start of the text.
  if (after == text || !std::isfinite(read) || read < 0) return false;
  *value = std::trunc(read);
  *end = after;
  return true;
}

}  // namespace

bool ParseDayMonthYear(const std::string& text, LONG* time) {
  double parts[3] = {};
  const char* at = text.c_str();
  for (int i = 0; i < 3; ++i) {
    // Each later number follows the first space after the one before.
    if (i > 0) at = std::strchr(at, ' ');
    // The null test must come first, as strchr finds no space when a number is missing. strtod
    // skips further blanks by itself, so "15  3 2007" still parses. Any text between a number and
    // the next space is passed over.
    if (!at || !ReadWholeNumber(i > 0 ? at + 1 : at, &parts[i], &at)) {
      *time = 0;
      return true;
    }
  }
  const double day = parts[0], month = parts[1], year = parts[2];
  // The limits are tested on the doubles, before the casts below, because converting a double that
  // does not fit an int is undefined.
  if (year < 1900 || month < 1 || month > 12 || day < 1 || day > 31 || year > INT_MAX) return false;
  // tm counts months from 0 and years from 1900: "15 3 2007" becomes day 15, month 2, year 107.
  std::tm date{};
  date.tm_mday = static_cast<int>(day);
  date.tm_mon = static_cast<int>(month) - 1;
  date.tm_year = static_cast<int>(year - 1900);
  date.tm_isdst = -1;  // the system decides on daylight saving
  // mktime returns -1 on failure but also for the last second before 1970 UTC, so errno is cleared
  // to tell the two apart.
  errno = 0;
  const time_t seconds = std::mktime(&date);
  if (seconds == static_cast<time_t>(-1) && errno != 0) return false;
  // The 32-bit range runs from December 1901 to January 2038. "1 1 1900" passes the calendar
  // limits above and is refused here at the latest.
  if (seconds < INT32_MIN || seconds > INT32_MAX) return false;
  *time = static_cast<LONG>(seconds);
  return true;
}

std::string MakeValveModuleSubkeyName(int moduleType, const BYTE* serial, size_t length) {
  // Indexed by module type; the null entry 0 is never read because the range test starts at 1.
  // Types 1 and 5 share a name, so equal serials give them the same sub-key.
  static const char* const kModuleNames[] = {nullptr, "GX735", "GX785", "K7W3", "HCU", "GX735"};
  std::string name = moduleType >= 1 && moduleType <= 5 ? kModuleNames[moduleType] : "Unknown";
  name += "_";
  for (size_t i = 0; i < length; ++i) {
    // Two digits and the terminating zero. The bytes 0A FF of a type 2 module end as "GX785_0aff".
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", serial[i]);
    name += pair;
  }
  return name;
}

// The machine type picks the table family and the function picks the side. *name is written only
// when a pair matches, so callers must check the result before using it.
bool GetValveCalibrationTableName(int valveFunction, int machineType, std::string* name) {
  const bool dozer = machineType == eDozer || machineType == eRubberTyreDozer;
  const bool grader = machineType == eGrader;
  if (valveFunction == 1 && dozer) *name = "LiftTilt_Tilt";
  else if (valveFunction == 1 && grader) *name = "LiftLift_Right";
  else if (valveFunction == 4 && dozer) *name = "LiftTilt_Lift";
  else if (valveFunction == 4 && grader) *name = "LiftLift_Left";
  else return false;
  return true;
}

std::string GetAppSettingsKeyPath(const std::string& dottedName) {
  static const struct {
    const char* prefix;
    const char* section;
  } kSections[] = {
      {"Machine.", "Machine\\AppSettings"},
      {"Display.", "Common\\AppSettings"},
      {"Operation.", "Operation\\AppSettings"},
  };
  // Matches at the start of the name only, and the dot belongs to the prefix: "Machine" alone or
  // "Machinery.X" finds no row. "Display." is the one family kept under a section of another name,
  // Common.
  for (const auto& row : kSections)
    if (dottedName.rfind(row.prefix, 0) == 0) return GetSettingsKeyPath(row.section);
  return std::string();
}

bool WriteStoreKeyToAppSettings(const store::CKeyIDBase& key) {
  // Both refusals come before RegCreateKeyEx, so a key that cannot be persisted leaves no empty
  // registry key behind.
  if (!key.IsBound()) return false;
  const std::string path = GetAppSettingsKeyPath(key.GetName());
  if (path.empty()) return false;
  HKEY handle = nullptr;
  // Opens the key when it exists and creates it otherwise. The handle belongs to this function and
  // is closed after the write.
  if (RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                     &handle, nullptr) != ERROR_SUCCESS)
    return false;
  // The same text form (and long-text split) as the AppSettings keys write and load.
  CArbitraryEntriesRegKey writer(nullptr, nullptr);
  writer.WriteStoreKeyValue(handle, key, store::LATEST_REVISION);
  RegCloseKey(handle);
  return true;
}
