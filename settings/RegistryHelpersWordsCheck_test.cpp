// The path-based registry helpers held against their stated results and log lines.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SharedLib/testing/TraceCapture.h"
#include "settings/RegistryHelpers.h"
#include "settings/testing/SettingsTestSupport.h"

namespace {

void SetRaw(const std::string& path, const char* name, DWORD type, const void* data, DWORD size) {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                          KEY_ALL_ACCESS, nullptr, &key, nullptr));
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueEx(key, name, 0, type, static_cast<const BYTE*>(data), size));
  RegCloseKey(key);
}

bool QueryRaw(const std::string& path, const char* name, DWORD* type, std::vector<BYTE>* data) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  BYTE buffer[8192];
  DWORD size = sizeof buffer;
  const LONG rc = RegQueryValueEx(key, name, nullptr, type, buffer, &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) return false;
  data->assign(buffer, buffer + size);
  return true;
}

TEST(WordsRegistryHelpers, TextsAreReadUpToTheirFirstZero) {
  CTemporaryHive hive;
  const std::string path = "Software\\T\\Read";
  // A text (UTF-16LE in the hive) is read up to its first zero character.
  const BYTE twoTexts[] = {'a', 0, 'b', 0, 0, 0, 'c', 0, 'd', 0, 0, 0};
  SetRaw(path, "Text", REG_SZ, twoTexts, sizeof twoTexts);
  std::string text;
  ASSERT_TRUE(ReadRegistryString(path, "Text", &text));
  EXPECT_EQ("ab", text);
}

TEST(WordsRegistryHelpers, ValueTypesAndCopiesOfSingleValues) {
  CTemporaryHive hive;
  const std::string path = "Software\\T\\Write";
  CRegistryTimestampedBlob stamped;
  const BYTE payload[] = {0xAA, 0xBB};
  stamped.SetData(2, payload);
  ASSERT_TRUE(WriteRegistryTimestampedBlob(path, "Stamped", stamped));
  DWORD type = 0;
  std::vector<BYTE> data;
  GetRegistryValueType(path, "Stamped", &type);
  EXPECT_EQ(static_cast<DWORD>(REG_BINARY), type);
  type = 99;
  GetRegistryValueType(path, "Missing", &type);
  EXPECT_EQ(0u, type);
  GetRegistryValueType("Software\\T\\Nowhere", "Stamped", &type);
  EXPECT_EQ(0u, type);

  ASSERT_TRUE(CopyRegistryValue(path, "Stamped", "Copy"));
  EXPECT_TRUE(RegistryValueExists(path, "Stamped"));
  ASSERT_TRUE(QueryRaw(path, "Copy", &type, &data));
  EXPECT_EQ(6u, data.size());
  EXPECT_FALSE(CopyRegistryValue(path, "Missing", "Copy2"));
}

TEST(WordsRegistryHelpers, FailuresToOpenAKeyAreLogged) {
  CTemporaryHive hive;
  const std::string root = "Software\\T\\Del";
  const BYTE one = 1;
  ASSERT_TRUE(WriteRegistryBinary1(root, "Own", one));
  {
    CTraceCapture trace;
    EXPECT_FALSE(DeleteAllSubkeys(root + "\\Missing"));
    EXPECT_TRUE(trace.Contains("DeleteAllSubkeys - Registry open didn't succeed: " + root + "\\Missing"));
  }
  {
    CTraceCapture trace;
    EXPECT_FALSE(DeleteRegistryValue(root + "\\Missing", "Own"));
    EXPECT_TRUE(trace.Contains("Registry open didn't succeed: " + root + "\\Missing"));
    EXPECT_FALSE(DeleteRegistryValue(root, "NoValue"));
    EXPECT_TRUE(trace.Contains("Delete didn't succeed - registry value: NoValue"));
    EXPECT_TRUE(DeleteRegistryValue(root, "Own"));
    EXPECT_FALSE(RegistryValueExists(root, "Own"));
  }
}

TEST(WordsRegistryHelpers, CopyingValuesBetweenKeys) {
  CTemporaryHive hive;
  const BYTE one = 1;
  ASSERT_TRUE(WriteRegistryBinary1("Software\\T\\Src", "a", one));
  {
    CTraceCapture trace;
    EXPECT_FALSE(CopyAllValues("Software\\T\\Missing", "Software\\T\\Copy"));
    EXPECT_TRUE(trace.Contains("CopyAllValues - Registry open didn't succeed: Software\\T\\Missing"));
    EXPECT_FALSE(RegistryKeyExists("Software\\T\\Copy"));
  }
  BYTE b = 0;
  ASSERT_TRUE(CopyRegistryBinary1("Software\\T\\Src", "Software\\T\\Copy", "a"));
  ASSERT_TRUE(ReadRegistryBinary1("Software\\T\\Copy", "a", &b));
  EXPECT_EQ(1, b);
  EXPECT_FALSE(CopyRegistryBinary4("Software\\T\\Src", "Software\\T\\Copy", "missing"));
}

TEST(WordsRegistryHelpers, StoredVersionAndLanguageLieBelowTheProgramRoot) {
  CTemporaryHive hive;
  EXPECT_EQ(0u, GetStoredSettingsVersion());
  const std::string root = GetProgramRootKeyPath();
  EXPECT_EQ("Software\\Quenrix\\" + GetProgramRegistryKeyName() + "\\", root);
  ASSERT_TRUE(WriteRegistryBinary1(root + "Machine", "x", 1));
  EXPECT_EQ(0u, GetStoredSettingsVersion());  // root exists, "Common" does not
  const DWORD version = 25210;
  ASSERT_TRUE(WriteRegistryBinary4(root + "Common", "Version", &version));
  EXPECT_EQ(25210u, GetStoredSettingsVersion());

  EXPECT_EQ("", GetSelectedLanguage());
  ASSERT_TRUE(SetSelectedLanguage("German"));
  std::string text;
  ASSERT_TRUE(ReadRegistryString(root, "SelectedLanguage", &text));
  EXPECT_EQ("German", text);
  EXPECT_EQ("German", GetSelectedLanguage());
}

}  // namespace
