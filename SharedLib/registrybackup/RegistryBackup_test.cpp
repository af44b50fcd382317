#include "SharedLib/registrybackup/RegistryBackup.h"

#include <gtest/gtest.h>

#include "SharedLib/testing/TraceCapture.h"
#include "host/file/testing/TempRoot.h"
#include "host/registry/testing/RawValue.h"

namespace {

class RegistryBackupTest : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    host::SetRegistryHivePath(m_root + "/hive.db");
  }
  void TearDown() override {
    host::CloseRegistryHive();
    host::SetRegistryHivePath("");
    CTempRootTest::TearDown();
  }

  static void SetValue(const char* path, const char* name, DWORD type, const std::string& data) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(key, name, 0, type, reinterpret_cast<const BYTE*>(data.data()), DWORD(data.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  static std::string GetValue(const char* path, const char* name) {
    const host::testing::CRawValue value = host::testing::ReadRawValue(path, name);
    if (!value.m_bKeyFound) return "<no key>";
    if (!value.m_bValueFound) return "<no value>";
    return std::string(value.m_data.begin(), value.m_data.end());
  }
  static bool KeyExists(const char* path) {
    HKEY key;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }
  static void DeleteTree(const char* path) {
    // The trees of these tests are at most three deep.
    for (int round = 0; round < 4; ++round) {
      HKEY key;
      if (RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
      char name[256];
      DWORD length = sizeof name;
      const bool hasChild = RegEnumKeyEx(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
      RegCloseKey(key);
      if (!hasChild) break;
      DeleteTree((std::string(path) + "\\" + name).c_str());
    }
    RegDeleteKey(HKEY_CURRENT_USER, path);
  }
  std::vector<BYTE> Image(const std::vector<std::string>& keys) {
    std::vector<BYTE> image;
    EXPECT_TRUE(SerialiseKeys(keys, nullptr, &image, registry_backup::kImageCapacity));
    return image;
  }
};

std::vector<BYTE> Bytes(std::initializer_list<int> values) {
  std::vector<BYTE> bytes;
  for (int v : values) bytes.push_back(static_cast<BYTE>(v));
  return bytes;
}

}  // namespace

TEST_F(RegistryBackupTest, ImagesAreLaidOutByteForByte) {
  SetValue("Software\\Quenrix\\K\\E", "v", REG_BINARY, "abc");
  std::vector<BYTE> image;
  const std::vector<std::string> names = {"K"};
  ASSERT_TRUE(SerialiseKeys({"Software\\Quenrix\\K"}, &names, &image, 0x40000));
  // K { E { v = REG_BINARY "abc" + pad } }
  EXPECT_EQ(image, Bytes({0x01, 0x01, 'K', 0, 0, 0,                                 //
                          0x01, 0x01, 'E', 0, 0, 0,                                 //
                          0x02, 0x02, 'v', 0, 0, 0, 3, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 'c', 0xFE,  //
                          0xFF, 0xFF, 0xFF, 0xFF}));
  // Too small a buffer fails.
  std::vector<BYTE> small;
  CTraceCapture trace;
  EXPECT_FALSE(SerialiseKeys({"Software\\Quenrix\\K"}, nullptr, &small, 10));
  EXPECT_TRUE(trace.Contains("Error backing up the registry keys"));
  EXPECT_FALSE(SerialiseKeys({"Software\\Quenrix\\Missing"}, nullptr, &small, 0x40000));
}

TEST_F(RegistryBackupTest, BackupsAreNumberedOnAndTheNewestIsRestoredAsNumberZero) {
  SetValue("Software\\Quenrix\\Kelvor\\Machine", "MachineType", REG_DWORD, std::string("\x07\0\0\0", 4));
  WriteHost("bk/reg.backup.0", "x");
  WriteHost("bk/reg.backup.2", "y");
  WriteHost("bk/reg.backup.new", "z");
  ASSERT_TRUE(BackupRegistry("\\bk", {"Software\\Quenrix\\Kelvor"}));
  EXPECT_TRUE(Exists("bk/reg.backup.3"));
  const std::string written = ReadHost("bk/reg.backup.3");
  const auto expected = Image({"Software\\Quenrix\\Kelvor"});
  EXPECT_EQ(written, std::string(expected.begin(), expected.end()));

  SetValue("Software\\Quenrix\\Kelvor\\Machine", "MachineType", REG_DWORD, std::string("\x09\0\0\0", 4));
  CTraceCapture trace;
  ASSERT_TRUE(RestoreRegistry("\\bk"));
  EXPECT_EQ(GetValue("Software\\Quenrix\\Kelvor\\Machine", "MachineType"), std::string("\x07\0\0\0", 4));
  EXPECT_TRUE(trace.Contains("Restoring registry from \"\\bk\\reg.backup.3\""));
  EXPECT_EQ(ReadHost("bk/reg.backup.0"), written);
  for (const char* gone : {"bk/reg.backup.2", "bk/reg.backup.3", "bk/reg.backup.new"}) EXPECT_FALSE(Exists(gone)) << gone;

  // Next backup numbers on from 0.
  ASSERT_TRUE(BackupRegistry("\\bk", {"Software\\Quenrix\\Kelvor"}));
  EXPECT_TRUE(Exists("bk/reg.backup.1"));

  // A backup that could not be written takes no number and is not reported as done.
  MakeFolder("bk/reg.backup.new");
  EXPECT_FALSE(BackupRegistry("\\bk", {"Software\\Quenrix\\Kelvor"}));
  EXPECT_FALSE(Exists("bk/reg.backup.2"));
  EXPECT_TRUE(trace.Contains("for registry backup (err = "));
}

TEST_F(RegistryBackupTest, AFailedRestoreKeepsEveryBackupAndBadImagesNeverReadPastTheirEnd) {
  SetValue("Software\\Quenrix\\Kelvor", "a", REG_BINARY, "1");
  auto good = Image({"Software\\Quenrix\\Kelvor"});
  WriteHost("bk/reg.backup.1", std::string(good.begin(), good.end()));
  auto truncated = good;
  truncated.resize(truncated.size() - 2);  // the last key lacks its 0xFFFF
  WriteHost("bk/reg.backup.2", std::string(truncated.begin(), truncated.end()));
  CTraceCapture trace;
  EXPECT_FALSE(RestoreRegistry("\\bk"));
  EXPECT_TRUE(trace.Contains("Registry failed to restore correctly"));
  EXPECT_TRUE(Exists("bk/reg.backup.1"));
  EXPECT_TRUE(Exists("bk/reg.backup.2"));

  // Every cut of a good image, and sizes that point past the end, fail without reading past it.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    std::vector<BYTE> part(good.begin(), good.begin() + cut);
    size_t position = 0;
    EXPECT_EQ(RestoreKeys(HKEY_CURRENT_USER, part.data(), part.size(), &position, "", ""), cut == 0) << cut;
    EXPECT_LE(position, part.size());
  }
  auto huge = Bytes({0x01, 0x01, 'S', 0, 0, 0, 0x02, 0x02, 'v', 0, 0, 0, 3, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 'a'});
  size_t position = 0;
  EXPECT_FALSE(RestoreKeys(HKEY_CURRENT_USER, huge.data(), huge.size(), &position, "", ""));
  EXPECT_LE(position, huge.size());
}

TEST_F(RegistryBackupTest, OnlyTheProgramsOwnKeysAreRestoredFromAFile) {
  SetValue("Software\\Other\\Thing", "v", REG_BINARY, "x");
  SetValue("Software\\Quenrix\\Kelvor", "v", REG_BINARY, "y");
  auto image = Image({"Software\\Other\\Thing", "Software\\Quenrix\\Kelvor"});
  DeleteTree("Software\\Other");
  DeleteTree("Software\\Quenrix");
  size_t position = 0;
  CTraceCapture trace;
  EXPECT_TRUE(RestoreKeys(HKEY_CURRENT_USER, image.data(), image.size(), &position, "", ""));
  EXPECT_EQ(position, image.size());
  EXPECT_FALSE(KeyExists("Software\\Other\\Thing"));
  EXPECT_EQ(GetValue("Software\\Quenrix\\Kelvor", "v"), "y");
  EXPECT_TRUE(trace.Contains("outside the program's settings"));

  // Names with characters that keys may not have are refused below the top level too.
  auto bad = Bytes({0x01, 0x01, 'S', 0, 'o', 0, 'f', 0, 't', 0, 'w', 0, 'a', 0, 'r', 0, 'e', 0, '\\', 0, 'Q', 0, 'u', 0,
                    'e', 0, 'n', 0, 'r', 0, 'i', 0, 'x', 0, 0, 0,  //
                    0x01, 0x01, 'a', 0, '[', 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF});
  position = 0;
  EXPECT_FALSE(RestoreKeys(HKEY_CURRENT_USER, bad.data(), bad.size(), &position, "", ""));
}

TEST_F(RegistryBackupTest, VersionedFilesLoadOneStoredTreeUnderANewName) {
  SetValue("Software\\Quenrix\\Kelvor\\Machines\\A", "w", REG_BINARY, "wide");
  SetValue("Software\\Quenrix\\Kelvor\\Other", "o", REG_BINARY, "o");
  const std::vector<std::string> names = {"Machine", "Other"};
  ASSERT_TRUE(WriteKeysWithVersion("\\config.cfg", "25210 config",
                                   {"Software\\Quenrix\\Kelvor\\Machines\\A", "Software\\Quenrix\\Kelvor\\Other"},
                                   &names));
  std::string version;
  ASSERT_TRUE(ReadVersion("\\config.cfg", &version));
  EXPECT_EQ(version, "25210 config");
  EXPECT_EQ(ReadHost("config.cfg").substr(0, 4), std::string("2\0" "5\0", 4));
  DeleteTree("Software\\Quenrix");
  ASSERT_TRUE(RestoreKeysFromFile("\\config.cfg", "Machine", "Software\\Quenrix\\Kelvor\\Machines\\B"));
  EXPECT_EQ(GetValue("Software\\Quenrix\\Kelvor\\Machines\\B", "w"), "wide");
  EXPECT_FALSE(KeyExists("Software\\Quenrix\\Kelvor\\Other"));
  EXPECT_FALSE(KeyExists("Other"));

  CTraceCapture trace;
  EXPECT_FALSE(WriteKeysWithVersion("\\long.cfg", std::string(1025, 'v'), {"Software\\Quenrix"}, nullptr));
  EXPECT_TRUE(trace.Contains("Registry version string too long. Failed to backup."));
  EXPECT_FALSE(Exists("long.cfg"));
}

namespace {

// An image of one top-level key with the given items inside it.
std::vector<BYTE> TopLevelKey(const std::string& name, const std::vector<BYTE>& items) {
  std::vector<BYTE> image = Bytes({0x01, 0x01});
  for (char c : name) image.insert(image.end(), {static_cast<BYTE>(c), 0});
  image.insert(image.end(), {0, 0});
  image.insert(image.end(), items.begin(), items.end());
  image.insert(image.end(), {0xFF, 0xFF});
  return image;
}

// Sub-keys named "n" nested `depth` deep, the innermost holding one value.
std::vector<BYTE> NestedKeys(size_t depth) {
  std::vector<BYTE> items;
  for (size_t i = 0; i < depth; ++i) items.insert(items.end(), {0x01, 0x01, 'n', 0, 0, 0});
  items.insert(items.end(), {0x02, 0x02, 'v', 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 'x', 0xFE});
  for (size_t i = 0; i < depth; ++i) items.insert(items.end(), {0xFF, 0xFF});
  return items;
}

}  // namespace

TEST_F(RegistryBackupTest, ImagesTheWriterCouldNotHaveWrittenAreRefused) {
  struct Case {
    const char* what;
    std::string topLevel;
    std::vector<BYTE> items;
    bool restores;
  };
  std::vector<BYTE> longName = Bytes({0x02, 0x02});
  for (int i = 0; i < 256; ++i) longName.insert(longName.end(), {'v', 0});
  longName.insert(longName.end(), {0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 'x', 0xFE});
  std::vector<BYTE> longestName = Bytes({0x02, 0x02});
  for (int i = 0; i < 255; ++i) longestName.insert(longestName.end(), {'v', 0});
  longestName.insert(longestName.end(), {0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 'x', 0xFE});
  const Case cases[] = {
      // Value names as long as the writer's 255 bytes, not longer: a restored longer one made
      // every later backup of the tree fail.
      {"longest value name", "Software\\Quenrix\\Long", longestName, true},
      {"too long a value name", "Software\\Quenrix\\Long", longName, false},
      // Key records nest at most 512 deep, as keys do in a Windows registry; much deeper ran the
      // reader out of stack. (A tree outside the settings root is read over, not written: the
      // bound is the same, and no key has to be made to show it.)
      {"as deep as a registry nests", "Software\\Other", NestedKeys(511), true},
      {"deeper than a registry nests", "Software\\Other", NestedKeys(512), false},
      {"far too deep", "Software\\Other", NestedKeys(100000), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<BYTE> image = TopLevelKey(c.topLevel, c.items);
    size_t position = 0;
    EXPECT_EQ(RestoreKeys(HKEY_CURRENT_USER, image.data(), image.size(), &position, "", ""), c.restores);
    // What was written backs up into the same image.
    if (c.restores && c.topLevel.rfind("Software\\Quenrix\\", 0) == 0) {
      EXPECT_EQ(Image({c.topLevel}), image);
    }
    DeleteTree("Software\\Quenrix");
  }
}

// The 128-character limit is that of one key name, wherever the key stands: a top-level key is
// checked name by name along its path, so a deep key backed up on its own restores as it would
// inside its parent's tree, however long its whole path.
TEST_F(RegistryBackupTest, TheNameLimitAppliesToEachKeyAlongATopLevelPath) {
  std::string deep = "Software\\Quenrix";
  for (int i = 0; i < 5; ++i) deep += "\\" + std::string(30, static_cast<char>('a' + i));
  ASSERT_GE(deep.size(), 128u);
  SetValue(deep.c_str(), "v", REG_BINARY, "x");
  const std::vector<BYTE> image = Image({deep});
  DeleteTree("Software\\Quenrix");
  size_t position = 0;
  EXPECT_TRUE(RestoreKeys(HKEY_CURRENT_USER, image.data(), image.size(), &position, "", ""));
  EXPECT_EQ(GetValue(deep.c_str(), "v"), "x");
  DeleteTree("Software\\Quenrix");

  struct Case {
    size_t length;
    bool written;
  } cases[] = {{127, true}, {128, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    CTraceCapture trace;
    const std::string path = "Software\\Quenrix\\" + std::string(c.length, 'k');
    const std::vector<BYTE> top = TopLevelKey(path, NestedKeys(0));
    position = 0;
    EXPECT_TRUE(RestoreKeys(HKEY_CURRENT_USER, top.data(), top.size(), &position, "", ""));  // read over
    EXPECT_EQ(KeyExists(path.c_str()), c.written);
    EXPECT_EQ(trace.Contains("has a key name no key can have: not restored"), !c.written);
    // The same name one level down, inside a tree of the settings root.
    std::vector<BYTE> items = Bytes({0x01, 0x01});
    for (size_t i = 0; i < c.length; ++i) items.insert(items.end(), {'k', 0});
    items.insert(items.end(), {0, 0, 0xFF, 0xFF});
    const std::vector<BYTE> nested = TopLevelKey("Software\\Quenrix\\Tree", items);
    position = 0;
    EXPECT_EQ(RestoreKeys(HKEY_CURRENT_USER, nested.data(), nested.size(), &position, "", ""), c.written);
    DeleteTree("Software\\Quenrix");
  }
}
