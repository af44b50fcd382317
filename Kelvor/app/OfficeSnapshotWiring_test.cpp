// The office's screen snapshot in the running program: the snapshot request (UI event 100) saves
// the screen as a GIF in the data root and answers with the result the office link sends on.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "Kelvor/app/testing/FakeMainFrameHost.h"
#include "Kelvor/app/testing/RunningProgramTest.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/bus/ScreenSnapResult.h"
#include "SharedLib/bus/SimpleMessage.h"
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

}  // namespace
