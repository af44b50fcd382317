/*
 * Runs the shared operations against a temporary folder set as the system root and a test
 * registry, so paths and settings are those of the test alone. Each test puts its inputs in place
 * through files, registry values or a registered option test, calls the operation and compares the
 * result. The root and the option test are process-wide, so the fixture puts them back after each
 * test.
 */
#include "Kelvor/sync/SharedOperations.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "host/file/SystemRoot.h"
#include "host/testing/TemporaryFolder.h"

namespace {

class SharedOperationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The previous root is kept because the setting outlives the fixture and later tests in the
    // process would see it.
    m_previousRoot = host::GetSystemRoot();
    host::SetSystemRoot(m_folder.Path());
  }
  void TearDown() override {
    host::SetSystemRoot(m_previousRoot);
    // The mast test registers a lambda that refers to its loop variable. Dropping it here keeps a
    // later call from following a dead reference.
    SetOperatorOptionEnabledTest(nullptr);
  }

  host::testing::CTemporaryFolder m_folder;
  std::string m_previousRoot;
  CMachineTestRegistry m_registry{24};
};

TEST_F(SharedOperationsTest, DirectoryExistsOnlyForFolders) {
  std::filesystem::create_directory(m_folder.File("Designs"));
  std::FILE* file = std::fopen(m_folder.File("notes.txt").c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  // The leading backslash means the system root, so this names the folder created above in the
  // temporary folder.
  EXPECT_TRUE(DirectoryExists("\\Designs"));
  EXPECT_TRUE(DirectoryExists("\\DESIGNS"));  // found whatever its case, as Windows does
  EXPECT_FALSE(DirectoryExists("\\notes.txt"));
  EXPECT_FALSE(DirectoryExists("\\Missing"));
}

TEST_F(SharedOperationsTest, TextInACodePageForNarrowReaders) {
  char buffer[8];
  EXPECT_EQ(WideToAnsiBuffer(nullptr, "a", 8, kCodePageUTF8), nullptr);
  EXPECT_EQ(WideToAnsiBuffer(buffer, nullptr, 8, kCodePageUTF8), nullptr);
  // The two UTF-8 bytes C3 A9 become the single byte E9, so five bytes of text shrink to four.
  // With the UTF-8 target below they stay as they are.
  ASSERT_EQ(WideToAnsiBuffer(buffer, "caf\xC3\xA9", sizeof buffer, kCodePageLatin1), buffer);
  EXPECT_STREQ(buffer, "caf\xE9");
  ASSERT_EQ(WideToAnsiBuffer(buffer, "caf\xC3\xA9", sizeof buffer, kCodePageUTF8), buffer);
  EXPECT_STREQ(buffer, "caf\xC3\xA9");
  // No default character: a character outside the code page fails the conversion.
  EXPECT_EQ(WideToAnsiBuffer(buffer, "\xC5\x81", sizeof buffer, kCodePageLatin1), nullptr);
  // The failed call must leave an empty string, not the text of the conversion before it.
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(WideToAnsiBuffer(buffer, "12345678", sizeof buffer, kCodePageUTF8), nullptr);  // no room for the zero
  EXPECT_EQ(NarrowStringFromWide("Ma\xC3\x9F"), "Ma\xC3\x9F");
}

TEST_F(SharedOperationsTest, APromptRequestIsTakenOnceThenTheSettingDecides) {
  m_registry.Set(ESection::eCoverage, regid::Coverage::RecordedPointsAlwaysPrompt, false);
  CRecordedPointPrompt prompt;
  // The setting is off at first, so the first true can come only from the request, and the false
  // after it shows that the request was used up. The last call has no request and gets its answer
  // from the setting.
  prompt.m_bPromptRequested = true;
  EXPECT_TRUE(ShouldPromptForRecordedPoint(prompt));
  EXPECT_FALSE(prompt.m_bPromptRequested);
  EXPECT_FALSE(ShouldPromptForRecordedPoint(prompt));
  m_registry.Set(ESection::eCoverage, regid::Coverage::RecordedPointsAlwaysPrompt, true);
  EXPECT_TRUE(ShouldPromptForRecordedPoint(prompt));
}

TEST_F(SharedOperationsTest, MastTerrainRecordingNeedsAllFourConditions) {
  struct Case {
    int m_nMast, m_nMode, m_nModel;
    bool m_bOption, m_bActive;
  } cases[] = {
      {1, 8, 1, true, true},  {3, 8, 2, true, true},  {0, 8, 1, true, false},
      {1, 7, 1, true, false}, {1, 8, 0, true, false}, {1, 8, 1, false, false},
  };
  for (const Case& c : cases) {
    m_registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType, c.m_nMast);
    m_registry.SetByte(ESection::eCoverage, regid::Coverage::TerrainRecordingMode, c.m_nMode);
    m_registry.SetByte(ESection::eNavigation, regid::Navigation::Model, c.m_nModel);
    SetOperatorOptionEnabledTest([&c](int option) { return option == 210 && c.m_bOption; });
    EXPECT_EQ(IsMastTerrainRecordingActive(), c.m_bActive) << c.m_nMast << " " << c.m_nMode << " " << c.m_nModel;
  }
}

TEST_F(SharedOperationsTest, FavouriteModesAreTheTaggedStoredWordsWhileSupported) {
  CKelvorRegKey* key = GetSectionKey(ESection::eCommonApplication);
  ASSERT_NE(key, nullptr);
  EXPECT_TRUE(LoadModeFavourites().empty());
  auto store = [key](std::vector<BYTE> bytes) {
    CRegistryBlob blob;
    blob.SetData(static_cast<LONG>(bytes.size()), bytes.data());
    key->SetBlob(regid::CommonApplication::FavouriteModeList, blob, eLogNever);
  };
  // The bytes 13, 1, 0, 0 are 1 * 256 + 13 = 269, the tag. In the first case 27, 0, 0, 0 gives 27,
  // and 07, 01, 01, 00 gives 0x00010107, low byte first. The other cases each break one rule of
  // the format and must exclude nothing.
  struct Case {
    const char* m_pszName;
    std::vector<BYTE> m_bytes;
    std::vector<uint32_t> m_list;
  } cases[] = {
      {"tag and two modes", {13, 1, 0, 0, 27, 0, 0, 0, 0x07, 0x01, 0x01, 0x00}, {27, 0x00010107}},
      {"another tag", {27, 0, 0, 0, 0x07, 0x01, 0x01, 0x00}, {}},
      {"the tag alone", {13, 1, 0, 0}, {}},
      {"a part word", {13, 1, 0, 0, 27, 0, 0, 0, 9}, {}},
  };
  for (const Case& c : cases) {
    store(c.m_bytes);
    EXPECT_EQ(LoadModeFavourites(), c.m_list) << c.m_pszName;
  }
  // Written back with the tag; without support nothing is read or written.
  SaveModeFavourites({5, 6});
  // Loading clears the list in memory and reads the settings again, so 5 and 6 must have come back
  // from the stored bytes.
  EXPECT_EQ(LoadModeFavourites(), (std::vector<uint32_t>{5, 6}));
  WriteBool(ESection::eCommonApplication, regid::CommonApplication::SupportFavouriteVGMethods, false, eLogNever);
  EXPECT_TRUE(LoadModeFavourites().empty());
  SaveModeFavourites({7});
  // Still the 12 bytes of the tag, 5 and 6. Storing {7} would have made it 8.
  EXPECT_EQ(key->GetBlob(regid::CommonApplication::FavouriteModeList).GetSize(), 12);
}

}  // namespace
