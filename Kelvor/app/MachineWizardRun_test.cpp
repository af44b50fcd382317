// The machine configuration wizard as the running program shows it: the whole program on the
// simulated grader, the set-up menu opened from the run screen with a lone Alt, "Machine
// Settings", the wizard's pages stepped through with their soft keys to Finish, and then a start
// of the program on the same data, which comes up with the configuration the wizard stored.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Kelvor/app/KelvorApp.h"
#include "Kelvor/app/MainFrame.h"
#include "Kelvor/app/testing/AnsweredDeviceBoxes.h"
#include "Kelvor/app/testing/AppTestEnvironment.h"
#include "Kelvor/app/testing/FakeMainFrameHost.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/Machine.h"
#include "Kelvor/wizard/ConfigMenuDialog.h"
#include "Kelvor/wizard/ConfigMenuServices.h"
#include "Kelvor/wizard/MachineConfigurationDialogs.h"
#include "Kelvor/wizard/MachineConfigurationWizard.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/threads/TrackedNotificationReplyMessage.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "host/testing/ScreenReference.h"
#include "host/user/UserHost.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/registry/Registry.h"
#include "settings/schema/DimensionsSection.h"
#include "settings/schema/MachineSections.h"
#include "settings/schema/RootSections.h"

namespace {

using ui::testing::CModalScript;
using ui::testing::CScriptStep;

class CWizardRunApp final : public CKelvorApp {
 public:
  void RestartProgram() override { ++m_nRestarts; }
  int m_nRestarts = 0;
  // The restart runs without the simulation switch; no CAN adapter is on the test machine, so
  // its I/O manager opens the frame queue of training mode (no simulated machine is on it).
  bool UsesTrainingCANPort() const override { return true; }

 protected:
  void EndProcess(UINT) override {}
  int ShowMessageBox(const std::string&, const std::string&, const std::string&) override { return IDOK; }
};

// The version line and the live run screen behind the pages differ from run to run.
int Tolerance() { return host::GetScreen().GetWidth() * host::GetScreen().GetHeight() / 50; }

void Look(const std::string& name) {
  CModalScript::Paint();
  ui::testing::PumpThroughChain();
  CModalScript::Paint();
  host::testing::ExpectScreenMatchesFileWithin(
      std::string(QUENRIX_TESTDATA_DIR) + "/kelvor/machinewizard/runscreen/" + name + ".png", Tolerance());
}

CMachineConfigurationPageDialog* FrontWizardPage() {
  auto* page = CModalScript::FrontPage<CMachineConfigurationPageDialog>();
  return page && ::IsWindowVisible(page->GetDialogSheet().m_hWnd) ? page : nullptr;
}

class MachineWizardRunTest : public CAppTestEnvironment<CWizardRunApp> {
 protected:
  void SetUp() override {
    CAppTestEnvironment::SetUp();
    SetControlBoxType(2);  // 480x272
    m_app.reset();
    m_app = std::make_unique<CWizardRunApp>();
  }

  void Start(std::vector<std::string> arguments) {
    m_app->SetArguments(std::move(arguments));
    ASSERT_TRUE(m_app->DoInitInstance());
    SetDeviceResponseMonitorServices(m_pBoxes);
    ASSERT_NE(m_app->GetMainFrame(), nullptr);
    host::ResetInputState();
    SetFocus(m_app->GetMainFrame()->m_hWnd);
  }

  // The program ends as it does on its own and a new one starts on the same settings.
  void Restart(std::vector<std::string> arguments) {
    SetDeviceResponseMonitorServices(nullptr);
    m_app->ExitInstance();
    m_app.reset();
    // What the process's end drops: the posted quit and the shutdown flag.
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    SetShutdownStarted(false);
    m_trace->Clear();
    const size_t replies = m_replies.Count();
    m_app = std::make_unique<CWizardRunApp>();
    Start(std::move(arguments));
    // The start-up design load's hand-over (its two notifications) and start-up's last reply:
    // the program is up and every start-up thread has done its part.
    ASSERT_NE(mainframe_testing::PumpUIUntilRecorded(m_replies, replies + 3, std::chrono::seconds(15)), nullptr);
  }

  std::shared_ptr<CAnsweredDeviceBoxes> m_pBoxes =
      std::make_shared<CAnsweredDeviceBoxes>(MakeProgramDeviceResponseMonitorServices());
  CPublishedMessages<CTrackedNotificationReplyMessage> m_replies;
};

TEST_F(MachineWizardRunTest, TheWizardRunToFinishLeavesAMachineThatStartsWithItsConfiguration) {
  design::testing::CProgramResources resources;
  ASSERT_NO_FATAL_FAILURE(Start({"-nosplash", "-simgrader"}));
  ASSERT_TRUE(m_trace->WaitFor("Design file loaded: \\Kelvor\\Sample Plane\\sample-plane.YVQ", 20000));
  ASSERT_NE(mainframe_testing::PumpUIUntilRecorded(m_replies, 1, std::chrono::seconds(15)), nullptr);
  ASSERT_EQ(m_app->GetRegistryObject()->GetMachineRegKey()->GetByte(regid::Machine::MachineType), 24);

  // The pages the simulated grader (receivers on both masts, a valve module) shows, in order; the name page gets a new
  // name, every page goes on with its forward key (F6), the last one is Finish.
  const std::vector<int> chain = {0, 1, 5, 6, 7, 13, 18, 19, 21, 38, 39};
  std::vector<int> shown;
  std::vector<CScriptStep> steps = {{"run screen", nullptr, [] { CModalScript::Key(VK_MENU); }},
                                    {"menu", [] { return CConfigMenuDialog::GetOpenMenu() != nullptr; },
                                     [] { CConfigMenuDialog::GetOpenMenu()->ExecuteDialog(20226); }},
                                    {"summary",
                                     [] {
                                       auto* summary = CModalScript::FrontPage<CMachineConfigurationSummary>();
                                       return summary && ::IsWindowVisible(summary->GetDialogSheet().m_hWnd);
                                     },
                                     [] { CModalScript::Key(VK_F6); }}};
  for (size_t i = 0; i < chain.size(); ++i) {
    const int index = chain[i];
    steps.push_back({"page " + std::to_string(index),
                     [&shown, i] {
                       CMachineConfigurationPageDialog* page = FrontWizardPage();
                       return page && shown.size() == i && (i == 0 || page->GetIndex() != shown.back());
                     },
                     [&shown, index] {
                       CMachineConfigurationPageDialog* page = FrontWizardPage();
                       shown.push_back(page->GetIndex());
                       if (page->GetIndex() != index) return;  // reported below; the script sticks
                       if (index == 0) {
                         ::SetDlgItemText(page->m_hWnd, CMachineConfigurationPageDialog::kEdit, "ROAD GRADER 7");
                         Look("name_page");
                       }
                       if (index == kFinishPageIndex) Look("finish_page");
                       CModalScript::Key(VK_F6);
                     }});
  }
  steps.push_back({"summary after Finish",
                   [] {
                     auto* summary = CModalScript::FrontPage<CMachineConfigurationSummary>();
                     return summary && !FrontWizardPage() && !summary->GetValues().empty() &&
                            summary->GetValues()[0] == "ROAD GRADER 7";
                   },
                   [] {
                     Look("summary_after_finish");
                     CModalScript::Key(VK_ESCAPE);
                   }});
  steps.push_back({"menu again",
                   [] {
                     return CConfigMenuDialog::GetOpenMenu() != nullptr &&
                            CModalScript::FrontPage<CMachineConfigurationSummary>() == nullptr;
                   },
                   [] { CConfigMenuDialog::GetOpenMenu()->GetDialogSheet().EndDialog(IDCANCEL); }});
  {
    CModalScript script(std::move(steps));
    mainframe_testing::PumpUI();
    EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  }
  EXPECT_EQ(shown, chain);
  EXPECT_TRUE(m_trace->Contains("Machine Configuration Dialog - finished updating system."));
  // The running program was reconfigured with the stored machine.
  CRegistry& registry = *m_app->GetRegistryObject();
  EXPECT_EQ(registry.GetMachineApplicationRegKey()->GetString(regid::MachineApplication::MachineName), "ROAD GRADER 7");
  ASSERT_NE(GetMachine(), nullptr);
  EXPECT_EQ(GetMachine()->m_nMachineType, 24);

  // The simulation switch writes its own machine at every start: the program starts again
  // without it, on the settings the wizard left.
  const BYTE systemType = registry.GetMachineApplicationRegKey()->GetByte(regid::MachineApplication::SystemType);
  const BYTE mounting = registry.GetDimensionsRegKey()->GetByte(regid::Dimensions::MastMountingLocation);
  ASSERT_NO_FATAL_FAILURE(Restart({"-nosplash"}));
  CRegistry& restarted = *m_app->GetRegistryObject();
  EXPECT_EQ(restarted.GetMachineRegKey()->GetByte(regid::Machine::MachineType), 24);
  EXPECT_EQ(restarted.GetMachineApplicationRegKey()->GetString(regid::MachineApplication::MachineName),
            "ROAD GRADER 7");
  EXPECT_EQ(restarted.GetMachineApplicationRegKey()->GetByte(regid::MachineApplication::SystemType), systemType);
  EXPECT_EQ(restarted.GetDimensionsRegKey()->GetByte(regid::Dimensions::MastMountingLocation), mounting);
  ASSERT_NE(GetMachine(), nullptr);
  EXPECT_EQ(GetMachine()->m_nMachineType, 24);
  EXPECT_FALSE(m_trace->Contains("Machine Type: Dozer"));
  // The set-up menu's restart (a restored language) is the program's own.
  GetConfigMenuServices().RestartProgram();
  EXPECT_EQ(m_app->m_nRestarts, 1);
  host::ResetInputState();
}

// The dozer made a grader in the wizard while the plane is loaded: the new machine type unloads
// the design, and the operator is told which one went and what to do.
TEST_F(MachineWizardRunTest, AChangeOfMachineTypeSaysThatTheDesignWasUnloaded) {
  design::testing::CProgramResources resources;
  ASSERT_NO_FATAL_FAILURE(Start({"-nosplash", "-simdozer"}));
  ASSERT_TRUE(m_trace->WaitFor("Design file loaded: \\Kelvor\\Sample Plane\\sample-plane.YVQ", 20000));
  ASSERT_NE(mainframe_testing::PumpUIUntilRecorded(m_replies, 1, std::chrono::seconds(15)), nullptr);
  ASSERT_EQ(GetDesignFolderName(false), "Sample Plane");

  CMachineConfigurationWizard wizard(GetConfigMenuServices());
  wizard.Run();  // no pages shown: the record of the machine that runs is loaded
  wizard.Record().m_nMachineType = 24;
  std::string title, text;
  const auto box = [] { return dynamic_cast<CQM_MessageBox*>(CWnd::FromHandlePermanent(::GetActiveWindow())); };
  CModalScript script({{"box", [&] { return box() != nullptr; },
                        [&] {
                          title = box()->GetTitle();
                          text = box()->GetMessageText();
                          CModalScript::Key(VK_RETURN);
                        }}});
  ASSERT_TRUE(wizard.ApplyWizardResult());
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  EXPECT_EQ(title, "Design Unloaded");
  EXPECT_EQ(text, "The machine type has changed, so the design Sample Plane was unloaded.");
  EXPECT_TRUE(m_trace->Contains("the machine type changed: design Sample Plane unloaded"));
  host::ResetInputState();
}

}  // namespace
