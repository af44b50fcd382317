// The vertical offset in the running program: the run screen's "V. Offset" key on the simulated
// dozer opens the dialog over the program, and the offset entered there is what guidance reads.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Kelvor/app/KelvorApp.h"
#include "Kelvor/app/MainFrame.h"
#include "Kelvor/app/testing/FakeMainFrameHost.h"
#include "Kelvor/app/testing/RunningProgramTest.h"
#include "Kelvor/dialogs/guidance/VerticalOffsetDialog.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/runscreen/DisplayManager.h"
#include "Kelvor/runscreen/RunScreenSoftkeyButton.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "host/user/UserHost.h"

namespace {

using guidance::CVerticalOffsetDialog;
using ui::testing::CModalScript;

class VerticalOffsetWiringTest : public CRunningProgramTest<CQuietKelvorApp> {
 protected:
  VerticalOffsetWiringTest() : CRunningProgramTest(3) {}  // 800x480
};

TEST_F(VerticalOffsetWiringTest, TheRunScreenKeyOpensTheDialogAndGuidanceReadsTheOffset) {
  design::testing::CProgramResources resources;
  ASSERT_NO_FATAL_FAILURE(StartOnTheSamplePlane({"-nosplash", "-simdozer"}));
  FocusTheMainWindow();
  auto* display = dynamic_cast<CDisplayManager*>(m_app->GetDisplayManager());
  ASSERT_NE(display, nullptr);
  int index = -1;
  for (int i = 0; i < 6 && index < 0; ++i)
    if (const std::shared_ptr<CSoftkeyButton> key = display->GetShownKey(i); key && key->GetCommand() == 20287)
      index = i;
  ASSERT_GE(index, 0) << "no vertical offset key on the run screen";
  bool shown = false;
  CModalScript script({{"vertical offset", [] { return CModalScript::FrontPage<CVerticalOffsetDialog>() != nullptr; },
                        [&] {
                          shown = true;
                          auto* dialog = CModalScript::FrontPage<CVerticalOffsetDialog>();
                          EXPECT_TRUE(dialog->IsLineShown(CVerticalOffsetDialog::eLineA));
                          dialog->GetEdit(CVerticalOffsetDialog::eLineA).SetWindowText("0.150");
                          CModalScript::Key(VK_RETURN);
                        }}});
  CModalScript::Key(static_cast<BYTE>(VK_F1 + index));
  mainframe_testing::PumpUI();
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  EXPECT_TRUE(shown);
  EXPECT_DOUBLE_EQ(CVerticalGuidanceSettings().Get3DVerticalOffset(), 0.15);
  host::ResetInputState();
}

}  // namespace
