// The radio screens in the running program: the set-up menu's "Control Box's Radio Port", "GPS
// Radio Port" and "Machine Radio" items open them over the program (training mode, simulated
// dozer, small control box, the program's own resources); with the developer menu open, its
// "Load/Save Scratchpad" item opens the scratchpad files.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "Kelvor/app/KelvorApp.h"
#include "Kelvor/app/MainFrame.h"
#include "Kelvor/app/NeighbourServices.h"
#include "Kelvor/app/SharedQueries.h"
#include "Kelvor/app/testing/AppTestEnvironment.h"
#include "Kelvor/app/testing/FakeMainFrameHost.h"
#include "Kelvor/app/testing/RunningProgramTest.h"
#include "Kelvor/dialogs/developer/LoadScratchPadDialog.h"
#include "Kelvor/dialogs/radio/MachineRadioSettingsDialog.h"
#include "Kelvor/dialogs/radio/RadioPortDialogs.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/wizard/ConfigMenuDialog.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "host/testing/ScreenReference.h"
#include "host/user/UserHost.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"

namespace {

using ui::testing::CModalScript;

// Each test here drives the program through its real message loops rather than calling the dialogs
// directly, so a screen is reached only if the menu's item is connected to it.
class RadioScreensWiringTest : public CRunningProgramTest<CQuietKelvorApp> {
 protected:
  RadioScreensWiringTest() : CRunningProgramTest(2) {}  // 480x272
};

// The script follows one chain: Alt opens the menu, each menu step opens one screen by its item
// number, and that screen's step reads the caption and closes it again. The steps depend on each
// other, so a screen that does not open holds up everything after it.
TEST_F(RadioScreensWiringTest, TheSetupMenuItemsOpenTheRadioScreens) {
  design::testing::CProgramResources resources;
  ASSERT_NO_FATAL_FAILURE(StartOnTheSamplePlane({"-nosplash", "-simdozer"}));
  FocusTheMainWindow();
  // An open menu is not enough of a condition, because the menu stays open beneath the screen it
  // has opened. The next item may be run only once none of the four pages is in front.
  const auto menuAlone = [] {
    return CConfigMenuDialog::GetOpenMenu() != nullptr &&
           CModalScript::FrontPage<CControlBoxRadioSettingsDialog>() == nullptr &&
           CModalScript::FrontPage<CRadioSettingsDialog>() == nullptr &&
           CModalScript::FrontPage<CMachineRadioSettingsDialog>() == nullptr &&
           CModalScript::FrontPage<developer::CLoadScratchPadDialog>() == nullptr;
  };
  // This is stored before the script starts, because the last item the script runs, number 9,
  // belongs to the developer menu.
  m_app->GetRegistryObject()->GetCommonApplicationRegKey()->SetULong(regid::CommonApplication::EnableDeveloperMenu,
                                                                     GetDeveloperAccessCode(), eLogNever);
  // The steps fill these by reference, so they are declared before the script and outlive it. A
  // step that never runs leaves its string empty, and the comparison at the end then fails.
  std::string controlBoxCaption, receiverCaption, machineRadioCaption, scratchPadCaption;
  // Each step holds a name for failure messages, a condition to wait for and an action. The first
  // has no condition, since nothing needs to be open before Alt is pressed.
  CModalScript script(
      {{"run screen", nullptr, [] { CModalScript::Key(VK_MENU); }},
       {"menu", [] { return CConfigMenuDialog::GetOpenMenu() != nullptr; },
        [] { CConfigMenuDialog::GetOpenMenu()->ExecuteDialog(1396); }},
       {"control box's port", [] { return CModalScript::FrontPage<CControlBoxRadioSettingsDialog>() != nullptr; },
        [&] {
          // The screen is painted, waiting messages are handled, and it is painted again, so that
          // changes made by those messages are in the picture compared.
          CModalScript::Paint();
          ui::testing::PumpThroughChain();
          CModalScript::Paint();
          // The allowance is a fiftieth of the screen's pixels: at 480x272 that is 130560 / 50 =
          // 2611.
          host::testing::ExpectScreenMatchesFileWithin(
              std::string(QUENRIX_TESTDATA_DIR) + "/kelvor/dialogs/control_box_radio_port_from_setup_menu.png",
              host::GetScreen().GetWidth() * host::GetScreen().GetHeight() / 50);
          char caption[64] = {};
          ::GetWindowText(CModalScript::FrontSheet()->m_hWnd, caption, sizeof caption);
          controlBoxCaption = caption;
          // Closing the sheet makes menuAlone true again, which lets the next step start. The
          // caption has to be copied before this.
          CModalScript::Key(VK_ESCAPE);
        }},
       {"menu again", menuAlone, [] { CConfigMenuDialog::GetOpenMenu()->ExecuteDialog(2340); }},
       {"GPS radio port", [] { return CModalScript::FrontPage<CRadioSettingsDialog>() != nullptr; },
        [&] {
          char caption[64] = {};
          ::GetWindowText(CModalScript::FrontSheet()->m_hWnd, caption, sizeof caption);
          receiverCaption = caption;
          CModalScript::Key(VK_ESCAPE);
        }},
       {"menu for the machine radio", menuAlone, [] { CConfigMenuDialog::GetOpenMenu()->ExecuteDialog(2982); }},
       {"machine radio", [] { return CModalScript::FrontPage<CMachineRadioSettingsDialog>() != nullptr; },
        [&] {
          char caption[64] = {};
          ::GetWindowText(CModalScript::FrontSheet()->m_hWnd, caption, sizeof caption);
          machineRadioCaption = caption;
          CModalScript::Key(VK_ESCAPE);
        }},
       {"menu for the scratchpad", menuAlone, [] { CConfigMenuDialog::GetOpenMenu()->ExecuteDialog(9); }},
       {"scratchpad files", [] { return CModalScript::FrontPage<developer::CLoadScratchPadDialog>() != nullptr; },
        [&] {
          char caption[64] = {};
          ::GetWindowText(CModalScript::FrontSheet()->m_hWnd, caption, sizeof caption);
          scratchPadCaption = caption;
          CModalScript::Key(VK_ESCAPE);
        }},
       {"menu at the end", menuAlone, [] { CConfigMenuDialog::GetOpenMenu()->GetDialogSheet().EndDialog(IDCANCEL); }}});
  mainframe_testing::PumpUI();
  // This check does not stop the test, so the captions below still show how far the script got.
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  EXPECT_EQ(controlBoxCaption, "Control Box's Radio Port");
  EXPECT_EQ(receiverCaption, "GPS Radio Port");
  EXPECT_EQ(machineRadioCaption, "Machine Radio Configuration");
  EXPECT_EQ(scratchPadCaption, "Scratchpad Management");
  // The script sent Alt and Escape through the host's input state, which is reset here so that no
  // key carries over.
  host::ResetInputState();
}

}  // namespace
