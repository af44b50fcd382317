// The valve calibration wizard in the running program: the set-up menu's "Valve Calibration"
// item passes the machine measurement check and opens the valve page over the program (training
// mode, simulated dozer).
#include <gtest/gtest.h>

#include <string>

#include "Kelvor/app/KelvorApp.h"
#include "Kelvor/app/MainFrame.h"
#include "Kelvor/app/testing/AppTestEnvironment.h"
#include "Kelvor/app/testing/FakeMainFrameHost.h"
#include "Kelvor/app/testing/RunningProgramTest.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/dialogs/valves/ValveCalibrationWizard.h"
#include "Kelvor/wizard/ConfigMenuDialog.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/dialogs/ValveLaunchers.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "host/user/UserHost.h"

namespace {

using ui::testing::CModalScript;

// Plays an operator's way from the run screen through the set-up menu to the valve page and back,
// in the running program. Each step of the script has a name, a condition to wait for and an
// action to take once it holds. The valve page step leaves what it found in a string, which is
// compared after the script has ended.
class ValveCalibrationWiringTest : public CRunningProgramTest<CQuietKelvorApp> {
 protected:
  ValveCalibrationWiringTest() : CRunningProgramTest(2) {}
};

TEST_F(ValveCalibrationWiringTest, TheSetupMenuItemOpensTheValvePageWhichChecksTheValveModule) {
  design::testing::CProgramResources resources;
  // A failed ASSERT inside the helper returns only from the helper; this wrapper ends the test as
  // well.
  ASSERT_NO_FATAL_FAILURE(StartOnTheSamplePlane({"-nosplash", "-simdozer"}));
  FocusTheMainWindow();
  std::string seen;
  CModalScript script({{"run screen", nullptr, [] { CModalScript::Key(VK_MENU); }},
                       // The wizard starts only on a fresh machine position status with the measurements
                       // complete: one is given just before the item.
                       {"menu",
                        [] {
                          // There is no menu to run the item on until this is non-null, and the
                          // step's action uses the pointer unchecked.
                          if (!CConfigMenuDialog::GetOpenMenu()) return false;
                          auto status = std::make_shared<CMachinePositionStatus>();
                          status->SetSensorStatus(0, 0);
                          (new CMessage<CMachinePositionStatus>(status))->Publish();
                          // Reading the status back shows that it has arrived and is still young
                          // enough before the item is run.
                          return SubscribeMessage::GetLatest<CMachinePositionStatus>::Get(kPositionStatusMaxAgeMs) !=
                                 nullptr;
                        },
                        [] { CConfigMenuDialog::GetOpenMenu()->ExecuteDialog(1670); }},
                       {"the valve page",
                        [] {
                          // Either outcome ends the wait: a page with its list filled, or a
                          // message box. Waiting for the page alone would leave the script stuck
                          // behind a box.
                          auto* page = CModalScript::FrontPage<valves::CValveCalibrationSelectValveDialog>();
                          return (page && page->GetList().GetCount() > 0) || CModalScript::FrontBox() != nullptr;
                        },
                        [&] {
                          // The box is looked for first because it can stand in front of the page;
                          // its title and text are kept for the comparison at the end.
                          if (CQM_MessageBox* box = CModalScript::FrontBox())
                            seen = "box " + box->GetTitle() + ": " + box->GetMessageText();
                          else
                            seen = "page";
                          // Escape goes to whichever of the two is in front.
                          CModalScript::Key(VK_ESCAPE);
                        }},
                       {"menu again",
                        [] {
                          // An open menu alone does not prove the way back, since it can lie
                          // beneath the page; the page and the box must both be gone before the
                          // menu is ended.
                          return CConfigMenuDialog::GetOpenMenu() != nullptr &&
                                 CModalScript::FrontPage<valves::CValveCalibrationSelectValveDialog>() == nullptr &&
                                 CModalScript::FrontBox() == nullptr;
                        },
                        [] { CConfigMenuDialog::GetOpenMenu()->GetDialogSheet().EndDialog(IDCANCEL); }}});
  mainframe_testing::PumpUI();
  // If the script stuck before the valve page step, the string is still empty and the next check
  // fails too; the step named here is the one to look at.
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  // The simulated dozer has no valve module: the valve page says so and closes.
  EXPECT_EQ(seen, "box Valve Module Error: Check that the valve module is connected and configured.");
  host::ResetInputState();
}

}  // namespace
