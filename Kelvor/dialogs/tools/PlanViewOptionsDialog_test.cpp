// The plan view options headless by keys: the toggle key changes the current item's flag, Esc
// asks only when a flag differs from its opening value, and after OK only a change is written
// (both settings) and announced once with configuration change 38.
#include "Kelvor/dialogs/tools/PlanViewOptionsDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/runscreen/RunScreenMessages.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/testing/ScreenReference.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/MachineCodes.h"

namespace tools {
namespace {

using ui::testing::CModalScript;
using ui::testing::CScriptStep;

// A step may run only when the page exists, its sheet is visible and no message box is in front;
// otherwise its keys would go elsewhere.
bool Up() {
  auto* page = CModalScript::FrontPage<CConfigurePlanViewDialog>();
  return page && ::IsWindowVisible(page->GetDialogSheet().m_hWnd) && !CModalScript::FrontBox();
}
// Position 0 is rotation and 1 is autopan, the order in which the dialog inserts them.
void SelectItem(int index) {
  CTreeCtrl& tree = CModalScript::FrontPage<CConfigurePlanViewDialog>()->GetTree();
  HTREEITEM item = tree.GetRootItem();
  for (int i = 0; i < index && item; ++i) item = tree.GetNextSiblingItem(item);
  tree.SelectItem(item);
}
// Reads the text from the control itself, so it covers the notification path as well as the choice
// of text. Text beyond 511 characters would be cut.
std::string Description() {
  char text[512] = {};
  ::GetDlgItemText(CModalScript::FrontPage<CConfigurePlanViewDialog>()->m_hWnd, CConfigurePlanViewDialog::kDescription,
                   text, sizeof text);
  return text;
}

class PlanViewOptionsDialogTest : public ::testing::Test {
 protected:
  // Runs the options from the stored flags (rotation on, autopan off) through the script.
  INT_PTR Run(std::vector<CScriptStep> steps) {
    // Written before every run, so several runs in one test do not inherit each other's result.
    WriteBool(ESection::ePlanView, regid::PlanView::RotateEnabled, true);
    WriteBool(ESection::ePlanView, regid::PlanView::UseAutoPan, false);
    // Cleared after the setup writes, so Changes gives only what was published during the run.
    m_changes.Clear();
    // Must be in place before the call below, which returns only once the dialog has closed.
    CModalScript script(std::move(steps));
    const INT_PTR result = RunPlanViewOptions(m_screen.GetWindow());
    EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
    return result;
  }
  // Keeps one entry per message, so a change announced twice would show as two entries.
  std::vector<int> Changes() const {
    return m_changes.Collect([](const CConfigurationChangeMessage& m) { return static_cast<int>(m.GetEvent()); });
  }
  static bool Rotation() { return ReadBool(ESection::ePlanView, regid::PlanView::RotateEnabled); }
  static bool Autopan() { return ReadBool(ESection::ePlanView, regid::PlanView::UseAutoPan); }

  ui::testing::CToolkitScreen m_screen{3};
  CMachineTestRegistry m_registry{eDozer};
  design::testing::CProgramResources m_resources;
  CPublishedMessages<CConfigurationChangeMessage> m_changes;
};

constexpr BYTE kToggle = VK_F1;  // soft key 1

// On the item, the key.
CScriptStep Press(int item, BYTE key) {
  // Captured by value because the step runs after this function has returned. The item is selected
  // before every key, even Enter and Esc, where it makes no difference to the result.
  return {"the options", Up, [item, key] {
            SelectItem(item);
            CModalScript::Key(key);
          }};
}
// The flag proves that the box really appeared; the pointer must stay valid until the run ends.
CScriptStep Answer(BYTE key, bool* asked) {
  return {"the abandon question", [] { return CModalScript::IsBoxUp(" "); },
          [key, asked] {
            *asked = true;
            CModalScript::Key(key);
          }};
}

TEST_F(PlanViewOptionsDialogTest, OnlyAConfirmedChangeIsWrittenAndAnnouncedOnce) {
  // Each case lists its keys with the item they are pressed on, then the result, the two stored
  // flags and the announced changes. All start from rotation on and autopan off.
  struct Case {
    const char* m_pszName;
    std::vector<std::pair<int, BYTE>> m_keys;
    INT_PTR m_result;
    bool m_bRotation, m_bAutopan;
    std::vector<int> m_changes;
  } cases[] = {
      {"OK untouched", {{0, VK_RETURN}}, IDOK, true, false, {}},
      {"a double toggle, Esc without a question",
       {{0, kToggle}, {0, kToggle}, {0, VK_ESCAPE}},
       IDCANCEL,
       true,
       false,
       {}},
      {"autopan toggled, OK", {{1, kToggle}, {1, VK_RETURN}}, IDOK, true, true, {38}},
      {"both toggled, OK", {{0, kToggle}, {1, kToggle}, {1, VK_RETURN}}, IDOK, false, true, {38}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.m_pszName);
    std::vector<CScriptStep> steps;
    // One step per key, so each waits until the dialog is ready again.
    for (const auto& [item, key] : c.m_keys) steps.push_back(Press(item, key));
    // With both toggled, the flags go from on and off to off and on, yet a single 38 is expected,
    // because one message covers both settings.
    EXPECT_EQ(Run(std::move(steps)), c.m_result);
    EXPECT_EQ(Rotation(), c.m_bRotation);
    EXPECT_EQ(Autopan(), c.m_bAutopan);
    EXPECT_EQ(Changes(), c.m_changes);
  }
}

TEST_F(PlanViewOptionsDialogTest, EscAfterAChangeAsksAndOnlyOkInTheBoxDropsIt) {
  // Reset between the two runs, so the second cannot pass on the first one's question.
  bool asked = false;
  // Esc in the box keeps the dialog (and the change); OK afterwards stores it.
  EXPECT_EQ(Run({Press(0, kToggle), Press(0, VK_ESCAPE), Answer(VK_ESCAPE, &asked), Press(0, VK_RETURN)}), IDOK);
  EXPECT_TRUE(asked);
  // The toggle made before the Esc survived the question, so the later OK stored rotation as off.
  EXPECT_FALSE(Rotation());
  EXPECT_EQ(Changes(), (std::vector<int>{38}));

  asked = false;
  EXPECT_EQ(Run({Press(0, kToggle), Press(0, VK_ESCAPE), Answer(VK_RETURN, &asked)}), IDCANCEL);
  EXPECT_TRUE(asked);
  // Rotation is on again because Run stored it so and the dropped toggle was never written.
  EXPECT_TRUE(Rotation());
  EXPECT_TRUE(Changes().empty());
}

TEST_F(PlanViewOptionsDialogTest, EachItemShowsItsDescriptionAndMark) {
  std::string rotation, autopan;
  EXPECT_EQ(Run({{"the options", Up,
                  [&] {
                    // Read before any selection by the script, so it also checks the description
                    // shown on opening.
                    rotation = Description();
                    SelectItem(1);
                    autopan = Description();
                    int runs = 0;
                    // Four evaluations end the wait, giving the pump time to run before the screen
                    // is painted and compared.
                    ui::testing::CDrivenWindowTimers::PumpUntil([&] { return ++runs > 3; });
                    CModalScript::Paint();
                    host::testing::ExpectScreenMatchesFileWithin(
                        std::string(QUENRIX_TESTDATA_DIR) + "/dialogs/tools/plan_view_options.png", 0);
                    // Moving the selection changes no flag, so this Esc closes the dialog without
                    // a question that the script would have to answer.
                    CModalScript::Key(VK_ESCAPE);
                  }}}),
            IDCANCEL);
  // A search from the end limited to position 0 is a prefix test: it gives 0 only if the
  // description begins with these words.
  EXPECT_EQ(rotation.rfind("Plan view rotation keeps the machine facing up", 0), 0u) << rotation;
  EXPECT_EQ(autopan.rfind("Plan view autopan pans the display", 0), 0u) << autopan;
}

// A set flag shows images 2 and 3, a clear one 0 and 1; toggled back, Esc asks nothing.
TEST_F(PlanViewOptionsDialogTest, TheMarksFollowTheFlagsAndAToggleUndoneNeedsNoQuestion) {
  // Each call of marks appends four numbers, the normal and the selected image of both items, so
  // two calls give eight.
  std::vector<int> images;
  const auto marks = [&] {
    CTreeCtrl& tree = CModalScript::FrontPage<CConfigurePlanViewDialog>()->GetTree();
    for (HTREEITEM item = tree.GetRootItem(); item; item = tree.GetNextSiblingItem(item)) {
      // Starts at -1, which is no image used here, so a failed read would show in the comparison.
      int image = -1, selected = -1;
      tree.GetItemImage(item, image, selected);
      images.push_back(image);
      images.push_back(selected);
    }
  };
  EXPECT_EQ(Run({{"the options", Up,
                  [&] {
                    marks();
                    SelectItem(1);
                    CModalScript::Key(kToggle);
                    marks();
                    // Autopan is back at its opening value, so the Esc that follows must meet no
                    // question; the script has no step for one.
                    CModalScript::Key(kToggle);
                    CModalScript::Key(VK_ESCAPE);
                  }}}),
            IDCANCEL);
  // The first four are rotation on (2, 3) and autopan off (0, 1). After the toggle autopan shows
  // 2, 3 as well, while rotation keeps its mark.
  EXPECT_EQ(images, (std::vector<int>{2, 3, 0, 1, 2, 3, 2, 3}));
  EXPECT_TRUE(Changes().empty());
}

}  // namespace
}  // namespace tools
