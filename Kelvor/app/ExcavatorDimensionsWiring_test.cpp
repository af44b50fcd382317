// The excavator's dimensions in the running program (training mode, simulated excavator): the
// set-up menu's dimensions item opens the machine dimensions list, whose Arm/Body Measurements
// item opens the sheet; the machine width and boom pin height entered on its body page are stored
// and announced once.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "Kelvor/app/testing/FakeMainFrameHost.h"
#include "Kelvor/app/testing/RunningProgramTest.h"
#include "Kelvor/dialogs/excavator/MachineDimensionsDialog.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/wizard/ConfigMenuDialog.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/ui/entries/PropertySheet.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "host/user/UserHost.h"

namespace {

using excavator::CMachineDimensionsDialog;
using ui::testing::CModalScript;
using CPage = UI::CPropertySheet::CPage;
using CChange = CSimpleMessage<EConfigurationChange, unsigned int>;

class ExcavatorDimensionsWiringTest : public CRunningProgramTest<CQuietKelvorApp> {
 protected:
  ExcavatorDimensionsWiringTest() : CRunningProgramTest(3) {}  // 800x480
};

TEST_F(ExcavatorDimensionsWiringTest, TheMenuOpensTheArmBodySheetAndItsBodyPageStoresTheDimensions) {
  design::testing::CProgramResources resources;
  ASSERT_NO_FATAL_FAILURE(StartOnTheSamplePlane({"-nosplash", "-simexcavator"}));
  FocusTheMainWindow();
  CPublishedMessages<CChange> changes;
  bool sheet = false, listAgain = false;
  CModalScript script(
      {{"run screen", nullptr, [] { CModalScript::Key(VK_MENU); }},
       {"menu", [] { return CConfigMenuDialog::GetOpenMenu() != nullptr; },
        [] { CConfigMenuDialog::GetOpenMenu()->ExecuteDialog(20306); }},
       {"dimensions list", [] { return CModalScript::FrontPage<CMachineDimensionsDialog>() != nullptr; },
        [] {
          CListBox& list = CModalScript::FrontPage<CMachineDimensionsDialog>()->GetList();
          for (int i = 0; i < list.GetCount(); ++i)
            if (list.GetItemData(i) == excavator::eArmBody) list.SetCurSel(i);
          CModalScript::Key(VK_RETURN);
        }},
       {"arm/body sheet",
        [] { return CModalScript::FrontPage<CPage>() && ::IsWindowVisible(CModalScript::FrontSheet()->m_hWnd); },
        [&] {
          sheet = true;
          // The body page is the one with the machine width.
          CQM_SoftkeyPropertySheet* shown = CModalScript::FrontSheet();
          for (int i = 0; i < shown->GetPageCount(); ++i) {
            shown->SetActivePage(i);
            ui::testing::PumpThroughChain();
            CPage* page = CModalScript::FrontPage<CPage>();
            if (page && page->GetDlgItem(594)) break;
          }
          CPage* body = CModalScript::FrontPage<CPage>();
          ASSERT_TRUE(body && body->GetDlgItem(594));
          body->GetDlgItem(594)->SetWindowText("2.9");
          body->GetDlgItem(611)->SetWindowText("1.7");
          CModalScript::Key(VK_RETURN);
        }},
       {"list again", [&] { return sheet && CModalScript::FrontPage<CMachineDimensionsDialog>() != nullptr; },
        [&] {
          listAgain = true;
          CModalScript::Key(VK_ESCAPE);
        }},
       {"menu at the end",
        [&] {
          return listAgain && !CModalScript::FrontPage<CMachineDimensionsDialog>() && CConfigMenuDialog::GetOpenMenu();
        },
        [] { CConfigMenuDialog::GetOpenMenu()->GetDialogSheet().EndDialog(IDCANCEL); }}});
  mainframe_testing::PumpUI();
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  EXPECT_DOUBLE_EQ(ReadStoreDouble("Machine.Dimensions.Hex.MachineWidth"), 2.9);
  EXPECT_DOUBLE_EQ(ReadStoreDouble("Machine.Dimensions.Hex.BoomPivotHeight_BC"), 1.7);
  size_t measurementChanges = 0;
  for (const CChange& change : changes.Messages())
    if (change.GetEvent() == static_cast<EConfigurationChange>(1)) ++measurementChanges;
  EXPECT_EQ(measurementChanges, 1u);
  host::ResetInputState();
}

}  // namespace
