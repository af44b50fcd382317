// The KWOBL dozer's screens headless: the dimension chooser opening each page and staying up,
// the antenna-to-track page with and without the KWOBL flag, and the controller's chassis
// values on the sensor page (magnitude, unit and direction picture; hidden without the flag).

#include "Kelvor/dialogs/kwobl/KWOBLScreens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/ui/testing/DialogTexts.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/testing/ScreenReference.h"
#include "settings/KeyID.h"
#include "settings/schema/MachineCodes.h"
#include "settings/schema/StoreKeyGroups.h"

namespace kwobl {
namespace {

using ui::testing::CModalScript;
using ui::testing::CScriptStep;
using ui::testing::FrontControlText;

// A global, because CDetailsPageOpener is a plain function pointer and a lambda with captures
// would not convert to it.
std::vector<int> g_opened;
INT_PTR RecordOpen(int page, CWnd*) {
  g_opened.push_back(page);
  return IDOK;
}

// A missing page or control gives a null window, which counts as not shown. A control also counts
// as hidden while one of its parent windows is hidden.
bool IsShown(int control) {
  CWnd* page = CModalScript::FrontPage();
  return ::IsWindowVisible(::GetDlgItem(page ? page->m_hWnd : nullptr, control)) != FALSE;
}
bool IsEnabled(int control) {
  CWnd* page = CModalScript::FrontPage();
  return ::IsWindowEnabled(::GetDlgItem(page ? page->m_hWnd : nullptr, control)) != FALSE;
}
std::string Picture(const char* name) { return std::string(QUENRIX_TESTDATA_DIR) + "/dialogs/kwobl/" + name; }

// Fills the settings store before each test, so that the dialogs find known values when they open.
// The tests then drive real modal dialogs through scripted steps.
class KWOBLScreensTest : public ::testing::Test {
 protected:
  KWOBLScreensTest() {
    // Declares the dimension keys first, ahead of the writes to them below.
    DeclareKWOBLDimensionStoreKeys();
    m_units.Initialise(store::GetAppSettings(), "Display.Units.Distance", store::MakeIntegerKeyAttributes(1, 0, 5));
    // With distance units 1 the track page test expects metres and three decimals, so 3.25 reads
    // "3.250".
    m_units.SetValue(1, nullptr);
    WriteStoreDouble("Machine.Dimensions.KWOBL.GPSAntennaHeightToBottomOfTrack", 3.25);
    WriteStoreDouble("Machine.Dimensions.KWOBL.GPSAntennaBackFromTrackPivotPoint", -0.5);
    WriteStoreDouble("Machine.Dimensions.KWOBL.GPSAntennaInFromOutsideEdgeOfLeftTrack", 1.2);
    WriteStoreDouble("Machine.Dimensions.KWOBL.MachineWidthTrackToTrack", 3.1);
    WriteStoreInt("Display.Units.Grade", 1);
    WriteStoreInt("Display.Units.Crossfall", 1);
    // The list outlives a single test, so pages recorded by an earlier one are dropped here.
    g_opened.clear();
  }
  template <class T>
  static CScriptStep Up(const char* what, std::function<void()> act) {
    // The step waits until a page of type T is in front and its sheet is visible, so the action
    // does not run against a half-opened dialog.
    return {what, [] { return CModalScript::FrontPage<T>() && ::IsWindowVisible(CModalScript::FrontSheet()->m_hWnd); },
            std::move(act)};
  }
  // The script has to exist before open() is called, because DoModal does not return until a
  // scripted key closes the dialog. The checks afterwards tell a step that never became ready from
  // a script that ran to its end.
  static void Run(std::vector<CScriptStep> steps, const std::function<void()>& open) {
    CModalScript script(std::move(steps));
    open();
    EXPECT_EQ(script.GetStuckStep(), "");
    EXPECT_TRUE(script.IsDone());
  }

  // Members are built in this order before the constructor body, so the screen, registry and
  // resources are in place when the body writes settings. They are destroyed in reverse order.
  ui::testing::CToolkitScreen m_screen{3};
  CMachineTestRegistry m_registry{eKWOBLTTT};
  design::testing::CProgramResources m_resources;
  ui::testing::CDrivenWindowTimers m_timers;
  store::CKeyID<int> m_units;
};

TEST_F(KWOBLScreensTest, TheChooserOpensEachPageAndStaysUpUntilEsc) {
  INT_PTR result = 0;
  Run({Up<CDimensionsSelectionDialogKWOBL>("the chooser",
                                           [] {
                                             auto* dialog = CModalScript::FrontPage<CDimensionsSelectionDialogKWOBL>();
                                             CListBox& list = dialog->GetList();
                                             ASSERT_EQ(list.GetCount(), 6);
                                             std::vector<std::string> texts;
                                             for (int i = 0; i < 6; ++i) {
                                               CString text;
                                               list.GetText(i, text);
                                               texts.emplace_back(text);
                                             }
                                             // The texts are in the order of kItems, so this also
                                             // fixes which row belongs to which page.
                                             EXPECT_EQ(texts, (std::vector<std::string>{
                                                                  "GPS Antenna to Cutting Edge", "GPS Antenna to Track",
                                                                  "Blade Dimensions", "Brackentide VZQ Positions",
                                                                  "Machine Body Dimensions", "Ripper Dimensions"}));
                                             EXPECT_EQ(list.GetCurSel(), 0);
                                             // Paints first, so that the picture compared next
                                             // holds the current state of the controls.
                                             CModalScript::Paint();
                                             host::testing::ExpectScreenMatchesFile(Picture("dimension_chooser.png"));
                                             // Enter opens the preselected row 0. Row 4 is then
                                             // chosen and opened in the same dialog, which works
                                             // only if the first Enter left the chooser up. Esc
                                             // finally closes it.
                                             CModalScript::Key(VK_RETURN);
                                             list.SetCurSel(4);
                                             CModalScript::Key(VK_RETURN);
                                             CModalScript::Key(VK_ESCAPE);
                                           })},
      [&] {
        // RecordOpen stands in for the real pages, so Enter notes the page number and returns at
        // once without a nested modal dialog.
        CDimensionsSelectionDialogKWOBL dialog(nullptr, RecordOpen);
        result = dialog.DoModal();
      });
  // Rows 0 and 4 of kItems carry pages 0 and 4, and each was opened exactly once.
  EXPECT_EQ(g_opened, (std::vector<int>{0, 4}));
  EXPECT_EQ(result, IDCANCEL);
}

TEST_F(KWOBLScreensTest, TheTrackPageIsReadOnlyOnlyWithTheKWOBLFlag) {
  // The flag goes straight to the sheet, so both cases run on the same registered machine type.
  for (const bool kwobl : {true, false}) {
    // Adds the flag to a failure message, since both passes share the same checks.
    SCOPED_TRACE(kwobl);
    Run({Up<CAntennatoTrackDetailsPage>(
            "the page",
            [kwobl] {
              using Page = CAntennatoTrackDetailsPage;
              EXPECT_EQ(FrontControlText(Page::kEdits[0]), "3.250");
              EXPECT_EQ(FrontControlText(Page::kEdits[1]), "-0.500");
              EXPECT_EQ(FrontControlText(Page::kUnits[2]), "m");
              EXPECT_EQ(FrontControlText(Page::kLabels[1]), "Back from track pivot point(-=fwd):");
              // The values above are the same in both passes; the flag changes whether this edit
              // accepts input and whether the group has a caption.
              EXPECT_EQ(IsEnabled(Page::kEdits[3]), !kwobl);
              EXPECT_EQ(FrontControlText(Page::kGroup), kwobl ? "GPS Antenna to Track" : "");
              CModalScript::Key(VK_ESCAPE);
            })},
        [kwobl] {
          CAntennatoTrackSheet sheet(nullptr, kwobl);
          sheet.DoModal();
        });
  }
}

TEST_F(KWOBLScreensTest, TheSensorPageShowsTheChassisValuesOnlyWithTheKWOBLFlag) {
  // The pitch covers zero, which has a picture of its own, and the roll covers a negative value.
  WriteStoreDouble("Machine.Dimensions.KWOBL.MeasureUpChassisPitch", 0.0);
  WriteStoreDouble("Machine.Dimensions.KWOBL.MeasureUpChassisRoll", -0.5);
  using Dialog = CKWOBLSensorDiagnosticsDialog;
  Run({Up<Dialog>("the sensors",
                  [] {
                    auto* dialog = CModalScript::FrontPage<Dialog>();
                    EXPECT_EQ(FrontControlText(Dialog::kPitchValue), "0.0");
                    // The symbol text is the unit symbol followed by the glyph for the direction.
                    EXPECT_EQ(dialog->GetSymbolText(Dialog::kPitchSymbol), "% %pitchlevel");
                    // The roll's magnitude with the minus picture.
                    EXPECT_EQ(FrontControlText(Dialog::kRollValue), "50.0");
                    EXPECT_EQ(dialog->GetSymbolText(Dialog::kRollSymbol), "% %pitch-");
                    EXPECT_TRUE(IsShown(Dialog::kRollValue));
                    CModalScript::Paint();
                    host::testing::ExpectScreenMatchesFile(Picture("kwobl_sensors.png"));
                    CModalScript::Key(VK_ESCAPE);
                  })},
      [] {
        Dialog dialog(nullptr, true);
        dialog.DoModal();
      });
  // Second pass without the flag: the same values are in the store, yet each control in kControls
  // must be hidden.
  Run({Up<Dialog>("the empty page",
                  [] {
                    for (int control : Dialog::kControls) EXPECT_FALSE(IsShown(control)) << control;
                    CModalScript::Key(VK_ESCAPE);
                  })},
      [] {
        Dialog dialog(nullptr, false);
        dialog.DoModal();
      });
}

// The values follow the cross-fall units, their symbols the grade units.
TEST_F(KWOBLScreensTest, TheSensorPageSymbolIsTheGradeUnitsOne) {
  WriteStoreDouble("Machine.Dimensions.KWOBL.MeasureUpChassisPitch", 0.25);
  WriteStoreDouble("Machine.Dimensions.KWOBL.MeasureUpChassisRoll", 0.0);
  store::CKeyID<int> grade, crossfall;
  // Both keys were written by the fixture, so they can be found here; a failed Find ends the test
  // before the keys are used.
  ASSERT_TRUE(grade.Find(store::GetAppSettings(), "Display.Units.Grade"));
  ASSERT_TRUE(crossfall.Find(store::GetAppSettings(), "Display.Units.Crossfall"));
  // Remembered so that the units can be put back at the end of the test.
  const int gradeBefore = grade.GetValue(), crossfallBefore = crossfall.GetValue();
  grade.SetValue(3, nullptr);      // degrees
  crossfall.SetValue(1, nullptr);  // percent
  using Dialog = CKWOBLSensorDiagnosticsDialog;
  Run({Up<Dialog>("the sensors",
                  [] {
                    auto* dialog = CModalScript::FrontPage<Dialog>();
                    // 0.25 as a percentage is 25.0, while the symbol beside it is the degree sign.
                    // Giving the two keys different units is what shows which one each part
                    // follows.
                    EXPECT_EQ(FrontControlText(Dialog::kPitchValue), "25.0");
                    EXPECT_EQ(dialog->GetSymbolText(Dialog::kPitchSymbol), "\u00b0 %pitch+");
                    // A zero roll still has its unit symbol and gets the level picture.
                    EXPECT_EQ(dialog->GetSymbolText(Dialog::kRollSymbol), "\u00b0 %pitchlevel");
                    CModalScript::Key(VK_ESCAPE);
                  })},
      [] {
        Dialog dialog(nullptr, true);
        dialog.DoModal();
      });
  // Puts back both units, so the values set here do not outlast the test.
  grade.SetValue(gradeBefore, nullptr);
  crossfall.SetValue(crossfallBefore, nullptr);
}

}  // namespace
}  // namespace kwobl
