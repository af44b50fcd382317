// The map recording options in the running program: the set-up menu's "Map Recording" item,
// opened from the run screen, shows the dialog over the program (training mode, simulated
// dozer, small control box).
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "Kelvor/app/KelvorApp.h"
#include "Kelvor/app/MainFrame.h"
#include "Kelvor/app/NeighbourServices.h"
#include "Kelvor/app/testing/AnsweredDeviceBoxes.h"
#include "Kelvor/app/testing/AppTestEnvironment.h"
#include "Kelvor/app/testing/FakeMainFrameHost.h"
#include "Kelvor/coverage/CoverageOptionsDialog.h"
#include "Kelvor/coverage/testing/CoverageResources.h"
#include "Kelvor/wizard/ConfigMenuDialog.h"
#include "Kelvor/wizard/testing/ConfigMenuResources.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/threads/TrackedNotificationReplyMessage.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "host/testing/ScreenReference.h"
#include "host/user/UserHost.h"

namespace {

class CCoverageWiringApp final : public CKelvorApp {
 protected:
  void EndProcess(UINT) override {}
  int ShowMessageBox(const std::string&, const std::string&, const std::string&) override { return IDOK; }
};

class CoverageOptionsWiringTest : public CAppTestEnvironment<CCoverageWiringApp> {
 protected:
  void SetUp() override {
    CAppTestEnvironment::SetUp();
    SetControlBoxType(2);  // 480x272
    m_app.reset();
    m_app = std::make_unique<CCoverageWiringApp>();
  }
  std::shared_ptr<CAnsweredDeviceBoxes> m_pBoxes =
      std::make_shared<CAnsweredDeviceBoxes>(MakeProgramDeviceResponseMonitorServices());
  CPublishedMessages<CTrackedNotificationReplyMessage> m_replies;
};

TEST_F(CoverageOptionsWiringTest, TheMapRecordingItemOpensTheOptions) {
  wizard::testing::CConfigMenuResources menu;
  host::SetCurrentResourceModule(ui::testing::MakeResourceModule(
      runscreen::testing::ReadProgramStrings(),
      {wizard::testing::ConfigMenuTemplate(), coverage::testing::CoverageOptionsTemplate()},
      runscreen::testing::ReadProgramBitmaps()));
  m_app->SetArguments({"-nosplash", "-simdozer"});
  ASSERT_TRUE(m_app->DoInitInstance());
  SetDeviceResponseMonitorServices(m_pBoxes);
  CMainFrame* frame = m_app->GetMainFrame();
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(m_trace->WaitFor("Design file loaded: \\Kelvor\\Sample Plane\\sample-plane.YVQ", 20000));
  ASSERT_NE(m_replies.WaitFor(1, std::chrono::seconds(15)), nullptr);
  host::ResetInputState();
  SetFocus(frame->m_hWnd);
  bool shown = false;
  ui::testing::CModalScript script(
      {{"run screen", nullptr, [] { ui::testing::CModalScript::Key(VK_MENU); }},
       {"menu", [] { return CConfigMenuDialog::GetOpenMenu() != nullptr; },
        [] { CConfigMenuDialog::GetOpenMenu()->ExecuteDialog(2488); }},
       {"options", [] { return ui::testing::CModalScript::FrontPage<CCoverageOptionsDialog>() != nullptr; },
        [&] {
          shown = true;
          ui::testing::CModalScript::Paint();
          ui::testing::PumpThroughChain();
          ui::testing::CModalScript::Paint();
          host::testing::ExpectScreenMatchesFileWithin(
              std::string(QUENRIX_TESTDATA_DIR) + "/kelvor/coverage/options_from_setup_menu.png",
              host::GetScreen().GetWidth() * host::GetScreen().GetHeight() / 50);
          ui::testing::CModalScript::Key(VK_ESCAPE);
        }},
       {"menu again",
        [] {
          return CConfigMenuDialog::GetOpenMenu() != nullptr &&
                 ui::testing::CModalScript::FrontPage<CCoverageOptionsDialog>() == nullptr;
        },
        [] { CConfigMenuDialog::GetOpenMenu()->GetDialogSheet().EndDialog(IDCANCEL); }}});
  mainframe_testing::PumpUI();
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  EXPECT_TRUE(shown);
  host::ResetInputState();
}

}  // namespace
