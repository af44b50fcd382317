/*
 * Runs the two start-up checks, the system clock's range and the restore of the persistent
 * settings, against a stopped clock and files under a temporary root. The clock test hands
 * CheckSystemClock a CFixedClock and reads back what was written to it. The settings tests write a
 * file with SavePersistentSettings and call RestorePersistentSettings. They then judge it by its
 * result, the machine name in the paving keys, the files left on disk and the traced text. The
 * paving keys and the root folder are shared state outside the tests, so the fixture sets both up
 * and undoes them around each test.
 */
#include "Kavren/app/StartupChecks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Kavren/app/testing/FixedClock.h"
#include "Kavren/settings/PavingKeys.h"
#include "Kavren/settings/SettingsFile.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/testing/TraceCapture.h"
#include "host/file/FileSystem.h"
#include "host/file/testing/TempRoot.h"
#include "settings/AppSettings.h"

namespace kavren {
namespace {

using testing::CFixedClock;

TEST(SystemClockCheckTest, OnlyYearsOutside2000To2049AreSetBackToTheStartOf2000) {
  // Years on both sides of each limit: 1999 and 2050 lie just outside the range, 2000 and 2049
  // just inside.
  const struct {
    WORD year;
    bool reset;
  } kCases[] = {{1999, true}, {2000, false}, {2049, false}, {2050, true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.year);
    CTraceCapture trace;
    // The fields run year, month, day of week, day, hour, so this is 15 June. Month, day and hour
    // all differ from the reset time, so a reset that changed only the year would fail.
    CFixedClock clock({c.year, 6, 0, 15, 12, 0, 0, 0});  // mid-June, noon
    EXPECT_EQ(c.reset, CheckSystemClock(clock));
    // A valid date must not be written back at all, not even unchanged.
    EXPECT_EQ(c.reset ? 1 : 0, clock.m_nSets);
    EXPECT_EQ(c.reset, trace.Contains("Invalid system date detected, resetting clock to Jan 1, 2000"));
    if (c.reset) {
      EXPECT_EQ(2000, clock.m_now.wYear);
      EXPECT_EQ(1, clock.m_now.wMonth);
      EXPECT_EQ(1, clock.m_now.wDay);
      // The fields are unsigned, so none can cancel another and the sum is 0 only when all four
      // are.
      EXPECT_EQ(0, clock.m_now.wHour + clock.m_now.wMinute + clock.m_now.wSecond + clock.m_now.wMilliseconds);
    } else {
      EXPECT_EQ(c.year, clock.m_now.wYear);
    }
  }
}

// A temporary system root with the persist folder and a fresh store with the paving keys.
class RestoreSettingsTest : public host::testing::CTempRootTest {
 protected:
  // The old root folder is read before it is replaced, as TearDown has to put it back for later
  // tests. The keys are declared on a new store each time, after the folder the settings are saved
  // in exists.
  void SetUp() override {
    CTempRootTest::SetUp();
    m_savedRoot = GetRootFolder();
    SetRootFolder("\\Kavren");
    ASSERT_TRUE(EnsureDirectory(GetDiskFolder() + "\\Persist"));
    m_pStore = std::make_unique<store::CAppSettings>();
    DeclareKeys(*m_pStore);
  }
  // Undoes SetUp in reverse. The keys are released while the store they were declared on is still
  // alive: m_pStore goes only with the fixture, after this has run.
  void TearDown() override {
    ReleasePavingKeys(*m_pStore);
    SetRootFolder(m_savedRoot);
    CTempRootTest::TearDown();
  }
  store::CAppSettings& Store() { return *m_pStore; }
  CPavingKeys& Keys() { return GetPavingKeys(); }
  // True for a folder as well as a file, since both have attributes.
  static bool Exists(const std::string& path) { return GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

  std::unique_ptr<store::CAppSettings> m_pStore;
  std::string m_savedRoot;
};

TEST_F(RestoreSettingsTest, AStartLoadsTheFileAndMovesItAsideAsThePreviousCopy) {
  Keys().MachineName.SetValue("Paver 7", nullptr);
  ASSERT_TRUE(SavePersistentSettings(Store(), GetSettingsPersistPath("")));
  // Overwrites the value in memory, so that finding "Paver 7" again proves it was read from the
  // file.
  Keys().MachineName.SetValue("changed", nullptr);

  CTraceCapture trace;
  EXPECT_TRUE(RestorePersistentSettings(Store(), GetSettingsPersistPath(""), false));
  EXPECT_EQ("Paver 7", Keys().MachineName.GetValue());
  // The load uses the file up: the normal path is empty until settings are saved again, and the
  // content lives on under the "Old" path.
  EXPECT_FALSE(Exists(GetSettingsPersistPath("")));
  EXPECT_TRUE(Exists(GetSettingsPersistPath("Old")));
  EXPECT_TRUE(trace.Contains("Successfully restored persistent settings"));

  // After a crash only the previous copy exists: it is loaded instead.
  Keys().MachineName.SetValue("changed", nullptr);
  // The result tells whether the named file was loaded, not whether settings were restored: it is
  // false here although the name comes back from the previous copy.
  EXPECT_FALSE(RestorePersistentSettings(Store(), GetSettingsPersistPath(""), false));
  EXPECT_EQ("Paver 7", Keys().MachineName.GetValue());
  // The capture still holds the first restore's text, but the word "old" keeps the two messages
  // apart, so this one can only come from the second call.
  EXPECT_TRUE(trace.Contains("Successfully restored old persistent settings"));
}

TEST_F(RestoreSettingsTest, AnInvalidChosenFileLeavesTheSavedSettings) {
  Keys().MachineName.SetValue("Kerb 2", nullptr);
  ASSERT_TRUE(SavePersistentSettings(Store(), GetSettingsPersistPath("")));
  const std::string bad = GetDiskFolder() + "\\bad.persist";
  {
    // The block closes the stream, so the text is on disk before the restore reads it.
    std::ofstream file(Host("Kavren/_Disk/bad.persist"));
    file << "<not settings";
  }
  EXPECT_FALSE(RestorePersistentSettings(Store(), bad, true));
  // "Kerb 2" is both in memory and in the saved file, so this holds whether the restore leaves the
  // store alone or loads the saved file again.
  EXPECT_EQ("Kerb 2", Keys().MachineName.GetValue());
  // Unlike at a start, the normal file is not moved aside.
  EXPECT_TRUE(Exists(GetSettingsPersistPath("")));
}

TEST_F(RestoreSettingsTest, AChosenFileKeptAsSourceIsCopiedAsThePreviousOne) {
  const std::string chosen = GetDiskFolder() + "\\chosen.persist";
  Keys().MachineName.SetValue("Chosen", nullptr);
  ASSERT_TRUE(SavePersistentSettings(Store(), chosen));
  Keys().MachineName.SetValue("changed", nullptr);
  EXPECT_TRUE(RestorePersistentSettings(Store(), chosen, true));
  EXPECT_EQ("Chosen", Keys().MachineName.GetValue());
  EXPECT_TRUE(Exists(chosen)) << "copied, not moved";
  // This copy holds "Chosen" and is what the second half of the test falls back on.
  EXPECT_TRUE(Exists(GetSettingsPersistPath("Old")));

  // A chosen file that does not load, with no normal file: the previous file is tried last.
  Keys().MachineName.SetValue("changed", nullptr);
  // Starts only after the first restore, so the text found below belongs to the second one.
  CTraceCapture trace;
  // This test saved only to the chosen path, so the normal path is empty too and the "Old" copy is
  // the one left to load.
  EXPECT_FALSE(RestorePersistentSettings(Store(), GetDiskFolder() + "\\missing.persist", true));
  EXPECT_EQ("Chosen", Keys().MachineName.GetValue());
  EXPECT_TRUE(trace.Contains("Successfully restored old persistent settings"));
}

}  // namespace
}  // namespace kavren
