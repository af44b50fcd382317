// The office synchronisation in the running program: the set-up menu's "Synchronize Now" opens
// the progress dialog, whose Start reaches the program's FTP manager (its status comes back into
// the dialog) and whose Stop ends the run; "Quenrix Orvanet Settings" opens the log-in settings and
// "Modem Settings" the modem wizard.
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
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/sync/ModemWizard.h"
#include "Kelvor/sync/SyncDialogs.h"
#include "Kelvor/wizard/ConfigMenuDialog.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "host/user/UserHost.h"

namespace {

using ui::testing::CModalScript;

class OfficeSyncWiringTest : public CRunningProgramTest<CQuietKelvorApp> {
 protected:
  OfficeSyncWiringTest() : CRunningProgramTest(2) {}  // 480x272
};

std::string StatusText() {
  CFTPSyncProgressDialog* dialog = CModalScript::FrontPage<CFTPSyncProgressDialog>();
  return dialog ? dialog->GetStatusText() : std::string();
}

TEST_F(OfficeSyncWiringTest, TheMenuItemsOpenTheDialogsAndStartReachesTheManager) {
  design::testing::CProgramResources resources;
  ASSERT_NO_FATAL_FAILURE(StartOnTheSamplePlane({"-nosplash", "-simdozer"}));
  FocusTheMainWindow();
  std::string started;
  std::string modemShown;
  ui::testing::CModalScript script(
      {{"run screen", nullptr, [] { CModalScript::Key(VK_MENU); }},
       {"menu", [] { return CConfigMenuDialog::GetOpenMenu() != nullptr; },
        [] { CConfigMenuDialog::GetOpenMenu()->ExecuteDialog(5000); }},
       {"progress", [] { return CModalScript::FrontPage<CFTPSyncProgressDialog>() != nullptr; },
        [] {
          EXPECT_EQ(CModalScript::SoftkeyCaption(0), "Start");
          CModalScript::Key(VK_F1);
        }},
       // The manager's first status of the run, back through the bus into the dialog.
       {"started", [] { return !StatusText().empty(); },
        [&] {
          started = StatusText();
          CModalScript::Key(VK_F2);
        }},
       {"stopped", [] { return StatusText().empty(); }, [] { CModalScript::Key(VK_ESCAPE); }},
       {"menu again",
        [] {
          return CConfigMenuDialog::GetOpenMenu() != nullptr &&
                 CModalScript::FrontPage<CFTPSyncProgressDialog>() == nullptr;
        },
        [] { CConfigMenuDialog::GetOpenMenu()->ExecuteDialog(5001); }},
       {"settings", [] { return CModalScript::FrontPage<CFTPSyncConfigDialog>() != nullptr; },
        [] { CModalScript::Key(VK_ESCAPE); }},
       {"menu before the modem",
        [] {
          return CConfigMenuDialog::GetOpenMenu() != nullptr &&
                 CModalScript::FrontPage<CFTPSyncConfigDialog>() == nullptr;
        },
        [] { CConfigMenuDialog::GetOpenMenu()->ExecuteDialog(5442); }},
       // The modem wizard's first page, or its box when the unit has no service provider list.
       {"modem",
        [] { return CModalScript::FrontPage<modem::CCustomPage>() != nullptr || CModalScript::FrontBox() != nullptr; },
        [&] {
          modemShown = CModalScript::FrontBox() ? "box" : "wizard";
          CModalScript::Key(CModalScript::FrontBox() ? VK_RETURN : VK_ESCAPE);
        }},
       {"menu last",
        [] {
          return CConfigMenuDialog::GetOpenMenu() != nullptr &&
                 CModalScript::FrontPage<modem::CCustomPage>() == nullptr && CModalScript::FrontBox() == nullptr;
        },
        [] { CConfigMenuDialog::GetOpenMenu()->GetDialogSheet().EndDialog(IDCANCEL); }}});
  mainframe_testing::PumpUI();
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  EXPECT_EQ(started, "Checking internet connection");
  EXPECT_FALSE(modemShown.empty());
  host::ResetInputState();
}

}  // namespace
