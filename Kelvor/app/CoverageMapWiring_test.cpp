// The coverage map in the running program: the coverage renderer runs, and the training
// compactor, with recording switched on and driven forward with the training keys, records its
// pass into the map it opens.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "Kelvor/app/KelvorApp.h"
#include "Kelvor/app/MainFrame.h"
#include "Kelvor/app/testing/AnsweredDeviceBoxes.h"
#include "Kelvor/app/testing/AppTestEnvironment.h"
#include "Kelvor/app/testing/FakeMainFrameHost.h"
#include "Kelvor/coverage/CoverageFileManager.h"
#include "Kelvor/coverage/CoverageRenderer.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/runscreen/RunScreenMessages.h"
#include "Kelvor/runscreen/testing/RunScreenStrings.h"
#include "host/user/UserHost.h"
#include "settings/schema/CommonSections.h"

namespace {

class CCoverageMapApp final : public CKelvorApp {
 protected:
  void EndProcess(UINT) override {}
  int ShowMessageBox(const std::string&, const std::string&, const std::string&) override { return IDOK; }
};

class CoverageMapWiringTest : public CAppTestEnvironment<CCoverageMapApp> {
 protected:
  void Key(BYTE vk) {
    host::InjectKey(vk, true, false);
    host::InjectKey(vk, false, false);
    mainframe_testing::PumpUI();
  }
  // The number of blocks of the open map; 0 without one.
  static size_t MappedBlocks() {
    CCoverageFileManager* files = CCoverageFileManager::GetInstance();
    if (!files) return 0;
    std::lock_guard<std::recursive_mutex> guard(files->GetFileLock());
    return files->GetGrid() ? files->GetGrid()->GetBlockMap().size() : 0;
  }
  std::shared_ptr<CAnsweredDeviceBoxes> m_pBoxes =
      std::make_shared<CAnsweredDeviceBoxes>(MakeProgramDeviceResponseMonitorServices());
};

}  // namespace

TEST_F(CoverageMapWiringTest, TheTrainingCompactorMapsAPassOnThePlanView) {
  runscreen::testing::CProgramStrings strings;
  m_app->SetArguments({"-nosplash", "-simjqucompactor"});
  ASSERT_TRUE(m_app->DoInitInstance());
  SetDeviceResponseMonitorServices(m_pBoxes);
  ASSERT_NE(m_app->GetMainFrame(), nullptr);
  ASSERT_TRUE(m_trace->WaitFor("Design file loaded: \\Kelvor\\Sample Plane\\sample-plane.YVQ", 20000));
  EXPECT_NE(GetLiveCoverageRendererThread(), nullptr);
  ASSERT_TRUE(m_trace->WaitFor("Training mode: master GNSS receiver position", 20000));
  host::ResetInputState();
  SetFocus(m_app->GetMainFrame()->m_hWnd);
  m_app->GetDisplayManager()->SelectScreen(0);
  // Mapping switched off (manual) and recording switched on, as the operator's keys do.
  Key(VK_F5);
  WriteBool(ESection::eCoverage, regid::Coverage::TerrainRecordingOnStatus, true, eLogNever);
  NotifyDeviceConfigurationChange(static_cast<EDeviceConfigurationChangeEvent>(1), 500);
  Key('W');
  Key('W');
  mainframe_testing::PumpUIUntil([&] { return MappedBlocks() > 0; }, std::chrono::seconds(60));
  EXPECT_GT(MappedBlocks(), 0u) << "no cells recorded";
  Key('S');
  SetDeviceResponseMonitorServices(nullptr);
}
