// The laser strike selection headless: the list highest first with the nearest strike to the
// preferred position chosen, the choice by row (two rows may read the same), OK and Esc.

#include "Kelvor/dialogs/bench/SelectLaserStrikeDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/testing/ScreenReference.h"

namespace sensors {
namespace {

using ui::testing::CModalScript;
using ui::testing::CScriptStep;
using Dialog = CSelectLaserStrikeDialog;

// Null while no such dialog is the front page, which lets a script step use it as its waiting
// condition.
Dialog* Front() { return CModalScript::FrontPage<Dialog>(); }

class SelectLaserStrikeDialogTest : public ::testing::Test {
 protected:
  // The script must exist before DoModal, which blocks until a step closes the dialog. The two
  // checks tell apart a step whose condition never came true, reported by name, and a dialog that
  // closed with steps still to run.
  INT_PTR Run(Dialog& dialog, std::vector<CScriptStep> steps) {
    CModalScript script(std::move(steps));
    const INT_PTR result = dialog.DoModal();
    EXPECT_EQ(script.GetStuckStep(), "");
    EXPECT_TRUE(script.IsDone());
    return result;
  }
  // Waits until the sheet is visible, not merely created, so that keys and checks meet a filled
  // list.
  static CScriptStep Up(std::function<void()> act) {
    return {"the list is up", [] { return Front() && ::IsWindowVisible(Front()->GetDialogSheet().m_hWnd); },
            std::move(act)};
  }

  ui::testing::CToolkitScreen m_screen{3};
  CMachineTestRegistry m_registry{2};
  design::testing::CProgramResources m_resources;
};

// Each case gives the strikes out of order or with a different preference and checks both the
// sorted list and the first row chosen. In the last one 0.043 lies 0.003 from 0.04 and 0.007 from
// 0.05, so row 4 is expected.
TEST_F(SelectLaserStrikeDialogTest, ListsHighestFirstAndChoosesTheNearestToThePreferredPosition) {
  const struct {
    const char* name;
    std::vector<double> positions;
    double preferred;
    std::vector<double> listed;
    int initialRow;
  } cases[] = {
      {"two, preferred 0", {-0.020, 0.010}, 0.0, {0.010, -0.020}, 0},
      {"two, preferred -0.015", {0.010, -0.020}, -0.015, {0.010, -0.020}, 1},
      {"three, none preferred", {0.05, 0.2, 0.1}, Dialog::kNoPosition, {0.2, 0.1, 0.05}, 0},
      {"three, equally near: the first", {0.0, 0.2, 0.1}, 0.05, {0.2, 0.1, 0.0}, 1},
      {"eight",
       {0.01, 0.08, 0.03, 0.05, 0.02, 0.07, 0.04, 0.06},
       0.043,
       {0.08, 0.07, 0.06, 0.05, 0.04, 0.03, 0.02, 0.01},
       4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<CLaserStrikeRecord> strikes;
    // The good flag merely follows the sign here; this test does not check it.
    for (double position : c.positions) strikes.push_back({position, position > 0});
    Dialog dialog(strikes, c.preferred, m_screen.GetWindow());
    const INT_PTR result = Run(dialog, {Up([&] {
                                 ASSERT_EQ(dialog.GetStrikes().size(), c.listed.size());
                                 for (size_t i = 0; i < c.listed.size(); ++i)
                                   EXPECT_EQ(dialog.GetStrikes()[i].m_dPosition, c.listed[i]) << i;
                                 EXPECT_EQ(dialog.GetList().GetCount(), static_cast<int>(c.listed.size()));
                                 EXPECT_EQ(dialog.GetList().GetCurSel(), c.initialRow);
                                 EXPECT_GT(dialog.GetStrikeControl().GetMarkCount(), 0u);
                                 CModalScript::Key(VK_RETURN);
                               })});
    EXPECT_EQ(result, IDOK);
    // Read after DoModal has returned, as the bench does: the choice has to outlive the dialog's
    // windows.
    EXPECT_EQ(dialog.GetChosenStrike().m_dPosition, c.listed[static_cast<size_t>(c.initialRow)]);
  }
}

// The two like strikes also differ in m_bGood, so a lookup by text would return the wrong position
// and the wrong flag.
TEST_F(SelectLaserStrikeDialogTest, TheChosenRowIsTheChosenStrikeEvenWhenTwoReadTheSame) {
  // 0.0101 and 0.0104 m both read "0.01 m": the second row must give the second strike.
  Dialog dialog({{0.0104, true}, {0.0101, false}, {-0.05, true}}, Dialog::kNoPosition, m_screen.GetWindow());
  const INT_PTR result = Run(dialog, {Up([&] {
                               ASSERT_EQ(dialog.GetTexts().size(), 3u);
                               EXPECT_EQ(dialog.GetTexts()[0], dialog.GetTexts()[1]);
                               CModalScript::Key(VK_DOWN);
                               EXPECT_EQ(dialog.GetList().GetCurSel(), 1);
                               // The arrow key alone must already update the choice, before OK
                               // takes it again.
                               EXPECT_EQ(dialog.GetChosenStrike().m_dPosition, 0.0101);
                               EXPECT_FALSE(dialog.GetChosenStrike().m_bGood);
                               CModalScript::Key(VK_RETURN);
                             })});
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(dialog.GetChosenStrike().m_dPosition, 0.0101);
}

// Esc in the box keeps the dialog open, and only the Enter that answers the second box closes it.
// The "still open" step waits for the box to go, so the next Esc reaches the dialog and not the
// box.
TEST_F(SelectLaserStrikeDialogTest, EscAsksBeforeLeaving) {
  Dialog dialog({{0.1, true}, {0.2, true}}, 0.0, m_screen.GetWindow());
  const INT_PTR result =
      Run(dialog, {
                      Up([] { CModalScript::Key(VK_ESCAPE); }),
                      {"asked", [] { return CModalScript::IsBoxUp(" "); }, [] { CModalScript::Key(VK_ESCAPE); }},
                      {"still open", [] { return Front() != nullptr; }, [] { CModalScript::Key(VK_ESCAPE); }},
                      {"asked again", [] { return CModalScript::IsBoxUp(" "); }, [] { CModalScript::Key(VK_RETURN); }},
                  });
  EXPECT_EQ(result, IDCANCEL);
}

// The rows come out as 0.085, 0.010, -0.020. The preferred position 0.0 selects the middle one, so
// the reference picture shows a selection that is not the first row, along with a strike that did
// not hold steady.
TEST_F(SelectLaserStrikeDialogTest, Screen) {
  Dialog dialog({{0.010, true}, {-0.020, true}, {0.085, false}}, 0.0, m_screen.GetWindow());
  Run(dialog, {Up([] {
        CModalScript::Paint();
        host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                               "/dialogs/sensors/select_laser_strike.png");
        CModalScript::Key(VK_RETURN);
      })});
}

}  // namespace
}  // namespace sensors
