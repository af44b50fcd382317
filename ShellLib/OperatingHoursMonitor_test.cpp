/*
 * Checks how a monitor counts whole minutes per operating mode under a clock moved by hand, and
 * when those counts reach its text file. A test advances the clock, calls Update with a mode, then
 * compares the minutes in memory with the file under the temporary root. Minutes outside Auto are
 * expected in the file as soon as they are counted, while Auto minutes stay in memory until a
 * later save or the destructor. The remaining tests cover restarts, rejected content, the free
 * reading function and the choice of a mode from the controls' state.
 */
#include "ShellLib/OperatingHoursMonitor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "host/file/testing/TempRoot.h"
#include "settings/testing/SettingsTestSupport.h"

namespace {

const char* const kFolder = "\\_Disk\\Persist";
const char* const kFile = "_Disk/Persist/OperatingHours.txt";

// The exact file text: the minutes of Auto, AutoInactive, Manual and Indicate, then their sum,
// with CRLF between the lines and none after the last. Counts(0, 0, 2, 1) ends in a line holding
// 3.
std::string Counts(int m0, int m1, int m2, int m3) {
  return std::to_string(m0) + "\r\n" + std::to_string(m1) + "\r\n" + std::to_string(m2) + "\r\n" +
         std::to_string(m3) + "\r\n" + std::to_string(m0 + m1 + m2 + m3);
}

class OperatingHoursTest : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    MakeFolder("_Disk/Persist");
  }
  // `count` updates in the mode, `stepMs` apart.
  void Run(COperatingHoursMonitor& monitor, int mode, int count, DWORD stepMs = 500) {
    for (int i = 0; i < count; ++i) {
      // The clock moves before the update, so the first update already has a full step behind it:
      // one step of 60500 ms is enough to count a minute.
      m_clock.Advance(stepMs);
      monitor.Update(mode);
    }
  }

  // As a fixture member the clock outlives a monitor made in a test body, so the monitor's
  // destructor still runs under it.
  CDrivenTickClock m_clock;
};

TEST_F(OperatingHoursTest, AMinuteIsCountedOnlyOncePastSixtySecondsAndSavedAtOnceOutsideAuto) {
  COperatingHoursMonitor monitor(kFolder);
  Run(monitor, eOperatingModeManual, 120);  // exactly 60000 ms: not yet a minute
  EXPECT_EQ(monitor.GetMinutes(eOperatingModeManual), 0);
  EXPECT_FALSE(Exists(kFile));
  Run(monitor, eOperatingModeManual, 1);
  EXPECT_EQ(monitor.GetMinutes(eOperatingModeManual), 1);
  EXPECT_EQ(ReadHost(kFile), Counts(0, 0, 1, 0));
}

TEST_F(OperatingHoursTest, ModesKeepSeparateRemainders) {
  COperatingHoursMonitor monitor(kFolder);
  for (int i = 0; i < 80; ++i) Run(monitor, i % 2 ? eOperatingModeAutoInactive : eOperatingModeManual, 1);
  EXPECT_EQ(monitor.GetMinutes(eOperatingModeAutoInactive), 0);
  EXPECT_EQ(monitor.GetMinutes(eOperatingModeManual), 0);
  EXPECT_FALSE(Exists(kFile));
}

TEST_F(OperatingHoursTest, AutoMinutesWaitInMemoryForTheNextSave) {
  auto monitor = std::make_unique<COperatingHoursMonitor>(kFolder);
  Run(*monitor, eOperatingModeAuto, 10, 60500);
  EXPECT_EQ(monitor->GetMinutes(eOperatingModeAuto), 10);
  EXPECT_FALSE(Exists(kFile));
  // This 500 ms completes no Manual minute. The save happens because Auto minutes are waiting and
  // the mode has left Auto.
  Run(*monitor, eOperatingModeManual, 1);
  EXPECT_EQ(ReadHost(kFile), Counts(10, 0, 0, 0));

  Run(*monitor, eOperatingModeAuto, 1, 61000);
  monitor.reset();  // the destructor saves
  EXPECT_EQ(ReadHost(kFile), Counts(11, 0, 0, 0));
}

TEST_F(OperatingHoursTest, CountsGoOnFromTheFileAcrossRestarts) {
  {
    COperatingHoursMonitor first(kFolder);
    Run(first, eOperatingModeManual, 2, 60500);
    Run(first, eOperatingModeIndicate, 1, 60500);
  }
  EXPECT_EQ(ReadHost(kFile), Counts(0, 0, 2, 1));

  // The system monitor is made again (a restart or a configuration change).
  COperatingHoursMonitor second(kFolder);
  EXPECT_EQ(second.GetMinutes(eOperatingModeManual), 2);
  // The second monitor is still alive when the file is compared, so this AutoInactive minute was
  // saved by the update and not by the destructor.
  Run(second, eOperatingModeAutoInactive, 1, 60500);
  EXPECT_EQ(ReadHost(kFile), Counts(0, 1, 2, 1));

  LONG m[4] = {};
  LONG total = 0;
  EXPECT_TRUE(ReadOperatingHours(&m[0], &m[1], &m[2], &m[3], &total));
  EXPECT_EQ((std::vector<LONG>{m[0], m[1], m[2], m[3], total}), (std::vector<LONG>{0, 1, 2, 1, 4}));
}

TEST_F(OperatingHoursTest, AnInvalidFileStartsTheCountsAtZeroAndIsReplacedByTheFirstSave) {
  // The four fives add up to 20, so the last line of 21 does not match.
  WriteHost(kFile, "5\r\n5\r\n5\r\n5\r\n21");
  COperatingHoursMonitor monitor(kFolder);
  EXPECT_EQ(monitor.GetMinutes(eOperatingModeManual), 0);
  Run(monitor, eOperatingModeManual, 1, 60500);
  EXPECT_EQ(ReadHost(kFile), Counts(0, 0, 1, 0));
}

TEST_F(OperatingHoursTest, AFailedSaveIsRetriedOnlyAfterAFurtherMinute) {
  COperatingHoursMonitor monitor("\\_Disk\\Missing");
  Run(monitor, eOperatingModeManual, 1, 60500);  // the folder is missing: the save is lost
  MakeFolder("_Disk/Missing");
  // The folder exists now, yet this update completes no minute and so tries no save. The lost
  // minute stays counted in memory, which is why the next save writes 2 and not 1.
  Run(monitor, eOperatingModeManual, 1);
  EXPECT_FALSE(Exists("_Disk/Missing/OperatingHours.txt"));
  Run(monitor, eOperatingModeManual, 1, 60000);
  EXPECT_EQ(ReadHost("_Disk/Missing/OperatingHours.txt"), Counts(0, 0, 2, 0));
}

TEST_F(OperatingHoursTest, ReadingAnswersZerosForEveryFileThatIsNotValid) {
  struct Case {
    const char* content;  // null: no file
    bool result;
    std::vector<LONG> counts;
  };
  // The result and the counts are separate answers: a missing file gives true with zeros, rejected
  // content gives false with zeros.
  const Case cases[] = {
      {"1\n2\n3\n4\n10", true, {1, 2, 3, 4, 10}},
      {"1\r\n2\r\n3\r\n4\r\n10", true, {1, 2, 3, 4, 10}},
      {"5\r\n5\r\n5\r\n5\r\n21", false, {0, 0, 0, 0, 0}},  // wrong sum
      {"1\r\n2\r\n3\r\n4", false, {0, 0, 0, 0, 0}},       // four numbers
      {"", false, {0, 0, 0, 0, 0}},
      {nullptr, true, {0, 0, 0, 0, 0}},
  };
  COperatingHoursMonitor monitor(kFolder);
  CTraceCapture trace;
  for (const Case& c : cases) {
    // Takes away the file of the previous case, so that the case without content really finds
    // none. Removing a file that does not exist is no error.
    std::filesystem::remove(Host(kFile));
    if (c.content) WriteHost(kFile, c.content);
    trace.Clear();
    // Starting from nines shows that the zeros are written by the call and not left over.
    LONG m[4] = {9, 9, 9, 9};
    LONG total = 9;
    EXPECT_EQ(ReadOperatingHours(&m[0], &m[1], &m[2], &m[3], &total), c.result) << (c.content ? c.content : "none");
    EXPECT_EQ((std::vector<LONG>{m[0], m[1], m[2], m[3], total}), c.counts);
    // The total stands for validity, since the accepted rows have a total of 10. The missing file
    // therefore expects the reset trace as well, although its result is true.
    const bool valid = c.counts[4] != 0;
    EXPECT_EQ(trace.Contains("Operating hours: reset to zero."), !valid);
    if (c.content) {
      EXPECT_EQ(ReadHost(kFile), c.content);  // never changed by reading
    }
  }
}

TEST(OperatingHoursNoFolderTest, WithoutAFolderReadingSaysThereIsNoFile) {
  COperatingHoursMonitor monitor("");
  CTraceCapture trace;
  LONG m[4] = {9, 9, 9, 9};
  LONG total = 9;
  EXPECT_TRUE(ReadOperatingHours(&m[0], &m[1], &m[2], &m[3], &total));
  EXPECT_EQ(total, 0);
  EXPECT_EQ(m[2], 0);
  EXPECT_TRUE(trace.Contains("Operating hours: no counter file."));
}

TEST(OperatingModeTest, ModeComesFromTheControlsState) {
  struct Case {
    DWORD allowed, engaged, selected;
    int mode;
  };
  // In these rows allowed 0 gives Indicate. Otherwise engaged 1 or 4 gives Auto, then selected 1
  // or 4 gives AutoInactive, and what is left is Manual.
  const Case cases[] = {
      {0, 1, 1, eOperatingModeIndicate}, {1, 1, 0, eOperatingModeAuto},         {1, 4, 1, eOperatingModeAuto},
      {1, 2, 1, eOperatingModeAutoInactive}, {1, 0, 4, eOperatingModeAutoInactive}, {1, 2, 2, eOperatingModeManual},
      {1, 0, 0, eOperatingModeManual},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetOperatingModeFromControlsState(c.allowed, c.engaged, c.selected), c.mode)
        << c.allowed << " " << c.engaged << " " << c.selected;
  }
  EXPECT_STREQ(GetOperatingModeLabel(eOperatingModeAutoInactive), "Auto (Inactive):");
  EXPECT_STREQ(GetOperatingModeLabel(kOperatingModeCount), "Total:");
}

}  // namespace
