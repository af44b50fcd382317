// The diagnostics screens in the running program: the set-up menu's "Diagnostics" item opens the
// device list over the program (training mode, simulated dozer), which shows the training
// machine's receivers as the I/O manager's handlers report them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kelvor/app/testing/AppTestEnvironment.h"
#include "Kelvor/app/testing/FakeMainFrameHost.h"
#include "Kelvor/app/testing/RunningProgramTest.h"
#include "Kelvor/dialogs/diagnostics/DiagnosticsDialog.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/wizard/ConfigMenuDialog.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "host/user/UserHost.h"

namespace {

using diagnostics::CDiagnosticsDialog;
using ui::testing::CModalScript;

class DiagnosticsWiringTest : public CRunningProgramTest<CQuietKelvorApp> {
 protected:
  DiagnosticsWiringTest() : CRunningProgramTest(2) {}  // 480x272
};

std::vector<std::string> DeviceNames() {
  std::vector<std::string> names;
  CListBox& list = CModalScript::FrontPage<CDiagnosticsDialog>()->GetList();
  for (int i = 0; i < list.GetCount(); ++i) {
    CString text;
    list.GetText(i, text);
    const std::string line(text);
    names.push_back(line.substr(0, line.find('\t')));
  }
  return names;
}

TEST_F(DiagnosticsWiringTest, TheSetupMenuOpensTheDeviceListOfTheTrainingMachine) {
  design::testing::CProgramResources resources;
  ASSERT_NO_FATAL_FAILURE(StartOnTheSamplePlane({"-nosplash", "-simdozer"}));
  FocusTheMainWindow();
  std::vector<std::string> names;
  std::string recheckCaption;
  CModalScript script(
      {{"run screen", nullptr, [] { CModalScript::Key(VK_MENU); }},
       {"menu", [] { return CConfigMenuDialog::GetOpenMenu() != nullptr; },
        [] { CConfigMenuDialog::GetOpenMenu()->ExecuteDialog(20070); }},
       {"device list", [] { return CModalScript::FrontPage<CDiagnosticsDialog>() != nullptr; },
        [&] {
          ui::testing::PumpThroughChain();
          names = DeviceNames();
          recheckCaption = CModalScript::SoftkeyCaption(5);
          CModalScript::Key(VK_ESCAPE);
        }},
       {"menu at the end", [] { return CConfigMenuDialog::GetOpenMenu() != nullptr && !CDiagnosticsDialog::IsOpen(); },
        [] { CConfigMenuDialog::GetOpenMenu()->GetDialogSheet().EndDialog(IDCANCEL); }}});
  mainframe_testing::PumpUI();
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  // The training dozer's two receivers are its devices; no configuration leaves another present.
  ASSERT_EQ(names.size(), 3u) << ::testing::PrintToString(names);
  EXPECT_EQ(names[0].rfind("---Required", 0), 0u);
  EXPECT_EQ(names[1], "KJ205 - Left");
  EXPECT_EQ(names[2], "KJ205 - Right");
  EXPECT_EQ(recheckCaption, "Recheck");
  host::ResetInputState();
}

}  // namespace
