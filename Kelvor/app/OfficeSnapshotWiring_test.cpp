// The office's screen snapshot in the running program: the snapshot request (UI event 100) saves
// the screen as a GIF in the data root and answers with the result the office link sends on.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Kelvor/app/testing/FakeMainFrameHost.h"
#include "Kelvor/app/testing/RunningProgramTest.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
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
};

// The operator's screen snap in the running program: the screen as a GIF on the storage card and,
// beside it, the system snapshot compressed from what the modules gathered.
TEST_F(ScreenSnapWiringTest, TheScreenSnapIsSavedOnTheStorageCardWithItsSystemSnapshot) {
  design::testing::CProgramResources resources;
  ASSERT_NO_FATAL_FAILURE(StartOnTheSamplePlane({"-nosplash", "-simdozer"}));
  const std::filesystem::path card = host::MapPath(GetStorageCardFolder());
  std::filesystem::create_directories(card);
  CPublishedMessages<CSystemSnapCompressionCompleteMessage> compressed;
  ASSERT_TRUE(m_pFrame->TakeScreenSnap(3));
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (compressed.Count() == 0 && std::chrono::steady_clock::now() < bound) {
    mainframe_testing::PumpUI();
    std::this_thread::yield();
  }
  ASSERT_EQ(compressed.Count(), 1u);
  std::vector<std::string> snaps;
  for (const auto& entry : std::filesystem::directory_iterator(card))
    if (entry.path().extension() == ".gif" || entry.path().extension() == ".zsnap")
      snaps.push_back(entry.path().stem().string() + entry.path().extension().string());
  std::sort(snaps.begin(), snaps.end());
  ASSERT_EQ(snaps.size(), 2u);
  EXPECT_EQ(snaps[0].substr(0, snaps[0].size() - 4) + ".zsnap", snaps[1]) << "the snapshot takes the picture's name";
  // The "Saving Screen Snap" message goes after its second.
  while (CActionMessageWindow::GetPendingRemovalCount() != 0 && std::chrono::steady_clock::now() < bound) {
    mainframe_testing::PumpUI();
    std::this_thread::yield();
  }
  EXPECT_EQ(CActionMessageWindow::GetPendingRemovalCount(), 0u);
}

}  // namespace
