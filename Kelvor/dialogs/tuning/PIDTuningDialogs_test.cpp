// The tuning dialogs: the soft keys' steps, the pages per machine, and a dialog headless by keys:
// OK writes only the fields whose text changed (to every key of a field) and then announces
// change 42; a value outside its entry's range is refused with the parameter value box and
// nothing is written.

#include "Kelvor/dialogs/tuning/PIDTuningDialogs.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/runscreen/RunScreenMessages.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/testing/ScreenReference.h"
#include "settings/RegKey.h"
#include "settings/schema/ControlsSection.h"
#include "settings/schema/MachineCodes.h"

namespace tuning {
namespace {

using ui::testing::CModalScript;
namespace C = regid::Controls;

TEST(TuningStepsTest, StepsWorkOnTheIntegerAndStopAtZeroGoingDown) {
  // Each row gives the key index, the start value and the expected result. Half of 7 is 3, because
  // the integer division drops the remainder. "-10" from 7 would be -3 and is held at 0, "-1" from
  // 0 stays at 0, and "-10" from -20 comes out at 0 as well, so a start below zero is also lifted
  // to the floor.
  const struct {
    int index, value, result;
  } cases[] = {{0, 7, 3}, {1, 7, 14}, {2, 7, 17}, {3, 7, 0}, {4, 7, 8}, {5, 0, 0}, {5, 7, 6}, {3, -20, 0}};
  for (const auto& c : cases) EXPECT_EQ(StepTuningValue(c.index, c.value), c.result) << c.index << " " << c.value;
}

// The same facts object is changed step by step, so each later page is built with the changes made
// before it.
TEST(TuningPagesTest, SecondTotalStationKindAndGraderRows) {
  CTuningFacts facts;
  facts.m_nQYJType = 2;
  const CTuningPage lift = *MakeTuningPage("CPIDDozerLiftQYJGainDialog", facts);
  EXPECT_EQ(lift.m_strCaption, "Dozer PID Gains - Lift ZWJ");
  // Keys are compared by address, so this checks which settings entry the field is tied to and not
  // what that entry holds.
  EXPECT_EQ(lift.m_fields[0].m_keys[0], &C::PropGainRaiseLiftQWK_05Nov2007);
  facts.m_bGrader = true;
  const CTuningPage common = *MakeTuningPage("CPIDCommonParametersDialog", facts);
  // Controls 4227, 4228, 4229 and 924 are fields of the common page off a grader, so here the
  // grader flag alone moves them to the hidden list.
  for (int hidden : {4227, 4228, 4229, 924, 4218, 4221})
    EXPECT_NE(std::find(common.m_hiddenControls.begin(), common.m_hiddenControls.end(), hidden),
              common.m_hiddenControls.end())
        << hidden;
  // A hidden control must also be missing from the fields, otherwise OK would still read and store
  // it.
  for (const CTuningField& field : common.m_fields) EXPECT_NE(field.m_nControl, 924);
  EXPECT_EQ(common.m_fields[2].m_strLabel, "ZWJ Lift DB");
  // The total-station kind is still 2 here, yet with mast sensor type 3 the first lift gain must
  // use the QYJ entry.
  facts.m_nMastSensorType = 3;
  const CTuningPage grader = *MakeTuningPage("CPIDGraderGainDialog", facts);
  EXPECT_EQ(grader.m_fields[0].m_keys[0], &C::PropGainRaiseLiftQYJ_05Nov2007);
  EXPECT_EQ(grader.m_fields[8].m_keys.size(), 2u);  // the sideshift kP into left and right
  EXPECT_FALSE(MakeTuningPage("CSomethingElse", facts));
}

// The Smith predictor's five columns (the cut-offs with four decimals and the caret at the start,
// "ZWJ" only for the second total-station kind), the tilt gains stored into raise and lower, and
// the common parameters off a grader.
TEST(TuningPagesTest, SmithPredictorTiltAndCommonRows) {
  CTuningFacts facts;
  facts.m_nQYJType = 2;
  const CTuningPage smith = *MakeTuningPage("CSmithPredictorDialog", facts);
  EXPECT_EQ(smith.m_nDialogId, 1046u);
  const int controls[] = {882, 890, 885, 898, 892, 900, 893, 903, 894, 907};
  ASSERT_EQ(smith.m_fields.size(), 10u);
  // The fields come in pairs, one per column: even indexes are whole-number latencies, odd ones
  // are cut-offs. Field 3, control 898, is therefore the second column's cut-off, with four
  // decimals.
  for (size_t i = 0; i < 10; ++i) {
    const CTuningField& field = smith.m_fields[i];
    EXPECT_EQ(field.m_nControl, controls[i]) << i;
    const bool cutoff = i % 2 == 1;
    EXPECT_EQ(field.m_nDecimals, cutoff ? 4 : 0) << i;
    EXPECT_EQ(field.m_bCaretAtStart, cutoff) << i;
  }
  // Index 2 opens the second column and index 9 closes the fifth, so these two checks fail if
  // columns are swapped or a pair is turned round.
  EXPECT_EQ(smith.m_fields[2].m_keys[0], &C::QYJSensorLatency_05Nov2007);
  EXPECT_EQ(smith.m_fields[9].m_keys[0], &C::QYJKV755SensorFilterCutoff_05Nov2007);

  const CTuningPage tilt = *MakeTuningPage("CPIDDozerTiltKV755GainDialog", facts);
  ASSERT_EQ(tilt.m_fields.size(), 2u);
  // The order inside the list counts, because the first key is the one the edit shows: the raise
  // gain is displayed and the lower gain follows it.
  EXPECT_EQ(tilt.m_fields[0].m_keys, (std::vector<const CRegEntryID*>{&C::PropGainRaiseTiltKV755_05Nov2007,
                                                                      &C::PropGainLowerTiltKV755_05Nov2007}));
  EXPECT_EQ(tilt.m_fields[1].m_keys, (std::vector<const CRegEntryID*>{&C::DervGainRaiseTiltKV755_05Nov2007,
                                                                      &C::DervGainLowerTiltKV755_05Nov2007}));
  EXPECT_EQ(tilt.m_fields[1].m_kind, EFieldKind::eSigned);

  // The grader flag was never set in this test, so the common page below has its full set of rows.
  facts.m_nQYJType = 1;
  const CTuningPage common = *MakeTuningPage("CPIDCommonParametersDialog", facts);
  std::vector<int> shown;
  for (const CTuningField& field : common.m_fields) shown.push_back(field.m_nControl);
  // The whole list is compared in order, so a row added, dropped or moved fails here. The indexes
  // used below rest on it: 8 is control 923 and 10 is control 1139.
  EXPECT_EQ(shown, (std::vector<int>{4223, 4224, 4225, 4227, 4228, 4229, 938, 940, 923, 924, 1139, 902, 1134, 1136}));
  EXPECT_EQ(common.m_fields[8].m_keys[0], &C::MinQYJLiftVelocity_05Nov2007);
  EXPECT_EQ(common.m_fields[10].m_nDecimals, 2);
}

using CChangeRecorder = CPublishedMessages<CConfigurationChangeMessage>;

// Null while no tuning dialog is in front, which the script steps use as their waiting condition.
CPIDTuningDialog* Front() { return CModalScript::FrontPage<CPIDTuningDialog>(); }
// Replaces the edit's whole text at once. A tuning page must be in front and must own the control,
// since neither pointer is checked.
void Type(int control, const char* text) { ::SetWindowText(Front()->GetEdit(control)->m_hWnd, text); }

class TuningDialogTest : public ::testing::Test {
 public:
  // The script has to exist before DoModal, which returns only when the dialog closes, so the
  // steps run while it is up. The facts are read anew on each call, so a machine type set between
  // two runs takes effect. The dialog name must be a known one, because the optional page is used
  // unchecked.
  INT_PTR Run(const char* dialog, std::vector<ui::testing::CScriptStep> steps) {
    CModalScript script(std::move(steps));
    CPIDTuningDialog page(*MakeTuningPage(dialog, ReadTuningFacts()), m_screen.GetWindow());
    const INT_PTR result = page.DoModal();
    // A step whose condition never came true is reported by its name here.
    EXPECT_EQ(script.GetStuckStep(), "");
    EXPECT_TRUE(script.IsDone());
    return result;
  }
  static CKelvorRegKey& Controls() { return *GetSectionKey(ESection::eControls); }

  // Members are built from top to bottom and destroyed in reverse, so the screen exists before the
  // registry, the resources and the recorder, and outlives them.
  ui::testing::CToolkitScreen m_screen{3};
  CMachineTestRegistry m_registry{eDozer};
  design::testing::CProgramResources m_resources;
  CChangeRecorder m_recorder;
};

TEST_F(TuningDialogTest, OkStoresEveryFieldTheUntouchedOnesTooIntoEachOfTheirKeysThenChange42) {
  // The lower entries differ from the raise ones the dialog shows.
  Controls().SetValueOf<DWORD>(C::PropGainLowerTiltGeneric_05Nov2007, 150, eLogNever);
  // The raise derivative gain is 0 and the lower one 30, so an untouched field that is stored
  // shows up as the 30 turning into 0.
  Controls().SetValueOf<LONG>(C::DervGainLowerTiltGeneric_05Nov2007, 30, eLogNever);
  const INT_PTR result = Run("CPIDDozerTiltGenericGainDialog",
                             {{"the page", [] { return Front() != nullptr; },
                               [] {
                                 EXPECT_EQ(CModalScript::SoftkeyCaption(0), "Half");
                                 // The page is painted before the comparison, which allows no
                                 // difference from the stored picture.
                                 CModalScript::Paint();
                                 host::testing::ExpectScreenMatchesFileWithin(
                                     std::string(QUENRIX_TESTDATA_DIR) + "/dialogs/tuning/tilt_generic_gains.png", 0);
                                 // The soft keys step the focused value, so the focus must be on
                                 // the proportional gain before "Double" is released.
                                 Front()->GetEdit(912)->SetFocus();
                                 Front()->SoftkeyReleased(1);  // Double; the kD stays untouched
                                 CModalScript::Key(VK_RETURN);
                               }}});
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(Controls().GetULong(C::PropGainRaiseTiltGeneric_05Nov2007), 400u);
  // The shown raise gain of 200 doubles to 400 and replaces the 150 set above.
  EXPECT_EQ(Controls().GetULong(C::PropGainLowerTiltGeneric_05Nov2007), 400u);
  EXPECT_EQ(Controls().GetLong(C::DervGainRaiseTiltGeneric_05Nov2007), 0);
  EXPECT_EQ(Controls().GetLong(C::DervGainLowerTiltGeneric_05Nov2007), 0);
  // Comparing the whole list proves that one OK announces the change once, not once per field or
  // key.
  EXPECT_EQ(EventNumbers(m_recorder), std::vector<int>{kTuningChanged});

  // The grader's sideshift kP, shown from the left entry, goes into both sides untouched.
  m_registry.SetMachineType(eGrader);
  // Different start values for the two sides show the direction of the copy: the left 120 must
  // replace the right 80.
  Controls().SetValueOf<DWORD>(C::LeftSideshiftPropGain_05Nov2007, 120, eLogNever);
  Controls().SetValueOf<DWORD>(C::RightSideshiftPropGain_05Nov2007, 80, eLogNever);
  EXPECT_EQ(Run("CPIDGraderGainDialog",
                {{"the grader page", [] { return Front() != nullptr; }, [] { CModalScript::Key(VK_RETURN); }}}),
            IDOK);
  EXPECT_EQ(Controls().GetULong(C::RightSideshiftPropGain_05Nov2007), 120u);
  EXPECT_EQ(Controls().GetULong(C::LeftSideshiftPropGain_05Nov2007), 120u);
}

TEST_F(TuningDialogTest, AValueOutsideItsRangeIsRefusedAndNothingIsWritten) {
  // Three steps: enter the values and press Return, close the box with Return, then leave with
  // Escape. The last condition also demands that no box is up, so that Escape reaches the page and
  // not the box.
  const INT_PTR result = Run(
      "CPIDDozerTiltGenericGainDialog",
      {{"the page", [] { return Front() != nullptr; },
        [] {
          // Both fields are changed, so a dialog that stored values while still checking them
          // could leave one of them written.
          Type(913, "-5");
          Type(912, "20000");
          CModalScript::Key(VK_RETURN);
        }},
       {"the range box", [] { return CModalScript::IsBoxUp("Parameter Value Error"); },
        [] { CModalScript::Key(VK_RETURN); }},
       {"the page again", [] { return Front() && !CModalScript::FrontBox(); }, [] { CModalScript::Key(VK_ESCAPE); }}});
  // The result comes from the Escape: the refused OK left the dialog open.
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(Controls().GetULong(C::PropGainRaiseTiltGeneric_05Nov2007), 200u);
  EXPECT_EQ(Controls().GetLong(C::DervGainRaiseTiltGeneric_05Nov2007), 0);
  EXPECT_TRUE(EventNumbers(m_recorder).empty());
}

}  // namespace
}  // namespace tuning
