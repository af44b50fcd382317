// The mast measurements record and its wizard: load and save over machine types 24, 36 and 23
// (seven bolt holes or one, the flags a grader without several holes is given), the slot keys
// per mounting location, negative heights (read as 0 and written only by Save), the missing
// values and finish page choice, and the wizard headless: the pages a dozer visits, Back, Esc
// without and with changes, and Finish storing the values with changes 50 and 1.

#include "Kelvor/dialogs/dimensions/MastMeasurements.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Kelvor/dialogs/dimensions/MastMeasurementWizard.h"
#include "Kelvor/dialogs/testing/DeviceRecords.h"
#include "Kelvor/dialogs/testing/MastHandlers.h"
#include "Kelvor/dialogs/testing/PaintSettled.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/position/DimensionConverter.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/testing/ScreenReference.h"
#include "settings/schema/DimensionsSection.h"
#include "settings/schema/MachineCodes.h"
#include "settings/schema/SensorSections.h"

namespace dimensions {
namespace {

namespace d = regid::Dimensions;
using ui::testing::CModalScript;
using ui::testing::CScriptStep;

double Dim(const CRegEntryID& id) { return ReadDouble(ESection::eDimensions, id); }
void SetDim(const CRegEntryID& id, double value) { WriteDouble(ESection::eDimensions, id, value, eLogNever); }
bool Flag(int n) { return ReadBool(ESection::eDimensions, d::BoltHoleDefined_n[n - 1]); }
void SetFlag(int n, bool on) { WriteBool(ESection::eDimensions, d::BoltHoleDefined_n[n - 1], on, eLogNever); }

// The configuration changes published, in order.
using CChangeRecorder = CPublishedMessages<CSimpleMessage<EConfigurationChange, unsigned int>>;

class MastMeasurementsTest : public ::testing::Test {
 protected:
  void Machine(int type, int left, int right, int location) {
    m_registry.SetMachineType(type);
    m_registry.SetByte(ESection::eDimensions, d::LeftMastType, left);
    m_registry.SetByte(ESection::eDimensions, d::RightMastType, right);
    m_registry.SetByte(ESection::eDimensions, d::MastMountingLocation, location);
    m_registry.SetByte(ESection::eDimensions, d::CurrentMastMountingLocation, location);
    m_registry.SetByte(ESection::eDimensions, d::KJ205MeasureupMethod, 2);  // top of mast: no offset
    RecreateMachine();
  }
  CMachineTestRegistry m_registry{eGrader};
};

TEST_F(MastMeasurementsTest, LoadAndSaveTheHolesEachMachineTypeHas) {
  const struct {
    const char* name;
    int type;
    bool several;
    int holesRead;
  } cases[] = {
      {"motor grader with masts", eGrader, true, 7},
      {"milling machine", eMillerPlaner, false, 1},
      {"dozer", eDozer, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine(c.type, 2, 2, 5);
    for (int n = 1; n <= 7; ++n)
      if (HasSettingsEntry(ESection::eDimensions, d::BoltHoleDefined_n[n - 1])) SetFlag(n, n == 1 || n == 3);
    for (int n = 1; n <= 7; ++n)
      if (HasSettingsEntry(ESection::eDimensions, d::LeftAntennaInFromBladeTip_n[n - 1]))
        SetDim(d::LeftAntennaInFromBladeTip_n[n - 1], 0.1 * n);
    CMastMeasurements record;
    record.Load();
    EXPECT_EQ(record.GetFacts().m_bSeveralBoltHoles, c.several);
    EXPECT_TRUE(record.IsSelected(1));
    EXPECT_EQ(record.IsSelected(3), c.several) << "a machine with one position reads hole 1 only";
    EXPECT_DOUBLE_EQ(record.Get(eKindIn, 0, 1), 0.1);
    EXPECT_EQ(record.Get(eKindIn, 0, 3) != kNoValue, c.holesRead == 7);
    // Saved back: a machine with one position writes hole 1; graders and milling machines get
    // the flags that go with it.
    record.Set(eKindIn, 0, 1, 0.25);
    record.Save();
    EXPECT_DOUBLE_EQ(Dim(d::LeftAntennaInFromBladeTip_n[0]), 0.25);
    if (c.type == eMillerPlaner) {
      EXPECT_TRUE(Flag(1));
      for (int n = 2; n <= 7; ++n) {
        if (HasSettingsEntry(ESection::eDimensions, d::BoltHoleDefined_n[n - 1])) {
          EXPECT_FALSE(Flag(n)) << n;
        }
      }
    }
    if (c.type == eGrader) {
      EXPECT_TRUE(Flag(3));
    }
  }
}

TEST_F(MastMeasurementsTest, SlotsUseTheCentreKeysWhereTheMastsStand) {
  const struct {
    int location;
    bool firstCentre;
    bool secondCentre;
  } cases[] = {{3, true, false}, {7, true, false}, {6, false, true}, {5, false, false}};
  for (const auto& c : cases) {
    Machine(eDozer, 2, 2, c.location);
    CMastMeasurements record;
    record.Load();
    EXPECT_EQ(record.GetEntry(eKindIn, 0, 1) == &d::CentreAntennaInFromBladeTip_1, c.firstCentre) << c.location;
    EXPECT_EQ(record.GetEntry(eKindBack, 1, 1) == &d::CentreAntennaBackFromCuttingEdgeBolts_1, c.secondCentre)
        << c.location;
  }
  Machine(eDozer, 2, 2, 6);
  SetDim(d::CentreAntennaInFromBladeTip_1, 0.7);
  CMastMeasurements record;
  record.Load();
  EXPECT_DOUBLE_EQ(record.Get(eKindIn, 1, 1), 0.7);
}

TEST_F(MastMeasurementsTest, MissingValuesDecideTheFinishPage) {
  Machine(eGrader, 2, 0, 1);
  CMastMeasurements record;
  record.Load();
  MastMachineFacts facts = record.GetFacts();
  facts.m_bSeveralBoltHoles = true;
  facts.m_bLeftMastFitted = false;
  record.SetFacts(facts);
  for (int n = 1; n <= 7; ++n) record.Select(n, n == 2 || n == 4);
  EXPECT_EQ(record.CountMissing(2), (std::pair<int, int>{3, 3}));
  EXPECT_EQ(record.NextPage(0), 1);
  EXPECT_EQ(record.NextPage(1), 2);
  EXPECT_EQ(record.NextPage(2), 4) << "nothing measured";
  for (int kind : {eKindHeight, eKindBack, eKindIn}) record.Set(kind, 0, 2, 0.3);
  EXPECT_EQ(record.NextPage(2), 5) << "hole 4 is incomplete";
  for (int kind : {eKindHeight, eKindBack, eKindIn}) record.Set(kind, 0, 4, 0.3);
  EXPECT_EQ(record.NextPage(2), 3);
  CMastMeasurements copy;
  copy.Assign(record);
  EXPECT_TRUE(record.Equals(copy));
  copy.Set(eKindBack, 0, 4, 0.3 + 1e-6);
  EXPECT_FALSE(record.Equals(copy));
}

TEST_F(MastMeasurementsTest, ANegativeHeightShowsAsZeroAndIsWrittenOnlyBySave) {
  Machine(eDozer, 2, 0, 1);
  // Measured to the measure-up tool, which stands 0.5 above the mast top: the stored top height
  // 0.3 shows as -0.2.
  m_registry.SetByte(ESection::eDimensions, d::KJ205MeasureupMethod, 1);
  WriteDouble(ESection::eGPS, regid::GPS::MastTopToMeasureUpToolOffset, -0.5, eLogNever);
  SetDim(d::LeftMastTopHeightAboveBolts_n[0], 0.3);
  CMastMeasurements record;
  record.Load();
  EXPECT_DOUBLE_EQ(record.Get(eKindHeight, 0, 1), 0.0) << "shown as 0";
  EXPECT_DOUBLE_EQ(Dim(d::LeftMastTopHeightAboveBolts_n[0]), 0.3) << "loading writes nothing";
  record.Save();
  EXPECT_DOUBLE_EQ(Dim(d::LeftMastTopHeightAboveBolts_n[0]), 0.5) << "the clamped height, stored as the mast top";
}

// A dozer's fixed left mast with a target, measured to the measure-up tool: what the record
// saves gives the dimension converter the blade tips computed by hand.
TEST_F(MastMeasurementsTest, TheSavedRecordGivesTheConverterTheBladeTips) {
  Machine(eDozer, 2, 0, 1);
  m_registry.SetByte(ESection::eDimensions, d::CurrentLeftMastType, 2);
  m_registry.SetByte(ESection::eDimensions, d::CurrentRightMastType, 0);
  m_registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType, 3);
  m_registry.SetByte(ESection::eDimensions, d::KJ205MeasureupMethod, 1);
  WriteDouble(ESection::eGPS, regid::GPS::MastTopToMeasureUpToolOffset, 0.05, eLogNever);
  SetDim(d::BladeWidth, 3.6);
  SetDim(d::CuttingEdgeDepth, 0);
  RecreateMachine();
  CMastMeasurements record;
  record.Load();
  record.Set(eKindHeight, 0, 1, 1.25);  // to the tool: the mast top stands 1.20 above the bolts
  record.Set(eKindIn, 0, 1, 0.30);
  record.Set(eKindBack, 0, 1, 0.40);
  record.Save();
  EXPECT_DOUBLE_EQ(Dim(d::LeftMastTopHeightAboveBolts_n[0]), 1.20);

  CDozerStandardDimensionConverter converter;
  C3DCoord left, right, axis, antennas;
  double width = 0, leftIn = 0, rightIn = 0, cosine = 0, forward = 0;
  converter.ConvertDimensions(&left, &right, &width, &leftIn, &rightIn, &cosine, &forward, &axis, &antennas);
  ASSERT_TRUE(converter.IsValid());
  ASSERT_TRUE(converter.IsReferenceOnLeft());
  // From the target centre: the tip 0.30 out to the left, 0.40 forward (the mast stands back
  // from the bolts), and the mast top height plus the target's offset down.
  const double down = 1.20 + GetMastTopToTargetOffset();
  EXPECT_NEAR(left.x, -0.30, 1e-9);
  EXPECT_NEAR(left.y, 0.40, 1e-9);
  EXPECT_NEAR(left.z, -down, 1e-9);
  EXPECT_NEAR(right.x, 3.30, 1e-9);
  EXPECT_NEAR(right.y, 0.40, 1e-9);
  EXPECT_NEAR(right.z, -down, 1e-9);
}

class MastWizardTest : public MastMeasurementsTest {
 protected:
  INT_PTR Run(std::vector<CScriptStep> steps) {
    CModalScript script(std::move(steps));
    CMastMeasurements record;
    const INT_PTR result = record.RunWizard(m_screen.GetWindow());
    EXPECT_EQ(script.GetStuckStep(), "");
    EXPECT_TRUE(script.IsDone());
    return result;
  }
  static CScriptStep On(int page, std::function<void()> act) {
    return {"page " + std::to_string(page),
            [page] {
              auto* front = CModalScript::FrontPage<CMastWizardPage>();
              // The measurements page has its list once it has initialised.
              return front && front->GetPageNumber() == page && ::IsWindowVisible(CModalScript::FrontSheet()->m_hWnd) &&
                     (page != 2 || !Measurements()->GetItems().empty());
            },
            std::move(act)};
  }
  static CMeasurementsDialog* Measurements() { return CModalScript::FrontPage<CMeasurementsDialog>(); }

  ui::testing::CToolkitScreen m_screen{3};
  design::testing::CProgramResources m_resources;
  ui::testing::CDrivenWindowTimers m_timers;
  CChangeRecorder m_changes;
};

TEST_F(MastWizardTest, ADozerGoesFromWelcomeToTheMeasurementsAndBack) {
  Machine(eDozer, 2, 0, 1);
  const INT_PTR result = Run({
      On(0, [] { CModalScript::Key(VK_RETURN); }),
      On(2,
         [] {
           const auto& items = Measurements()->GetItems();
           ASSERT_EQ(items.size(), 5u) << "the height point, a header and three values";
           EXPECT_EQ(items[1].m_strLabel, "Left mast");
           EXPECT_EQ(CMeasurementsDialog::KindOf(items[2].m_nCode), eKindBack);
           CModalScript::Key(VK_F5);
         }),
      On(0, [] { CModalScript::Key(VK_ESCAPE); }),
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_TRUE(EventNumbers(m_changes).empty());
}

TEST_F(MastWizardTest, FinishStoresTheValuesAndAnnouncesThem) {
  Machine(eDozer, 2, 0, 1);
  SetDim(d::BladeWidth, 0);
  const INT_PTR result = Run({
      On(0, [] { CModalScript::Key(VK_RETURN); }),
      On(2,
         [] {
           // Back, height and in of the left mast.
           for (const char* value : {"0.25", "1.5", "0.4"}) {
             CModalScript::Key(VK_F2);
             Measurements()->SetEditText(value);
           }
           dialogs::testing::PaintSettled();
           host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                                  "/dialogs/dimensions/mast_measurements.png");
           CModalScript::Key(VK_ESCAPE);
         }),
      {"the abandon question", [] { return CModalScript::IsBoxUp(" "); }, [] { CModalScript::Key(VK_ESCAPE); }},
      On(2, [] { CModalScript::Key(VK_F6); }),
      On(3, [] { CModalScript::Key(VK_RETURN); }),
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_DOUBLE_EQ(Dim(d::LeftAntennaBackFromCuttingEdgeBolts_n[0]), 0.25);
  EXPECT_DOUBLE_EQ(Dim(d::LeftMastTopHeightAboveBolts_n[0]), 1.5);
  EXPECT_DOUBLE_EQ(Dim(d::LeftAntennaInFromBladeTip_n[0]), 0.4);
  EXPECT_EQ(EventNumbers(m_changes), (std::vector<int>{50, 1}));
}

TEST_F(MastWizardTest, TheHeightPointStepsInItsOfferedOrder) {
  Machine(eDozer, 2, 0, 1);
  std::vector<int> up, down;
  const INT_PTR result = Run({
      On(0, [] { CModalScript::Key(VK_RETURN); }),
      On(2,
         [&] {
           CHeightPointEdit& edit = Measurements()->GetPointEdit();
           edit.m_bWrap = true;
           edit.SetValue(3);
           for (int i = 0; i < 5; ++i) {
             up.push_back(edit.GetValue());
             edit.Increment(1);
           }
           for (int i = 0; i < 5; ++i) {
             edit.Decrement(1);
             down.push_back(edit.GetValue());
           }
           edit.SetValue(2);  // the stored point again: Esc asks nothing
           CModalScript::Key(VK_ESCAPE);
         }),
  });
  EXPECT_EQ(result, IDCANCEL);
  // Without support for the first target its centre (0) is not offered.
  const bool qyj = GetMachine() && GetMachine()->m_bAllowQYJSupport;
  EXPECT_EQ(up, qyj ? (std::vector<int>{3, 4, 0, 1, 2}) : (std::vector<int>{3, 4, 1, 2, 3}));
  EXPECT_EQ(down, qyj ? (std::vector<int>{2, 1, 0, 4, 3}) : (std::vector<int>{3, 2, 1, 4, 3}));
}

// The measurements list per mast type and mounting location, and a grader with several bolt-hole
// positions going through the bolt-holes page first: a heading per hole and mast.
TEST_F(MastWizardTest, TheListHoldsTheValuesOfEachMastTypeAndBoltHole) {
  const struct {
    const char* name;
    int type, left, right, location;
    std::vector<std::string> headings;
    size_t values;
  } cases[] = {
      {"an electric mast", eDozer, 1, 0, 1, {"Left mast lowered"}, 5},
      {"two fixed masts", eDozer, 2, 2, 5, {"Left mast", "Right mast"}, 6},
      {"a centre mast", eDozer, 2, 0, 3, {"Center mast"}, 3},
      {"a grader at holes 1 and 3",
       eGrader,
       2,
       2,
       5,
       {"Bolt hole 1, left mast", "Bolt hole 1, right mast", "Bolt hole 3, left mast", "Bolt hole 3, right mast"},
       12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine(c.type, c.left, c.right, c.location);
    for (int n = 1; n <= 7; ++n)
      if (HasSettingsEntry(ESection::eDimensions, d::BoltHoleDefined_n[n - 1])) SetFlag(n, n == 1 || n == 3);
    std::vector<std::string> headings;
    size_t values = 0;
    std::vector<CScriptStep> steps{On(0, [] { CModalScript::Key(VK_RETURN); })};
    if (c.type == eGrader) steps.push_back(On(1, [] { CModalScript::Key(VK_RETURN); }));
    steps.push_back(On(2, [&] {
      for (const auto& item : Measurements()->GetItems()) {
        if (item.m_nCode == 0) headings.push_back(item.m_strLabel);
        if (item.m_nCode != 0 && item.m_nCode != CMeasurementsDialog::kHeightPointItem) ++values;
      }
      CModalScript::Key(VK_ESCAPE);  // unwinds the whole chain
    }));
    EXPECT_EQ(Run(std::move(steps)), IDCANCEL);
    EXPECT_EQ(headings, c.headings);
    EXPECT_EQ(values, c.values);
  }
  EXPECT_TRUE(EventNumbers(m_changes).empty()) << "nothing stored without Finish";
}

// Electric masts on the measurements page: Raise sends the masts' request, Esc stops it with a
// cancel update and keeps the page; once the masts have answered, Esc leaves the unchanged record.
TEST_F(MastWizardTest, RaiseOnTheListIsStoppedByEsc) {
  Machine(eDozer, 1, 1, 5);
  auto records = std::make_shared<sensors::testing::CDeviceRecords>();
  records->m_states[CMeasurementsDialog::kLeftMast] = CDeviceHandlerConnectionInfo::eConnected;
  records->m_states[CMeasurementsDialog::kRightMast] = CDeviceHandlerConnectionInfo::eConnected;
  SetMachineDeviceServices(records);
  sensors::testing::CScriptedMasts masts;
  const INT_PTR result = Run({
      On(0, [] { CModalScript::Key(VK_RETURN); }),
      On(2,
         [&] {
           sensors::testing::PublishMastStates(0, 0);
           ASSERT_TRUE(ui::testing::CDrivenWindowTimers::PumpUntil(
               [] { return CModalScript::SoftkeyCaption(2) == "Raise\nMast(s)"; }));
           CModalScript::Key(VK_F3);
           ASSERT_EQ(masts.m_requests.size(), 1u);
           EXPECT_EQ(masts.m_requests[0]->GetType(), 25);
           EXPECT_TRUE(Measurements()->IsMoving());
           CModalScript::Key(VK_ESCAPE);
           ASSERT_EQ(masts.m_updates.size(), 1u);
           EXPECT_EQ(masts.m_updates[0].second, masts.m_requests[0]->GetId()) << "the masts are stopped";
           masts.Answer(2);
           masts.Answer(2);
           // Esc leaves the page only once the moving message has gone at the end of its time.
           ASSERT_TRUE(ui::testing::CDrivenWindowTimers::PumpUntil([&] {
             m_timers.Advance(100);
             return !Measurements()->IsMoving() && CActionMessageWindow::GetPendingRemovalCount() == 0;
           }));
           CModalScript::Key(VK_ESCAPE);
         }),
  });
  SetMachineDeviceServices(nullptr);
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_TRUE(EventNumbers(m_changes).empty());
}

// A value on the measurements page against its limits and the blade: the height is checked as
// the mast-top height (the measure-up tool's 0.012 m off) and its range shown with the offset
// back on; an in-from-blade-tip value is held against half the blade width, or for a centre
// mast against the blade's middle, where 0 asks too.
TEST_F(MastWizardTest, ValuesAreCheckedAsStoredAndAgainstTheBladeWidth) {
  const struct {
    const char* name;
    int location;
    int item;  // 3 the height, 4 the in from blade tip
    const char* value;
    const char* title;
    const char* text;
  } cases[] = {
      {"height below the mast top", 1, 3, "0.010", "Parameter Value Error",
       "The height above bolts must be between 0.012 and 100.012."},
      {"in beyond half the blade", 1, 4, "1.6", "Warning",
       "The in from blade tip measurement is usually less than half the blade width (between -1.500 and 1.500)."},
      {"centre mast at the tip", 3, 4, "0", "Warning",
       "The in from blade tip measurement is usually approximately half the blade width (between 1.200 and 1.800)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine(eDozer, 2, 0, c.location);
    m_registry.SetByte(ESection::eDimensions, d::KJ205MeasureupMethod, 1);  // the measure-up tool
    SetDim(d::BladeWidth, 3.0);
    std::string title = c.title;
    std::string shown;
    const INT_PTR result = Run({
        On(0, [] { CModalScript::Key(VK_RETURN); }),
        On(2,
           [&] {
             Measurements()->Select(c.item);
             Measurements()->SetEditText(c.value);
             CModalScript::Key(VK_F2);
           }),
        {"the box", [&] { return CModalScript::IsBoxUp(title.c_str()); },
         [&] {
           shown = CModalScript::FrontBox()->GetMessageText();
           CModalScript::Key(VK_ESCAPE);
         }},
        On(2,
           [&] {
             EXPECT_EQ(Measurements()->GetSelected(), c.item) << "the value stays to be corrected";
             Measurements()->SetEditText("");  // nothing entered after all: Esc leaves at once
             CModalScript::Key(VK_ESCAPE);
           }),
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(shown, c.text);
  }
}

}  // namespace
}  // namespace dimensions
