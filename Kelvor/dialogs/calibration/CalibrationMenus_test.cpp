// The calibration menus: the rows of "Calibrate Sensors" per machine, sensor set and operator
// option (one table), "Valve Calibration / Valve Tune" with its restore key and the valve tune
// refused without a valve calibration, and "Adjust Bolt Hole" offering only measured bolt holes,
// storing CurrentBoltHole with change 11, and "N/A" for none.

#include "Kelvor/dialogs/calibration/CalibrationMenus.h"

#include <gtest/gtest.h>

#include <vector>

#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "settings/schema/DimensionsSection.h"
#include "settings/schema/MachineCodes.h"

namespace calibration {
namespace {

using ui::testing::CModalScript;
using ui::testing::CScriptStep;

// Reduces the rows to their procedure codes in list order, so one vector comparison checks which
// rows appear and also their sequence.
std::vector<int> Codes(const SensorCalMenuFacts& facts) {
  std::vector<int> codes;
  for (const SensorCalRow& row : GetSensorCalRows(facts)) codes.push_back(row.m_nCode);
  return codes;
}

// Each case starts from facts that enable all seven rows and switches some off, so a missing code
// can be traced to the one change its lambda makes. The last case replaces the facts with a
// default-constructed struct, which must give an empty list.
TEST(CalibrationMenusTest, SensorRowsFollowTheMachineTheSensorsInUseAndTheOptions) {
  SensorCalMenuFacts all;
  all.m_bBladeSensorCapability = true;
  all.m_bMainfallInUse = all.m_bSlopeInUse = all.m_bPitchInUse = all.m_bRotationInUse = true;
  all.m_bElectricMastType = all.m_bBothMastsUW755 = true;
  all.m_nMastSensorType = 5;
  all.m_enabledOptions = {167, 168, 169, 170, 171, 172, 173};
  const struct {
    const char* name;
    std::function<void(SensorCalMenuFacts&)> change;
    std::vector<int> codes;
  } cases[] = {
      {"everything", [](SensorCalMenuFacts&) {}, {1, 2, 3, 4, 5, 6, 7}},
      {"milling machine: no wizard", [](SensorCalMenuFacts& f) { f.m_bMillingMachine = true; }, {2, 3, 4, 5, 6, 7}},
      {"no blade sensor capability", [](SensorCalMenuFacts& f) { f.m_bBladeSensorCapability = false; }, {6, 7}},
      {"only the pitch sensor in use",
       [](SensorCalMenuFacts& f) { f.m_bMainfallInUse = f.m_bSlopeInUse = f.m_bRotationInUse = false; },
       {3, 6, 7}},
      {"linked needs mast sensor type 5", [](SensorCalMenuFacts& f) { f.m_nMastSensorType = 4; }, {1, 2, 3, 4, 5, 6}},
      {"options off",
       [](SensorCalMenuFacts& f) {
         // The sensor facts stay on here, yet codes 1, 3, 4, 5 and 7 vanish: a sensor in use is
         // not enough for a row while its operator option is off. Options 169 and 173 keep codes 2
         // and 6.
         f.m_enabledOptions = {169, 173};
       },
       {2, 6}},
      {"only an electric mast",
       [](SensorCalMenuFacts& f) { f.m_bBladeSensorCapability = f.m_bBothMastsUW755 = false; },
       {6}},
      {"nothing", [](SensorCalMenuFacts& f) { f = SensorCalMenuFacts{}; }, {}},
  };
  // The copy is taken inside the loop so that a change made by one case does not carry over into
  // the next.
  for (const auto& c : cases) {
    SensorCalMenuFacts facts = all;
    c.change(facts);
    EXPECT_EQ(Codes(facts), c.codes) << c.name;
  }
  // The table above compares codes only, so the captions are checked once here, with everything
  // enabled. The order is that of the codes: the first text belongs to code 1, the last to code 7.
  std::vector<std::string> texts;
  for (const SensorCalRow& row : GetSensorCalRows(all)) texts.push_back(row.m_strText);
  EXPECT_EQ(texts, (std::vector<std::string>{"Mainfall, blade slope and rotation sensors", "Blade slope sensor",
                                             "Blade pitch sensor", "Blade rotation sensor", "Mainfall sensor",
                                             "Electric mast(s)", "Linked UW755 Calibration"}));
}

class CalibrationDialogsTest : public ::testing::Test {
 protected:
  // Runs the dialog T modally to its end and returns its result. DoModal blocks, so the script has
  // to exist before the call: its steps act on the dialog and finally close it. Afterwards an
  // empty stuck step and IsDone together show that each step was reached, which a dialog closing
  // early would not satisfy. The checks are EXPECT because gtest's ASSERT macros cannot be used in
  // a function that returns a value.
  template <class T>
  INT_PTR Run(std::vector<CScriptStep> steps) {
    CModalScript script(std::move(steps));
    T dialog(m_screen.GetWindow());
    const INT_PTR result = dialog.DoModal();
    EXPECT_EQ(script.GetStuckStep(), "");
    EXPECT_TRUE(script.IsDone());
    return result;
  }
  // Bolt hole n measured: flagged, with both fixed masts' positions.
  void Measure(int n) {
    namespace d = regid::Dimensions;
    // Bolt holes count from 1 but the registry entries from index 0, so Measure(5) writes index 4.
    // n must lie in 1 to 7.
    WriteBool(ESection::eDimensions, d::BoltHoleDefined_n[n - 1], true, eLogNever);
    for (const CRegEntryID* id :
         {&d::LeftMastTopHeightAboveBolts_n[n - 1], &d::LeftAntennaBackFromCuttingEdgeBolts_n[n - 1],
          &d::LeftAntennaInFromBladeTip_n[n - 1], &d::RightMastTopHeightAboveBolts_n[n - 1],
          &d::RightAntennaBackFromCuttingEdgeBolts_n[n - 1], &d::RightAntennaInFromBladeTip_n[n - 1]})
      WriteDouble(ESection::eDimensions, *id, 0.5, eLogNever);
  }

  // Members are built in this order and destroyed in reverse, so the screen exists before the
  // others and outlasts them.
  ui::testing::CToolkitScreen m_screen{3};
  CMachineTestRegistry m_registry{eGrader};
  design::testing::CProgramResources m_resources;
  ui::testing::CDrivenWindowTimers m_timers;
};

TEST_F(CalibrationDialogsTest, ValveChoiceShowsRestoreOnlyForTheTuneAndRefusesATuneWithoutCalibration) {
  using Dialog = CSelectAutoTuneOrValveCalDialog;
  // Looks the page up anew on each call instead of keeping a pointer. The step conditions treat
  // null as "not there yet", and testing it first keeps the visibility check from running without
  // a page.
  auto front = [] { return CModalScript::FrontPage<Dialog>(); };
  const INT_PTR result = Run<Dialog>({
      {"the choice", [&] { return front() && ::IsWindowVisible(CModalScript::FrontSheet()->m_hWnd); },
       [&] {
         EXPECT_FALSE(front()->IsRestoreShown());
         front()->GetList().SetCurSel(1);
         // Setting a list box selection from code sends no selection-change notification, so the
         // handler is called by hand.
         front()->SelectionChanged();
         EXPECT_TRUE(front()->IsRestoreShown());
         EXPECT_EQ(CModalScript::SoftkeyCaption(0), "Restore\nDefaults");
         CModalScript::Key(VK_RETURN);
       }},
      {"refused",
       [] {
         // The box is tested before its text is read, since the condition may be evaluated while
         // no box is up.
         return CModalScript::IsBoxUp("Warning") && CModalScript::FrontBox()->GetMessageText() ==
                                                        "Complete a valve calibration before attempting a valve tune.";
       },
       [] { CModalScript::Key(VK_RETURN); }},
      {"back in the choice", [&] { return front() != nullptr; },
       [&] {
         front()->GetList().SetCurSel(0);
         front()->SelectionChanged();
         EXPECT_FALSE(front()->IsRestoreShown());
         CModalScript::Key(VK_ESCAPE);
       }},
  });
  // The refused tune returned to the choice instead of closing it, so the result comes from the
  // final Esc.
  EXPECT_EQ(result, IDCANCEL);
}

TEST_F(CalibrationDialogsTest, BoltHoleOffersOnlyMeasuredHolesAndStoresTheChoice) {
  namespace d = regid::Dimensions;
  m_registry.SetByte(ESection::eDimensions, d::LeftMastType, 2);
  m_registry.SetByte(ESection::eDimensions, d::RightMastType, 2);
  Measure(2);
  Measure(5);
  // The dialog opens on a measured hole, so the edit starts with a number and not with "N/A".
  m_registry.SetByte(ESection::eDimensions, d::CurrentBoltHole, 5);
  using Dialog = CBladePitchDialog;
  auto front = [] { return CModalScript::FrontPage<Dialog>(); };
  INT_PTR result = Run<Dialog>({
      {"the dialog", [&] { return front() && ::IsWindowVisible(CModalScript::FrontSheet()->m_hWnd); },
       [&] {
         EXPECT_EQ(front()->GetEditText(), "5");
         // With only 2 and 5 measured, a step up from 5 passes 6 and 7, wraps to 1, passes that
         // too and lands on 2. The step down takes the same way back to 5.
         front()->GetEdit().StepBy(1);
         EXPECT_EQ(front()->GetEditText(), "2") << "after 5 comes 2";
         front()->GetEdit().StepBy(-1);
         EXPECT_EQ(front()->GetEditText(), "5") << "before 2 comes 5";
         // A typed hole that is not measured is refused; the edit keeps its hole.
         CModalScript::Key('3');
         EXPECT_EQ(front()->GetEditText(), "5");
         CModalScript::Key('2');
         EXPECT_EQ(front()->GetEditText(), "2");
         CModalScript::Key(VK_RETURN);
       }},
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(ReadByte(ESection::eDimensions, d::CurrentBoltHole), 2);

  // A stored 255 shows "N/A"; OK without a choice stores nothing.
  m_registry.SetByte(ESection::eDimensions, d::CurrentBoltHole, 255);
  result = Run<Dialog>({
      {"the dialog", [&] { return front() && ::IsWindowVisible(CModalScript::FrontSheet()->m_hWnd); },
       [&] {
         EXPECT_EQ(front()->GetEditText(), "N/A");
         CModalScript::Key(VK_RETURN);
       }},
  });
  // OK returns IDOK whether or not a hole was chosen, so only the stored value tells that nothing
  // was written.
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(ReadByte(ESection::eDimensions, d::CurrentBoltHole), 255);
  // From "N/A" a typed measured hole is the choice that OK stores.
  result = Run<Dialog>({
      {"the dialog", [&] { return front() && ::IsWindowVisible(CModalScript::FrontSheet()->m_hWnd); },
       [&] {
         // The entry still holds 255 from the run before. A single digit covers the range 1 to 7,
         // so the typed hole shows at once, without a confirming key.
         CModalScript::Key('5');
         EXPECT_EQ(front()->GetEditText(), "5");
         CModalScript::Key(VK_RETURN);
       }},
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(ReadByte(ESection::eDimensions, d::CurrentBoltHole), 5);
}

TEST_F(CalibrationDialogsTest, WithoutMeasuredBoltHolesTheEditIsDisabled) {
  namespace d = regid::Dimensions;
  // Hole 1 is within the range, but no Measure call precedes it. "N/A" therefore depends on the
  // hole being measured, not on the number being valid.
  m_registry.SetByte(ESection::eDimensions, d::CurrentBoltHole, 1);
  using Dialog = CBladePitchDialog;
  auto front = [] { return CModalScript::FrontPage<Dialog>(); };
  const INT_PTR result = Run<Dialog>({
      {"the dialog", [&] { return front() && ::IsWindowVisible(CModalScript::FrontSheet()->m_hWnd); },
       [&] {
         EXPECT_FALSE(front()->IsUsable());
         EXPECT_FALSE(::IsWindowEnabled(front()->GetEdit().m_hWnd));
         EXPECT_EQ(front()->GetEditText(), "N/A");
         // The direct call reaches the edit even though its window is disabled. With no measured
         // hole to land on, the step must end without a choice, so that OK leaves the stored 1 as
         // it is.
         front()->GetEdit().StepBy(1);
         CModalScript::Key(VK_RETURN);
       }},
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(ReadByte(ESection::eDimensions, d::CurrentBoltHole), 1);
}

// A new bolt hole is announced once (change 11); Esc after a change asks before it leaves, and
// leaves the stored hole alone.
TEST_F(CalibrationDialogsTest, ANewBoltHoleIsAnnouncedAndEscAfterAChangeAsks) {
  namespace d = regid::Dimensions;
  using CChange = CSimpleMessage<EConfigurationChange, unsigned int>;
  // Created before the first dialog runs, so that it also collects what that run publishes.
  CPublishedMessages<CChange> changes;
  // Rescans everything collected so far, counting only event 11. The count is cumulative over both
  // runs: 0 after the first, 1 after the second.
  const auto count11 = [&] {
    size_t n = 0;
    for (const CChange& change : changes.Messages())
      if (change.GetEvent() == static_cast<EConfigurationChange>(11)) ++n;
    return n;
  };
  m_registry.SetByte(ESection::eDimensions, d::LeftMastType, 2);
  m_registry.SetByte(ESection::eDimensions, d::RightMastType, 2);
  Measure(2);
  Measure(5);
  m_registry.SetByte(ESection::eDimensions, d::CurrentBoltHole, 5);
  using Dialog = CBladePitchDialog;
  auto front = [] { return CModalScript::FrontPage<Dialog>(); };
  auto shown = [&] { return front() && ::IsWindowVisible(CModalScript::FrontSheet()->m_hWnd); };
  EXPECT_EQ(Run<Dialog>({{"unchanged", shown, [] { CModalScript::Key(VK_RETURN); }}}), IDOK);
  EXPECT_EQ(count11(), 0u) << "nothing new, nothing announced";
  // Esc at the question goes back to the dialog with hole 2 still chosen, so the same page is
  // awaited again and the last Return stores 2 instead of the opening 5.
  EXPECT_EQ(Run<Dialog>({
                {"changed", shown,
                 [&] {
                   front()->GetEdit().StepBy(1);
                   CModalScript::Key(VK_ESCAPE);
                 }},
                {"the question", [] { return CModalScript::IsBoxUp(" "); }, [] { CModalScript::Key(VK_ESCAPE); }},
                {"kept", shown, [] { CModalScript::Key(VK_RETURN); }},
            }),
            IDOK);
  EXPECT_EQ(ReadByte(ESection::eDimensions, d::CurrentBoltHole), 2);
  EXPECT_EQ(count11(), 1u);
}

}  // namespace
}  // namespace calibration
