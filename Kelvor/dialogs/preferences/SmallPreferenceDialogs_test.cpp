// The compaction colour scale, avoidance warning distance and display direction dialogs headless:
// their checks, what OK writes and announces, and Esc.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kelvor/dialogs/preferences/AvoidanceDistanceDialog.h"
#include "Kelvor/dialogs/preferences/CompactionColoursDialog.h"
#include "Kelvor/dialogs/preferences/DisplayDirectionDialog.h"
#include "Kelvor/dialogs/preferences/testing/PreferencesTest.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/runscreen/MachineTypeSubstitution.h"
#include "NavigationEngineLib/testing/MetricDistanceUnits.h"
#include "settings/RegKey.h"
#include "settings/dialog/RegEntryTree.h"
#include "settings/registry/Registry.h"

namespace preferences {
namespace {

using namespace testing;
namespace C = regid::Coverage;
using CChanges = std::vector<std::pair<int, unsigned int>>;

// Drives three small dialogs through scripted modal runs: the compaction colour scale, the
// avoidance warning distance and the display direction. Every test seeds the registry, plays steps
// against the front dialog or box, then compares stored values and announced configuration
// changes. Runs within a test share one registry, so a later run starts from whatever an earlier
// one stored, and the order of cases matters.
class SmallPreferenceDialogsTest : public CPreferencesTest {
 protected:
  // Seeds the four boundaries in falling order with the same values the dialog's default key
  // restores, so a test can tell an unchanged scale from an edited one.
  SmallPreferenceDialogsTest() {
    const WORD defaults[4] = {130, 80, 60, 20};
    const CRegEntryID* entries[4] = {&C::KZQScale1, &C::KZQScale2, &C::KZQScale3, &C::KZQScale4};
    for (int i = 0; i < 4; ++i) WriteUShort(ESection::eCoverage, *entries[i], defaults[i], eLogNever);
  }
  static std::vector<int> Scales() {
    return {ReadUShort(ESection::eCoverage, C::KZQScale1), ReadUShort(ESection::eCoverage, C::KZQScale2),
            ReadUShort(ESection::eCoverage, C::KZQScale3), ReadUShort(ESection::eCoverage, C::KZQScale4)};
  }
  // Finds the entry by name from the registry root. The cast gives null if the entry found does
  // not hold a double, so the test asserts the result before using it.
  static CRegEntry<double>* WarningDistance() {
    return dynamic_cast<CRegEntry<double>*>(
        FindRegEntryInTree(GetRegistry()->GetRootRegKey(), regid::AvoidanceZone::AvoidanceWarningDistance.m_pszName));
  }

  // The compaction colour dialog's boundary edit.
  static CQM_Edit* Edit(int index) { return CModalScript::FrontPage<CKZQColorDialog>()->GetEdit(index); }
  // Text longer than 63 characters is cut to fit the buffer. The zeroed buffer makes the result an
  // empty string if the call fails.
  static std::string WindowText(const CWnd& window) {
    char text[64] = {};
    ::GetWindowText(window.m_hWnd, text, sizeof text);
    return text;
  }

  CMachineTestRegistry m_registry{32};
  CMetricDistanceUnits m_metres;
};

// The boundaries must fall strictly, so 80 followed by 80 is refused, and each must lie within 1
// to 200, so 0 and 201 are refused. Decimals are cut off, not rounded: 150.9 is stored as 150.
// That case stands last because it replaces the scale the other cases expect to find.
TEST_F(SmallPreferenceDialogsTest, CompactionBoundariesMustFallAndStayInRange) {
  using D = CKZQColorDialog;
  const struct {
    std::vector<const char*> typed;
    bool accepted;
  } cases[] = {
      {{"130", "80", "60", "20"}, true},  {{"130", "80", "80", "20"}, false},  {{"130", "80", "60", "0"}, false},
      {{"201", "80", "60", "20"}, false}, {{"150.9", "90", "61", "21"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.typed[0]) + " " + c.typed[1] + " " + c.typed[2] + " " + c.typed[3]);
    std::vector<CScriptStep> steps = {Up("open", [&c] {
      for (int i = 0; i < 4; ++i) Edit(i)->SetWindowText(c.typed[static_cast<size_t>(i)]);
      CModalScript::Key(VK_RETURN);
    })};
    // A refused scale keeps the dialog open with the typed values, so Esc has to go through the
    // question about dropping changes before the run can end.
    if (!c.accepted) {
      steps.push_back(BoxTitled("KZQ Scale Error", [] { CModalScript::Key(VK_RETURN); }));
      steps.push_back(Up("still open", [] { CModalScript::Key(VK_ESCAPE); }));
      steps.push_back(BoxTitled(" ", [] { CModalScript::Key(VK_RETURN); }));
    }
    Run([] { return D().DoModal(); }, std::move(steps));
    // The first case is accepted too, but it types the values already stored. It therefore shares
    // the other branch with the refused cases: the scale is unchanged and nothing is announced.
    if (c.accepted && std::string(c.typed[0]) == "150.9") {
      EXPECT_EQ(Scales(), (std::vector<int>{150, 90, 61, 21}));
      EXPECT_EQ(Changes(), (CChanges{{22, 0}}));
    } else {
      EXPECT_EQ(Scales(), (std::vector<int>{130, 80, 60, 20}));
      EXPECT_TRUE(Changes().empty());
    }
  }
}

TEST_F(SmallPreferenceDialogsTest, CompactionScaleTextsFollowTheSetUpsWording) {
  // A set-up that words the compaction value its own way: caption, text and the error box.
  RegisterSubstitution(3249, [] { return 5559u; });
  RegisterSubstitution(3251, [] { return 5560u; });
  RegisterSubstitution(3252, [] { return 5561u; });
  std::string caption;
  Run([] { return CKZQColorDialog().DoModal(); },
      {Up("open",
          [&caption] {
            // The caption is read inside the step because the window is gone after Run returns.
            // The 0 typed next is below the range and serves to bring up the error box.
            caption = WindowText(*CModalScript::FrontPage<CKZQColorDialog>());
            Edit(3)->SetWindowText("0");
            CModalScript::Key(VK_RETURN);
          }),
       BoxTitled("CMV Scale Error",
                 [] {
                   EXPECT_EQ(CModalScript::FrontBox()->GetMessageText(),
                             "CMV color scales are invalid.  Check that values are sequential, and between 1 and 200.");
                   CModalScript::Key(VK_RETURN);
                 }),
       Up("still open", [] { CModalScript::Key(VK_ESCAPE); }), BoxTitled(" ", [] { CModalScript::Key(VK_RETURN); })});
  // Clears the wording again so that later tests, which look for the ordinary error title, are not
  // affected.
  ResetSubstitutionsForTest();
  EXPECT_EQ(caption, "Adjust CMV Color Scales");
  EXPECT_EQ(Scales(), (std::vector<int>{130, 80, 60, 20}));
}

TEST_F(SmallPreferenceDialogsTest, DefaultsOnStoredDefaultsStoreNothing) {
  using D = CKZQColorDialog;
  // Moves the second boundary away from its default of 80, so the first run has something to
  // restore. The default key only fills the edits, and OK then stores them.
  WriteUShort(ESection::eCoverage, C::KZQScale2, 90, eLogNever);
  Run([] { return D().DoModal(); }, {Up("open", [] {
        CModalScript::FrontPage<D>()->SoftkeyReleased(D::kDefaultKey);
        EXPECT_EQ(WindowText(*Edit(1)), "80");
        CModalScript::Key(VK_RETURN);
      })});
  EXPECT_EQ(Scales(), (std::vector<int>{130, 80, 60, 20}));
  Run([] { return D().DoModal(); }, {Up("open", [] {
        CModalScript::FrontPage<D>()->SoftkeyReleased(D::kDefaultKey);
        CModalScript::Key(VK_RETURN);
      })});
  // In the second run the edits already match the stored defaults before the key is released, so
  // OK finds no difference and has nothing to announce.
  EXPECT_TRUE(Changes().empty());
}

// The edits are children of the panel, not of the dialog itself, so focus movement has to work
// inside a nested window. Their control numbers run from 10 to 13 in boundary order.
TEST_F(SmallPreferenceDialogsTest, CompactionBoundaryEditsSitInTheirPanelAndTabStepsRoundThem) {
  using D = CKZQColorDialog;
  Run([] { return D().DoModal(); }, {Up("open", [] {
        D* dialog = CModalScript::FrontPage<D>();
        HWND panel = ::GetDlgItem(dialog->m_hWnd, D::kPanel);
        ASSERT_NE(panel, nullptr);
        for (int i = 0; i < 4; ++i) {
          ASSERT_NE(Edit(i), nullptr);
          EXPECT_EQ(::GetParent(Edit(i)->m_hWnd), panel);
          EXPECT_EQ(::GetDlgCtrlID(Edit(i)->m_hWnd), 10 + i);
        }
        EXPECT_EQ(WindowText(*Edit(3)), "20");
        EXPECT_EQ(::GetFocus(), Edit(0)->m_hWnd);
        // Tab is sent to whichever edit has the focus. Starting from edit 0, it must visit 1, 2
        // and 3 and then wrap back to 0, not leave the panel.
        for (int step : {1, 2, 3, 0}) {
          ::SendMessage(::GetFocus(), WM_KEYDOWN, VK_TAB, 0);
          EXPECT_EQ(::GetFocus(), Edit(step)->m_hWnd) << step;
        }
        CModalScript::Key(VK_ESCAPE);
      })});
}

TEST_F(SmallPreferenceDialogsTest, WarningDistanceRangeAndDefaults) {
  using D = CAvoidanceZoneConfigurationDialog;
  ASSERT_NE(WarningDistance(), nullptr);
  // Set to 15 to equal the default for machine type 23 with the flag true. Type and flag both go
  // into the default: 26 with false gives 230, 33 with true gives 140.
  WarningDistance()->SetValue(15, eLogNever);
  EXPECT_EQ(GetDefaultAvoidanceWarningDistance(26, false), 230);
  EXPECT_EQ(GetDefaultAvoidanceWarningDistance(23, true), 15);
  EXPECT_EQ(GetDefaultAvoidanceWarningDistance(33, true), 140);
  // A dozer in metres: the default equals the stored value, so OK stores nothing.
  Run([] { return D(23).DoModal(); }, {Up("open", [] {
        EXPECT_EQ(CModalScript::SoftkeyCaption(D::kDefaultKey), "Default\n15.000");
        CModalScript::FrontPage<D>()->SoftkeyReleased(D::kDefaultKey);
        CModalScript::Key(VK_RETURN);
      })});
  EXPECT_TRUE(Changes().empty());
  Run([] { return D(23).DoModal(); },
      {Up("open",
          [] {
            // Brackets the lower limit: 0.2 is refused and 0.3 accepted. The second value is typed
            // into the same dialog after the box closes, so the run ends with OK and needs no
            // question step.
            Type(D::kEdit, "0.2");
            CModalScript::Key(VK_RETURN);
          }),
       BoxTitled("Parameter Value Error", [] { CModalScript::Key(VK_RETURN); }), Up("still open", [] {
         Type(D::kEdit, "0.3");
         CModalScript::Key(VK_RETURN);
       })});
  EXPECT_DOUBLE_EQ(WarningDistance()->GetValue(), 0.3);
  EXPECT_EQ(Changes(), (CChanges{{19, 0}}));
}

// Unlike the other two dialogs, this one announces its change on OK even when the choice is the
// stored one. Row 0 of the list stands for true and row 1 for false.
TEST_F(SmallPreferenceDialogsTest, DisplayDirectionAlwaysAnnounces16) {
  using D = CCrossSectionDirectionDialog;
  m_registry.Set(ESection::eMachineApplication, regid::MachineApplication::CrossSectionDirection, true);
  Run([] { return D().DoModal(); }, {Up("open", [] { CModalScript::Key(VK_RETURN); })});
  EXPECT_EQ(Changes(), (CChanges{{16, 0}}));
  Run([] { return D().DoModal(); }, {Up("open", [] {
        ::SendDlgItemMessage(FrontWnd()->m_hWnd, D::kList, LB_SETCURSEL, 1, 0);
        CModalScript::Key(VK_RETURN);
      })});
  EXPECT_FALSE(ReadBool(ESection::eMachineApplication, regid::MachineApplication::CrossSectionDirection));
  EXPECT_EQ(Changes(), (CChanges{{16, 0}}));
  Run([] { return D().DoModal(); }, {Up("open",
                                        [] {
                                          ::SendDlgItemMessage(FrontWnd()->m_hWnd, D::kList, LB_SETCURSEL, 0, 0);
                                          // Row 0 differs from the false stored by the run before,
                                          // so Esc asks first. Dropping the choice leaves false
                                          // stored, and change 16 is not announced, since it
                                          // belongs to OK alone.
                                          CModalScript::Key(VK_ESCAPE);
                                        }),
                                     BoxTitled(" ", [] { CModalScript::Key(VK_RETURN); })});
  EXPECT_FALSE(ReadBool(ESection::eMachineApplication, regid::MachineApplication::CrossSectionDirection));
  EXPECT_TRUE(Changes().empty());
}

// Takes each dialog through both screen types, with the picture's name built from the width, such
// as compaction_colours_480.png. No value is edited, so Esc closes each one directly. The steps
// hold size by reference, which works because each run finishes within its loop pass.
TEST_F(SmallPreferenceDialogsTest, Screens) {
  for (LONG type : {2, 3}) {
    UseScreen(type);
    const std::string size = type == 2 ? "480" : "800";
    Run([] { return CKZQColorDialog().DoModal(); }, {Up("open", [&] {
          ExpectScreen("compaction_colours_" + size + ".png");
          CModalScript::Key(VK_ESCAPE);
        })});
    Run([] { return CAvoidanceZoneConfigurationDialog(26).DoModal(); }, {Up("open", [&] {
          ExpectScreen("avoidance_distance_" + size + ".png");
          CModalScript::Key(VK_ESCAPE);
        })});
    Run([] { return CCrossSectionDirectionDialog().DoModal(); }, {Up("open", [&] {
          ExpectScreen("display_direction_" + size + ".png");
          CModalScript::Key(VK_ESCAPE);
        })});
  }
}

}  // namespace
}  // namespace preferences
