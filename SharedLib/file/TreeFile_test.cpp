#include "SharedLib/file/TreeFile.h"

#include <gtest/gtest.h>

#include "SharedLib/file/FileCE.h"
#include "host/file/File.h"
#include "host/file/testing/TempRoot.h"
#include "host/registry/Registry.h"
#include "host/registry/testing/RawValue.h"

namespace {

class TreeFiles : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    host::SetRegistryHivePath(Host("hive.db"));
  }
  void TearDown() override {
    host::CloseRegistryHive();
    CTempRootTest::TearDown();
  }
  static void SetValue(const std::string& path, const char* name, DWORD type, std::vector<BYTE> data) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueEx(key, name, 0, type, data.data(), static_cast<DWORD>(data.size()));
    RegCloseKey(key);
  }
  // The stored bytes: 0xEE alone when the key is missing, none when the value is.
  static std::vector<BYTE> GetValue(const std::string& path, const char* name) {
    host::testing::CRawValue value = host::testing::ReadRawValue(path, name);
    if (!value.m_bKeyFound) return {0xEE};
    return std::move(value.m_data);
  }
  bool Write(const std::string& header, const std::vector<CTreeFileKey>& keys) {
    CFileCE file(4096);
    if (!file.OpenFile("\\config.mch", CFileCE::modeCreate | CFileCE::modeWrite)) return false;
    const bool ok = WriteTreeFile(&file, header, keys);
    return file.Close() && ok;
  }
  HANDLE Open() {
    return CreateFile("\\config.mch", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  }
};

TEST_F(TreeFiles, TreesRoundTripIntoAnotherKeyWithTheirLayout) {
  const std::string machine = "Software\\Quenrix\\Kelvor\\Machine";
  SetValue(machine + "\\Application", "MastSensorType", REG_BINARY, {3});
  SetValue(machine + "\\Controls", "Gain", REG_BINARY, {1, 2, 3, 4, 5, 6, 7, 8});
  SetValue(machine, "MachineType", REG_BINARY, {24});
  SetValue("Software\\Quenrix\\Kelvor\\Operation\\ValveCal\\GX735_0aff", "LiftTilt_Lift", REG_BINARY, {9, 9, 9});
  ASSERT_TRUE(Write("Quenrix Systems,Stelko,12.00-44572,Grader,Version:25210",
                    {{machine, "Kelvor\\Machine"}, {"Software\\Quenrix\\Kelvor\\Operation", "Kelvor\\Operation"}}));

  HANDLE file = Open();
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  std::string header;
  ASSERT_TRUE(ReadTreeFileHeader(file, &header));
  EXPECT_EQ(header, "Quenrix Systems,Stelko,12.00-44572,Grader,Version:25210");
  ASSERT_TRUE(ReadTreeFromFile(file, "Software\\Quenrix\\Other\\Operation", "Kelvor\\Operation"));
  ASSERT_TRUE(ReadTreeFromFile(file, "Software\\Quenrix\\Other\\Machine", "Kelvor\\Machine"));
  EXPECT_FALSE(ReadTreeFromFile(file, "Software\\Quenrix\\Other\\Common", "Kelvor\\Common")) << "not in the file";
  CloseHandle(file);

  EXPECT_EQ(GetValue("Software\\Quenrix\\Other\\Machine\\Controls", "Gain"),
            (std::vector<BYTE>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(GetValue("Software\\Quenrix\\Other\\Machine", "MachineType"), (std::vector<BYTE>{24}));
  EXPECT_EQ(GetValue("Software\\Quenrix\\Other\\Operation\\ValveCal\\GX735_0aff", "LiftTilt_Lift"),
            (std::vector<BYTE>{9, 9, 9}));

  // The stored layout: header, then the first tree's key record.
  std::ifstream raw(Host("config.mch"), std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
  const size_t treeStart = (header.size() + 1) * 2;
  ASSERT_GT(bytes.size(), treeStart + 4);
  EXPECT_EQ(bytes[treeStart], 0x01);
  EXPECT_EQ(bytes[treeStart + 1], 0x01);
  EXPECT_EQ(bytes[treeStart + 2], 'K');
  EXPECT_EQ(bytes[treeStart + 3], 0);
  EXPECT_EQ(static_cast<unsigned char>(bytes.back()), 0xFF) << "the last tree's end marker";
}

TEST_F(TreeFiles, LimitsAndDamagedFilesWriteNothing) {
  const std::string common = "Software\\Quenrix\\Kelvor\\Common";
  SetValue(common, "A", REG_BINARY, {1});
  EXPECT_FALSE(Write(std::string(1025, 'x'), {{common, "Kelvor\\Common"}}));
  EXPECT_TRUE(Write(std::string(1024, 'x'), {{common, "Kelvor\\Common"}}));

  std::vector<BYTE> big(60000, 7);
  for (int i = 0; i < 5; ++i) SetValue(common + "\\Big", ("V" + std::to_string(i)).c_str(), REG_BINARY, big);
  EXPECT_FALSE(Write("h", {{common, "Kelvor\\Common"}})) << "trees over 256 KiB";

  // A file cut short in the middle of its tree restores nothing at all.
  RegDeleteKey(HKEY_CURRENT_USER, (common + "\\Big").c_str());
  SetValue(common + "\\Sub", "B", REG_BINARY, {2, 2});
  ASSERT_TRUE(Write("h", {{common, "Kelvor\\Common"}}));
  std::filesystem::resize_file(Host("config.mch"), std::filesystem::file_size(Host("config.mch")) - 6);
  HANDLE file = Open();
  EXPECT_FALSE(ReadTreeFromFile(file, "Software\\Quenrix\\Copy", "Kelvor\\Common"));
  CloseHandle(file);
  EXPECT_EQ(GetValue("Software\\Quenrix\\Copy", "A"), (std::vector<BYTE>{0xEE}));

  // Sub-key names with characters no key of the program uses are refused.
  SetValue(common + "\\Bad<Name", "C", REG_BINARY, {3});
  ASSERT_TRUE(Write("h", {{common, "Kelvor\\Common"}}));
  file = Open();
  EXPECT_FALSE(ReadTreeFromFile(file, "Software\\Quenrix\\Copy", "Kelvor\\Common"));
  CloseHandle(file);
  EXPECT_EQ(GetValue("Software\\Quenrix\\Copy", "A"), (std::vector<BYTE>{0xEE}));
}

}  // namespace
