// The service tools of the configuration menu in the running program (training mode, simulated
// dozer): "Parameter Editing" lists the present devices and queries the chosen one, answered by
// the I/O manager, and "Tindrell Settings" opens the control engine's settings (or says that the
// engine has none yet).
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "Kelvor/app/testing/FakeMainFrameHost.h"
#include "Kelvor/app/testing/RunningProgramTest.h"
#include "Kelvor/dialogs/service/ParamEditDialogs.h"
#include "Kelvor/dialogs/service/TindrellSettingsDialog.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/wizard/ConfigMenuDialog.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "host/user/UserHost.h"

namespace {

using service::CDeviceParamEditDlg;
using service::CParamEditSelectDeviceDlg;
using service::CTindrellSettingsDialog;
using ui::testing::CModalScript;

class ServiceToolsWiringTest : public CRunningProgramTest<CQuietKelvorApp> {
 protected:
  ServiceToolsWiringTest() : CRunningProgramTest(3) {}  // 800x480
};

// Reads the value field of the query page, which must be in front; the calling step's condition
// has just established that. The zeroed buffer gives an empty string if nothing is copied, and
// longer text is cut to 63 characters.
std::string ValueText() {
  char text[64] = {};
  ::GetDlgItemText(CModalScript::FrontPage<CDeviceParamEditDlg>()->m_hWnd, CDeviceParamEditDlg::kValue, text,
                   sizeof text);
  return text;
}

// The script drives the modal dialogs while PumpUI runs: each step has a name, a condition to wait
// for (none for the first) and an action. The actions leave their findings in locals captured by
// reference, which are checked after the pumping ends.
TEST_F(ServiceToolsWiringTest, TheMenuQueriesADeviceThroughTheIOManagerAndOpensTheEngineSettings) {
  design::testing::CProgramResources resources;
  CPublishedMessages<CParamEditQueryResponse> responses;
  ASSERT_NO_FATAL_FAILURE(StartOnTheSamplePlane({"-nosplash", "-simdozer"}));
  FocusTheMainWindow();
  // -1 means the step never ran, so the check for more than 0 devices also fails when the list was
  // not reached.
  int devices = -1;
  bool queried = false, listLeft = false, engineSeen = false;
  int engineRows = -1;
  std::string answer;
  const auto query = [] { return CModalScript::FrontPage<CDeviceParamEditDlg>(); };
  const auto list = [] { return CModalScript::FrontPage<CParamEditSelectDeviceDlg>(); };
  // Either outcome lets the script go on: the settings dialog or the message box.
  const auto engine = [] {
    return CModalScript::FrontPage<CTindrellSettingsDialog>() != nullptr || CModalScript::IsBoxUp(" ");
  };
  CModalScript script({{"run screen", nullptr, [] { CModalScript::Key(VK_MENU); }},
                       {"menu", [] { return CConfigMenuDialog::GetOpenMenu() != nullptr; },
                        [] { CConfigMenuDialog::GetOpenMenu()->ExecuteDialog(22); }},
                       {"the devices", [&] { return list() && ::IsWindowVisible(CModalScript::FrontSheet()->m_hWnd); },
                        [&] {
                          // Counted before Enter, which leaves the list for the query page.
                          devices = static_cast<int>(::SendMessage(
                              ::GetDlgItem(list()->m_hWnd, CParamEditSelectDeviceDlg::kList), LB_GETCOUNT, 0, 0));
                          CModalScript::Key(VK_RETURN);
                        }},
                       {"the query", [&] { return query() != nullptr; },
                        [&] {
                          ::SetWindowText(::GetDlgItem(query()->m_hWnd, CDeviceParamEditDlg::kParameter), "12");
                          query()->SoftkeyPressed(CDeviceParamEditDlg::kQueryKey);
                          // Read straight after the key press: were no query outstanding, queried
                          // would stay false and the script would stick at the next step, "the
                          // answer".
                          queried = query()->IsQueryOutstanding();
                        }},
                       {"the answer", [&] { return queried && query() && !query()->IsQueryOutstanding(); },
                        [&] {
                          // Copied before Escape closes the page that holds the text.
                          answer = ValueText();
                          CModalScript::Key(VK_ESCAPE);
                        }},
                       {"the devices again", [&] { return !answer.empty() && !query() && list(); },
                        [&] {
                          // The next step waits for this flag and for the list to be gone, so the
                          // second menu command is not sent while the list is still up.
                          listLeft = true;
                          CModalScript::Key(VK_ESCAPE);
                        }},
                       {"menu again", [&] { return listLeft && !list() && CConfigMenuDialog::GetOpenMenu(); },
                        [] { CConfigMenuDialog::GetOpenMenu()->ExecuteDialog(4461); }},
                       {"the engine settings", engine,
                        [&] {
                          engineSeen = true;
                          // If the box came up instead, engineRows stays -1: the script still
                          // finishes, but the row check at the end fails.
                          if (auto* dialog = CModalScript::FrontPage<CTindrellSettingsDialog>())
                            engineRows = dialog->GetEntry().GetRowCount();
                          CModalScript::Key(CModalScript::IsBoxUp(" ") ? VK_RETURN : VK_ESCAPE);
                        }},
                       {"menu at the end", [&] { return engineSeen && !engine() && CConfigMenuDialog::GetOpenMenu(); },
                        [] { CConfigMenuDialog::GetOpenMenu()->GetDialogSheet().EndDialog(IDCANCEL); }}});
  mainframe_testing::PumpUI();
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  EXPECT_GT(devices, 0);
  // No handler of the simulated machine reads parameters: the I/O manager says so, and the dialog
  // says it in words.
  EXPECT_EQ(answer, "None");
  // An ASSERT, because the lines below dereference Last() and need at least one response.
  ASSERT_GE(responses.Count(), 1u);
  EXPECT_EQ(responses.Last()->m_wParameter, 12);
  EXPECT_EQ(responses.Last()->m_nError, CParamEditQueryResponse::kNoReader);
  EXPECT_TRUE(engineSeen);
  // The training dozer's control engine has made its settings: the dialog lists them.
  EXPECT_GT(engineRows, 0);
  // The script sent Alt, Enter and Escape; the reset keeps their state from reaching a later test.
  host::ResetInputState();
}

}  // namespace
