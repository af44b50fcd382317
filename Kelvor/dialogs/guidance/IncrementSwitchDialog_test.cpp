// The increment switch adjustment headless: the rows per machine, the range check of a row, the
// default step on soft key 6 while an edit has the focus, and what OK writes and announces.

#include "Kelvor/dialogs/guidance/IncrementSwitchDialog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Kelvor/dialogs/guidance/testing/MemorySettings.h"
#include "Kelvor/dialogs/guidance/testing/ScriptedRun.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "NavigationEngineLib/testing/MetricDistanceUnits.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"
#include "SharedLib/testing/ConfigurationChangeReceiver.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "SharedLib/ui/testing/DialogTexts.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/gdi/Screen.h"
#include "host/testing/ScreenReference.h"
#include "settings/KeyID.h"
#include "settings/schema/DisplayUnits.h"

namespace guidance {
namespace {

using ui::testing::CModalScript;
using ui::testing::CScriptStep;
using CDialog = CChangeVerticalOffsetAdjustmentDialog;
using CConfigurationChangeMessage = CSimpleMessage<EConfigurationChange, unsigned int>;

CDialog* Front() { return CModalScript::FrontPage<CDialog>(); }
// The step waits until the dialog is in front with no message box over it. A step that follows an
// error box therefore cannot run before that box has closed.
CScriptStep Up(const char* name, std::function<void()> act) {
  return {name, [] { return Front() && !CModalScript::FrontBox(); }, std::move(act)};
}
std::string Text(int id) { return ui::testing::ControlText(Front()->m_hWnd, id); }
bool Visible(int id) { return ::IsWindowVisible(::GetDlgItem(Front()->m_hWnd, id)) != FALSE; }
// Setting the text alone leaves the edit looking untouched, so the modify flag is raised as real
// typing would do.
void Type(int id, const char* text) {
  ::SetDlgItemText(Front()->m_hWnd, id, text);
  ::SendMessage(::GetDlgItem(Front()->m_hWnd, id), EM_SETMODIFY, TRUE, 0);
}

class IncrementSwitchDialogTest : public ::testing::Test {
 protected:
  // The screen is the first member and so is built before the other fixtures and destroyed after
  // them. A derived fixture passes another control box type to run on a different display.
  explicit IncrementSwitchDialogTest(LONG controlBoxType = 3) : m_screen(controlBoxType) {}
  void SetUp() override {
    // The keys must be declared before the lookup below, which fails the test if the crossfall key
    // is not found.
    DeclareVerticalGuidanceSettingsKeys();
    DeclareUnitsStoreKeys();
    store::CKeyID<int> cross;
    ASSERT_TRUE(cross.Find(store::GetAppSettings(), "Display.Units.Crossfall"));
    // Starts each test from unit code 1, because one of the tests writes other codes to this key.
    cross.SetValue(1, nullptr);
    SubscribeToMessage<CConfigurationChangeMessage>(&m_changes);
  }
  // The receiver is a member of the fixture, so its subscription has to end before the fixture is
  // destroyed.
  void TearDown() override { UnsubscribeFromMessage<CConfigurationChangeMessage>(&m_changes); }
  INT_PTR Run(const SIncrementSwitchMachine& machine, std::vector<CScriptStep> steps) {
    // Drops what was received earlier, such as messages caused by a test's own preparation, so
    // that Changes18 counts this run alone.
    m_changes.Take();
    // The dialog is constructed inside the callback, so its constructor sees the settings as the
    // test left them just before the run.
    return testing::RunScripted([&] { return CDialog(machine).DoModal(); }, std::move(steps));
  }
  // Not a dozer and with a slope method, so both rows appear: the vertical offset first and the
  // cross slope second.
  static SIncrementSwitchMachine Grader() {
    SIncrementSwitchMachine m;
    m.m_bCrossSlopeMachine = true;
    m.m_bSlopeMethodPossible = true;
    return m;
  }
  // The cross slope flag stays false, which selects the blade slope texts.
  static SIncrementSwitchMachine DozerWithoutMast() {
    SIncrementSwitchMachine m;
    m.m_bDozer = m.m_bNoMastSensor = m.m_bSlopeMethodPossible = true;
    return m;
  }
  int Changes18() {
    int count = 0;
    // The comparison adds 1 for a match and 0 otherwise. Taking the messages also empties the
    // receiver, so a second call counts only newer ones.
    for (const auto& [change, parameter] : m_changes.Take()) count += change == 18;
    return count;
  }
  const CVerticalGuidanceKeys& Keys() { return GetVerticalGuidanceKeys(); }

  ui::testing::CToolkitScreen m_screen;
  CMachineTestRegistry m_registry{23};
  design::testing::CProgramResources m_resources;
  // The expected distance texts, such as 0.010 and 0.125, hold for metres.
  CMetricDistanceUnits m_metres;
  CConfigurationChangeReceiver m_changes;
};

TEST_F(IncrementSwitchDialogTest, TheRowsFollowTheMachine) {
  SIncrementSwitchMachine horizontal;
  // A slope method is possible here too, which shows that the horizontal offset suppresses the
  // slope row as well as the vertical one.
  horizontal.m_bHorizontalOffsetMachine = horizontal.m_bSlopeMethodPossible = true;
  const struct {
    const char* what;
    SIncrementSwitchMachine machine;
    const char* firstLabel;
    bool second;
    const char* secondLabel;
  } cases[] = {
      {"grader with cross slope and lift", Grader(), "Vertical offset increment:", true,
       "Target cross slope increment:"},
      {"dozer without mast: only the slope, in the first row", DozerWithoutMast(), "Target blade slope:", false, ""},
      {"horizontal-offset machine", horizontal, "Horizontal offset increment:", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Capturing the case by reference works because the run has ended before the loop moves on.
    Run(c.machine, {Up("open", [&] {
          EXPECT_EQ(Text(CDialog::kFirstLabel), c.firstLabel);
          EXPECT_EQ(Visible(CDialog::kSecondEdit), c.second);
          EXPECT_EQ(Visible(CDialog::kSecondLabel), c.second);
          if (c.second) {
            EXPECT_EQ(Text(CDialog::kSecondLabel), c.secondLabel);
          }
          CModalScript::Key(VK_ESCAPE);
        })});
  }
}

// A machine without a slope method has only the vertical offset row; a dozer with a mast sensor
// has both, the second for its blade slope.
TEST_F(IncrementSwitchDialogTest, TheSlopeRowNeedsASlopeMethodAndADozerWithAMastKeepsBoth) {
  // With every flag left at its default this is no dozer, so the missing mast sensor plays no part
  // and the vertical row stays.
  SIncrementSwitchMachine liftOnly;
  SIncrementSwitchMachine dozerWithMast;
  dozerWithMast.m_bDozer = dozerWithMast.m_bSlopeMethodPossible = true;
  const struct {
    const char* what;
    SIncrementSwitchMachine machine;
    bool second;
    const char* secondLabel;
  } cases[] = {
      {"no slope method", liftOnly, false, ""},
      {"dozer with a mast sensor", dozerWithMast, true, "Target blade slope:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Run(c.machine, {Up("open", [&] {
          EXPECT_EQ(Text(CDialog::kFirstLabel), "Vertical offset increment:");
          EXPECT_TRUE(Visible(CDialog::kFirstEdit));
          EXPECT_EQ(Visible(CDialog::kSecondEdit), c.second);
          if (c.second) {
            EXPECT_EQ(Text(CDialog::kSecondLabel), c.secondLabel);
          }
          CModalScript::Key(VK_ESCAPE);
        })});
  }
}

TEST_F(IncrementSwitchDialogTest, OkChecksTheRangeWritesTheChangedRowsAndAnnouncesEach) {
  Keys().VerticalOffsetAdjustmentEntry.SetValue(0.01, nullptr);
  // Slopes are stored as angles: atan(0.001) is a slope of 0.1 percent.
  Keys().TargetCrossSlopeAdjustmentGrader.SetValue(std::atan(0.001), nullptr);
  EXPECT_EQ(Run(Grader(), {Up("open",
                              [] {
                                EXPECT_EQ(Text(CDialog::kFirstEdit), "0.010");
                                // 0.2 lies above the upper limit of 0.125, so OK must bring up the
                                // range box and leave the dialog open.
                                Type(CDialog::kFirstEdit, "0.2");
                                CModalScript::Key(VK_RETURN);
                              }),
                           {"range", [] { return CModalScript::IsBoxUp("Parameter Value Error"); },
                            [] {
                              const std::string text = CModalScript::FrontBox()->GetMessageText();
                              EXPECT_NE(text.find("between 0.000 and 0.125"), std::string::npos) << text;
                              CModalScript::Key(VK_RETURN);
                            }},
                           Up("empty",
                              [] {
                                // An empty edit is refused as well, with a box of the same title;
                                // it is not taken as zero.
                                Type(CDialog::kFirstEdit, "");
                                CModalScript::Key(VK_RETURN);
                              }),
                           {"required", [] { return CModalScript::IsBoxUp("Parameter Value Error"); },
                            [] { CModalScript::Key(VK_RETURN); }},
                           Up("valid",
                              [] {
                                Type(CDialog::kFirstEdit, "0.05");
                                CModalScript::Key(VK_RETURN);
                              })}),
            IDOK);
  EXPECT_NEAR(Keys().VerticalOffsetAdjustmentEntry.GetValue(), 0.05, 1e-9);
  // The comparison is exact on purpose: a value read back from the displayed text and converted
  // again could differ in its last bits.
  EXPECT_EQ(Keys().TargetCrossSlopeAdjustmentGrader.GetValue(), std::atan(0.001)) << "unchanged: not rewritten";
  EXPECT_GE(Changes18(), 1);
  // Nothing changed: nothing announced.
  Run(Grader(), {Up("open", [] { CModalScript::Key(VK_RETURN); })});
  // The first count has already emptied the receiver and the second run changed no edit, so
  // nothing may arrive.
  EXPECT_EQ(Changes18(), 0);
}

TEST_F(IncrementSwitchDialogTest, AnEditWithTheFocusOffersItsDefaultOnSoftkey6) {
  // Starts from 5 percent, so that the default of 0.1 percent is a real change that OK has to
  // write.
  Keys().TargetCrossSlopeAdjustmentGrader.SetValue(std::atan(0.05), nullptr);
  Run(Grader(), {Up("open", [] {
        ::SetFocus(::GetDlgItem(Front()->m_hWnd, CDialog::kSecondEdit));
        // The key index counts from 0, so 5 is soft key 6.
        EXPECT_EQ(CModalScript::SoftkeyCaption(5), "Default\n0.1");
        Front()->SoftkeyReleased(5);
        EXPECT_EQ(Text(CDialog::kSecondEdit), "0.1");
        ::SetFocus(::GetDlgItem(Front()->m_hWnd, CDialog::kFirstEdit));
        // Moving the focus to the other row replaces the caption with that row's default; 0.010 is
        // the metric step of 0.01 m.
        EXPECT_EQ(CModalScript::SoftkeyCaption(5), "Default\n0.010");
        CModalScript::Key(VK_RETURN);
      })});
  // The displayed 0.1 percent is a slope of 0.001 and is stored as its arctangent. The text
  // conversion calls for a tolerance.
  EXPECT_NEAR(Keys().TargetCrossSlopeAdjustmentGrader.GetValue(), std::atan(0.001), 1e-9);
}

TEST_F(IncrementSwitchDialogTest, TheSlopeDefaultIsTheDisplayStepOfTheCrossSlopeUnits) {
  // The display step of each code: percent 0.001, degrees tan(0.1 degree), whole degrees tan(1
  // degree); codes 4 and 5 have none.
  const struct {
    int units;
    const char* caption;
    double stored;  // the angle OK stores after the default was pressed
  } cases[] = {
      {1, "Default\n0.1", std::atan(0.001)},
      {3, "Default\n0.1", 0.1 * M_PI / 180},
      {6, "Default\n1", -1},
      {4, "Default\nN/A", -1},
      {5, "Default\nN/A", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.units);
    store::CKeyID<int> cross;
    ASSERT_TRUE(cross.Find(store::GetAppSettings(), "Display.Units.Crossfall"));
    cross.SetValue(c.units, nullptr);
    // Each case starts again from 5 percent; otherwise it would begin with the value stored by the
    // case before it.
    Keys().TargetCrossSlopeAdjustmentGrader.SetValue(std::atan(0.05), nullptr);
    SIncrementSwitchMachine machine = Grader();
    // The dialog takes its unit code from the machine facts, so the code is set here as well as in
    // the store.
    machine.m_nCrossSlopeUnits = c.units;
    Run(machine, {Up("open", [&] {
          ::SetFocus(::GetDlgItem(Front()->m_hWnd, CDialog::kSecondEdit));
          EXPECT_EQ(CModalScript::SoftkeyCaption(5), c.caption);
          if (c.stored < 0) return CModalScript::Key(VK_ESCAPE);
          Front()->SoftkeyReleased(5);
          CModalScript::Key(VK_RETURN);
        })});
    if (c.stored >= 0) {
      EXPECT_NEAR(Keys().TargetCrossSlopeAdjustmentGrader.GetValue(), c.stored, 1e-9);
    }
  }
}

TEST_F(IncrementSwitchDialogTest, Screen) {
  const std::string folder = std::string(QUENRIX_TESTDATA_DIR) + "/dialogs/guidance/";
  Run(Grader(), {Up("open", [&] {
        // The dialog must have painted before the screen is compared with the reference picture.
        CModalScript::Paint();
        host::testing::ExpectScreenMatchesFile(folder + "increment_switch_adjustment.png");
        CModalScript::Key(VK_ESCAPE);
      })});
}

// On the smallest display every row's text stays in the page area beside the soft-key panel, none
// of it under the panel.
class IncrementSwitchDialogOnTheSmallDisplayTest : public IncrementSwitchDialogTest {
 protected:
  IncrementSwitchDialogOnTheSmallDisplayTest() : IncrementSwitchDialogTest(1) {}
};

TEST_F(IncrementSwitchDialogOnTheSmallDisplayTest, EveryControlEndsLeftOfTheSoftkeyPanel) {
  Run(Grader(), {Up("open", [&] {
        // The panel's left edge in screen coordinates, the same system that GetWindowRect uses
        // below.
        const LONG panel = host::GetScreen().GetWidth() - CSoftkeyButtonArray::GetPanelWidth();
        for (HWND child = ::GetWindow(Front()->m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
          // Hidden controls, such as those of a row that is not offered, take no visible space and
          // are left out.
          if (!::IsWindowVisible(child)) continue;
          RECT box;
          ::GetWindowRect(child, &box);
          // The right edge of a rectangle lies one pixel past its last column, so a control may
          // end exactly at the panel's edge.
          EXPECT_LE(box.right, panel) << "control " << ::GetDlgCtrlID(child) << ": "
                                      << ui::testing::ControlText(Front()->m_hWnd, ::GetDlgCtrlID(child));
        }
        CModalScript::Key(VK_ESCAPE);
      })});
}

}  // namespace
}  // namespace guidance
