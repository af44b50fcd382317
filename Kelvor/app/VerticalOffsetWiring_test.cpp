// The vertical offset in the running program: the run screen's "V. Offset" key on the simulated
// dozer opens the dialog over the program, and the offset entered there is what guidance reads.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Kelvor/app/KelvorApp.h"
#include "Kelvor/app/MainFrame.h"
#include "Kelvor/app/testing/FakeMainFrameHost.h"
#include "Kelvor/app/testing/RunningProgramTest.h"
#include "Kelvor/dialogs/guidance/HorizontalOffsetDialog.h"
#include "Kelvor/dialogs/guidance/VerticalOffsetDialog.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/runscreen/DisplayManager.h"
#include "Kelvor/runscreen/RunScreenSoftkeyButton.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "host/user/UserHost.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/schema/CommonSections.h"

namespace {

using guidance::CVerticalOffsetDialog;
using ui::testing::CModalScript;

// Each test starts the whole program and works it through key presses, then reads the result from
// the settings and not from the dialog.
class VerticalOffsetWiringTest : public CRunningProgramTest<CQuietKelvorApp> {
 protected:
  VerticalOffsetWiringTest() : CRunningProgramTest(3) {}  // 800x480

  // The run screen's soft key with the command, or -1.
  int FindKey(UINT command) {
    // The application hands out the base display type, while the shown keys belong to
    // CDisplayManager. The null check also covers a program without a display.
    auto* display = dynamic_cast<CDisplayManager*>(m_app->GetDisplayManager());
    if (display == nullptr) return -1;
    // The six positions count from 0 and match F1 to F6, so the result can be added to VK_F1. A
    // position may hold no key, hence the test of the pointer before its command is read.
    for (int i = 0; i < 6; ++i)
      if (const std::shared_ptr<CSoftkeyButton> key = display->GetShownKey(i); key && key->GetCommand() == command)
        return i;
    return -1;
  }

  // "-0.1" typed over the shown value, the minus with the key given, then Return.
  static void TypeMinusPointOne(BYTE minus) {
    // A digit's character code is also its virtual key code, so '0' and '1' can be sent as they
    // are; the minus and the point need VK codes of their own. Return closes the entry.
    for (BYTE key : {minus, BYTE{'0'}, BYTE{VK_OEM_PERIOD}, BYTE{'1'}, BYTE{VK_RETURN}}) CModalScript::Key(key);
  }
};

TEST_F(VerticalOffsetWiringTest, TheRunScreenKeyOpensTheDialogAndGuidanceReadsTheOffset) {
  // Declared before the program starts, so that the resources outlive the dialogs that the test
  // opens.
  design::testing::CProgramResources resources;
  ASSERT_NO_FATAL_FAILURE(StartOnTheSamplePlane({"-nosplash", "-simdozer"}));
  FocusTheMainWindow();
  auto* display = dynamic_cast<CDisplayManager*>(m_app->GetDisplayManager());
  ASSERT_NE(display, nullptr);
  int index = -1;
  // Command 20287 is the vertical offset key. The loop stops at the first match; if index stays -1
  // the assertion below ends the test before a wrong function key is sent.
  for (int i = 0; i < 6 && index < 0; ++i)
    if (const std::shared_ptr<CSoftkeyButton> key = display->GetShownKey(i); key && key->GetCommand() == 20287)
      index = i;
  ASSERT_GE(index, 0) << "no vertical offset key on the run screen";
  bool shown = false;
  // The step waits until the vertical offset dialog is the front page and only then runs its
  // action. The script must exist before the key is sent, because a modal dialog holds the test
  // until something closes it, here the Return at the end of the action.
  CModalScript script({{"vertical offset", [] { return CModalScript::FrontPage<CVerticalOffsetDialog>() != nullptr; },
                        [&] {
                          shown = true;
                          auto* dialog = CModalScript::FrontPage<CVerticalOffsetDialog>();
                          EXPECT_TRUE(dialog->IsLineShown(CVerticalOffsetDialog::eLineA));
                          dialog->GetEdit(CVerticalOffsetDialog::eLineA).SetWindowText("0.150");
                          CModalScript::Key(VK_RETURN);
                        }}});
  // Function key codes follow one another, so index 2, for example, sends VK_F3.
  CModalScript::Key(static_cast<BYTE>(VK_F1 + index));
  mainframe_testing::PumpUI();
  // If the dialog did not open, the script is left unfinished and names the step it is stuck at.
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  EXPECT_TRUE(shown);
  // The text "0.150" must arrive in the guidance settings as the number 0.15, the value guidance
  // reads.
  EXPECT_DOUBLE_EQ(CVerticalGuidanceSettings().Get3DVerticalOffset(), 0.15);
  host::ResetInputState();
}

// The offsets are signed: a minus typed first, with the main keys' minus or the keypad's, gives a
// negative offset, which lowers what the blade is guided to.
TEST_F(VerticalOffsetWiringTest, AMinusTypedOverTheShownOffsetStoresANegativeOffset) {
  design::testing::CProgramResources resources;
  ASSERT_NO_FATAL_FAILURE(StartOnTheSamplePlane({"-nosplash", "-simdozer"}));
  FocusTheMainWindow();
  // Both positions are found once, before the loop, and serve both passes.
  const int vertical = FindKey(20287);
  const int horizontal = FindKey(20283);
  ASSERT_GE(vertical, 0) << "no vertical offset key on the run screen";
  ASSERT_GE(horizontal, 0) << "no horizontal offset key on the run screen";
  for (const BYTE minus : {BYTE{VK_OEM_MINUS}, BYTE{VK_SUBTRACT}}) {
    SCOPED_TRACE(minus == VK_OEM_MINUS ? "main minus" : "keypad minus");
    // A starting value of 0.25 gives the typing something to replace. It also wipes the -0.1 of
    // the first pass, so the second cannot pass on an old result.
    CVerticalGuidanceSettings().Set3DVerticalOffset(0.25, nullptr);
    CModalScript verticalScript(
        {{"vertical offset", [] { return CModalScript::FrontPage<CVerticalOffsetDialog>() != nullptr; },
          [minus] { TypeMinusPointOne(minus); }}});
    CModalScript::Key(static_cast<BYTE>(VK_F1 + vertical));
    mainframe_testing::PumpUI();
    EXPECT_TRUE(verticalScript.IsDone()) << verticalScript.GetStuckStep();
    // Had the minus been lost the value would be 0.1, and had the typing been added to the shown
    // text it would not be -0.1 either.
    EXPECT_DOUBLE_EQ(CVerticalGuidanceSettings().Get3DVerticalOffset(), -0.1);

    // The horizontal dialog gets a script of its own, made after the vertical one is done, so that
    // each waits for just one dialog.
    CModalScript horizontalScript(
        {{"horizontal offset", [] { return CModalScript::FrontPage<guidance::CHorizontalSetupDialog>() != nullptr; },
          [minus] { TypeMinusPointOne(minus); }}});
    CModalScript::Key(static_cast<BYTE>(VK_F1 + horizontal));
    mainframe_testing::PumpUI();
    EXPECT_TRUE(horizontalScript.IsDone()) << horizontalScript.GetStuckStep();
    // The horizontal offset is read straight from the guidance settings key, not through
    // CVerticalGuidanceSettings.
    EXPECT_DOUBLE_EQ(GetGuidanceSettingsRegKey()->GetDouble(regid::OnlineGuidance::HOffset), -0.1);
  }
  host::ResetInputState();
}

}  // namespace
