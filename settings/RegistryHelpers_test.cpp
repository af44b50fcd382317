#include "settings/RegistryHelpers.h"

#include <gtest/gtest.h>

#include <cstring>

#include "SharedLib/testing/TraceCapture.h"
#include "host/registry/testing/RawValue.h"
#include "settings/testing/SettingsTestSupport.h"
#include "settings/upgrade/RegistryUpgrader.h"

namespace {

const std::string kBase = "Software\\Quenrix\\Kelvor\\";

void SetRaw(const std::string& path, const std::string& name, DWORD type, std::vector<BYTE> data) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(key, name.c_str(), 0, type, data.data(), static_cast<DWORD>(data.size())), ERROR_SUCCESS);
  RegCloseKey(key);
}

// The stored bytes (none when missing); the type is left alone when the key is missing.
std::vector<BYTE> GetRaw(const std::string& path, const std::string& name, DWORD* type = nullptr) {
  host::testing::CRawValue value = host::testing::ReadRawValue(path, name);
  if (type && value.m_bKeyFound) *type = value.m_dwType;
  return std::move(value.m_data);
}

std::vector<std::string> SubKeys(const std::string& path) {
  HKEY key = nullptr;
  std::vector<std::string> names;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
  ListRegistrySubkeys(key, &names);
  RegCloseKey(key);
  return names;
}

class RegistryHelpers : public ::testing::Test {
 protected:
  CTemporaryHive m_hive;
  CTraceCapture m_trace;
};

}  // namespace

TEST(RegistryBlobs, TextFormsAndTimestamps) {
  const BYTE two[] = {0x0A, 0x0B};
  EXPECT_EQ(CRegistryBlob::FromText("hex:0a0B").ToText(), "hex:0A0B");
  EXPECT_EQ(CRegistryBlob::FromText("hex:0a0B").GetSize(), 2);
  EXPECT_EQ(std::memcmp(CRegistryBlob::FromText("hex:0a0B").GetData(), two, 2), 0);
  EXPECT_EQ(CRegistryBlob::FromText("HEX:0A").GetSize(), 0);
  EXPECT_EQ(CRegistryBlob::FromText("hex:0A1").GetSize(), 1);
  EXPECT_EQ(CRegistryBlob::FromText("hex:zz").ToDisplayText(), "00");
  EXPECT_EQ(CRegistryBlob::FromText("hex:ABCD").ToDisplayText(), "abcd");

  CRegistryTimestampedBlob stamped;
  CRegistryBlob::FromText("hex:04030201").ToTimestamped(&stamped);
  EXPECT_EQ(stamped.GetTimestamp(), 0x01020304);
  EXPECT_EQ(stamped.GetSize(), 0);
  CRegistryBlob plain;
  stamped.ToPlain(&plain);
  EXPECT_EQ(plain.ToText(), "hex:04030201");

  // A blob too short for a stamp gives no stamp and no data instead of reading past its end.
  CRegistryBlob::FromText("hex:0102").ToTimestamped(&stamped);
  EXPECT_EQ(stamped.GetTimestamp(), 0);
  EXPECT_EQ(stamped.GetSize(), 0);

  EXPECT_FALSE(BlobsEqual(&plain, nullptr));
  EXPECT_TRUE(BlobsEqual(&plain, &plain));
}

TEST_F(RegistryHelpers, FixedSizeValuesBlobsAndTexts) {
  const std::string path = kBase + "Common";
  const double value = 2.5;
  ASSERT_TRUE(WriteRegistryBinary8(path, "D", &value));
  EXPECT_EQ(GetRaw(path, "D").size(), 8u);
  double read = 0;
  EXPECT_TRUE(ReadRegistryBinary8(path, "D", &read));
  EXPECT_EQ(read, 2.5);

  // A shorter value fills the start of the buffer; a longer one fails.
  SetRaw(path, "Four", REG_BINARY, {1, 2, 3, 4});
  BYTE eight[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  EXPECT_TRUE(ReadRegistryBinary8(path, "Four", eight));
  EXPECT_EQ(eight[3], 4);
  EXPECT_EQ(eight[4], 9);
  SetRaw(path, "Sixteen", REG_BINARY, std::vector<BYTE>(16, 1));
  EXPECT_FALSE(ReadRegistryBinary8(path, "Sixteen", eight));

  CRegistryBlob blob = CRegistryBlob::FromText("hex:0102");
  SetRaw(path, "Empty", REG_BINARY, {});
  EXPECT_FALSE(ReadRegistryBlob(path, "Empty", &blob));
  EXPECT_EQ(blob.ToText(), "hex:0102");

  CRegistryTimestampedBlob stamped;
  stamped.SetTimestamp(7);
  stamped.SetData(2, blob.GetData());
  ASSERT_TRUE(WriteRegistryTimestampedBlob(path, "Stamped", stamped));
  EXPECT_EQ(GetRaw(path, "Stamped"), (std::vector<BYTE>{7, 0, 0, 0, 1, 2}));
  CRegistryTimestampedBlob back;
  ASSERT_TRUE(ReadRegistryTimestampedBlob(path, "Stamped", &back));
  EXPECT_EQ(back, stamped);

  ASSERT_TRUE(WriteRegistryString(path, "Text", ""));
  DWORD type = 0;
  EXPECT_EQ(GetRaw(path, "Text", &type).size(), 2u);
  EXPECT_EQ(type, REG_SZ);
  const std::string longText(5000, 'x');
  ASSERT_TRUE(WriteRegistryString(path, "Long", longText));
  std::string text;
  EXPECT_TRUE(ReadRegistryString(path, "Long", &text));
  EXPECT_EQ(text, longText);

  GetRegistryValueType(path, "Missing", &type);
  EXPECT_EQ(type, 0u);
  EXPECT_TRUE(CopyRegistryValue(path, "Four", "FourCopy"));
  EXPECT_EQ(GetRaw(path, "FourCopy"), (std::vector<BYTE>{1, 2, 3, 4}));
  EXPECT_TRUE(RegistryValueExists(path, "Four"));
  EXPECT_TRUE(DeleteRegistryValue(path, "Four"));
  EXPECT_FALSE(DeleteRegistryValue(path, "Four"));
  EXPECT_TRUE(m_trace.Contains("ERROR - Delete didn't succeed - registry value: Four"));
}

TEST_F(RegistryHelpers, CopyAllValuesCopiesLongValuesToo) {
  SetRaw("Src", "Big", REG_BINARY, std::vector<BYTE>(3000, 7));
  SetRaw("Src", "Small", REG_BINARY, {1});
  SetRaw("Src\\Child\\Grand", "V", REG_BINARY, {2});
  EXPECT_TRUE(CopyAllValues("Src", "Dst"));
  EXPECT_EQ(GetRaw("Dst", "Big").size(), 3000u);
  EXPECT_EQ(GetRaw("Dst", "Small"), (std::vector<BYTE>{1}));
  EXPECT_TRUE(SubKeys("Dst").empty());
  EXPECT_FALSE(m_trace.Contains("Buffer overflowed"));
  EXPECT_FALSE(CopyAllValues("Missing", "Dst"));
  EXPECT_TRUE(m_trace.Contains("CopyAllValues - Registry open didn't succeed: Missing"));

  EXPECT_TRUE(CopyRegistryTree("Src", "Tree"));
  EXPECT_EQ(GetRaw("Tree\\Child\\Grand", "V"), (std::vector<BYTE>{2}));
}

TEST_F(RegistryHelpers, DeletingSubkeys) {
  SetRaw("Top", "Own", REG_BINARY, {1});
  SetRaw("Top\\A\\B\\C", "V", REG_BINARY, {1});
  SetRaw("Top\\Keep\\X", "V", REG_BINARY, {1});
  SetRaw("Top\\D", "V", REG_BINARY, {1});
  // The kept name is compared as the registry compares names: ignoring case.
  EXPECT_TRUE(DeleteAllSubkeys("Top", "keep"));
  EXPECT_EQ(SubKeys("Top"), (std::vector<std::string>{"Keep"}));
  EXPECT_EQ(GetRaw("Top", "Own"), (std::vector<BYTE>{1}));
  EXPECT_TRUE(DeleteAllSubkeys("Top"));
  EXPECT_TRUE(SubKeys("Top").empty());
  EXPECT_TRUE(RegistryKeyExists("Top"));
  EXPECT_FALSE(DeleteAllSubkeys(nullptr, nullptr));

  SetRaw("Top\\Gone\\Deep", "V", REG_BINARY, {1});
  EXPECT_TRUE(DeleteRegistryKey("Top", "Gone"));
  EXPECT_FALSE(RegistryKeyExists("Top\\Gone"));
}

TEST_F(RegistryHelpers, MovingKeys) {
  EXPECT_TRUE(MoveRegistryKey("Nowhere", "Target", false));
  EXPECT_FALSE(RegistryKeyExists("Target"));

  SetRaw("Source\\Sub", "V", REG_BINARY, {5});
  SetRaw("Source", "Big", REG_BINARY, std::vector<BYTE>(4000, 1));
  SetRaw("Target\\Old", "W", REG_BINARY, {6});
  EXPECT_FALSE(MoveRegistryKey("Source", "Target", false));
  EXPECT_TRUE(RegistryKeyExists("Source\\Sub"));
  EXPECT_TRUE(RegistryKeyExists("Target\\Old"));

  EXPECT_TRUE(MoveRegistryKey("Source", "Target", true));
  EXPECT_FALSE(RegistryKeyExists("Source"));
  EXPECT_FALSE(RegistryKeyExists("Target\\Old"));
  EXPECT_EQ(GetRaw("Target\\Sub", "V"), (std::vector<BYTE>{5}));
  EXPECT_EQ(GetRaw("Target", "Big").size(), 4000u);
}

TEST_F(RegistryHelpers, VersionAndLanguage) {
  EXPECT_EQ(GetStoredSettingsVersion(), 0u);
  SetRaw(kBase + "Common", "Version", REG_BINARY, {0x7A, 0x62, 0, 0});
  EXPECT_EQ(GetStoredSettingsVersion(), 25210u);
  EXPECT_EQ(GetSelectedLanguage(), "");
  EXPECT_TRUE(SetSelectedLanguage("Deutsch"));
  EXPECT_EQ(GetSelectedLanguage(), "Deutsch");
}

TEST_F(RegistryHelpers, VersionCheckAndUpgradeDriver) {
  SetRegistryProductIdentity("Product", "Maker");
  const std::string common = kBase + "Common";
  CRegistryUpgrader upgrader;
  EXPECT_EQ(upgrader.CheckRegistryVersion(CurrentRegistryVersion, eUpgradeAll), 4u);

  const struct {
    DWORD stored;
    DWORD maximum;
    DWORD result;
  } kCases[] = {
      {12, CurrentRegistryVersion, 4},     {25210, CurrentRegistryVersion, 0}, {25211, CurrentRegistryVersion, 2},
      {25210, 25300, 2},                   {24000, CurrentRegistryVersion, 1}, {15, CurrentRegistryVersion, 1},
  };
  for (const auto& c : kCases) {
    const BYTE bytes[4] = {static_cast<BYTE>(c.stored), static_cast<BYTE>(c.stored >> 8), 0, 0};
    WriteRegistryBinary4(common, "Version", bytes);
    EXPECT_EQ(upgrader.CheckRegistryVersion(c.maximum, eUpgradeAll), c.result) << c.stored;
    if (c.result == 1) {
      EXPECT_EQ(GetStoredSettingsVersion(), CurrentRegistryVersion);
    }
  }
  std::string product;
  EXPECT_TRUE(ReadRegistryString(common, "Product", &product));
  EXPECT_EQ(product, "Product");

  // A "Version" that exists but cannot be read is not taken for a missing one (which would
  // have the settings re-created).
  SetRaw(common, "Version", REG_BINARY, {1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_EQ(upgrader.CheckRegistryVersion(CurrentRegistryVersion, eUpgradeAll), 2u);
}

TEST_F(RegistryHelpers, UpgradeRunsNewerGroupsInOrderAndStampsOnlyOnSuccess) {
  const std::string common = kBase + "Common";
  std::vector<std::string> ran;
  bool failSecond = true;
  CRegistryUpgrader::StepTable steps(kRegistryVersionCount + 1);
  steps[7].push_back({"A", [&](EUpgradeScope) { ran.push_back("A"); return true; }});
  steps[8].push_back({"B", [&](EUpgradeScope) { ran.push_back("B"); return !failSecond; }});
  steps[11].push_back({"C", [&](EUpgradeScope) { ran.push_back("C"); return true; }});
  CRegistryUpgrader upgrader(steps);
  const BYTE v24000[4] = {0xC0, 0x5D, 0, 0};  // 24000: groups 24300 on run
  WriteRegistryBinary4(common, "Version", v24000);
  EXPECT_FALSE(upgrader.UpgradeRegistry(24000, eUpgradeAll));
  EXPECT_EQ(ran, (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(GetStoredSettingsVersion(), 24000u);
  EXPECT_TRUE(m_trace.Contains("Registry upgrade step B failed"));

  failSecond = false;
  ran.clear();
  EXPECT_TRUE(upgrader.UpgradeRegistry(24300, eUpgradeAll));
  EXPECT_EQ(ran, (std::vector<std::string>{"B", "C"}));
  EXPECT_EQ(GetStoredSettingsVersion(), CurrentRegistryVersion);
  EXPECT_TRUE(m_trace.Contains("Registry upgrade complete, (24300 -> 25210)"));
}

// A handle kept open on a key that a restore deleted answers every index with the same error:
// the listings end instead of asking for ever.
TEST_F(RegistryHelpers, ListingsThroughTheHandleOfADeletedKeyEnd) {
  SetRaw(kBase + "Operation\\ValveCal\\Module_1", "Table", REG_BINARY, {1});
  SetRaw(kBase + "Operation\\ValveCal", "Value", REG_BINARY, {1});
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, (kBase + "Operation\\ValveCal").c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
  std::vector<std::string> names;
  ListRegistrySubkeys(key, &names);
  EXPECT_EQ(names, std::vector<std::string>{"Module_1"});
  ASSERT_TRUE(DeleteRegistryKey(kBase + "Operation", "ValveCal"));
  names.clear();
  ListRegistrySubkeys(key, &names);
  ListRegistryValueNames(key, &names);
  EXPECT_TRUE(names.empty());
  RegCloseKey(key);
}
