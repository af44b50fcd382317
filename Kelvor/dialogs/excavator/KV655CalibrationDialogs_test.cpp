// The KV655 arm sensors' reading lists headless: a reading added through the add-reading page
// (the typed height checked against the pin distance, the sensor's averaged angle, a noisy one
// refused), the list's angles and heights, the stick's extended readings, readings that give no
// calibration refused at OK with nothing stored, the spread warning, and Esc after a change.

#include "Kelvor/dialogs/excavator/KV655CalibrationDialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/dialogs/testing/ScriptedAngleSensors.h"
#include "Kelvor/dialogs/testing/ScriptedBodyAndArmSensors.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/MessageBoxSteps.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/testing/ScreenReference.h"

namespace excavator {
namespace {

using calibration::testing::CScriptedAngleSensors;
using calibration::testing::MakeWindow;
using ui::testing::BoxSaying;
using ui::testing::CModalScript;
using ui::testing::CScriptStep;
using List = CKV655CalibrationObservationsDialog;
using CChange = CSimpleMessage<EConfigurationChange, unsigned int>;

// The scripted steps poll these two, and a null result means that the page in front is not of that
// type.
List* Front() { return CModalScript::FrontPage<List>(); }
CKV655CalibrationBase* Adding() { return CModalScript::FrontPage<CKV655CalibrationBase>(); }
// A step that waits for the list page to be in front and its sheet visible. Between visits to the
// add-reading page it therefore also proves that this page has closed and the list is back.
CScriptStep ListUp(const char* name, std::function<void()> act) {
  return {name, [] { return Front() && ::IsWindowVisible(CModalScript::FrontSheet()->m_hWnd); }, std::move(act)};
}
// Waits for an add-reading page that is not measuring, so the same step serves a page just opened
// and one still open after a refused height. The height pointer is kept until the step runs, so it
// has to be a string literal or otherwise outlive the script.
CScriptStep Type(const char* name, const char* height) {
  return {name,
          [] { return Adding() && !Adding()->IsMeasuring() && ::IsWindowVisible(CModalScript::FrontSheet()->m_hWnd); },
          [height] {
            Adding()->GetEdit().SetWindowText(height);
            // Setting an edit control's text clears its modified flag. It is set again here so
            // that the text counts as typed.
            Adding()->GetEdit().SetModify(TRUE);
            CModalScript::Key(VK_F6);
          }};
}
// Ready only once the page has accepted the height and begun measuring, so the averages that the
// action publishes find a page waiting for them.
CScriptStep Measuring(const char* name, std::function<void()> act) {
  return {name, [] { return Adding() && Adding()->IsMeasuring(); }, std::move(act)};
}

class KV655CalibrationDialogTest : public ::testing::Test {
 protected:
  // Gives the boom a pin distance of 5 and the stick 2.5, turns both inversions off and empties
  // both reading lists. The angles expected in the tests are worked out from these values, for
  // example asin(2 / 5) for a boom height of 2 m.
  void SetUp() override {
    WriteStoreDouble("Machine.Dimensions.Hex.BoomLength_AB", 5.0);
    WriteStoreDouble("Machine.Dimensions.Hex.StickLength_BG", 2.5);
    WriteBool(ESection::eDimensions, regid::Dimensions::BoomCalibrateInvert, false, eLogNever);
    WriteBool(ESection::eDimensions, regid::Dimensions::kStickCalibrateInvert, false, eLogNever);
    Store(regid::Dimensions::KV655BoomCalibration, {});
    Store(regid::Dimensions::KV655StickCalibration, {});
  }
  // Runs the driven timers on until no action message is showing, before the members are
  // destroyed. The time condition needs more than 1500, so at steps of 100 it holds from the
  // sixteenth pass at the earliest, even when no message was up.
  void TearDown() override {
    int advanced = 0;
    ui::testing::CDrivenWindowTimers::PumpUntil([&] {
      m_timers.Advance(100);
      advanced += 100;
      return advanced > 1500 && !CActionMessageWindow::GetTopmostShownTexts(nullptr, nullptr);
    });
  }
  // Replaces the sensor's whole list, so an empty vector clears it.
  static void Store(const CRegEntryID& id, std::vector<CKV655Observation> readings) {
    GetSectionKey(ESection::eDimensions)->SetKV655CalibrationObservations(id, {std::move(readings)}, eLogNever);
  }
  // Reads the registry entry and not the dialog, so it shows only what OK has really stored.
  static std::vector<CKV655Observation> Stored(const CRegEntryID& id) {
    return GetSectionKey(ESection::eDimensions)->GetKV655CalibrationObservations(id).m_observations;
  }
  // DoModal blocks until the page closes, so the script has to exist before it and its steps run
  // inside the modal loop. The dialog is gone when this returns, which is why steps copy out rows
  // or captions that a test checks later. A step whose condition never came true is reported by
  // name.
  template <class T>
  INT_PTR Run(std::vector<CScriptStep> steps) {
    CModalScript script(std::move(steps));
    T dialog(m_screen.GetWindow());
    const INT_PTR result = dialog.DoModal();
    EXPECT_EQ(script.GetStuckStep(), "");
    EXPECT_TRUE(script.IsDone());
    return result;
  }
  // Each row comes back as one string with a tab between its columns. LB_GETTEXT takes no buffer
  // size, so a row has to fit in 255 characters and the terminator.
  static std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    CListBox& list = Front()->GetList();
    for (int i = 0; i < list.GetCount(); ++i) {
      char text[256] = {};
      list.SendMessage(LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      rows.push_back(text);
    }
    return rows;
  }

  // Members are built in this order and destroyed in reverse, so the screen is there before the
  // other members and outlasts them.
  ui::testing::CToolkitScreen m_screen{3};
  CMachineTestRegistry m_registry{25};
  design::testing::CProgramResources m_resources;
  ui::testing::CDrivenWindowTimers m_timers;
  CScriptedAngleSensors m_sensors;
  // Already listening while SetUp and Store write, so the exact counts in the tests also require
  // that those writes publish no change.
  CPublishedMessages<CChange> m_changes;
};

// A boom reading typed as 2 m (stored negated), the sensor's steady average taken; a height beyond
// the 5 m pin distance and a noisy average refused; OK stores the one reading.
TEST_F(KV655CalibrationDialogTest, ABoomReadingIsAddedShownAndStored) {
  std::vector<std::string> rows;
  // The two refusals end differently. A height out of range leaves the add-reading page open for
  // another try, while a noisy average returns to the list with nothing added, so F6 has to open
  // the page again.
  const INT_PTR result = Run<CKV655CalibrationObservationsDialog_Boom>({
      ListUp("empty", [] { CModalScript::Key(VK_F6); }),
      Type("beyond the pin distance", "5.001"),
      BoxSaying("The measured value is out of range. \nThe value should be between -5.000 and 5.000 m."),
      Type("two metres", "2"),
      Measuring("noisy",
                [] {
                  // The 0.0004 is above kVarianceLimit, 0.00030625. As deviations that is 0.02 rad
                  // against the 0.0175 rad allowed.
                  testing::PublishAverages({{36, MakeWindow(0.5, 16, 0.0004)}});
                }),
      BoxSaying("Too much movement to take a reading for calibration."),
      ListUp("none added", [] { CModalScript::Key(VK_F6); }),
      Type("again", "2"),
      Measuring("steady",
                [] {
                  testing::PublishAverages({{36, MakeWindow(0.5)}});
                }),
      ListUp("one row",
             [&] {
               // Taken before Enter, because OK closes the list.
               rows = Rows();
               CModalScript::Key(VK_RETURN);
             }),
  });
  EXPECT_EQ(result, IDOK);
  // asin(0.4) = 23.578 degrees; 0.5 rad = 28.648: 5.07 degrees, shown half a turn round.
  EXPECT_EQ(rows, (std::vector<std::string>{"185.07 \xC2\xB0\t2.000m"}));
  // The row shows 2.000m but the entry holds -2.0, since the one-piece boom's heights change sign.
  // Both numbers are exact in binary, so they can be compared without a tolerance.
  EXPECT_EQ(Stored(regid::Dimensions::KV655BoomCalibration), (std::vector<CKV655Observation>{{0.5, -2.0}}));
  // One change for the OK; neither the refusals nor the added reading publish any.
  EXPECT_EQ(m_changes.Count(), 1u);
}

// A list that gives no calibration is refused at OK and nothing is stored: every reading removed,
// or a stored height that the pin distance no longer covers.
TEST_F(KV655CalibrationDialogTest, ReadingsThatGiveNoCalibrationAreRefusedAndNothingIsStored) {
  Store(regid::Dimensions::KV655BoomCalibration, {{0.5, -2.0}});
  // Removing the last reading changes only the dialog's copy. Enter on the empty list is refused
  // and the page stays open, and Esc then has to ask because the list differs from the stored one.
  const INT_PTR emptied = Run<CKV655CalibrationObservationsDialog_Boom>({
      ListUp("one", [] { CModalScript::Key(VK_F5); }),
      BoxSaying(
          "Are you sure you want to remove the last reading from the list? Bucket tip positions will not be useful "
          "until the sensor is recalibrated."),
      ListUp("empty", [] { CModalScript::Key(VK_RETURN); }),
      BoxSaying(
          "There are no readings to calibrate the sensor with. Add a reading, or press Esc to keep the calibration as "
          "it was."),
      ListUp("still open", [] { CModalScript::Key(VK_ESCAPE); }),
      BoxSaying("Are you sure you want to abandon all changes?"),
  });
  EXPECT_EQ(emptied, IDCANCEL);
  // The removed reading is still in the entry, and the second run below starts from it.
  EXPECT_EQ(Stored(regid::Dimensions::KV655BoomCalibration).size(), 1u);

  WriteStoreDouble("Machine.Dimensions.Hex.BoomLength_AB", 1.5);  // shorter than the 2 m measured
  // 2 / 1.5 is above 1 and has no arcsine, so the reading gives no angle. This time nothing was
  // changed in the list, so Esc closes it without a question and the script has no box step after
  // it.
  const INT_PTR beyond = Run<CKV655CalibrationObservationsDialog_Boom>({
      ListUp("one", [] { CModalScript::Key(VK_RETURN); }),
      BoxSaying(
          "These readings give no calibration: a height is beyond the distance between the pins. Check the machine "
          "dimensions, or remove the reading."),
      ListUp("kept", [] { CModalScript::Key(VK_ESCAPE); }),
  });
  EXPECT_EQ(beyond, IDCANCEL);
  // Covers both runs.
  EXPECT_EQ(m_changes.Count(), 0u);
}

// Stick readings taken extended show so and carry the half turn; angles 0.5 degrees apart warn.
TEST_F(KV655CalibrationDialogTest, ExtendedStickReadingsAndTheSpreadWarning) {
  constexpr double kDeg = 3.141592653589793 / 180;
  // A curled reading: angle 1.0 rad at height 1 m, against the stick's pin distance of 2.5 m.
  Store(regid::Dimensions::KV655StickCalibration, {{1.0, 1.0}});
  std::vector<std::string> rows;
  std::string caption;
  const INT_PTR result = Run<CKV655CalibrationObservationsDialog_Stick>({
      ListUp("one curled", [] { CModalScript::Key(VK_F6); }),
      {"add page", [] { return Adding() && !Adding()->IsMeasuring(); },
       [&] {
         // F1 is soft key index 0, kPositionKey. The page opens curled here, so one press makes it
         // extended, and the caption is read after the press.
         CModalScript::Key(VK_F1);  // extended
         caption = CModalScript::SoftkeyCaption(0);
         Adding()->GetEdit().SetWindowText("-1");
         Adding()->GetEdit().SetModify(TRUE);
         CModalScript::Key(VK_F6);
       }},
      // Extended, height -1 counts as +1 with the half turn: the same member angle as curled at 1.
      Measuring("extended",
                [] {
                  // The half turn is accounted for by the extended position, which leaves 0.5
                  // degrees between this reading and the curled one, just over the 0.4 degrees at
                  // which OK warns.
                  testing::PublishAverages({{39, MakeWindow(1.0 + kPi + 0.5 * kDeg)}});
                }),
      ListUp("two rows",
             [&] {
               rows = Rows();
               // This Enter raises the warning, which is answered with Esc, so the list stays open
               // and nothing is stored. The next Enter raises it again, and accepting it then
               // stores the readings.
               CModalScript::Key(VK_RETURN);
             }),
      BoxSaying("WARNING: The calibration angles differ by 0.5 degrees.", VK_ESCAPE),
      ListUp("kept open", [] { CModalScript::Key(VK_RETURN); }),
      BoxSaying("WARNING: The calibration angles differ by 0.5 degrees."),
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(caption, "Stick\nExtended");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_NE(rows[0].find("1.000m (curled)"), std::string::npos) << rows[0];
  EXPECT_NE(rows[1].find("-1.000m (extended)"), std::string::npos) << rows[1];
  const std::vector<CKV655Observation> stored = Stored(regid::Dimensions::KV655StickCalibration);
  ASSERT_EQ(stored.size(), 2u);
  // The measured mean was 1.0 + pi + 0.5 degrees, so an extended reading is stored 20 higher than
  // it was measured, while the curled one keeps its plain angle. The height's sign alone does not
  // mark the position.
  EXPECT_NEAR(stored[1].m_dFirst, 21.0 + kPi + 0.5 * kDeg, 1e-12);
}

TEST_F(KV655CalibrationDialogTest, TheListPage) {
  constexpr double kDeg = 3.141592653589793 / 180;
  // The angles come to about 5.07, 5.27 and 4.96 degrees before the half turn, the last from 0.52
  // rad less asin(0.42). Their spread of 0.31 stays under the 0.4 degree limit.
  Store(regid::Dimensions::KV655BoomCalibration, {{0.5, -2.0}, {0.5 + 0.2 * kDeg, -2.0}, {0.52, -2.1}});
  const INT_PTR result = Run<CKV655CalibrationObservationsDialog_Boom>({
      ListUp("three rows",
             [] {
               ui::testing::PumpThroughChain();
               CModalScript::Paint();
               host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                                      "/dialogs/excavator/kv655_boom_readings.png");
               // Nothing was changed, so Esc closes the list without asking.
               CModalScript::Key(VK_ESCAPE);
             }),
  });
  EXPECT_EQ(result, IDCANCEL);
}

}  // namespace
}  // namespace excavator
