/*
 * Writes old entries as the exact bytes a migration will meet, and reads back the key texts it
 * leaves. Every binary writer ends in WriteBytes, where a failed write is recorded as a test
 * failure without stopping the test. Paths are put together here and not by the upgrade's own
 * helpers, so a mistake there is not repeated in the expected results.
 */
#include "settings/upgrade/testing/MigrationTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

#include "settings/RegistryHelpers.h"

namespace migrationtest {

namespace {
// "Display.Units" leads to Common\AppSettings, while "Machine.Hex.Count" keeps its first component
// and leads to Machine\AppSettings.
std::string AppSettingsPath(const std::string& keyName) {
  const std::string family = keyName.substr(0, keyName.find('.'));
  return GetProgramRootKeyPath() + (family == "Display" ? "Common" : family) + "\\AppSettings";
}
}  // namespace

std::string SectionPath(const std::string& section) {
  return GetProgramRootKeyPath() + section.substr(section.starts_with('\\') ? 1 : 0);
}

void WriteBytes(const std::string& section, const std::string& entry, const std::vector<BYTE>& bytes) {
  CRegistryBlob blob;
  blob.SetData(static_cast<LONG>(bytes.size()), bytes.data());
  EXPECT_TRUE(WriteRegistryBlob(SectionPath(section), entry, blob)) << section << "\\" << entry;
}

void WriteByte(const std::string& section, const std::string& entry, BYTE value) {
  WriteBytes(section, entry, {value});
}

void WriteWord(const std::string& section, const std::string& entry, WORD value) {
  WriteBytes(section, entry, {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8)});
}

void WriteDword(const std::string& section, const std::string& entry, DWORD value) {
  WriteBytes(section, entry,
             {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
              static_cast<BYTE>(value >> 24)});
}

void WriteDoubles(const std::string& section, const std::string& entry, const std::vector<double>& values,
                  size_t fillerBytes) {
  // The whole buffer starts as filler and the doubles then overwrite its front: two values with
  // three filler bytes make 19 bytes, the last three 0xAB.
  std::vector<BYTE> bytes(values.size() * sizeof(double) + fillerBytes, 0xAB);
  // An empty vector may return a null pointer, which memcpy must not be given even for zero bytes.
  if (!values.empty()) std::memcpy(bytes.data(), values.data(), values.size() * sizeof(double));
  WriteBytes(section, entry, bytes);
}

void WriteDouble(const std::string& section, const std::string& entry, double value) {
  WriteDoubles(section, entry, {value});
}

void WriteText(const std::string& section, const std::string& entry, const std::string& text) {
  EXPECT_TRUE(WriteRegistryString(SectionPath(section), entry, text)) << section << "\\" << entry;
}

bool ReadPersistedText(const std::string& keyName, std::string* text) {
  return ReadRegistryString(AppSettingsPath(keyName), keyName, text);
}

size_t CountPersistedValues(const std::string& family) {
  HKEY key = nullptr;
  const std::string path = GetProgramRootKeyPath() + family + "\\AppSettings";
  // A missing key counts as 0, just like a key without values. The family is the section name
  // here, so keys named "Display." are counted under "Common".
  if (RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  std::vector<std::string> names;
  ListRegistryValueNames(key, &names);
  RegCloseKey(key);
  return names.size();
}

}  // namespace migrationtest
