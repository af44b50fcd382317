/*
 * Runs the grade control method dialog in real modal loops on a headless screen, with scripted
 * steps that press keys and check the state while DoModal blocks. Most tests go through Run, which
 * builds the script around a dialog the test owns; the menu test writes its own script because the
 * command creates the dialog itself. The stored setting and the latest controller identification
 * live outside the dialog, so they have to be set before it is constructed.
 */
#include "Kelvor/wizard/GradeControlMethodDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/wizard/ConfigMenuCommands.h"
#include "Kelvor/wizard/ConfigMenuPages.h"
#include "Kelvor/wizard/testing/ConfigMenuResources.h"
#include "Kelvor/wizard/testing/RecordingMenuServices.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "devices/valves/K7W3SoftwareID.h"
#include "host/testing/ScreenReference.h"

namespace {

using ui::testing::CModalScript;

constexpr char kKey[] = "Machine.GradeControlMethod";
const char kRough[] = "Rough Grade Control";
const char kRoughText[] =
    "Automatic blade lift is only engaged when the blade is on or below design.  Blade tilt is always controlled "
    "manually.";

// Reads the rows back from the list box itself, so the tests see what the control holds and not
// what the dialog meant to put there.
std::vector<std::string> ListTexts(CListBox& list) {
  std::vector<std::string> texts;
  for (int i = 0; i < list.GetCount(); ++i) {
    // One character more than the text for the terminator GetText writes; the resize below takes
    // it off again, so that the comparison with plain strings holds.
    std::string text(static_cast<size_t>(list.GetTextLen(i)) + 1, '\0');
    list.GetText(i, text.data());
    text.resize(text.size() - 1);
    texts.push_back(text);
  }
  return texts;
}

// A dozer on a fresh hive, the menu's resources, and the latest controller identification.
class GradeControlMethodDialogTest : public ::testing::Test {
 protected:
  using Latest = SubscribeMessage::GetLatest<CK7W3SoftwareID>;
  // Replaces the latest identification; nullptr leaves an empty record, as if no controller had
  // reported.
  void SetIdentification(const char* text) {
    // The record is shared by the whole process, so it is changed under its own lock.
    std::lock_guard<CCriticalSection> guard(Latest::GetLock());
    Latest::GetRecord() = {};
    if (text) Latest::GetRecord().m_pMessage = std::make_shared<CK7W3SoftwareID>(text);
  }
  // Without this the last identification would carry over into the next test in the process.
  void TearDown() override { SetIdentification(nullptr); }
  // Opens the dialog, runs the step once it is visible, and returns the result of DoModal.
  // Further steps run from the modal windows the step opens.
  INT_PTR Run(CGradeControlMethodDialog& dialog, const std::function<void()>& step,
              std::vector<ui::testing::CScriptStep> further = {}) {
    // The first step waits for the sheet to be visible, since the lambda uses list box and page
    // windows that exist only once the dialog is up.
    std::vector<ui::testing::CScriptStep> steps{
        {"dialog", [&] { return ::IsWindowVisible(dialog.GetDialogSheet().m_hWnd) != 0; }, step}};
    for (auto& next : further) steps.push_back(std::move(next));
    // The script has to exist before DoModal, which does not return until a step has closed the
    // dialog.
    CModalScript script(std::move(steps));
    const INT_PTR result = dialog.DoModal();
    // A step whose condition never came true would otherwise go unnoticed; its name is put in the
    // failure message.
    EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
    return result;
  }

  CMachineTestRegistry m_registry{23};
  ui::testing::CToolkitScreen m_screen{2};
  wizard::testing::CConfigMenuResources m_resources;
};

TEST_F(GradeControlMethodDialogTest, TheChoicesFollowTheControllersDozerFeature) {
  struct SCase {
    const char* m_pszIdentification;
    std::vector<std::string> m_choices;
  };
  const SCase cases[] = {
      {nullptr, {kRough}},
      {"VER=2.1", {kRough}},
      {"VER=2.1*GP_UI=1", {kRough, "KWOBL"}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.m_pszIdentification ? c.m_pszIdentification : "none");
    // The order matters: the constructor's default argument reads the identification, so a later
    // change would not alter the choices.
    SetIdentification(c.m_pszIdentification);
    CGradeControlMethodDialog dialog;
    Run(dialog, [&] {
      EXPECT_EQ(ListTexts(dialog.GetList().GetListBox()), c.m_choices);
      EXPECT_EQ(dialog.GetPage().GetCaptions(), c.m_choices);
      // An assertion and not an expectation, because the next line reads element 0.
      ASSERT_EQ(dialog.GetPage().GetDescriptions().size(), c.m_choices.size());
      EXPECT_EQ(dialog.GetPage().GetDescriptions()[0], kRoughText);
      char caption[64] = {};
      ::GetWindowText(dialog.GetDialogSheet().m_hWnd, caption, sizeof caption);
      EXPECT_STREQ(caption, "Grade Control Method");
      CModalScript::Key(VK_ESCAPE);
    });
  }
}

// The dialog starts on the stored choice; the page follows the selection; OK stores the selected
// index and Esc (confirmed, since the selection changed) stores nothing.
TEST_F(GradeControlMethodDialogTest, StartsOnTheStoredChoiceAndStoresOnlyOnOK) {
  struct SCase {
    int m_nStored;
    int m_nInitialSelection;
    int m_nKey;  // VK_RETURN or VK_ESCAPE, after selecting index 1
    int m_nStoredAfter;
  };
  const SCase cases[] = {
      {0, 0, VK_RETURN, 1},
      {1, 1, VK_ESCAPE, 1},  // unchanged: Esc closes without a question
      {0, 0, VK_ESCAPE, 0},
      {7, -1, VK_RETURN, 1},  // a value outside the list starts with nothing selected
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "stored " << c.m_nStored << " key " << c.m_nKey);
    // The constructor reads the store for its start selection, so the value goes in first.
    WriteStoreInt(kKey, c.m_nStored);
    // Both methods are offered whatever the identification says, so index 1 exists in each case.
    CGradeControlMethodDialog dialog(true);
    const INT_PTR result = Run(
        dialog,
        [&] {
          CListBox& list = dialog.GetList().GetListBox();
          EXPECT_EQ(list.GetCurSel(), c.m_nInitialSelection);
          EXPECT_EQ(dialog.GetPage().GetShownIndex(), c.m_nInitialSelection);
          ::SetFocus(list.m_hWnd);
          // Every case has to end on index 1. From 0 a single Down does it; from 1 or from no
          // selection the block below first puts the list on 0 and then presses Down.
          CModalScript::Key(c.m_nInitialSelection == 0 ? VK_DOWN : VK_UP);
          if (c.m_nInitialSelection != 0) {
            // Setting the selection from code sends no change notification; the Down key after it
            // does, and that is what moves the page to index 1.
            list.SetCurSel(0);
            CModalScript::Key(VK_DOWN);
          }
          EXPECT_EQ(list.GetCurSel(), 1);
          EXPECT_EQ(dialog.GetPage().GetShownIndex(), 1);
          // Stored 0 with Esc leaves a changed selection, so a question comes up, which the
          // further step answers with Return. Stored 1 with Esc is back on its start selection and
          // closes at once, so that case passes no further step.
          CModalScript::Key(static_cast<BYTE>(c.m_nKey));
        },
        c.m_nKey == VK_ESCAPE && c.m_nInitialSelection != 1
            ? std::vector<ui::testing::CScriptStep>{{"abandon changes", [] { return CModalScript::IsBoxUp(" "); },
                                                     [] { CModalScript::Key(VK_RETURN); }}}
            : std::vector<ui::testing::CScriptStep>{});
    EXPECT_EQ(result, c.m_nKey == VK_RETURN ? IDOK : IDCANCEL);
    // Stored 7 shows that OK replaces a value outside the list: nothing is selected at first, Down
    // leads to 1, and 1 is stored.
    EXPECT_EQ(ReadStoreInt(kKey), c.m_nStoredAfter);
  }
}

// The set-up menu's command opens the dialog itself and returns to the menu.
TEST_F(GradeControlMethodDialogTest, TheMenuCommandOpensTheDialog) {
  wizard::testing::CRecordingMenuServices services;
  CConfigMenuCommands commands(services, nullptr);
  bool shown = false;
  // The dialog is a local of the command, so the step finds it as the front page and not through a
  // reference.
  CModalScript script({{"dialog", [] { return CModalScript::FrontPage<CGradeControlMethodDialog>() != nullptr; },
                        [&] {
                          shown = true;
                          CModalScript::Key(VK_ESCAPE);
                        }}});
  EXPECT_EQ(commands.Execute(5199, SConfigMenuFacts{}), EMenuCommandResult::eReturnToMenu);
  EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
  EXPECT_TRUE(shown);
  // An empty record of calls shows that the command does not go through the services, for instance
  // through RunDialog.
  EXPECT_TRUE(services.m_calls.empty());
}

// The dialog on the headless screen with the second choice selected.
TEST_F(GradeControlMethodDialogTest, TheDialogOnTheScreen) {
  // Index 1 together with the dozer feature makes the dialog open on the second choice without a
  // key press.
  WriteStoreInt(kKey, 1);
  CGradeControlMethodDialog dialog(true);
  Run(dialog, [&] {
    // The comparison has to run inside the step, after the painting and before Esc, because the
    // dialog is gone once Run returns.
    CModalScript::Paint();
    ui::testing::PumpThroughChain();
    CModalScript::Paint();
    host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                           "/kelvor/setupmenu/grade_control_method.png");
    CModalScript::Key(VK_ESCAPE);
  });
}

}  // namespace
