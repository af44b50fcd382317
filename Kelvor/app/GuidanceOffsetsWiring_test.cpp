// The working offsets in the running program (training mode, simulated dozer): the set-up menu's
// "Vertical Offset" and "Horizontal Offset" items open their dialogs over the program, and the
// horizontal offset's alignment key opens the guide to alignment.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "Kelvor/app/testing/FakeMainFrameHost.h"
#include "Kelvor/app/testing/RunningProgramTest.h"
#include "Kelvor/dialogs/guidance/GuideToElementDialog.h"
#include "Kelvor/dialogs/guidance/HorizontalOffsetDialog.h"
#include "Kelvor/dialogs/guidance/VerticalOffsetDialog.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/wizard/ConfigMenuDialog.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "host/user/UserHost.h"

namespace {

using guidance::CGuideToElementDialog;
using guidance::CHorizontalSetupDialog;
using guidance::CVerticalOffsetDialog;
using ui::testing::CModalScript;

class GuidanceOffsetsWiringTest : public CRunningProgramTest<CQuietKelvorApp> {
 protected:
  GuidanceOffsetsWiringTest() : CRunningProgramTest(3) {}  // 800x480
};

// Each script step pairs a condition with the action to run once it holds. The path is Alt for the
// menu, item 20288 and Esc, item 20289, F1 for the guide, then Esc twice and the end of the menu.
TEST_F(GuidanceOffsetsWiringTest, TheSetupMenuItemsOpenTheOffsetDialogsAndTheAlignmentKeyTheGuide) {
  design::testing::CProgramResources resources;
  // A fatal failure inside the helper only leaves the helper; this macro also ends the test, so
  // the script never runs against a program that did not start.
  ASSERT_NO_FATAL_FAILURE(StartOnTheSamplePlane({"-nosplash", "-simdozer"}));
  FocusTheMainWindow();
  // Later conditions join these flags with a dialog's absence, since absence alone is also true
  // before the dialog has opened. The actions hold them by reference, so they are declared ahead
  // of the script.
  bool vertical = false, horizontal = false, guide = false;
  std::string alignmentKey;
  CModalScript script(
      {{"run screen", nullptr, [] { CModalScript::Key(VK_MENU); }},
       {"menu", [] { return CConfigMenuDialog::GetOpenMenu() != nullptr; },
        [] { CConfigMenuDialog::GetOpenMenu()->ExecuteDialog(20288); }},
       {"vertical offset", [] { return CModalScript::FrontPage<CVerticalOffsetDialog>() != nullptr; },
        [&] {
          vertical = true;
          CModalScript::Key(VK_ESCAPE);
        }},
       {"menu again", [&] { return vertical && CModalScript::FrontPage<CVerticalOffsetDialog>() == nullptr; },
        [] { CConfigMenuDialog::GetOpenMenu()->ExecuteDialog(20289); }},
       {"horizontal offset", [] { return CModalScript::FrontPage<CHorizontalSetupDialog>() != nullptr; },
        [&] {
          horizontal = true;
          // Read before F1 is sent, because afterwards the guide is the front page.
          alignmentKey = CModalScript::SoftkeyCaption(0);
          CModalScript::Key(VK_F1);
        }},
       {"guide", [] { return CModalScript::FrontPage<CGuideToElementDialog>() != nullptr; },
        [&] {
          guide = true;
          CModalScript::Key(VK_ESCAPE);
        }},
       {"horizontal offset again",
        [&] {
          // Waits until the horizontal offset dialog is in front again, so that the Esc goes to it
          // and not to the guide.
          return guide && !CModalScript::FrontPage<CGuideToElementDialog>() &&
                 CModalScript::FrontPage<CHorizontalSetupDialog>();
        },
        [] { CModalScript::Key(VK_ESCAPE); }},
       {"menu at the end",
        [&] {
          // The menu stays open beneath the dialogs, so it is ended last.
          return horizontal && !CModalScript::FrontPage<CHorizontalSetupDialog>() && CConfigMenuDialog::GetOpenMenu();
        },
        [] { CConfigMenuDialog::GetOpenMenu()->GetDialogSheet().EndDialog(IDCANCEL); }}});
  mainframe_testing::PumpUI();
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  EXPECT_TRUE(vertical);
  EXPECT_TRUE(horizontal);
  EXPECT_TRUE(guide);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test; the
  // text after the line break is left open.
  EXPECT_EQ(alignmentKey.rfind("Alignment:\n", 0), 0u) << alignmentKey;
  host::ResetInputState();
}

}  // namespace
