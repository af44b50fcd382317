/*
 * Runs the real dialog in its modal loop while a script presses keys and checks the controls from
 * inside it. The stored setting is put in the registry before a dialog is made, since the
 * constructor reads it. After the dialog has closed, the tests compare its result, the setting and
 * the configuration changes that a subscribed receiver collected.
 */
#include "Kelvor/coverage/CoverageOptionsDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kelvor/coverage/testing/CoverageResources.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/runscreen/testing/RunScreenStrings.h"
#include "SharedLib/testing/ConfigurationChangeReceiver.h"
#include "SharedLib/ui/testing/DialogTexts.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/testing/ScreenReference.h"
#include "settings/schema/CommonSections.h"

namespace {

using ui::testing::CModalScript;

using ui::testing::ControlText;

// The dialog template and strings are made current for the life of the fixture, and the receiver
// listens to the configuration changes from the start.
class CoverageOptionsDialogTest : public ::testing::Test {
 protected:
  CoverageOptionsDialogTest() {
    host::SetCurrentResourceModule(ui::testing::MakeResourceModule(runscreen::testing::ReadProgramStrings(),
                                                                   {coverage::testing::CoverageOptionsTemplate()}, {}));
    SubscribeToMessage<CSimpleMessage<EConfigurationChange, unsigned int>>(&m_changes);
  }
  ~CoverageOptionsDialogTest() override {
    // The receiver is taken off the bus here, before it is destroyed as a member.
    UnsubscribeFromMessage<CSimpleMessage<EConfigurationChange, unsigned int>>(&m_changes);
    host::SetCurrentResourceModule(nullptr);
  }
  bool Stored() { return ReadBool(ESection::eCoverage, regid::Coverage::MappingBetweenVGPoints); }
  // Shows the dialog and carries out the step as soon as its window is visible, followed by the
  // further steps. DoModal returns when a key has closed the dialog, so the steps have to end with
  // such a key.
  INT_PTR Run(CCoverageOptionsDialog& dialog, const std::function<void()>& step,
              std::vector<ui::testing::CScriptStep> further = {}) {
    std::vector<ui::testing::CScriptStep> steps{
        {"dialog", [&] { return ::IsWindowVisible(dialog.GetDialogSheet().m_hWnd) != 0; }, step}};
    for (auto& next : further) steps.push_back(std::move(next));
    CModalScript script(std::move(steps));
    const INT_PTR result = dialog.DoModal();
    // A step whose condition did not come true leaves the script unfinished, and its name is
    // reported.
    EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
    return result;
  }

  CMachineTestRegistry m_registry{23};
  ui::testing::CToolkitScreen m_screen{2};
  CConfigurationChangeReceiver m_changes;
};

const char kTips[] = "The area between the blade tips will be mapped.";
const char kPoints[] =
    "Only the area between the guidance points will be mapped. Mapping will be disabled if the current vertical "
    "guidance method does not have two vertical guidance points.";

}  // namespace

// The two choices in their order, the stored one selected with its description, and the
// description following the selection.
TEST_F(CoverageOptionsDialogTest, ShowsTheChoicesAndTheDescriptionOfTheSelectedOne) {
  for (const bool stored : {false, true}) {
    SCOPED_TRACE(stored);
    m_registry.Set(ESection::eCoverage, regid::Coverage::MappingBetweenVGPoints, stored);
    CCoverageOptionsDialog dialog;
    Run(dialog, [&] {
      CListBox& list = dialog.GetList().GetListBox();
      ASSERT_EQ(list.GetCount(), 2);
      // The string has room for the text itself, and the closing null from GetText lands on the
      // string's own terminator.
      std::string first(static_cast<size_t>(list.GetTextLen(0)), '\0');
      list.GetText(0, first.data());
      EXPECT_EQ(first, "Blade tips");
      EXPECT_EQ(list.GetCurSel(), stored ? 1 : 0);
      const HWND hwnd = ::GetParent(list.m_hWnd);
      EXPECT_EQ(ControlText(hwnd, CCoverageOptionsDialog::kDescription), stored ? kPoints : kTips);
      ::SetFocus(list.m_hWnd);
      // The selection moves away from the stored entry: up from the second, down from the first.
      // Both the flag and the description must have followed before OK is pressed.
      CModalScript::Key(stored ? VK_UP : VK_DOWN);
      EXPECT_EQ(dialog.IsBetweenGuidancePoints(), !stored);
      EXPECT_EQ(ControlText(hwnd, CCoverageOptionsDialog::kDescription), stored ? kTips : kPoints);
      CModalScript::Key(VK_RETURN);
    });
    EXPECT_EQ(Stored(), !stored);
    EXPECT_EQ(m_changes.Take(), (std::vector<std::pair<int, unsigned int>>{{21, 0}}));
  }
}

// OK without a change still announces change 21; the three ways of cancelling store nothing.
TEST_F(CoverageOptionsDialogTest, OKAnnouncesAndCancelStoresNothing) {
  struct SCase {
    const char* m_pszName;
    bool m_bChange;
    int m_nKey;
    int m_nAnswer;  // to the abandon question, 0 when none is expected
    INT_PTR m_nResult;
    bool m_bStoredAfter;
    bool m_bAnnounced;
  };
  // The last case runs through the whole path: Down changes the choice, Esc brings the question,
  // Esc again returns to the dialog, and Return closes it with IDOK, the setting stored and one
  // announcement.
  const SCase cases[] = {
      {"OK unchanged", false, VK_RETURN, 0, IDOK, false, true},
      {"Esc unchanged: no question", false, VK_ESCAPE, 0, IDCANCEL, false, false},
      {"Esc changed, then OK to the question", true, VK_ESCAPE, VK_RETURN, IDCANCEL, false, false},
      {"Esc changed, Esc to the question: back, then OK", true, VK_ESCAPE, VK_ESCAPE, IDOK, true, true},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.m_pszName);
    m_registry.Set(ESection::eCoverage, regid::Coverage::MappingBetweenVGPoints, false);
    // Empties the receiver, so that the count at the end belongs to this case alone.
    m_changes.Take();
    CCoverageOptionsDialog dialog;
    std::vector<ui::testing::CScriptStep> further;
    // The question has its own step, since it opens a second box that must be up before the answer
    // is pressed.
    if (c.m_nAnswer)
      further.push_back({"abandon changes", [] { return CModalScript::IsBoxUp(" "); },
                         [&] { CModalScript::Key(static_cast<BYTE>(c.m_nAnswer)); }});
    // Esc to the question means staying, so the dialog must be back with the changed choice still
    // selected. It needs one more key to close.
    if (c.m_nAnswer == VK_ESCAPE)
      further.push_back(
          {"back in the dialog",
           [&] { return !CModalScript::IsBoxUp(" ") && ::IsWindowVisible(dialog.GetDialogSheet().m_hWnd) != 0; },
           [&] {
             EXPECT_TRUE(dialog.IsBetweenGuidancePoints());
             CModalScript::Key(VK_RETURN);
           }});
    const INT_PTR result = Run(
        dialog,
        [&] {
          if (c.m_bChange) {
            ::SetFocus(dialog.GetList().GetListBox().m_hWnd);
            CModalScript::Key(VK_DOWN);
          }
          CModalScript::Key(static_cast<BYTE>(c.m_nKey));
        },
        std::move(further));
    EXPECT_EQ(result, c.m_nResult);
    EXPECT_EQ(Stored(), c.m_bStoredAfter);
    EXPECT_EQ(m_changes.Take().size(), c.m_bAnnounced ? 1u : 0u);
  }
}

// The dialog on the headless screen with the guidance points chosen.
TEST_F(CoverageOptionsDialogTest, TheDialogOnTheScreen) {
  m_registry.Set(ESection::eCoverage, regid::Coverage::MappingBetweenVGPoints, true);
  CCoverageOptionsDialog dialog;
  Run(dialog, [&] {
    CModalScript::Paint();
    ui::testing::PumpThroughChain();
    CModalScript::Paint();
    host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/kelvor/coverage/options_dialog.png");
    // Nothing was changed, so Esc closes the dialog without a question.
    CModalScript::Key(VK_ESCAPE);
  });
}
