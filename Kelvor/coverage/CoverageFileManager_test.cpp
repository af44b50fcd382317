/*
 * Runs a coverage file manager on a temporary root folder, with the storage card replaced by hooks
 * that answer from fixture members. A test names the loaded design, which decides the folder and
 * name of the map file, and then opens a map by its type. The reader works on its own thread, so
 * the tests wait for its finished event and then hand the manager UI event 79, as the processor
 * does in the program; until then the manager stays busy. Results are checked both through the
 * manager's answers and by looking at the files on the host.
 */
#include "Kelvor/coverage/CoverageFileManager.h"

#include <gtest/gtest.h>

#include "Kelvor/coverage/CellTypes.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/runscreen/testing/RunScreenStrings.h"
#include "Kelvor/views/CoverageServices.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/threads/ThreadedJob.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "host/file/testing/TempRoot.h"
#include "host/kernel/Wait.h"
#include "settings/schema/CommonSections.h"

namespace {

namespace C = regid::Coverage;

// Runs the block write on the calling thread and deletes the job, since a publisher takes the job
// over. A write is therefore finished when the call that queued it returns, and the tests can look
// at the file without waiting.
void RunAtOnce(CThreadedJob* job) {
  job->Run();
  delete job;
}

class CoverageFileManagerTest : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    Design("\\d\\Road.dxf");
    MakeFolder("d");
    SetCoverageStorage(&m_storage);
  }
  void TearDown() override {
    // The manager goes first: its reader can still be using the hooks, which read this fixture,
    // and the files of the temporary root, and both are taken away below.
    m_pManager.reset();
    SetCoverageStorage(nullptr);
    CTempRootTest::TearDown();
  }

  void Design(const std::string& name) {
    WriteString(ESection::eNavigation, regid::Navigation::LoadedFile, name, eLogNever);
  }
  CCoverageFileManager& Manager() {
    // Made at the first use, so that a test can lay out its files and settings beforehand. The
    // publisher is set before the first open, because the grids opened later queue their writes
    // through it.
    if (!m_pManager) {
      m_pManager = std::make_unique<CCoverageFileManager>();
      m_pManager->SetJobPublisher(RunAtOnce);
    }
    return *m_pManager;
  }
  // Opens and lets the reader run to its end, as the processor does on UI event 79.
  void OpenAndWait(bool create, int mapType) {
    Manager().Open(create, mapType);
    HANDLE finished = Manager().GetReaderFinishedEvent();
    // No event means that Open started no reader, for instance without a design. A test that
    // expects a map checks GetGrid itself.
    if (finished == nullptr) return;
    // A failure here ends just this helper, not the test that called it.
    ASSERT_EQ(WaitForSingleObject(finished, 60000), WAIT_OBJECT_0);
    // The finished event tells that the reader's work is done, but the manager lets go of the
    // reader when event 79 arrives with that reader's identifier.
    Manager().OnSimpleUIEvent(79, Manager().GetReaderIdentifier());
    EXPECT_FALSE(Manager().IsBusy());
  }
  // A grid file of the map type's kind, with one cell, at the path.
  void WriteGridFile(int mapType, const std::string& path) {
    auto grid = CreateGridModel(mapType, 34, 10);
    grid->SetJobPublisher(RunAtOnce);
    // Widening character by character is enough because the test paths are plain ASCII.
    ASSERT_TRUE(grid->Create(std::wstring(path.begin(), path.end()), L"Brindlemar coverage grid"));
    grid->SetCoverageCell(1, 5, {17, 17});
    // The cell has to be in the file before the grid is closed, as the manager under test opens
    // the file afresh.
    ASSERT_TRUE(grid->FlushAll());
    grid->Close();
  }

  CDrivenTickClock m_clock;
  runscreen::testing::CProgramStrings m_strings;
  CMachineTestRegistry m_registry{32};
  // The hooks read the members at the time of the call, so a test can take the card away or make
  // the file unavailable between two opens. An unavailable file is not touched at all.
  SCoverageStorage m_storage{[this] { return m_bCard; },
                             [this](ULONGLONG* free) {
                               *free = m_nFree;
                               return true;
                             },
                             [this](CGridModel& grid, const std::wstring& path) {
                               return m_bUnavailable ? EZXQOpenResult::eUnavailable : grid.OpenZXQFile(path);
                             }};
  bool m_bCard = true;
  // 1,073,741,824 bytes, far above the reserve of 409600, so the free space does not stop an open.
  ULONGLONG m_nFree = 1u << 30;
  bool m_bUnavailable = false;
  std::unique_ptr<CCoverageFileManager> m_pManager;
};

}  // namespace

TEST_F(CoverageFileManagerTest, MapFilesLiveInTheDesignFolderAndNeverOutsideTheDataFolder) {
  struct SCase {
    const char* m_pszDesign;
    int m_nMap;
    std::string m_path;
  };
  // Only the last extension is cut off: "Road.v2.dxf" gives the base name "Road.v2". A name such
  // as ".dxf" leaves no base name and map type 0 has no type name, so both give an empty path, as
  // do the designs whose folders climb with "..".
  const SCase cases[] = {
      {"\\Data\\Site 4\\Road.dxf", 1, "\\Data\\Site 4\\Coverage2 Road.zxq"},
      {"\\Data\\Site 4\\Road.v2.dxf", 7, "\\Data\\Site 4\\ElvKZQ2 Road.v2.zxq"},
      {"\\Data\\Road", 6, "\\Data\\KZQ2 Road.zxq"},
      {"Road.dxf", 3, GetRootFolder() + "\\Terrain2 Road.zxq"},  // no folder: the data folder
      {"", 1, ""},
      {"\\Data\\.dxf", 1, ""},
      {"\\Data\\Road.dxf", 0, ""},
      {"\\Data\\..\\..\\etc\\Road.dxf", 1, ""},
      {"..\\Road.dxf", 1, ""},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.m_pszDesign);
    Design(c.m_pszDesign);
    EXPECT_EQ(GetMapFilePath(c.m_nMap, true), c.m_path);
    EXPECT_EQ(GetMapFilePath(c.m_nMap, false), "");
  }
}

TEST_F(CoverageFileManagerTest, ArchivesAreNumberedAboveTheHighestAndNeverReplaced) {
  WriteHost("d/Coverage2 Road.zxq", "map");
  WriteHost("d/Coverage2 Road 000.zxq", "a");
  WriteHost("d/Coverage2 Road 007.zxq", "b");
  WriteHost("d/Corrupt Coverage2 Road 003.zxq", "c");
  // The highest number counts, not the first gap: with 000 and 007 present the next is 008,
  // although 001 to 006 are free. The "Corrupt" files are a series of their own, where 003 is
  // followed by 004.
  EXPECT_EQ(GetArchivePath("\\d\\Coverage2 Road.zxq", ""), "\\d\\Coverage2 Road 008.zxq");
  EXPECT_EQ(GetArchivePath("\\d\\Coverage2 Road.zxq", "Corrupt "), "\\d\\Corrupt Coverage2 Road 004.zxq");
  Manager().ArchiveMapFile(1, true);
  EXPECT_EQ(ReadHost("d/Coverage2 Road 008.zxq"), "map");
  EXPECT_FALSE(Exists("d/Coverage2 Road.zxq"));

  WriteHost("d/Coverage2 Road.zxq", "newer");
  // With 999 taken there is no higher number, so the path comes back empty and the map keeps both
  // its name and its contents, despite the many free numbers below.
  WriteHost("d/Coverage2 Road 999.zxq", "last");
  CTraceCapture trace;
  EXPECT_EQ(GetArchivePath("\\d\\Coverage2 Road.zxq", ""), "");
  EXPECT_FALSE(ArchiveFile("\\d\\Coverage2 Road.zxq"));
  EXPECT_TRUE(trace.Contains("not archived: every archive number up to 999 is taken"));
  EXPECT_EQ(ReadHost("d/Coverage2 Road.zxq"), "newer");
  EXPECT_EQ(ReadHost("d/Coverage2 Road 999.zxq"), "last");
}

// A compaction map opens on the reader thread (created when missing), keeps its file on a close
// with copy, which makes a numbered copy and starts a new lift; a reopen finds every block.
TEST_F(CoverageFileManagerTest, ACompactionMapIsCreatedCopiedOnCloseAndReopened) {
  OpenAndWait(false, 6);  // compaction maps are created whatever the caller asks
  ASSERT_NE(Manager().GetGrid(), nullptr);
  EXPECT_TRUE(Exists("d/KZQ2 Road.zxq"));
  // The compaction value is in tenths: 425 is shown as 42.5, and against a target of 500 it makes
  // 425 / 500 = 85%. The cell is written at 17 cm, which is the 0.17 m asked for below.
  Manager().GetGrid()->SetKZQCell(425, 5, 2, kNoValue, 1.5, 100, {17, 17});
  std::string text = "unchanged";
  Manager().DescribeCellAt(0.17, 0.17, 0, text);
  EXPECT_EQ(text, "85%  (KZQ = 42.5)");
  Manager().DescribeCellAt(0.17, 0.17, 1, text);
  EXPECT_EQ(text, "Coverage = 2");
  EXPECT_EQ(Manager().GetValueAtLastSwath(0.17, 0.17), 2);
  // 33.6 cm is still short of the 34 cm cell's edge: positions are truncated to whole centimetres.
  text = "unchanged";
  Manager().DescribeCellAt(0.336, 0.17, 1, text);
  EXPECT_EQ(text, "Coverage = 2");
  EXPECT_EQ(Manager().GetValueAtLastSwath(0.336, 0.17), 2);
  CWorldRect extent;
  Manager().GetGridExtent(extent);
  EXPECT_FALSE(extent.m_bEmpty);
  // One written cell gives the extent of a whole block, not of the cell: 3.4 m is ten cells of 34
  // cm.
  EXPECT_DOUBLE_EQ(extent.m_dMaxX, 3.4);
  // The plan view's questions are answered by the manager.
  EXPECT_DOUBLE_EQ(GetCoverageServices().GetOpenCoverageGridExtent().m_dMaxX, 3.4);
  EXPECT_EQ(GetCoverageServices().GetCoverageValueText(0.17, 0.17, 1), "Coverage = 2");

  Manager().Close(true);
  EXPECT_EQ(Manager().GetGrid(), nullptr);
  EXPECT_TRUE(Exists("d/KZQ2 Road 000.zxq"));
  OpenAndWait(false, 6);
  ASSERT_NE(Manager().GetGrid(), nullptr);
  WORD kzq = 0, rmv = 0;
  // Starts at a value other than the expected 0, so that a call which leaves the output alone
  // fails the check.
  BYTE passes = 9;
  double previous = 0;
  int64_t time = 0;
  ASSERT_TRUE(Manager().GetGrid()->GetKZQCell({17, 17}, &kzq, &rmv, &passes, &previous, &time));
  EXPECT_EQ(passes, 0) << "a new lift";
  // The 1.5 stored before the close is still there as the previous value, so starting a lift
  // resets the pass count without wiping the cell.
  EXPECT_DOUBLE_EQ(previous, 1.5);
  Manager().Close(false);

  // The terrain map closes with copy: no copy.
  OpenAndWait(true, 3);
  ASSERT_NE(Manager().GetGrid(), nullptr);
  Manager().Close(true);
  EXPECT_TRUE(Exists("d/Terrain2 Road.zxq"));
  EXPECT_FALSE(Exists("d/Terrain2 Road 000.zxq"));
}

// Only a file that is not a grid is set aside (beside the "Corrupt" archives already there); a
// file that cannot be had now stays as it is and the next open takes it; a grid of another kind
// is archived. Each time a new file starts where creating is allowed.
TEST_F(CoverageFileManagerTest, DamagedUnavailableAndWrongKindFiles) {
  WriteHost("d/Coverage2 Road.zxq", "not a grid");
  WriteHost("d/Corrupt Coverage2 Road 000.zxq", "older");
  OpenAndWait(true, 1);
  EXPECT_EQ(ReadHost("d/Corrupt Coverage2 Road 001.zxq"), "not a grid");
  EXPECT_EQ(ReadHost("d/Corrupt Coverage2 Road 000.zxq"), "older");
  ASSERT_NE(Manager().GetGrid(), nullptr);
  // The value 3 marks this file, so that a later open can show that it found the same map and not
  // a fresh one.
  Manager().GetGrid()->SetCoverageCell(3, 7, {17, 17});
  Manager().Close(false);

  m_bUnavailable = true;
  // The contents are compared as a whole, because an unavailable file must be neither moved nor
  // rewritten, even though creating is allowed here.
  const std::string kept = ReadHost("d/Coverage2 Road.zxq");
  OpenAndWait(true, 1);
  EXPECT_EQ(Manager().GetGrid(), nullptr);
  EXPECT_EQ(ReadHost("d/Coverage2 Road.zxq"), kept);
  // 002 would be the next number, as 000 and 001 are in use by now.
  EXPECT_FALSE(Exists("d/Corrupt Coverage2 Road 002.zxq"));
  m_bUnavailable = false;
  OpenAndWait(true, 1);
  ASSERT_NE(Manager().GetGrid(), nullptr);
  int32_t value = 0;
  EXPECT_TRUE(Manager().GetCellValue({17, 17}, 0, &value));
  EXPECT_EQ(value, 3);
  Manager().Close(false);

  WriteGridFile(1, "\\d\\Radio2 Road.zxq");  // a pass-count map's cells, another kind
  OpenAndWait(true, 4);
  // The file can be read as a grid, so it goes to a plain archive number without the "Corrupt"
  // prefix.
  EXPECT_TRUE(Exists("d/Radio2 Road 000.zxq"));
  ASSERT_NE(Manager().GetGrid(), nullptr);
  EXPECT_EQ(Manager().GetGrid()->GetFileTypeCode(), GetMapTypeCode(4));
}

TEST_F(CoverageFileManagerTest, NoCardNoDesignAndTheReaderEvent) {
  CTraceCapture trace;
  m_bCard = false;
  // Without a card no reader is started, so the manager is not busy after the call. The empty
  // design below ends the same way.
  Manager().Open(true, 1);
  EXPECT_FALSE(Manager().IsBusy());
  EXPECT_TRUE(trace.Contains("Error opening ZXQ file - no storage card"));
  m_bCard = true;
  Design("");
  Manager().Open(true, 1);
  EXPECT_FALSE(Manager().IsBusy());
  Design("\\d\\Road.dxf");
  Manager().Open(true, 1);
  HANDLE finished = Manager().GetReaderFinishedEvent();
  ASSERT_NE(finished, nullptr);
  ASSERT_EQ(WaitForSingleObject(finished, 60000), WAIT_OBJECT_0);
  Manager().OnSimpleUIEvent(79, Manager().GetReaderIdentifier() + 1);
  EXPECT_TRUE(Manager().IsBusy()) << "another reader's event is ignored";
  Manager().OnSimpleUIEvent(79, Manager().GetReaderIdentifier());
  EXPECT_FALSE(Manager().IsBusy());
  EXPECT_NE(Manager().GetGrid(), nullptr);
}

TEST_F(CoverageFileManagerTest, TheLayerNumberStopsAt100) {
  // 0 goes to 1, 99 to 100, and 100 stays. The second call with map type 1 must leave the number
  // as the compaction map left it: from 0 it is still 1, not 2.
  for (int start : {0, 99, 100}) {
    m_registry.SetByte(ESection::eCoverage, C::InFieldReportLayerNumber, start);
    Manager().AdvanceLayerNumber(6);
    EXPECT_EQ(ReadByte(ESection::eCoverage, C::InFieldReportLayerNumber), std::min(start + 1, 100));
    Manager().AdvanceLayerNumber(1);
    EXPECT_EQ(ReadByte(ESection::eCoverage, C::InFieldReportLayerNumber), std::min(start + 1, 100));
  }
}
