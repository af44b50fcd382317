/*
 * Checks the active profile's record against a temporary folder and registry: loading with and
 * without a readable file, stepping the origin, and saving and publishing. The fixture points the
 * application-wide root folder and registry at its own, and the tests that load put their values
 * there first.
 */
#include "NavigationEngineLib/guidance/ActiveProfile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "NavigationEngineLib/guidance/2DHexProfile.h"
#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/platform/Folders.h"
#include "host/file/testing/TempRoot.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"
#include "settings/testing/SettingsTestSupport.h"

namespace {

namespace n = regid::Navigation;

class ActiveProfileTest : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    MakeFolder(".Profile");
    // The root folder setting outlives a test, so the old one is kept for TearDown to put back.
    m_savedRoot = GetRootFolder();
    SetRootFolder("");
    m_registry.BuildSections(24, false);
    SetApplicationRegistry(&m_registry);
  }
  void TearDown() override {
    // The registry is a member and is destroyed with the fixture after TearDown, so the
    // application must let go of its pointer here.
    SetApplicationRegistry(nullptr);
    SetRootFolder(m_savedRoot);
    CTempRootTest::TearDown();
  }
  CKelvorRegKey* Navigation() { return m_registry.GetNavigationRegKey(); }
  // Writes the settings directly, without CActiveProfile::Save, so the load tests do not depend on
  // it.
  void Store(const std::string& name, DWORD origin, bool inverted) {
    Navigation()->SetString(n::X2DHEXActiveProfile, name, eLogNever);
    Navigation()->SetULong(n::X2DHEXCurrentOrigin, origin, eLogNever);
    Navigation()->SetBool(n::X2DHEXProfileInverted, inverted, eLogNever);
  }

  std::string m_savedRoot;
  CTemporaryHive m_hive;
  // The registry takes this key's address, so the key must be declared before it: members are
  // built in this order and destroyed in reverse.
  CKelvorRegKey m_root{"Kelvor", nullptr};
  CRegistry m_registry{&m_root};
};

TEST_F(ActiveProfileTest, TheStoredProfileIsReadFromItsFileAndAMissingOneLeavesTheRecordEmpty) {
  C2DHexProfile trench("Trench");
  // One inserted piece gives vertices 0 and 1, so the stored origin 1 is the last vertex.
  trench.InsertAtCursor({1, -1});
  ASSERT_TRUE(C2DHexProfile::SaveProfile("\\.Profile\\Trench.profile", trench));
  Store("Trench", 1, true);
  auto loaded = LoadActiveProfile();
  ASSERT_TRUE(loaded->m_pProfile);
  EXPECT_EQ(loaded->m_strProfileName, "Trench");
  EXPECT_EQ(loaded->m_pProfile->GetPieceCount(), 1u);
  EXPECT_EQ(loaded->m_nOrigin, 1u);
  EXPECT_TRUE(loaded->m_bInverted);

  // A name without its file, and one that would lead out of the profile folder, give none.
  for (const char* name : {"Missing", "..\\Trench"}) {
    // Origin 2 and the set mirror flag differ from the defaults, so the checks below show that a
    // failed load resets them.
    Store(name, 2, true);
    auto empty = LoadActiveProfile();
    EXPECT_FALSE(empty->m_pProfile) << name;
    EXPECT_EQ(empty->m_strProfileName, "") << name;
    EXPECT_EQ(empty->m_nOrigin, 0u) << name;
    EXPECT_FALSE(empty->m_bInverted) << name;
  }
}

TEST_F(ActiveProfileTest, TheOriginStepsOverEveryVertexAndBack) {
  CActiveProfile active;
  active.m_pProfile = std::make_shared<C2DHexProfile>("Three");
  for (int i = 0; i < 3; ++i) active.m_pProfile->InsertAtCursor({1, 0});
  std::string visited;
  // From origin 0 with three pieces the steps give 1, 2, 3, back to 0, then 1.
  for (int i = 0; i < 5; ++i) visited += std::to_string(StepOrigin(active));
  EXPECT_EQ(visited, "12301");
}

TEST_F(ActiveProfileTest, SavingWritesTheRecordAndPublishingNoProfileLeavesTheSettings) {
  auto active = std::make_shared<CActiveProfile>();
  active->m_strProfileName = "Ditch";
  active->m_nOrigin = 3;
  active->m_bInverted = true;
  EXPECT_TRUE(SaveAndPublishActiveProfile(active));
  EXPECT_TRUE(PublishNoActiveProfile());
  // A second record, read after the empty publish, shows what the settings hold rather than what
  // is in memory.
  CActiveProfile read;
  read.Load();
  EXPECT_EQ(read.m_strProfileName, "Ditch");
  EXPECT_EQ(read.m_nOrigin, 3u);
  EXPECT_TRUE(read.m_bInverted);
}

// No stored name: no profile is read, and the origin and mirror flag stay as stored.
TEST_F(ActiveProfileTest, WithoutANameTheStoredOriginAndMirrorFlagAreKept) {
  Store("", 2, true);
  auto loaded = LoadActiveProfile();
  EXPECT_FALSE(loaded->m_pProfile);
  EXPECT_EQ(loaded->m_strProfileName, "");
  EXPECT_EQ(loaded->m_nOrigin, 2u);
  EXPECT_TRUE(loaded->m_bInverted);
}

}  // namespace
