// The map recording options in the running program: the set-up menu's "Map Recording" item,
// opened from the run screen, shows the map recording dialog, whose first key opens the options
// over the program (training mode, simulated dozer, small control box).
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "Kelvor/app/KelvorApp.h"
#include "Kelvor/app/MainFrame.h"
#include "Kelvor/app/NeighbourServices.h"
#include "Kelvor/app/testing/AppTestEnvironment.h"
#include "Kelvor/app/testing/FakeMainFrameHost.h"
#include "Kelvor/app/testing/RunningProgramTest.h"
#include "Kelvor/coverage/CoverageOptionsDialog.h"
#include "Kelvor/dialogs/preferences/MapRecordingDialog.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/wizard/ConfigMenuDialog.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "host/testing/ScreenReference.h"
#include "host/user/UserHost.h"

namespace {

// Works through a chain of nested modal dialogs, menu, map recording, options, and back out the
// same way, with a script that acts from inside their message loops.
class CoverageOptionsWiringTest : public CRunningProgramTest<CQuietKelvorApp> {
 protected:
  CoverageOptionsWiringTest() : CRunningProgramTest(2) {}  // 480x272
};

TEST_F(CoverageOptionsWiringTest, TheMapRecordingItemOpensTheDialogWhoseFirstKeyOpensTheOptions) {
  design::testing::CProgramResources resources;
  // Without a running program the script below would have nothing to act on, so a fatal failure in
  // the start ends the test here.
  ASSERT_NO_FATAL_FAILURE(StartOnTheSamplePlane({"-nosplash", "-simdozer"}));
  FocusTheMainWindow();
  // Set only within the options step, as separate proof that this dialog really came to the front.
  bool shown = false;
  // Created before the pumping starts, because the modal dialogs block the test body. Each step
  // has a name, a condition to wait for and an action; the first has no condition.
  ui::testing::CModalScript script(
      {{"run screen", nullptr, [] { ui::testing::CModalScript::Key(VK_MENU); }},
       {"menu", [] { return CConfigMenuDialog::GetOpenMenu() != nullptr; },
        [] { CConfigMenuDialog::GetOpenMenu()->ExecuteDialog(2488); }},
       {"map recording",
        [] {
          // Waits for the softkey's caption as well as the page, since F1 has its meaning only
          // once that key is set up.
          return ui::testing::CModalScript::FrontPage<preferences::CCoverageDialog>() != nullptr &&
                 !ui::testing::CModalScript::SoftkeyCaption(preferences::CCoverageDialog::kOptionsKey).empty();
        },
        [] { ui::testing::CModalScript::Key(VK_F1); }},
       {"options", [] { return ui::testing::CModalScript::FrontPage<CCoverageOptionsDialog>() != nullptr; },
        [&] {
          shown = true;
          ui::testing::CModalScript::Paint();
          ui::testing::PumpThroughChain();
          ui::testing::CModalScript::Paint();
          // Allows a fiftieth of the screen to differ: 480 * 272 / 50 gives 2611 pixels.
          host::testing::ExpectScreenMatchesFileWithin(
              std::string(QUENRIX_TESTDATA_DIR) + "/kelvor/coverage/options_from_setup_menu.png",
              host::GetScreen().GetWidth() * host::GetScreen().GetHeight() / 50);
          ui::testing::CModalScript::Key(VK_ESCAPE);
        }},
       {"map recording again",
        [] {
          // Escape must have closed the options and uncovered the dialog beneath; checking both
          // keeps the next Escape from hitting the wrong one.
          return ui::testing::CModalScript::FrontPage<CCoverageOptionsDialog>() == nullptr &&
                 ui::testing::CModalScript::FrontPage<preferences::CCoverageDialog>() != nullptr;
        },
        [] { ui::testing::CModalScript::Key(VK_ESCAPE); }},
       {"menu again",
        [] {
          // The menu stays open underneath all along, so the absence of the map recording page is
          // what marks the return to it.
          return CConfigMenuDialog::GetOpenMenu() != nullptr &&
                 ui::testing::CModalScript::FrontPage<preferences::CCoverageDialog>() == nullptr;
        },
        [] { CConfigMenuDialog::GetOpenMenu()->GetDialogSheet().EndDialog(IDCANCEL); }}});
  // The whole script runs within this call; it returns after the menu is ended.
  mainframe_testing::PumpUI();
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  EXPECT_TRUE(shown);
  // Clears the input state left by the injected keys before other tests run.
  host::ResetInputState();
}

}  // namespace
