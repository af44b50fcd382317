// The bucket dialogs as the running program reaches them: the whole program in training mode on
// the simulated excavator, the set-up menu opened from the run screen with a lone Alt, and from
// its items the bucket selection (which runs the wizard for the first bucket), the bucket focus
// and the flash data download. Every valve command published meanwhile is watched: the pages ask
// the operator to move the bucket and never drive a valve themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Kelvor/app/KelvorApp.h"
#include "Kelvor/app/MainFrame.h"
#include "Kelvor/app/NeighbourServices.h"
#include "Kelvor/app/SharedQueries.h"
#include "Kelvor/app/testing/AnsweredDeviceBoxes.h"
#include "Kelvor/app/testing/AppTestEnvironment.h"
#include "Kelvor/app/testing/FakeMainFrameHost.h"
#include "Kelvor/app/testing/RunningProgramTest.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/wizard/BucketDialogs.h"
#include "Kelvor/wizard/BucketWizard.h"
#include "Kelvor/wizard/BucketWizardDialogs.h"
#include "Kelvor/wizard/ConfigMenuDialog.h"
#include "Kelvor/wizard/testing/BucketWizardResources.h"
#include "Kelvor/wizard/testing/ConfigMenuResources.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/threads/TrackedNotificationReplyMessage.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "devices/framework/ValveDriveContainer.h"
#include "host/user/UserHost.h"
#include "settings/KeySet.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"

namespace {

using ui::testing::CModalScript;

class CBucketProgramApp final : public CKelvorApp {
 protected:
  void EndProcess(UINT) override {}
  int ShowMessageBox(const std::string&, const std::string&, const std::string&) override { return IDOK; }
};

// The menu's and the bucket dialogs' templates with the program's strings and pictures.
class CMenuAndBucketResources {
 public:
  CMenuAndBucketResources() {
    std::vector<host::CDialogTemplate> templates = wizard::testing::BucketWizardTemplates();
    templates.push_back(wizard::testing::ConfigMenuTemplate());
    host::SetCurrentResourceModule(ui::testing::MakeResourceModule(runscreen::testing::ReadProgramStrings(), templates,
                                                                   runscreen::testing::ReadProgramBitmaps()));
  }
  ~CMenuAndBucketResources() { host::SetCurrentResourceModule(nullptr); }
  CMenuAndBucketResources(const CMenuAndBucketResources&) = delete;
  CMenuAndBucketResources& operator=(const CMenuAndBucketResources&) = delete;
};

CBucketWizardPageDialog* FrontPage(int page) {
  auto* front = CModalScript::FrontPage<CBucketWizardPageDialog>();
  return front && front->GetPage() == page ? front : nullptr;
}

bool Lists(const std::vector<SConfigMenuItem>& items, DWORD command) {
  return std::any_of(items.begin(), items.end(),
                     [command](const SConfigMenuItem& i) { return i.m_dwCommand == command; });
}

class BucketWizardProgramTest : public CRunningProgramTest<CBucketProgramApp> {
 protected:
  BucketWizardProgramTest() : CRunningProgramTest(3) {}  // 800x480

  void Start() {
    ASSERT_NO_FATAL_FAILURE(StartOnTheSamplePlane({"-nosplash", "-simexcavator"}));
    FocusTheMainWindow();
  }
};

TEST_F(BucketWizardProgramTest, TheMenuReachesTheBucketDialogsAndNoValveIsDriven) {
  ASSERT_NO_FATAL_FAILURE(Start());
  CMenuAndBucketResources resources;
  store::DeleteKeys(store::GetAppSettings(), "Machine.Dimensions.Hex.Buckets", nullptr);
  SetCurrentBucketName("", nullptr);
  m_app->GetRegistryObject()->GetCommonApplicationRegKey()->SetULong(regid::CommonApplication::EnableDeveloperMenu,
                                                                     GetDeveloperAccessCode(), eLogNever);
  CPublishedMessages<CValveDriveContainer> valves;
  bool listed = false;
  bool secondModeWhileMeasuring = false, normalModeAfterBack = false;
  std::string flashRefusal;
  CModalScript script(
      {{"run screen", nullptr, [] { CModalScript::Key(VK_MENU); }},
       {"menu", [] { return CConfigMenuDialog::GetOpenMenu() != nullptr; },
        [&] {
          CConfigMenuDialog* menu = CConfigMenuDialog::GetOpenMenu();
          // "Create Bucket" on the configuration page; the focus item is listed on 2D systems only.
          listed = Lists(menu->GetShownItems(), 4341);
          menu->ExecuteDialog(4341);  // the selection, from inside which the next steps run
          menu->ExecuteDialog(4294);
          menu->ExecuteDialog(23);
          menu->GetDialogSheet().EndDialog(IDCANCEL);
        }},
       // No bucket yet: the selection runs the wizard for the first one at once.
       {"first bucket warning", [] { return FrontPage(0) != nullptr; }, [] { CModalScript::Key(VK_RETURN); }},
       {"name", [] { return FrontPage(1) != nullptr; }, [] { CModalScript::Key(VK_RETURN); }},
       // A tilt mechanism on the bucket: the dimensions page measures, over the main window's
       // display area in its second mode; Back puts the normal mode back.
       {"tilt mechanism on the bucket", [] { return FrontPage(2) != nullptr; },
        [] {
          ::SendDlgItemMessage(FrontPage(2)->m_hWnd, CBucketWizardPageDialog::kList, LB_SETCURSEL, 1, 0);
          CModalScript::Key(VK_RETURN);
        }},
       {"measured dimensions", [] { return FrontPage(4) != nullptr; },
        [&] {
          secondModeWhileMeasuring = m_pFrame->IsChildControlInSecondMode();
          CModalScript::Key(VK_F5);
        }},
       {"tilt mechanism", [] { return FrontPage(2) != nullptr; },
        [&] {
          normalModeAfterBack = !m_pFrame->IsChildControlInSecondMode();
          HWND list = ::GetDlgItem(FrontPage(2)->m_hWnd, CBucketWizardPageDialog::kList);
          ::SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(::SendMessage(list, LB_GETCOUNT, 0, 0) - 1), 0);
          CModalScript::Key(VK_RETURN);
        }},
       {"dimensions", [] { return FrontPage(4) != nullptr; }, [] { CModalScript::Key(VK_RETURN); }},
       {"finished", [] { return FrontPage(10) != nullptr; }, [] { CModalScript::Key(VK_RETURN); }},
       {"focus", [] { return CModalScript::FrontPage<CBucketFocusDialog>() != nullptr; },
        [] {
          CModalScript::FrontPage<CBucketFocusDialog>()->GetList().GetListBox().SetCurSel(2);
          CModalScript::Key(VK_RETURN);
        }},
       // The simulated excavator has no cab rotation sensor: the download says why it does not open.
       {"flash download refused", [] { return CModalScript::FrontBox() != nullptr; },
        [&] {
          flashRefusal = CModalScript::FrontBox()->GetMessageText();
          CModalScript::Key(VK_RETURN);
        }}});
  mainframe_testing::PumpUI();
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  EXPECT_TRUE(listed);
  EXPECT_TRUE(secondModeWhileMeasuring);
  EXPECT_TRUE(normalModeAfterBack);
  // The calculators' bucket is the one the wizard made.
  EXPECT_EQ(GetCurrentExcavatorBucket().GetName(), "BUCKET01");
  EXPECT_EQ(ReadByte(ESection::eNavigation, regid::Navigation::BladeFocus), 1);
  EXPECT_FALSE(flashRefusal.empty());
  for (const auto& command : valves.All())
    for (int i = 0; i < command->GetCount(); ++i) EXPECT_EQ(command->GetEntry(i).m_nDrive, 0) << "valve " << i;
  host::ResetInputState();
}

}  // namespace
