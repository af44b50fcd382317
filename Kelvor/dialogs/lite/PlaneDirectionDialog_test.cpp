// The plane direction by two points headless: what the screen shows, the point keys, and the
// switch between the two methods, which replaces the open screen instead of opening the other
// on top of it.

#include "Kelvor/dialogs/lite/PlaneDirectionDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kelvor/dialogs/guidance/testing/ScriptedRun.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/ui/testing/DialogTexts.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/testing/ScreenReference.h"

namespace lite {
namespace {

using ui::testing::CModalScript;
using ui::testing::CScriptStep;

// Null when the front page is something else or nothing is open; the method-switch test relies on
// this to see that the two-point screen has closed.
CLSPSetDirectionDialog* Front() { return CModalScript::FrontPage<CLSPSetDirectionDialog>(); }
// Builds one script step from a name, a readiness test and an action. The action may use Front()
// without a null check because the readiness test demands an open direction screen with no message
// box over it.
CScriptStep Up(const char* name, std::function<void()> act) {
  return {name, [] { return Front() && !CModalScript::FrontBox(); }, std::move(act)};
}
using ui::testing::ControlText;

class PlaneDirectionDialogTest : public ::testing::Test {
 protected:
  // The runner installed by the switching test captures that test's local vectors by reference, so
  // it must not outlive the test. Clearing it also gives the test without a direction screen its
  // starting state.
  void TearDown() override { SetDirectionMethodRunner(nullptr); }
  // Declared before the resources, so the screen is built first and torn down last.
  ui::testing::CToolkitScreen m_screen{3};
  design::testing::CProgramResources m_resources;
};

TEST_F(PlaneDirectionDialogTest, OpensWithTheBenchPointTheInstructionsAndTheKeys) {
  // The expectations run inside the step, while the dialog is open; RunScripted hands back the
  // dialog's own result once the script has ended it.
  const INT_PTR result =
      guidance::testing::RunScripted(RunSetDirectionDialog, {Up("open", [] {
                                       const HWND page = Front()->m_hWnd;
                                       CString caption;
                                       Front()->GetWindowText(caption);
                                       EXPECT_STREQ(caption, "Set Direction");
                                       EXPECT_EQ(ControlText(page, 5530), "Point 1:");
                                       EXPECT_EQ(ControlText(page, 5531), "Point 2:");
                                       EXPECT_EQ(ControlText(page, 5533), "Bench Pt.");
                                       EXPECT_EQ(ControlText(page, 5534), "");
                                       EXPECT_EQ(ControlText(page, 5532),
                                                 "Set two points to define the direction of "
                                                 "mainfall. The defined line passes through the "
                                                 "Bench Point.\n\nPress OK to accept or Esc to "
                                                 "cancel.");
                                       EXPECT_EQ(CModalScript::SoftkeyCaption(0), "Point 1:\nHere");
                                       EXPECT_EQ(CModalScript::SoftkeyCaption(1), "Point 2:\nHere");
                                       // Keys 2 to 4 must be blank, so a caption added there by
                                       // accident fails here.
                                       for (int key : {2, 3, 4}) EXPECT_EQ(CModalScript::SoftkeyCaption(key), "");
                                       EXPECT_EQ(CModalScript::SoftkeyCaption(5), "Method:\n2 Points");
                                       // The point keys record nothing yet.
                                       Front()->SoftkeyReleased(0);
                                       Front()->SoftkeyReleased(1);
                                       // Blanks are allowed: OK ends at once.
                                       CModalScript::Key(VK_RETURN);
                                     })});
  // IDOK comes from the Return key at the end of the step, with the second point still blank.
  EXPECT_EQ(result, IDOK);
}

// A point field has changed once its text differs from the one it opened with; both fields take
// a blank.
TEST_F(PlaneDirectionDialogTest, APointFieldChangesWithItsTextAndTakesABlank) {
  guidance::testing::RunScripted(RunSetDirectionDialog, {Up("open", [] {
                                   UI::CFreeStringEditEntry* first = Front()->GetPointEntry(1);
                                   UI::CFreeStringEditEntry* second = Front()->GetPointEntry(2);
                                   EXPECT_FALSE(first->HasChanged());
                                   EXPECT_FALSE(second->HasChanged());
                                   // The second field opens blank, so any text counts as a change;
                                   // the first opens with "Bench Pt.", so for it even the empty
                                   // text is a change.
                                   second->GetEdit().SetWindowText("12");
                                   EXPECT_TRUE(second->HasChanged());
                                   first->GetEdit().SetWindowText("");
                                   EXPECT_TRUE(first->HasChanged());
                                   EXPECT_TRUE(first->CanProceed());
                                   // Putting the opening text back clears the change, which shows
                                   // that HasChanged compares texts and does not remember that an
                                   // edit took place.
                                   first->GetEdit().SetWindowText("Bench Pt.");
                                   EXPECT_FALSE(first->HasChanged());
                                   // Ends the dialog directly, without going through OK or the Esc
                                   // key; this test does not look at the result.
                                   Front()->GetDialogSheet().EndDialog(IDCANCEL);
                                 })});
}

// The key entry is built by itself with no dialog open, since only its label decides what Released
// does here. The known label goes first, while the capture is still empty, so the absence check
// means something.
TEST_F(PlaneDirectionDialogTest, APointKeyWithAnotherLabelIsLogged) {
  CTraceCapture trace;
  CWnd none;
  CLSPSetDirectionDialog::CPointHereSoftkeyEntry("Point 1:\nHere").Released(none);
  EXPECT_FALSE(trace.Contains("Unknown softkey label"));
  CLSPSetDirectionDialog::CPointHereSoftkeyEntry("Point 3").Released(none);
  EXPECT_TRUE(trace.Contains("ERROR - Unknown softkey label: Point 3"));
}

// The direction screen stands in for the program's bench rotation dialog: it records whether
// the two-point screen was still open under it and answers as scripted.
TEST_F(PlaneDirectionDialogTest, SwitchingMethodReplacesTheOpenScreenOneLevelAtMost) {
  std::vector<UINT> texts;
  std::vector<bool> twoPointsOpenUnder;
  // One answer is used up per call, from the front. The script leads to exactly two calls; a third
  // would read from an empty vector.
  std::vector<INT_PTR> answers = {kSwitchDirectionMethod, IDOK};
  SetDirectionMethodRunner([&](UINT text) {
    texts.push_back(text);
    // False means the two-point screen was already gone when the other method started, which is
    // what keeps the screens from stacking.
    twoPointsOpenUnder.push_back(Front() != nullptr);
    const INT_PTR answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  });
  // Both steps use the same action, so the method state must read 0 on the first screen and again
  // on the one opened after the switch back.
  auto SwitchKey = [](const char* name) {
    return Up(name, [] {
      EXPECT_EQ(Front()->GetMethodState(), 0);
      Front()->SoftkeyReleased(5);
    });
  };
  const INT_PTR result =
      guidance::testing::RunScripted(RunSetDirectionDialog, {SwitchKey("first"), SwitchKey("back again")});
  // First switch: the runner answers kSwitchDirectionMethod and the two-point screen opens again.
  // Second switch: the runner answers IDOK, yet the caller still gets kSwitchDirectionMethod, so
  // the runner's last answer is not the overall result.
  EXPECT_EQ(result, kSwitchDirectionMethod);
  EXPECT_EQ(texts, (std::vector<UINT>{252, 252}));
  EXPECT_EQ(twoPointsOpenUnder, (std::vector<bool>{false, false}));
}

TEST_F(PlaneDirectionDialogTest, WithoutADirectionScreenTheSwitchEndsWithItsResult) {
  // No runner is set here, so key 5 has nothing to open and the switch code itself comes back to
  // the caller.
  EXPECT_EQ(guidance::testing::RunScripted(RunSetDirectionDialog, {Up("open", [] { Front()->SoftkeyReleased(5); })}),
            kSwitchDirectionMethod);
}

TEST_F(PlaneDirectionDialogTest, Screen) {
  const std::string folder = std::string(QUENRIX_TESTDATA_DIR) + "/dialogs/lite/";
  guidance::testing::RunScripted(RunSetDirectionDialog, {Up("open", [&] {
                                   // Painting has to come before the comparison, which looks at
                                   // what has been drawn; Esc then closes the dialog so that the
                                   // run can return.
                                   CModalScript::Paint();
                                   host::testing::ExpectScreenMatchesFile(folder + "plane_direction.png");
                                   CModalScript::Key(VK_ESCAPE);
                                 })});
}

}  // namespace
}  // namespace lite
