/*
 * Writes single values into the settings tree under HKEY_CURRENT_USER and reads them back for the
 * upgrade tests. The binary writers end in PutRaw and the typed readers start from GetRaw, while
 * text goes through the program's own registry helpers. The readers judge a value by its byte
 * count and ignore its registry type. SnapshotSettings flattens the whole tree into one map, so
 * two states can be compared with ==.
 */
#include "settings/upgrade/testing/UpgradeTestSupport.h"

#include <ctime>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "host/registry/Registry.h"
#include "host/registry/testing/RawValue.h"
#include "settings/RegistryHelpers.h"
#include "settings/upgrade/UpgradeUtilities.h"

namespace upgradetest {

// tm counts months from 0 and years from 1900, so 5 March 2004 becomes 5, 2, 104. The -1 lets
// mktime work out whether daylight saving applies on that day.
LONG LocalMidnight(int day, int month, int year) {
  std::tm date{};
  date.tm_mday = day;
  date.tm_mon = month - 1;
  date.tm_year = year - 1900;
  date.tm_isdst = -1;
  return static_cast<LONG>(std::mktime(&date));
}

// Creates the section when it is missing. A failed ASSERT leaves only this function, so the
// calling test runs on with the failure recorded.
void PutRaw(const std::string& section, const std::string& name, DWORD type, const std::vector<BYTE>& data) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, GetSettingsKeyPath(section).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                           nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(key, name.c_str(), 0, type, data.data(), static_cast<DWORD>(data.size())), ERROR_SUCCESS);
  RegCloseKey(key);
}

void PutByte(const std::string& section, const std::string& name, BYTE value) {
  PutRaw(section, name, REG_BINARY, {value});
}

// Stores the eight bytes of the double as they lie in memory; GetDouble copies them back the same
// way.
void PutDouble(const std::string& section, const std::string& name, double value) {
  std::vector<BYTE> data(8);
  std::memcpy(data.data(), &value, 8);
  PutRaw(section, name, REG_BINARY, data);
}

// Three doubles in the order x, y, z make the 24 bytes that GetCoord expects.
void PutCoord(const std::string& section, const std::string& name, const C3DCoord& value) {
  const double parts[3] = {value.x, value.y, value.z};
  std::vector<BYTE> data(24);
  std::memcpy(data.data(), parts, 24);
  PutRaw(section, name, REG_BINARY, data);
}

void PutText(const std::string& section, const std::string& name, const std::string& text) {
  ASSERT_TRUE(WriteRegistryString(GetSettingsKeyPath(section), name, text));
}

void PutVersion(DWORD version) {
  // Lowest byte first: 0x01020304 is stored as 04 03 02 01.
  PutRaw("Common", "Version", REG_BINARY,
         {static_cast<BYTE>(version), static_cast<BYTE>(version >> 8), static_cast<BYTE>(version >> 16),
          static_cast<BYTE>(version >> 24)});
}

std::vector<BYTE> GetRaw(const std::string& section, const std::string& name, DWORD* type) {
  host::testing::CRawValue value = host::testing::ReadRawValue(GetSettingsKeyPath(section), name);
  if (type) *type = value.m_dwType;
  // m_data is a member, so a plain return would copy it; the move hands over its buffer.
  return std::move(value.m_data);
}

bool Has(const std::string& section, const std::string& name) {
  DWORD type = 0;
  GetRaw(section, name, &type);
  // Type 0 stands for a missing value, so a value stored as REG_NONE counts as missing too.
  return type != 0;
}

int GetByte(const std::string& section, const std::string& name) {
  const std::vector<BYTE> data = GetRaw(section, name);
  return data.size() == 1 ? data[0] : -1;
}

double GetDouble(const std::string& section, const std::string& name) {
  const std::vector<BYTE> data = GetRaw(section, name);
  if (data.size() != 8) return std::nan("");
  double value = 0;
  std::memcpy(&value, data.data(), 8);
  return value;
}

bool GetCoord(const std::string& section, const std::string& name, C3DCoord* value) {
  const std::vector<BYTE> data = GetRaw(section, name);
  if (data.size() != 24) return false;
  double parts[3];
  std::memcpy(parts, data.data(), 24);
  *value = C3DCoord{parts[0], parts[1], parts[2]};
  return true;
}

void ExpectCoord(const std::string& section, const std::string& name, const C3DCoord& expected) {
  C3DCoord value;
  ASSERT_TRUE(GetCoord(section, name, &value)) << name;
  EXPECT_DOUBLE_EQ(value.x, expected.x) << name;
  EXPECT_DOUBLE_EQ(value.y, expected.y) << name;
  EXPECT_DOUBLE_EQ(value.z, expected.z) << name;
}

std::string GetText(const std::string& section, const std::string& name) {
  std::string text;
  ReadRegistryString(GetSettingsKeyPath(section), name, &text);
  return text;
}

namespace {
// Adds the values of one key, then calls itself for each subkey. A key that cannot be opened adds
// nothing, and a key without values leaves no trace in the snapshot.
void Collect(const std::string& path, TreeSnapshot* snapshot) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  std::vector<std::string> names, children;
  ListRegistryValueNames(key, &names);
  ListRegistrySubkeys(key, &children);
  for (const std::string& name : names) {
    DWORD type = 0, size = 0;
    // The first query fetches only the size, the second fills a buffer of that size.
    RegQueryValueEx(key, name.c_str(), nullptr, &type, nullptr, &size);
    std::vector<BYTE> data(size);
    RegQueryValueEx(key, name.c_str(), nullptr, &type, data.data(), &size);
    (*snapshot)[path + "\\" + name] = {type, data};
  }
  // Closed before the recursion, so only one key is open at a time however deep the tree is.
  RegCloseKey(key);
  for (const std::string& child : children) Collect(path + "\\" + child, snapshot);
}
}  // namespace

TreeSnapshot SnapshotSettings() {
  TreeSnapshot snapshot;
  std::string root = GetProgramRootKeyPath();
  root.pop_back();  // without its closing backslash
  Collect(root, &snapshot);
  return snapshot;
}

}  // namespace upgradetest
