// The memory increments dialog headless: the defaults of each unit, the depth limits 0 to
// 0.125 m, the "Default" key, and Esc after an edit.

#include "Kelvor/dialogs/guidance/MemoryIncrementsDialog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Kelvor/dialogs/guidance/testing/ScriptedRun.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "NavigationEngineLib/testing/MetricDistanceUnits.h"
#include "SharedLib/ui/testing/MessageBoxSteps.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "settings/AppSettings.h"
#include "settings/KeyID.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/schema/CommonSections.h"

namespace guidance {
namespace {

using ui::testing::BoxTitled;
using ui::testing::CModalScript;
using ui::testing::CScriptStep;
using Dialog = CChange2DHexMemoryIncrementsDialog;

// Null when the page in front is not this dialog, which Up uses as its test for being ready.
Dialog* Front() { return CModalScript::FrontPage<Dialog>(); }

class MemoryIncrementsDialogTest : public ::testing::Test {
 protected:
  // DoModal returns only when the dialog closes, so the steps have to drive it to an OK or an Esc.
  // The result is the dialog's own return code.
  INT_PTR Run(Dialog& dialog, std::vector<CScriptStep> steps) {
    return testing::RunScripted([&] { return dialog.DoModal(); }, std::move(steps));
  }
  // The step is ready only while the dialog is in front with no message box over it. A step placed
  // after a box therefore also proves that the box has gone and the dialog is still open.
  static CScriptStep Up(const char* name, std::function<void()> act) {
    return {name, [] { return Front() && !CModalScript::FrontBox(); }, std::move(act)};
  }
  double Stored(const CRegEntryID& entry) { return GetNavigationRegKey()->GetDouble(entry); }

  // Members are built in this order and destroyed in reverse, so the screen exists before the
  // registry and resources and outlives them.
  ui::testing::CToolkitScreen m_screen{3};
  CMachineTestRegistry m_registry{25};
  design::testing::CProgramResources m_resources;
  CMetricDistanceUnits m_metres;
};

// Distance code 3 and grade code 4 have no default and must give 1e308, the value the dialog
// treats as absent.
TEST_F(MemoryIncrementsDialogTest, DefaultsFollowTheUnits) {
  const struct {
    int distanceUnits;
    double depth;
  } depths[] = {{0, 0.0152400305}, {1, 0.01}, {2, 0.01524}, {3, 1e308}};
  for (const auto& c : depths) EXPECT_DOUBLE_EQ(DefaultDepthIncrement(c.distanceUnits), c.depth) << c.distanceUnits;
  const struct {
    int gradeUnits;
    double slope;
  } slopes[] = {{0, 0.01}, {1, 0.001}, {2, 0.001}, {3, std::tan(0.1 * M_PI / 180)}, {6, std::tan(M_PI / 180)},
                {4, 1e308}};
  // The angular defaults are checked as tangents because the function returns rise over run, not
  // an angle.
  for (const auto& c : slopes) EXPECT_DOUBLE_EQ(DefaultSlopeIncrement(c.gradeUnits), c.slope) << c.gradeUnits;
}

TEST_F(MemoryIncrementsDialogTest, DepthIncrementStaysWithinItsLimits) {
  const struct {
    const char* typed;
    bool refused;
    // Both limits belong to the range: 0.125 and 0.000 are stored, while 0.200 and -0.010 leave
    // the starting 0.02 in place.
    double stored;
  } cases[] = {{"0.200", true, 0.02}, {"-0.010", true, 0.02}, {"0.125", false, 0.125}, {"0.000", false, 0.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // Every case starts from 0.02, since an accepted case before it has overwritten the entry.
    GetNavigationRegKey()->SetDouble(regid::Navigation::DepthMemoryAdjustmentIncrement, 0.02, eLogNever);
    Dialog dialog(m_screen.GetWindow());
    std::vector<CScriptStep> steps{Up("up", [&] {
      Front()->GetDepthEdit().SetWindowText(c.typed);
      CModalScript::Key(VK_RETURN);
    })};
    // A refused value takes three more steps: the error box, the dialog still open and sent an
    // Esc, then the question about dropping the edit. That question comes because the typed 0.200
    // still differs from the stored 0.02, and the run ends in IDCANCEL.
    if (c.refused) {
      steps.push_back(BoxTitled("Parameter Value Error"));
      steps.push_back(Up("still open", [] { CModalScript::Key(VK_ESCAPE); }));
      steps.push_back(BoxTitled(" "));
    }
    EXPECT_EQ(Run(dialog, std::move(steps)), c.refused ? IDCANCEL : IDOK);
    EXPECT_DOUBLE_EQ(Stored(regid::Navigation::DepthMemoryAdjustmentIncrement), c.stored);
  }
}

TEST_F(MemoryIncrementsDialogTest, DefaultKeyFillsTheFocusedEntry) {
  GetNavigationRegKey()->SetDouble(regid::Navigation::DepthMemoryAdjustmentIncrement, 0.05, eLogNever);
  Dialog dialog(m_screen.GetWindow());
  EXPECT_EQ(Run(dialog, {Up("up",
                            [] {
                              // The depth entry has the focus at the start, so the key offers the
                              // metric depth default of 0.01 with three decimals.
                              EXPECT_EQ(CModalScript::SoftkeyCaption(5), "Default\n0.010");
                              CModalScript::Key(VK_F6);
                              // F6 only fills the entry. It is Enter that replaces the stored 0.05
                              // with 0.01.
                              CModalScript::Key(VK_RETURN);
                            })}),
            IDOK);
  EXPECT_DOUBLE_EQ(Stored(regid::Navigation::DepthMemoryAdjustmentIncrement), 0.01);
}

TEST_F(MemoryIncrementsDialogTest, EscAsksOnlyAfterAnEdit) {
  GetNavigationRegKey()->SetDouble(regid::Navigation::DepthMemoryAdjustmentIncrement, 0.05, eLogNever);
  Dialog unchanged(m_screen.GetWindow());
  // The script has no step for a message box, because an untouched depth and slope let Esc close
  // the dialog at once.
  EXPECT_EQ(Run(unchanged, {Up("up", [] { CModalScript::Key(VK_ESCAPE); })}), IDCANCEL);
  Dialog edited(m_screen.GetWindow());
  EXPECT_EQ(Run(edited, {Up("up",
                            [] {
                              // Setting the text is enough to count as an edit, since OnCancel
                              // compares the depth by value: 0.1 against the stored 0.05.
                              Front()->GetDepthEdit().SetWindowText("0.100");
                              CModalScript::Key(VK_ESCAPE);
                            }),
                         BoxTitled(" ")}),
            IDCANCEL);
  EXPECT_DOUBLE_EQ(Stored(regid::Navigation::DepthMemoryAdjustmentIncrement), 0.05);
}

TEST_F(MemoryIncrementsDialogTest, TheSlopeDefaultInDegreesCarriesItsSymbolAndEscAsksAfterIt) {
  store::CKeyID<int> grade;
  ASSERT_TRUE(grade.Find(store::GetAppSettings(), "Display.Units.Grade"));
  // The units are set before the dialog is built, because its constructor hands them to the slope
  // control. The slope increment is stored after them, as a change of grade units puts it back to
  // its default.
  grade.SetValue(3, nullptr);
  GetNavigationRegKey()->SetDouble(regid::Navigation::SlopeMemoryAdjustmentIncrement, 0.05, eLogNever);
  Dialog dialog(m_screen.GetWindow());
  EXPECT_EQ(Run(dialog, {Up("up",
                            [] {
                              ::SetFocus(::GetDlgItem(Front()->m_hWnd, Dialog::kSlopeEdit));
                              // tan(0.1 degree) shown as 0.1 with one decimal, then the degree sign.
                              EXPECT_EQ(CModalScript::SoftkeyCaption(5), "Default\n0.1\u00b0");
                              // With the focus on the slope, F6 fills that entry and leaves the
                              // depth alone. The text carries no degree sign; only the caption
                              // does.
                              CModalScript::Key(VK_F6);
                              char text[32] = {};
                              ::GetDlgItemText(Front()->m_hWnd, Dialog::kSlopeEdit, text, sizeof text);
                              EXPECT_STREQ(text, "0.1");
                              // Filling from the key counts as an edit of the slope, so Esc asks,
                              // and the stored 0.05 survives.
                              CModalScript::Key(VK_ESCAPE);
                            }),
                         BoxTitled(" ")}),
            IDCANCEL);
  EXPECT_DOUBLE_EQ(Stored(regid::Navigation::SlopeMemoryAdjustmentIncrement), 0.05);
}

}  // namespace
}  // namespace guidance
