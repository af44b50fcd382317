// The horizontal offset dialog headless: what the offset refers to by the guided line, half the
// blade width on the edit's side, the steps in metres and feet, OK that writes and announces a
// change, and Esc that asks after an edit.

#include "Kelvor/dialogs/guidance/HorizontalOffsetDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kelvor/dialogs/guidance/GuideToElementDialog.h"
#include "Kelvor/dialogs/guidance/testing/ScriptedRun.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "NavigationEngineLib/testing/MetricDistanceUnits.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/testing/ScreenReference.h"
#include "settings/AppSettings.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/DimensionsSection.h"

namespace guidance {
namespace {

using ui::testing::CModalScript;
using ui::testing::CScriptStep;
using Dialog = CHorizontalSetupDialog;
using CConfigurationChange = CSimpleMessage<EConfigurationChange, unsigned int>;

// Null while another page, such as the guide dialog, is in front, so step conditions test it
// before they use it.
Dialog* Front() { return CModalScript::FrontPage<Dialog>(); }
// Reads the window text as the operator sees it, rounded and in display units. Front() must not be
// null here.
std::string EditText() {
  char text[64] = {};
  ::GetWindowText(Front()->GetEdit().m_hWnd, text, sizeof text);
  return text;
}

using CChanges = CPublishedMessages<CConfigurationChange>;

// Runs the dialog modally against a test registry in metres, while m_changes collects the
// configuration changes it publishes. Tests that need feet switch the unit themselves before they
// open the dialog.
class HorizontalOffsetDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Any model but 0 would do to keep the dialog open; with 0 it ends itself during
    // initialisation and no step would find it.
    m_registry.SetByte(ESection::eNavigation, regid::Navigation::Model, 1);
    WriteDouble(ESection::eDimensions, regid::Dimensions::BladeWidth, 4.2, eLogNever);
  }
  // Reads the settings key directly, in metres, so a check does not depend on the dialog's own
  // formatting.
  static double Stored() { return GetGuidanceSettingsRegKey()->GetDouble(regid::OnlineGuidance::HOffset); }
  static void Store(double offset) {
    GetGuidanceSettingsRegKey()->SetDouble(regid::OnlineGuidance::HOffset, offset, eLogNever);
  }
  // Puts a first step in front of the given ones that waits until the dialog is visible with no
  // message box over it, then performs act. The result is what DoModal returned, so tests can tell
  // OK from Cancel.
  INT_PTR Run(std::function<void()> act, std::vector<CScriptStep> more = {}) {
    Dialog dialog(m_screen.GetWindow());
    more.insert(
        more.begin(),
        {"up",
         [] { return Front() && !CModalScript::FrontBox() && ::IsWindowVisible(Front()->GetDialogSheet().m_hWnd); },
         std::move(act)});
    return testing::RunScripted([&] { return dialog.DoModal(); }, std::move(more));
  }

  ui::testing::CToolkitScreen m_screen{3};
  CMachineTestRegistry m_registry{23};
  design::testing::CProgramResources m_resources;
  CMetricDistanceUnits m_metres;
  CChanges m_changes;
};

// Each case swaps the side twice and presses OK. The second swap brings back the loaded text
// "-0.500", so nothing is written although keys were pressed, and one Store serves all the cases.
TEST_F(HorizontalOffsetDialogTest, TextsFollowTheGuidedLine) {
  const struct {
    LONG id;
    int kind;
    int model;
    const char* reference;
    // A negative offset is used because the left text shows the difference between "alignment" and
    // "line".
    const char* side;  // at a negative offset
  } cases[] = {
      {0x7FFFFFFF, 3, 1, "The offset is relative to the selected alignment.", "Left of alignment."},
      {0x7FFFFFFE, 1, 1, "The offset is relative to the selected plan view line.", "Left of line."},
      {2, 0, 1, "The offset is relative to the selected alignment, in the direction of the road.",
       "Left of alignment."},
      {2, 0, 3, "The offset is relative to the selected alignment, in the direction of the sloping surface.",
       "Left of alignment."},
      {2, 0, 5, "", "Left of alignment."},
  };
  Store(-0.5);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reference);
    SetSelectedElementID(c.id, c.kind);
    // The model is set before the dialog opens, since the reference text is chosen during
    // initialisation.
    m_registry.SetByte(ESection::eNavigation, regid::Navigation::Model, c.model);
    Run([&] {
      EXPECT_EQ(Front()->GetReferenceText(), c.reference);
      EXPECT_EQ(Front()->GetSideText(), c.side);
      // F1 is softkey index 0, so F3 is index 2, the side swap.
      CModalScript::Key(VK_F3);  // the other side
      EXPECT_EQ(EditText(), "0.500");
      EXPECT_NE(Front()->GetSideText(), c.side);
      CModalScript::Key(VK_F3);
      CModalScript::Key(VK_RETURN);
    });
  }
  // The list covers all the cases together, so a single stray announcement from any of them fails
  // here.
  EXPECT_TRUE(EventNumbers(m_changes).empty()) << "an unchanged offset is not announced";
}

// Half the 4.2 m blade on the side the edit is on.
TEST_F(HorizontalOffsetDialogTest, HalfBladeWidthKeepsTheSide) {
  const struct {
    double stored;
    const char* shown;
  } cases[] = {{-1.0, "-2.100"}, {0.0, "2.100"}};
  // Half of 4.2 is 2.1. The stored -1.0 keeps the left side, and 0.0 is not below zero, so it goes
  // right.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    Store(c.stored);
    // The previous case's OK announced a change; without clearing, the second case would find two
    // entries.
    m_changes.Clear();
    EXPECT_EQ(Run([&] {
                EXPECT_EQ(CModalScript::SoftkeyCaption(1), "Half Blade\nWidth");
                CModalScript::Key(VK_F2);
                EXPECT_EQ(EditText(), c.shown);
                CModalScript::Key(VK_RETURN);
              }),
              IDOK);
    EXPECT_DOUBLE_EQ(Stored(), c.stored < 0 ? -2.1 : 2.1);
    // Exactly one change with number 2 is expected, so announcing twice would fail as well.
    EXPECT_EQ(EventNumbers(m_changes), std::vector<int>{2});
  }
}

TEST_F(HorizontalOffsetDialogTest, StepsInMetresAndFeet) {
  Store(0.0);
  EXPECT_EQ(Run([] {
              EXPECT_EQ(CModalScript::SoftkeyCaption(3), "+0.010");
              EXPECT_EQ(CModalScript::SoftkeyCaption(4), "-0.010");
              EXPECT_EQ(CModalScript::SoftkeyCaption(5), "Set 0.000");
              CModalScript::Key(VK_F4);
              CModalScript::Key(VK_F4);
              // Two steps up and one down leave 0.01 + 0.01 - 0.01 = 0.01 m.
              CModalScript::Key(VK_F5);
              CModalScript::Key(VK_RETURN);
            }),
            IDOK);
  EXPECT_NEAR(Stored(), 0.01, 1e-9);
  store::CKeyID<int> units;
  ASSERT_TRUE(units.Find(store::GetAppSettings(), "Display.Units.Distance"));
  // The dialog reads the unit when it opens, so the switch takes effect in the next Run.
  units.SetValue(2, nullptr);
  EXPECT_EQ(Run([] {
              EXPECT_EQ(CModalScript::SoftkeyCaption(3), "+0.05");
              EXPECT_EQ(CModalScript::SoftkeyCaption(4), "-0.05");
              EXPECT_EQ(CModalScript::SoftkeyCaption(5), "Set 0.00");
              // The 0.01 m left from the first run is about 0.033 ft and shows as "0.03". Setting
              // zero therefore changes the text, and OK writes it.
              CModalScript::Key(VK_F6);
              CModalScript::Key(VK_RETURN);
            }),
            IDOK);
  EXPECT_NEAR(Stored(), 0.0, 1e-9);
}

TEST_F(HorizontalOffsetDialogTest, EscAsksOnlyAfterAnEditAndOkRefusesOutOfRange) {
  Store(0.25);
  // Nothing was edited, so Esc has to close at once; no step here would answer a question.
  EXPECT_EQ(Run([] { CModalScript::Key(VK_ESCAPE); }), IDCANCEL);
  EXPECT_EQ(Run(
                [] {
                  // Setting the text from code skips the keyboard, yet it must count as an edit
                  // because "1.000" differs from the loaded "0.250".
                  Front()->GetEdit().SetWindowText("1.000");
                  CModalScript::Key(VK_ESCAPE);
                },
                {{"abandon", [] { return CModalScript::IsBoxUp(" "); }, [] { CModalScript::Key(VK_RETURN); }}}),
            IDCANCEL);
  EXPECT_DOUBLE_EQ(Stored(), 0.25);
  std::string message;
  EXPECT_EQ(Run(
                [] {
                  Front()->GetEdit().SetWindowText("99999");
                  CModalScript::Key(VK_RETURN);
                },
                {{"range", [] { return CModalScript::IsBoxUp("Parameter Value Error"); },
                  [&] {
                    // The message is copied before Return closes the box that owns it.
                    message = CModalScript::FrontBox()->GetMessageText();
                    CModalScript::Key(VK_RETURN);
                  }},
                 {"still open", [] { return Front() && !CModalScript::FrontBox(); },
                  [] {
                    // Putting back the text that was loaded makes the offset count as unchanged,
                    // so Esc closes without a further box.
                    Front()->GetEdit().SetWindowText("0.250");
                    CModalScript::Key(VK_ESCAPE);
                  }}}),
            IDCANCEL);
  // Finding the text at position 0 checks only the start of the message, so the test does not
  // depend on the limits or their format.
  EXPECT_EQ(message.rfind("The horizontal offset must be between ", 0), 0u) << message;
}

// Key 1 names the guided line and opens the guide to alignment; the choice made there relabels
// the key without closing this dialog.
TEST_F(HorizontalOffsetDialogTest, TheAlignmentKeyNamesTheLineAndTheGuideChangesIt) {
  Store(0.0);
  // A negative id is an ordinary numbered line and appears in the caption with its sign.
  SetSelectedElementID(-2, 0);
  std::string before, after;
  EXPECT_EQ(Run(
                [&] {
                  before = CModalScript::SoftkeyCaption(0);
                  CModalScript::Key(VK_F1);
                },
                {{"guide", [] { return CModalScript::FrontPage<CGuideToElementDialog>() != nullptr; },
                  [] {
                    auto* guide = CModalScript::FrontPage<CGuideToElementDialog>();
                    // The test relies on the none entry being last in the guide's list.
                    guide->GetList().SetCurSel(guide->GetList().GetCount() - 1);  // [None]
                    CModalScript::Key(VK_RETURN);
                  }},
                 {"relabelled", [] { return Front() && CModalScript::SoftkeyCaption(0) == "Alignment:\nNone"; },
                  [&] {
                    after = CModalScript::SoftkeyCaption(0);
                    // The offset itself was not touched, so Esc asks nothing even though the line
                    // has changed.
                    CModalScript::Key(VK_ESCAPE);
                  }}}),
            IDCANCEL);
  EXPECT_EQ(before, "Alignment:\n-2");
  EXPECT_EQ(after, "Alignment:\nNone");
  int kind = 0;
  // The choice made in the guide stays in force although the offset dialog was cancelled.
  EXPECT_EQ(GetSelectedElementID(&kind), 0x7FFFFFFF);
}

// Key 1 names each kind of guided line (the program gives a named alignment's name); a named
// alignment is referred to along the road whatever the model.
TEST_F(HorizontalOffsetDialogTest, TheAlignmentKeyNamesEveryKindOfLine) {
  Store(0.0);
  // Model 5 has no reference text of its own, so what appears comes from the id or kind alone:
  // blank for the numbered lines, along the road for kind 2.
  m_registry.SetByte(ESection::eNavigation, regid::Navigation::Model, 5);
  const struct {
    LONG id;
    int kind;
    // Null skips the caption check, used for the named alignment.
    const char* label;
    const char* reference;
  } cases[] = {
      {0, 0, "Alignment:\n0", ""},
      {3, 0, "Alignment:\n+3", ""},
      {1000, 0, "Alignment:\n-LL", ""},
      {1001, 0, "Alignment:\n+LL", ""},
      {2000, 0, "Alignment:\n-DL", ""},
      {2001, 0, "Alignment:\n+DL", ""},
      {0x7FFFFFFD, 1, "Alignment:\n3D Line", "The offset is relative to the selected alignment."},
      {0x7FFFFFFE, 1, "Alignment:\nPlan Line", "The offset is relative to the selected plan view line."},
      {5, 2, nullptr, "The offset is relative to the selected alignment, in the direction of the road."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reference);
    SetSelectedElementID(c.id, c.kind);
    Run([&] {
      if (c.label) {
        EXPECT_EQ(CModalScript::SoftkeyCaption(0), c.label);
      }
      EXPECT_EQ(Front()->GetReferenceText(), c.reference);
      CModalScript::Key(VK_ESCAPE);
    });
  }
}

// In feet the steps are 0.05 ft, converted to metres when stored, and an offset stored in metres
// that the edit shows rounded to 0.01 ft is left as it was when the operator does not touch it.
TEST_F(HorizontalOffsetDialogTest, FeetStepsAreStoredInMetresAndAnUntouchedOffsetKeepsItsValue) {
  store::CKeyID<int> units;
  ASSERT_TRUE(units.Find(store::GetAppSettings(), "Display.Units.Distance"));
  // From here on the edit works in feet while Stored() and Store() stay in metres.
  units.SetValue(2, nullptr);
  Store(0.0);
  EXPECT_EQ(Run([] {
              CModalScript::Key(VK_F4);
              CModalScript::Key(VK_F4);
              EXPECT_EQ(EditText(), "0.10");
              CModalScript::Key(VK_RETURN);
            }),
            IDOK);
  // Two steps of 0.05 ft make 0.10 ft, which is stored as 0.03048 m.
  EXPECT_NEAR(Stored(), 0.10 * 0.3048, 1e-9);
  Store(2.1);  // 6.8898 ft
  // Drops the change announced by the first OK, so the check at the end sees only the untouched
  // runs.
  m_changes.Clear();
  {
    // The script is built here rather than through Run so that it can include a step for a box
    // that must not appear. If one does, the step reports its text and closes it, so the dialog is
    // not left waiting.
    Dialog dialog(m_screen.GetWindow());
    CModalScript script({
        {"up", [] { return Front() && ::IsWindowVisible(Front()->GetDialogSheet().m_hWnd); },
         [] {
           // Writing 6.89 ft back would store 2.100072 m instead of 2.1, which is the drift this
           // test guards against.
           EXPECT_EQ(EditText(), "6.89");
           CModalScript::Key(VK_ESCAPE);
         }},
        {"asked", [] { return CModalScript::FrontBox() != nullptr; },
         [] {
           ADD_FAILURE() << "an untouched offset asked: " << CModalScript::FrontBox()->GetMessageText();
           CModalScript::Key(VK_RETURN);
         }},
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  }
  // The same untouched offset now leaves through OK, the path that could write it.
  EXPECT_EQ(Run([] { CModalScript::Key(VK_RETURN); }), IDOK);
  EXPECT_DOUBLE_EQ(Stored(), 2.1);
  EXPECT_TRUE(EventNumbers(m_changes).empty()) << "an untouched offset is not announced";
}

// Configuration change 2 while the dialog is open shows the offset stored meanwhile.
TEST_F(HorizontalOffsetDialogTest, AnOffsetStoredElsewhereIsReloaded) {
  Store(0.5);
  EXPECT_EQ(Run(
                [] {
                  // Storing alone does not reach the open dialog; the published change makes it
                  // read the entry again.
                  Store(-0.75);
                  PublishConfigurationChange(2, 0);
                },
                {{"reloaded", [] { return Front() && EditText() == "-0.750"; },
                  [] {
                    EXPECT_EQ(Front()->GetSideText(), "Left of alignment.");
                    // Reloading also renewed the remembered text, so "-0.750" counts as untouched
                    // and Esc closes without asking.
                    CModalScript::Key(VK_ESCAPE);
                  }}}),
            IDCANCEL);
}

}  // namespace
}  // namespace guidance

namespace guidance {
namespace {

// Compares the painted screen with a stored picture. The offset, the line and the fixture's model
// and blade width are fixed first, since the texts shown depend on them.
TEST_F(HorizontalOffsetDialogTest, Screen) {
  Store(-1.25);
  // A numbered line under model 1 brings up the reference along the road, and the negative offset
  // the left side text.
  SetSelectedElementID(2, 0);
  Run([] {
    ui::testing::PumpThroughChain();
    CModalScript::Paint();
    host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                           "/dialogs/guidance/horizontal_offset.png");
    CModalScript::Key(VK_ESCAPE);
  });
}

}  // namespace
}  // namespace guidance
