// The office's screen snapshot in the running program: the snapshot request (UI event 100) saves
// the screen as a GIF in the data root and answers with the result the office link sends on.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Kelvor/app/testing/FakeMainFrameHost.h"
#include "Kelvor/app/testing/RunningProgramTest.h"
#include "Kelvor/app/testing/SystemSnapArchive.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/MachineQueries.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/bus/ScreenSnapResult.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "ShellLib/SystemSnap.h"
#include "host/file/Path.h"

namespace {

class OfficeSnapshotWiringTest : public CRunningProgramTest<CQuietKelvorApp> {
 protected:
  OfficeSnapshotWiringTest() : CRunningProgramTest(2) {}
};

TEST_F(OfficeSnapshotWiringTest, TheSnapshotRequestSavesTheScreenAndAnswersWithItsFile) {
  using SystemSnap::CScreenSnapResult;
  using CUiEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
  design::testing::CProgramResources resources;
  ASSERT_NO_FATAL_FAILURE(StartOnTheSamplePlane({"-nosplash", "-simdozer"}));
  CPublishedMessages<CScreenSnapResult> results;
  (new CMessage<CUiEvent>(MakePooled<CUiEvent>(CUiEvent{static_cast<ESimpleUIEvent>(100), 0})))->Publish();
  // Real time bounds only a failing run.
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (results.Count() == 0 && std::chrono::steady_clock::now() < bound) {
    mainframe_testing::PumpUI();
    std::this_thread::yield();
  }
  ASSERT_EQ(results.Count(), 1u);
  const CScreenSnapResult& result = *results.Last();
  EXPECT_EQ(result.m_nResult, CScreenSnapResult::kSaved);
  EXPECT_EQ(result.m_strName, "screensnap.gif");
  std::ifstream gif(host::MapPath(result.m_strPath), std::ios::binary);
  char magic[6] = {};
  gif.read(magic, 6);
  EXPECT_EQ(std::string(magic, 3), "GIF") << result.m_strPath;
}

// On control box 1, where the storage card is no USB drive that opens the file transfer.
class ScreenSnapWiringTest : public CRunningProgramTest<CQuietKelvorApp> {
 protected:
  ScreenSnapWiringTest() : CRunningProgramTest(1) {}

  // Takes an operator's screen snap and waits for its system snapshot; the files on the card.
  std::vector<std::string> TakeTheScreenSnap() {
    std::filesystem::create_directories(Card());
    CPublishedMessages<CSystemSnapCompressionCompleteMessage> compressed;
    EXPECT_TRUE(m_pFrame->TakeScreenSnap(3));
    m_bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (compressed.Count() == 0 && std::chrono::steady_clock::now() < m_bound) {
      mainframe_testing::PumpUI();
      std::this_thread::yield();
    }
    EXPECT_EQ(compressed.Count(), 1u);
    std::vector<std::string> snaps;
    for (const auto& entry : std::filesystem::directory_iterator(Card()))
      if (entry.path().extension() == ".gif" || entry.path().extension() == ".zsnap")
        snaps.push_back(entry.path().stem().string() + entry.path().extension().string());
    std::sort(snaps.begin(), snaps.end());
    // The "Saving Screen Snap" message goes after its second.
    while (CActionMessageWindow::GetPendingRemovalCount() != 0 && std::chrono::steady_clock::now() < m_bound) {
      mainframe_testing::PumpUI();
      std::this_thread::yield();
    }
    return snaps;
  }

  static std::filesystem::path Card() { return host::MapPath(GetStorageCardFolder()); }
  // Real time bounds only a failing run.
  std::chrono::steady_clock::time_point m_bound;
};

// The operator's screen snap in the running program: the screen as a GIF on the storage card and,
// beside it, the system snapshot compressed from what the modules gathered.
TEST_F(ScreenSnapWiringTest, TheScreenSnapIsSavedOnTheStorageCardWithItsSystemSnapshot) {
  design::testing::CProgramResources resources;
  ASSERT_NO_FATAL_FAILURE(StartOnTheSamplePlane({"-nosplash", "-simdozer"}));
  const std::vector<std::string> snaps = TakeTheScreenSnap();
  ASSERT_EQ(snaps.size(), 2u);
  EXPECT_EQ(snaps[0].substr(0, snaps[0].size() - 4) + ".zsnap", snaps[1]) << "the snapshot takes the picture's name";
  EXPECT_EQ(CActionMessageWindow::GetPendingRemovalCount(), 0u);
}

// The snapshot's diagnostics text is the diagnostics file's, with the program's facts.
TEST_F(ScreenSnapWiringTest, TheSystemSnapshotCarriesTheDiagnosticsFile) {
  design::testing::CProgramResources resources;
  ASSERT_NO_FATAL_FAILURE(StartOnTheSamplePlane({"-nosplash", "-simdozer"}));
  const std::vector<std::string> snaps = TakeTheScreenSnap();
  ASSERT_EQ(snaps.size(), 2u);
  std::ifstream archive(Card() / snaps[1], std::ios::binary);
  const std::map<std::string, std::string> files =
      ReadSystemSnapArchive(std::string(std::istreambuf_iterator<char>(archive), std::istreambuf_iterator<char>()));
  ASSERT_EQ(files.count("Diagnostics.txt"), 1u);
  const std::string& text = files.at("Diagnostics.txt");
  EXPECT_EQ(text.rfind("Diagnostics file Revision: 1.3\r\n", 0), 0u) << text.substr(0, 200);
  const std::string machineType = GetMachineSubClassName();
  ASSERT_FALSE(machineType.empty());
  EXPECT_NE(text.find("\r\nMachine Type = " + machineType + "\r\n"), std::string::npos);
}

}  // namespace
