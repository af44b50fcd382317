// The vertical guidance set-up and its method pages headless: the edited values written in one
// change set and read back, a method change from one page to the next, "Profile", a 2D blade
// method that goes to the host as a system type, the target-slope screen, Esc with and without
// edits; the pages' source corrections, the two custom points' distance B, and a blade focus
// step that is held with the edited values.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Kelvor/dialogs/guidance/VerticalGuidanceMethodDialog.h"
#include "Kelvor/dialogs/guidance/VerticalGuidancePages.h"
#include "Kelvor/dialogs/guidance/VerticalGuidanceSetup.h"
#include "Kelvor/dialogs/guidance/testing/ScriptedRun.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/SystemType.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "NavigationEngineLib/testing/FakeVerticalGuidanceMachine.h"
#include "NavigationEngineLib/testing/MetricDistanceUnits.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/bus/payloads/DeviceHandlerPayloads.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/testing/ScreenReference.h"
#include "settings/AppSettings.h"
#include "settings/DeviceSet.h"
#include "settings/KeyID.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/schema/CommonSections.h"

namespace guidance {
namespace {

using ui::testing::CModalScript;
using ui::testing::CScriptStep;
using CChange = CSimpleMessage<EConfigurationChange, unsigned int>;

// Short names for the source columns of the tables below. At namespace scope they can also be used
// in lambdas that capture nothing.
constexpr int N = eSourceNone, S = eSourceCrossSlope, G = eSource3D, L = eSourceLaser, T = eSourceSonic;

// Stands in for the program above the dialogs and writes down each request in order, so that a
// test can compare the whole list at once.
class CServices : public CVGS_Services {
 public:
  void NotifySettingsChanged(int reason) override {
    m_calls.push_back("NotifySettingsChanged " + std::to_string(reason));
  }
  void DeselectDesign(int kind) override { m_calls.push_back("DeselectDesign " + std::to_string(kind)); }
  // The bare name is recorded, without a prefix, so the list can be compared directly with dialog
  // names.
  void RunDialog(const std::string& name) override { m_calls.push_back(name); }
  // Null is an allowed answer: the method dialog then runs without sensor combinations.
  CSensorComboList* GetSensorCombos() override { return nullptr; }
  std::vector<std::string> m_calls;
};

// The configuration changes and system type requests the set-up publishes.
class CRecorder : public CMessageTrigger {
 public:
  // Records only while it lives. Tests create it after their own Store calls, since Store goes
  // through Write and may publish changes of its own.
  CRecorder() {
    SubscribeToMessage<CChange>(this);
    SubscribeToMessage<CSetSystemType>(this);
  }
  ~CRecorder() override {
    UnsubscribeFromMessage<CChange>(this);
    UnsubscribeFromMessage<CSetSystemType>(this);
  }
  using CMessageTrigger::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CChange> change) override {
    m_changes.push_back(static_cast<int>(change->m_Event));
  }
  // The message is copied, so the test can look at it after the set-up has let go of it.
  void ProcessMessage(std::shared_ptr<const CSetSystemType> type) override { m_systemTypes.push_back(*type); }
  std::vector<int> m_changes;
  std::vector<CSetSystemType> m_systemTypes;
};

template <class T>
T* Front() {
  return CModalScript::FrontPage<T>();
}
// A script step that is ready once the front page is a T and its sheet is visible; only then does
// act run. Waiting for the page type keeps a key from reaching the dialog before it.
template <class T>
CScriptStep Up(const char* name, std::function<void()> act) {
  return {name, [] { return Front<T>() && ::IsWindowVisible(Front<T>()->GetDialogSheet().m_hWnd); }, std::move(act)};
}

// Gives each test a fake machine, a settings registry and a set-up that has not been initialised.
// Tests store a starting record, call Init, script the dialogs and then read the settings back.
class VerticalGuidanceSetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DeclareVerticalGuidanceSettingsKeys();
    // The list options are global; the former ones are kept here and put back by TearDown, so that
    // other tests do not see these.
    m_previousOptions = SetConfigListOptions({[](int) { return true; }, [](int) { return false; }});
    // The default machine is a 3D system of type 23 with a blade 3 m wide. Tests of the 2D methods
    // turn the 3D flag off and change the type before they store anything.
    m_machine.m_b3DSystem = true;
    m_machine.m_nMachineType = 23;
    m_machine.m_nMastSensorType = 1;
    m_machine.m_bMast = m_machine.m_bMastNotAt4 = true;
    m_machine.m_dBladeWidth = 3.0;
  }
  void TearDown() override { SetConfigListOptions(m_previousOptions); }

  // Uses the same Write as the set-up, with a settings object of its own, so nothing goes through
  // m_setup.
  void Store(const CVGS_Values& values) { values.Write(CVerticalGuidanceSettings()); }
  // Reads through a new settings object, so the answer is what is stored and not what m_setup
  // holds in its edited record.
  CVGS_Values Stored() {
    CVGS_Values values;
    values.Read(CVerticalGuidanceSettings());
    return values;
  }
  // Starts from the stored record, so only the method and the sources differ from what is already
  // there.
  CVGS_Values WithMethod(int method, int left, int right) {
    CVGS_Values values = Stored();
    values.m_nMethod = method;
    values.m_nLeft = left;
    values.m_nRight = right;
    return values;
  }
  INT_PTR RunScript(const std::function<INT_PTR()>& run, std::vector<CScriptStep> steps) {
    return testing::RunScripted(run, std::move(steps));
  }
  // ChangeMethod with no page open, choosing the method in the dialog.
  bool ChangeMethodTo(int method) {
    m_setup.Init(true);
    bool changed = false;
    RunScript(
        [&] {
          // The answer is caught in a variable because the script's run function has to return a
          // dialog result.
          changed = m_setup.ChangeMethod();
          return IDOK;
        },
        {Up<CVerticalGuidanceMethodDialog>("method dialog", [method] { ChooseMethod(method); })});
    return changed;
  }
  static void ChooseMethod(int method) {
    auto* dialog = Front<CVerticalGuidanceMethodDialog>();
    CTreeCtrl& list = dialog->GetList();
    // The method number is the item's data, so the choice does not depend on the order or the
    // texts of the list. A method that is not listed leaves the selection as it was, and Return
    // then confirms that one.
    for (HTREEITEM item = list.GetRootItem(); item; item = list.GetNextSiblingItem(item))
      if (static_cast<int>(list.GetItemData(item)) == method) list.SelectItem(item);
    CModalScript::Key(VK_RETURN);
  }

  // The order of these members matters: they are built from top to bottom and destroyed in
  // reverse. m_machine refers into m_fakes, and m_setup keeps a reference to m_services, so each
  // must come after what it refers to.
  ui::testing::CToolkitScreen m_screen{3};
  CMachineTestRegistry m_registry{2};
  design::testing::CProgramResources m_resources;
  CMetricDistanceUnits m_metres;
  CRegisteredVerticalGuidanceFakes m_fakes;
  CFakeVerticalGuidanceMachine& m_machine = m_fakes.Machine();
  CConfigListOptions m_previousOptions;
  CServices m_services;
  CVGS_Setup m_setup{m_services};
};

// Gives the fields values of their own, where the settings allow it, so that a field read from or
// written to the wrong key would show up.
TEST_F(VerticalGuidanceSetupTest, ValuesAreWrittenTogetherAndReadBack) {
  CVGS_Values values = Stored();
  values.m_nMethod = 4;
  values.m_nLeft = G;
  values.m_nRight = G;
  values.m_dFocusInset = 0.25;
  values.m_dNonFocusInset = 0.5;
  values.m_d3DLiftInset = 0.125;
  values.m_d3DCrossSlopeInset = 0.375;
  // Negated rather than set, so that the flag differs from the stored one whatever its default is.
  values.m_bAutoReverseCrossSlope = !values.m_bAutoReverseCrossSlope;
  values.m_dTargetCrossSlope = 0.02;
  // The settings keep the two laser lift offsets together while both sides are lasers.
  values.m_dRightLaserLiftOffset = 0.02;
  values.m_dLeftLaserLiftOffset = 0.02;
  values.m_bOverCutProtection = !values.m_bOverCutProtection;
  values.m_benchPoint = {1, 2, 3};
  values.m_referencePoint = {4, 5, 6};
  values.m_nBenchMode = 1;
  values.m_dRotationBenchOffset = 0.5;
  Store(values);
  EXPECT_TRUE(Stored().Equals(values));

  // Each field on its own makes two records differ.
  const std::vector<std::function<void(CVGS_Values&)>> changes{
      [](CVGS_Values& v) { v.m_nMethod = 3; },          [](CVGS_Values& v) { v.m_nRight = N; },
      [](CVGS_Values& v) { v.m_dNonFocusInset = 0.6; }, [](CVGS_Values& v) { v.m_dTargetCrossSlope = 0; },
      [](CVGS_Values& v) { v.m_referencePoint.z = 7; }, [](CVGS_Values& v) { v.m_nBladeFocus = 2; },
  };
  // Each change is made to a fresh copy, so one difference cannot hide that Equals overlooks
  // another. The index in the message tells which field was missed.
  for (size_t i = 0; i < changes.size(); ++i) {
    CVGS_Values other = values;
    changes[i](other);
    EXPECT_FALSE(other.Equals(values)) << i;
  }
}

// Follows Run's loop over two pages: F1 opens the method dialog, choosing 4 closes the first page,
// and the loop opens the second.
TEST_F(VerticalGuidanceSetupTest, ChangingFromOneCustomPointToTwoWritesAndOpensTheNextPage) {
  Store(WithMethod(3, G, G));
  m_setup.Init(true);
  const INT_PTR result =
      RunScript([&] { return m_setup.Run(); },
                {
                    Up<CVGS_OnePointCustomDialog>("one custom point",
                                                  [] {
                                                    EXPECT_EQ(CModalScript::SoftkeyCaption(0), "Change\nMethod");
                                                    CModalScript::Key(VK_F1);
                                                  }),
                    Up<CVerticalGuidanceMethodDialog>("method dialog", [] { ChooseMethod(4); }),
                    Up<CVGS_TwoPointCustomDialog>("two custom points",
                                                  [&] {
                                                    // Already stored while the second page is open:
                                                    // ChangeMethod applies the new method before the old
                                                    // page closes.
                                                    EXPECT_EQ(Stored().m_nMethod, 4);
                                                    CModalScript::Key(VK_ESCAPE);
                                                  }),
                });
  // The result belongs to the second page. Its Esc undoes nothing of the method change, as the
  // next line shows.
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(Stored().m_nMethod, 4);
}

// Changes from method 12 to 15 with a bench point, a reference point and a bench mode stored, so
// that clearing them can be seen.
TEST_F(VerticalGuidanceSetupTest, ProfileClearsTheBenchAndAnnouncesIt) {
  m_machine.m_b3DSystem = false;
  m_machine.m_nMachineType = 25;
  m_machine.m_nMastSensorType = 0;
  m_machine.m_bMast = m_machine.m_bMastNotAt4 = false;
  m_machine.m_bHexOptions = true;
  // The machine's facts and both catcher keys are set before the dialog opens, because
  // ChooseMethod can pick 15 only if the list holds it.
  store::CKeyID<int> machineCatcher;
  machineCatcher.Initialise(store::GetAppSettings(), "Machine.Dimensions.Hex.LaserCatcherEnabled",
                            store::MakeIntegerKeyAttributes(1, 0, 1));
  machineCatcher.SetValue(1, nullptr);
  GetVerticalGuidanceKeys().LaserCatcherEnabled.SetValue(1, nullptr);
  CVGS_Values stored = WithMethod(12, N, N);
  stored.m_benchPoint = {1, 2, 3};
  stored.m_referencePoint = {4, 5, 6};
  stored.m_nBenchMode = 1;
  Store(stored);
  CRecorder recorder;
  EXPECT_TRUE(ChangeMethodTo(15));
  const CVGS_Values after = Stored();
  EXPECT_EQ(after.m_nMethod, 15);
  // One coordinate of each point is looked at: x of the bench point and z of the reference point.
  // Before the change they were 1 and 6.
  EXPECT_EQ(after.m_benchPoint.x, GetInvalidCoord().x);
  EXPECT_EQ(after.m_referencePoint.z, GetInvalidCoord().z);
  EXPECT_EQ(after.m_nBenchMode, 0);
  // The settings' own change announcement comes too; 72 comes once.
  EXPECT_EQ(std::count(recorder.m_changes.begin(), recorder.m_changes.end(), 72), 1);
  // The list is compared whole, so the order counts too: the settings notice comes before the
  // design is deselected, and nothing else is asked of the program.
  EXPECT_EQ(m_services.m_calls, (std::vector<std::string>{"NotifySettingsChanged 1", "DeselectDesign 1"}));
}

TEST_F(VerticalGuidanceSetupTest, A2DBladeMethodGoesToTheHostAsASystemType) {
  m_machine.m_b3DSystem = false;
  m_machine.m_nMachineType = 24;
  m_machine.m_nMastSensorType = 0;
  m_machine.m_bMast = m_machine.m_bMastNotAt4 = false;
  m_machine.m_required = MakeDeviceSet({{35, 0}});  // a left laser receiver
  Store(WithMethod(9, L, L));
  const CVGS_Values before = Stored();
  CRecorder recorder;
  // True although nothing is stored: the answer says that the operator chose another method, not
  // that it was written.
  EXPECT_TRUE(ChangeMethodTo(11));
  ASSERT_EQ(recorder.m_systemTypes.size(), 1u);
  EXPECT_EQ(recorder.m_systemTypes[0].m_nMethod, 11);
  EXPECT_EQ(recorder.m_systemTypes[0].m_nLeft, L);
  EXPECT_EQ(recorder.m_systemTypes[0].m_nRight, L);
  // The set-up writes none of the blade method's values itself.
  EXPECT_TRUE(Stored().Equals(before));
}

// One script shows that declining the question keeps the page and its entry; a second run shows
// that Esc does not ask when there is nothing to lose.
TEST_F(VerticalGuidanceSetupTest, TargetSlopeScreenAndEscWithAndWithoutEdits) {
  m_machine.m_b3DSystem = false;
  m_machine.m_nMachineType = 24;
  m_machine.m_nMastSensorType = 0;
  Store(WithMethod(7, S, N));
  m_setup.Init(false);
  using Page = CVGS_CrossSlopeDialog;
  const INT_PTR result =
      RunScript([&] { return m_setup.Run(); },
                {
                    Up<Page>("cross slope page",
                             [] {
                               // With page option false, methods 7 to 11 do not offer the
                               // change-method key, so its caption stays empty.
                               EXPECT_EQ(CModalScript::SoftkeyCaption(0), "");
                               char title[64] = {};
                               ::GetWindowText(CModalScript::FrontSheet()->m_hWnd, title, sizeof title);
                               EXPECT_STREQ(title, "Target Slope");
                               // The entry takes a slope ratio while the settings keep an angle in
                               // radians, which is why the result is checked through the tangent:
                               // 0.025 is stored as atan(0.025).
                               Front<Page>()->GetTarget().GetEdit().SetSlope(0.025);
                               CModalScript::Key(VK_ESCAPE);
                             }),
                    {"asked", [] { return CModalScript::IsBoxUp(" "); }, [] { CModalScript::Key(VK_ESCAPE); }},
                    Up<Page>("still open", [] { CModalScript::Key(VK_RETURN); }),
                });
  // The Return after the declined question stores the 0.025 that was set before it, so the
  // question has cost the operator nothing.
  EXPECT_EQ(result, IDOK);
  EXPECT_NEAR(std::tan(Stored().m_dTargetCrossSlope), 0.025, 1e-9);

  // Nothing edited: Esc closes at once.
  m_setup.Init(false);
  // The first run has written its values, corrected sources included, so both records stay equal
  // and no box comes up.
  EXPECT_EQ(RunScript([&] { return m_setup.Run(); }, {Up<Page>("page", [] { CModalScript::Key(VK_ESCAPE); })}),
            IDCANCEL);
}

// The target's keys in percent of slope: +0.1 % and -0.1 % keep the target's side (-0.1 % crosses
// level from below 0.1 %, and leaves level alone), the direction key negates, "Level" is 0.
TEST_F(VerticalGuidanceSetupTest, TheTargetKeysStepInTenthsOfAPercent) {
  m_machine.m_b3DSystem = false;
  m_machine.m_nMachineType = 24;
  m_machine.m_nMastSensorType = 0;
  // In the row {0.0005, VK_F5, -0.0005} the step of 0.001 is larger than the slope and carries it
  // across level. In {-0.005, VK_F4, -0.006} the plus key makes a negative slope steeper.
  const struct {
    double stored;  // slope ratio
    UINT key;
    double want;
  } cases[] = {
      {0.0005, VK_F5, -0.0005}, {0.0, VK_F5, 0.0},    {0.0, VK_F4, 0.001}, {-0.005, VK_F4, -0.006},
      {-0.005, VK_F5, -0.004},  {0.02, VK_F3, -0.02}, {0.02, VK_F6, 0.0},  {0.015, VK_F4, 0.016},
  };
  store::CKeyID<int> units;
  ASSERT_TRUE(units.Find(store::GetAppSettings(), "Display.Units.Crossfall"));
  units.SetValue(2, nullptr);  // percent with two decimals
  for (const auto& c : cases) {
    // Names the case by its slope and key number; VK_F5 - VK_F1 + 1 gives 5.
    SCOPED_TRACE(std::to_string(c.stored) + " key " + std::to_string(c.key - VK_F1 + 1));
    CVGS_Values values = WithMethod(7, S, N);
    values.m_dTargetCrossSlope = std::atan(c.stored);
    Store(values);
    m_setup.Init(false);
    using Page = CVGS_CrossSlopeDialog;
    EXPECT_EQ(RunScript([&] { return m_setup.Run(); }, {Up<Page>("cross slope page",
                                                                 [&] {
                                                                   // The target keys act on the entry only while it has
                                                                   // the focus, so the focus is set before the key is
                                                                   // sent.
                                                                   Front<Page>()->GetTarget().GetEdit().SetFocus();
                                                                   CModalScript::Key(c.key);
                                                                   CModalScript::Key(VK_RETURN);
                                                                 })}),
              IDOK);
    EXPECT_NEAR(std::tan(Stored().m_dTargetCrossSlope), c.want, 1e-9);
  }
}

// A target finer than the crossfall unit shows (0.05 % in percent with one decimal) is kept in
// full when the page is left with OK untouched, and Esc does not ask.
TEST_F(VerticalGuidanceSetupTest, AnUntouchedTargetKeepsItsFullValue) {
  m_machine.m_b3DSystem = false;
  m_machine.m_nMachineType = 24;
  m_machine.m_nMastSensorType = 0;
  CVGS_Values values = WithMethod(7, N, S);
  values.m_dTargetCrossSlope = std::atan(0.0005);
  Store(values);
  using Page = CVGS_CrossSlopeDialog;
  m_setup.Init(false);
  {
    // The second step is a trap that should not be reached. If the question does come up, the step
    // reports the failure and answers the box so that the run can still end.
    ui::testing::CModalScript script({
        Up<Page>("cross slope page", [] { CModalScript::Key(VK_ESCAPE); }),
        {"asked", [] { return CModalScript::FrontBox() != nullptr; },
         [] {
           ADD_FAILURE() << "an untouched target asked: " << CModalScript::FrontBox()->GetMessageText();
           CModalScript::Key(VK_RETURN);
         }},
    });
    EXPECT_EQ(m_setup.Run(), IDCANCEL);
  }
  m_setup.Init(false);
  EXPECT_EQ(RunScript([&] { return m_setup.Run(); }, {Up<Page>("page", [] { CModalScript::Key(VK_RETURN); })}), IDOK);
  EXPECT_NEAR(std::tan(Stored().m_dTargetCrossSlope), 0.0005, 1e-12);
}

// Calls the correction directly, without pages or settings. Each row gives the pair and focus
// before, the machine, and the pair and focus expected after.
TEST_F(VerticalGuidanceSetupTest, PagesCorrectTheSourcesForTheirMethod) {
  struct Case {
    const char* name;
    int method;
    int left, right, focus;
    SPageMachine machine;
    int wantLeft, wantRight, wantFocus;
  };
  // The machines differ from the default, which has no sensors and follows nothing, only in the
  // facts they are named after. A changed result can thus be traced to one fact or one pair of
  // facts.
  SPageMachine none;
  SPageMachine sonicLeft;
  sonicLeft.m_bSonicLeft = true;
  SPageMachine sonicRight;
  sonicRight.m_bSonicRight = true;
  SPageMachine lasers;
  lasers.m_bMastLeft = lasers.m_bMastRight = true;
  SPageMachine centre;
  centre.m_bCentreFollowsFocus = true;
  SPageMachine dozer;
  dozer.m_nMachineType = 23;
  SPageMachine mastLeft;
  mastLeft.m_bMastLeft = true;
  SPageMachine mastRight;
  mastRight.m_bMastRight = true;
  SPageMachine qjLeft;
  qjLeft.m_bQJLeft = true;
  SPageMachine sonicLeftMastRight;
  sonicLeftMastRight.m_bSonicLeft = sonicLeftMastRight.m_bMastRight = true;
  SPageMachine mastLeftSonicRight;
  mastLeftSonicRight.m_bMastLeft = mastLeftSonicRight.m_bSonicRight = true;
  SPageMachine sideFollows;
  sideFollows.m_bCrossSlopeSideFollowsFocus = true;
  SPageMachine type29;
  type29.m_nMachineType = 29;
  SPageMachine type38;
  type38.m_nMachineType = 38;
  const Case cases[] = {
      {"centre: both 3D", 0, N, N, 1, none, G, G, 1},
      {"centre following the focus", 0, G, G, 1, centre, N, G, 1},
      {"custom: both 3D", 4, S, N, 0, none, G, G, 0},
      {"3D + lift, focus 1: sonic on the left", 5, G, T, 1, sonicLeft, T, G, 1},
      {"3D + lift kept", 5, T, G, 1, sonicLeft, T, G, 1},
      {"3D + cross slope, focus 0", 6, N, N, 0, none, G, S, 0},
      {"cross slope on a dozer: left", 7, N, S, 0, dozer, S, N, 0},
      {"cross slope on a grader kept", 7, N, S, 0, none, N, S, 0},
      {"lift + cross slope: focus steps to the sensor", 8, L, L, 0, sonicRight, S, T, 1},
      {"lift + cross slope kept", 8, S, T, 1, sonicRight, S, T, 1},
      {"lift + lift independent from the masts", 9, N, N, 0, lasers, L, L, 0},
      {"lift + lift independent: nothing present", 9, T, T, 0, sonicLeft, N, N, 0},
      {"linked: lasers", 10, N, N, 0, none, L, L, 0},
      {"lift: the right sonic tracer", 11, L, L, 0, sonicRight, N, T, 0},
      {"lift: nothing present, a laser becomes sonic", 11, N, L, 0, none, N, T, 0},
      {"depth: none", 13, L, T, 0, none, N, N, 0},
      {"level and sloping planes: 3D on the left", 16, N, T, 1, none, G, N, 1},
      {"centre following focus 0", 0, G, G, 0, centre, G, N, 0},
      {"centre following focus 2", 0, N, N, 2, centre, G, G, 2},
      {"centre following another focus keeps", 0, S, T, 5, centre, S, T, 5},
      {"3D + lift, focus 0, 3D on the wrong side", 5, T, G, 0, sonicLeft, G, T, 0},
      {"3D + lift, focus 2, either side", 5, T, G, 2, sonicLeft, T, G, 2},
      {"3D + lift, tracer missing", 5, G, T, 2, none, T, G, 2},
      {"3D + cross slope, focus 2 kept", 6, S, G, 2, none, S, G, 2},
      {"3D + cross slope, focus 1, 3D on the left", 6, G, S, 1, none, S, G, 1},
      {"cross slope following focus 0", 7, S, N, 0, sideFollows, N, S, 0},
      {"cross slope following focus 2", 7, N, S, 2, sideFollows, S, N, 2},
      {"cross slope on type 29", 7, N, S, 0, type29, S, N, 0},
      {"cross slope on type 38", 7, N, S, 0, type38, S, N, 0},
      {"cross slope, both: left", 7, S, S, 0, none, S, N, 0},
      {"cross slope, lift on the left: right", 7, T, S, 0, none, N, S, 0},
      {"lift + cross slope, QJ mast on the left kept", 8, L, S, 0, qjLeft, L, S, 0},
      {"lift + cross slope, no left sonic kept", 8, N, S, 0, none, N, S, 0},
      {"lift + cross slope, nothing present, focus 0", 8, T, T, 0, none, N, S, 0},
      {"lift + cross slope, focus 1 and the right mast", 8, T, T, 1, mastRight, S, L, 1},
      {"lift + cross slope, focus 0 steps to the right mast", 8, L, L, 0, mastRight, S, L, 1},
      {"lift + lift independent kept", 9, L, T, 0, mastLeftSonicRight, L, T, 0},
      {"lift + lift independent from the sensors", 9, N, N, 0, sonicLeftMastRight, T, L, 0},
      {"lift kept on the right", 11, N, T, 0, sonicRight, N, T, 0},
      {"lift on the left mast", 11, T, T, 0, mastLeft, L, N, 0},
      {"lift on the right mast", 11, L, N, 0, mastRight, N, L, 0},
      {"lift, nothing present, a sonic stays", 11, T, N, 0, none, T, N, 0},
      {"lift, nothing present, another pair", 11, S, N, 0, none, T, N, 0},
      {"depth", 12, G, G, 0, none, N, N, 0},
      {"alignments with profiles", 17, T, T, 0, none, N, N, 0},
      {"pads", 18, S, S, 0, none, N, N, 0},
      {"foundations", 19, L, L, 0, none, N, N, 0},
  };
  // Rows that expect their own input matter as much as the others: they show that a pair the
  // method can already use is left alone.
  for (const Case& c : cases) {
    // Left, right and focus are both input and output of the correction, so each case works on
    // copies.
    int left = c.left, right = c.right, focus = c.focus;
    // The step function turns 1 into 0 and any other focus into 1. For method 8 with only a right
    // sonic tracer, focus 0 steps to 1 and the pair L, L becomes S, T; the other methods must
    // leave the focus as it is.
    CorrectSourcesForMethod(c.method, c.machine, &left, &right, &focus, [&] { return focus == 1 ? 0 : 1; });
    EXPECT_EQ(left, c.wantLeft) << c.name;
    EXPECT_EQ(right, c.wantRight) << c.name;
    EXPECT_EQ(focus, c.wantFocus) << c.name;
  }
}

// Shows the two halves of a held focus: making the page leaves the stored byte at 2, and only
// Apply changes it to 1.
TEST_F(VerticalGuidanceSetupTest, AFocusStepOfAPageIsWrittenOnlyWithTheEditedValues) {
  m_machine.m_b3DSystem = false;
  m_machine.m_nMachineType = 24;
  m_machine.m_nMastSensorType = 0;
  Store(WithMethod(8, L, L));
  WriteByte(ESection::eNavigation, regid::Navigation::BladeFocus, 2);
  m_setup.Init(true);
  // Read directly because Run, which would fill the records, is not called. It comes after the
  // focus is written, so the edited record starts with focus 2.
  m_setup.GetEdited().Read(CVerticalGuidanceSettings());
  SPageMachine machine;
  machine.m_bSonicRight = true;
  int left = L, right = L, focus = 2;
  CorrectSourcesForMethod(8, machine, &left, &right, &focus, [] { return 1; });
  EXPECT_EQ(focus, 1);
  // The page's constructor holds the step with the edited values: the stored focus stays.
  std::unique_ptr<CVGS_BaseDialog> page(m_setup.CreatePage(8));
  EXPECT_EQ(ReadByte(ESection::eNavigation, regid::Navigation::BladeFocus), 2);
  // The test sets the step itself, so the rest does not depend on where the page's own step went.
  m_setup.GetEdited().m_nBladeFocus = 1;
  CRecorder recorder;
  m_setup.Apply();
  EXPECT_EQ(ReadByte(ESection::eNavigation, regid::Navigation::BladeFocus), 1);
  // Write publishes change 0 once, because the stored focus 2 differs from the edited 1. With
  // equal values this block of Write would be skipped.
  EXPECT_EQ(std::count(recorder.m_changes.begin(), recorder.m_changes.end(), 0), 1);
}

TEST_F(VerticalGuidanceSetupTest, ThePageStepsTheFocusAsTheBladeFocusKeyDoes) {
  // A machine that can focus on both tips, with only a right lift sensor: focus 0 steps to 2,
  // which is neither side, so lift + cross slope has no sources.
  m_machine.m_b3DSystem = false;
  m_machine.m_nMachineType = 24;
  m_machine.m_nMastSensorType = 0;
  WriteDeviceSet(ESection::eMachineApplication, regid::MachineApplication::UsedDevices,
                 CDeviceSet{CDeviceEntry(28, 0, -1, 95)});
  // The hook makes the settings accessors see a machine of the kind this case needs; it must be in
  // place before the page is made, because the step happens in the page's constructor.
  CSettingsAccessorHooks hooks;
  hooks.m_machineFacts = [] {
    CAccessorMachineFacts facts;
    facts.m_bIsExcavatorOrTowedScraperGNSS = true;
    return facts;
  };
  SetSettingsAccessorHooks(hooks);
  Store(WithMethod(8, L, L));
  WriteByte(ESection::eNavigation, regid::Navigation::BladeFocus, 0);
  m_setup.Init(true);
  m_setup.GetEdited().Read(CVerticalGuidanceSettings());
  ASSERT_EQ(m_setup.GetEdited().m_nBladeFocus, 0);
  std::unique_ptr<CVGS_BaseDialog> page(m_setup.CreatePage(8));
  // The hooks are global, so they are put back to empty as soon as the page has been made.
  SetSettingsAccessorHooks({});
  // The edited focus has moved from 0 to 2, and both sources are none instead of the stored
  // lasers.
  EXPECT_EQ(m_setup.GetEdited().m_nBladeFocus, 2);
  EXPECT_EQ(m_setup.GetEdited().m_nLeft, N);
  EXPECT_EQ(m_setup.GetEdited().m_nRight, N);
}

// Checks the calculation of B by itself and then on the page, where an inset that leaves no room
// is refused.
TEST_F(VerticalGuidanceSetupTest, TwoCustomPointsShowDistanceBAndRefuseNoRoom) {
  EXPECT_DOUBLE_EQ(ComputeDistanceB(1.0, 1.5, 3.0, 0, 10, 0, 10), 0.5);
  EXPECT_EQ(ComputeDistanceB(1.0, 2.0, 3.0, 0, 10, 0, 10), 1e308);
  EXPECT_EQ(ComputeDistanceB(1e308, 1.0, 3.0, 0, 10, 0, 10), 1e308);

  CVGS_Values stored = WithMethod(4, G, G);
  stored.m_dFocusInset = 1.0;
  stored.m_dNonFocusInset = 1.5;
  Store(stored);
  m_setup.Init(true);
  using Page = CVGS_TwoPointCustomDialog;
  const INT_PTR result =
      RunScript([&] { return m_setup.Run(); },
                {
                    Up<Page>("two custom points",
                             [] {
                               EXPECT_EQ(Front<Page>()->GetDistanceBText(), " 0.500");
                               // With A still 1.0 and a blade of 3.0, C = 2.0 leaves B = 0, so OK
                               // has to be refused.
                               Front<Page>()->GetInsetC().SetWindowText("2.0");
                               CModalScript::Key(VK_RETURN);
                             }),
                    {"B refused", [] { return CModalScript::IsBoxUp("Parameter Value Error"); },
                     [] { CModalScript::Key(VK_RETURN); }},
                    Up<Page>("still open", [] { CModalScript::Key(VK_ESCAPE); }),
                    {"asked", [] { return CModalScript::IsBoxUp(" "); }, [] { CModalScript::Key(VK_RETURN); }},
                });
  EXPECT_EQ(result, IDCANCEL);
  // The refused 2.0 never reaches the settings, which still hold the 1.5 stored at the start.
  EXPECT_EQ(Stored().m_dNonFocusInset, 1.5);
}

TEST_F(VerticalGuidanceSetupTest, HereStaysBlankOnThe3DCrossSlopePage) {
  Store(WithMethod(6, G, S));
  m_setup.Init(true);
  using Page = CVGS_3DCrossSlopeDialog;
  RunScript([&] { return m_setup.Run(); }, {Up<Page>("3D + cross slope", [] {
              Front<Page>()->GetTarget().GetEdit().SetFocus();
              // Softkey captions count from 0, so index 1 is the key that F2 presses. It is blank
              // before the press and must stay blank after it, even with the target entry in
              // focus.
              EXPECT_EQ(CModalScript::SoftkeyCaption(1), "");
              CModalScript::Key(VK_F2);
              EXPECT_EQ(CModalScript::SoftkeyCaption(1), "");
              CModalScript::Key(VK_ESCAPE);
            })});
}

// Each method's page, its template and whether it offers "Change\nMethod" (methods 7 to 11 by
// the page option); above 19 there is no page (the stored method cannot leave 0 to 19).
TEST_F(VerticalGuidanceSetupTest, EachMethodHasItsPageAndTemplate) {
  const struct {
    int method;
    UINT templateId;
    int offers;  // 1 yes, 2 by the page option
  } cases[] = {{0, 1068, 1},  {1, 1069, 1},  {2, 1070, 1},  {3, 1072, 1},  {4, 1071, 1},  {5, 1073, 1},  {6, 1074, 1},
               {7, 1075, 2},  {8, 1076, 2},  {9, 1077, 2},  {10, 1078, 2}, {11, 1079, 2}, {12, 1079, 1}, {13, 1079, 1},
               {14, 1079, 1}, {15, 1079, 1}, {16, 1079, 1}, {17, 1079, 1}, {18, 1079, 1}, {19, 1079, 1}};
  // Both options are tried because only methods 7 to 11 depend on it; all the others offer the key
  // in either case.
  for (bool option : {true, false}) {
    m_setup.Init(option);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(c.method) + (option ? " with option" : " without"));
      // The method is put into the edited record as well, so that the record agrees with the page
      // being made. Nothing is applied, so the settings stay as they are.
      m_setup.GetEdited().m_nMethod = c.method;
      // CreatePage hands over a new page, and outside Run the caller has to delete it.
      std::unique_ptr<CVGS_BaseDialog> page(m_setup.CreatePage(c.method));
      ASSERT_NE(page, nullptr);
      EXPECT_EQ(page->GetTemplateID(), c.templateId);
      EXPECT_EQ(page->OffersChangeMethod(), c.offers == 1 || option);
    }
    EXPECT_EQ(std::unique_ptr<CVGS_BaseDialog>(m_setup.CreatePage(20)), nullptr);
  }
}

// OK on a page while terrain recording runs in mode 5 stops the recording and tells the device
// handlers the compaction target.
TEST_F(VerticalGuidanceSetupTest, OkStopsModeFiveTerrainRecordingAndAnnouncesTheTarget) {
  using CDeviceChange = CSimpleMessage<EDeviceConfigurationChangeEvent, unsigned int>;
  CPublishedMessages<CDeviceChange> deviceChanges;
  Store(WithMethod(0, G, G));
  WriteByte(ESection::eCoverage, regid::Coverage::TerrainRecordingMode, 5, eLogNever);
  WriteUShort(ESection::eCoverage, regid::Coverage::CoverageTargetKZQ, 720, eLogNever);
  // The two passes differ only in the recording flag. The mode is 5 in both, so the second shows
  // that the mode alone does not cause a message.
  for (bool on : {true, false}) {
    SCOPED_TRACE(on ? "recording" : "not recording");
    WriteBool(ESection::eCoverage, regid::Coverage::TerrainRecordingOnStatus, on, eLogNever);
    // Cleared after the flag is written, so only what the set-up publishes is counted.
    deviceChanges.Clear();
    m_setup.Init(true);
    EXPECT_EQ(
        RunScript([&] { return m_setup.Run(); }, {Up<CVGS_BaseDialog>("page", [] { CModalScript::Key(VK_RETURN); })}),
        IDOK);
    // Holds in both passes: Run switches a running recording off and leaves a stopped one off.
    EXPECT_FALSE(ReadBool(ESection::eCoverage, regid::Coverage::TerrainRecordingOnStatus));
    const auto published = deviceChanges.All();
    if (on) {
      ASSERT_EQ(published.size(), 1u);
      EXPECT_EQ(static_cast<int>(published[0]->GetEvent()), 1);
      EXPECT_EQ(published[0]->GetParam(), 720u);
    } else {
      EXPECT_TRUE(published.empty());
    }
  }
}

// The method dialog left with the same triple, or with Esc, changes nothing.
TEST_F(VerticalGuidanceSetupTest, ChangeMethodWithoutAChangeAnswersFalse) {
  Store(WithMethod(3, G, G));
  EXPECT_FALSE(ChangeMethodTo(3));
  // Starts as true, so the false expected below can only come from ChangeMethod.
  bool changed = true;
  m_setup.Init(true);
  RunScript(
      [&] {
        changed = m_setup.ChangeMethod();
        return IDOK;
      },
      {Up<CVerticalGuidanceMethodDialog>("method dialog", [] { CModalScript::Key(VK_ESCAPE); })});
  EXPECT_FALSE(changed);
  EXPECT_EQ(Stored().m_nMethod, 3);
}

// Compares each page with a stored picture. The sources in the table are ones the page's method
// can use, so that the page opens without altering them.
TEST_F(VerticalGuidanceSetupTest, Screens) {
  // One page of each layout (the pages of methods 1, 2, 8, 9 and 10 share theirs).
  const struct {
    int method, left, right;
    const char* file;
  } cases[] = {
      {0, G, G, "page_one_point_centre"},
      {3, G, G, "page_one_point_custom"},
      {4, G, G, "page_two_points_custom"},
      {5, G, T, "page_3d_lift"},
      {6, G, S, "page_3d_cross_slope"},
      {7, S, N, "page_cross_slope"},
      {11, T, N, "page_lift"},
  };
  // No mast whose side follows the focus: the stored sources stand, Esc closes at once.
  m_machine.m_bMastNotAt4 = false;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // The 2D blade methods are stored on a 2D system.
    m_machine.m_b3DSystem = c.method < 7;
    CVGS_Values stored = WithMethod(c.method, c.left, c.right);
    // Stored for each case, though only some pages show them. On the page for two custom points
    // the blade of 3.0 leaves 0.5 for B.
    stored.m_dFocusInset = 1.0;
    stored.m_dNonFocusInset = 1.5;
    stored.m_d3DLiftInset = 0.25;
    Store(stored);
    m_setup.Init(true);
    RunScript([&] { return m_setup.Run(); },
              {{"the page is up", [] { return CModalScript::FrontSheet() != nullptr; },
                [&] {
                  // Painted before the comparison, so that the picture holds the finished page and
                  // not one with drawing still to come.
                  CModalScript::Paint();
                  host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/dialogs/guidance/" +
                                                         c.file + ".png");
                  CModalScript::Key(VK_ESCAPE);
                }}});
  }
}

namespace guidance {
namespace {

// The two memory keys change places with the machine type: type 23 has the slope memories on key 2
// and type 25 the depth memories. Type 30 shows the captions but opens nothing.
TEST_F(VerticalGuidanceSetupTest, TheLevelAndSlopingPlanesPageLeadsToTheMemoryDialogsOfTheMachine) {
  const struct {
    int machineType;
    const char* key2;
    const char* key3;
    std::vector<std::string> opened;
  } cases[] = {
      {23, "Slope\nMemories", "Depth\nMemories", {"CLevelAndSlopingPlanesDialog", "CVerticalOffsetDialog"}},
      {25, "Depth\nMemories", "Slope\nMemories", {"C2DHexDepthMemoriesDialog", "CLevelAndSlopingPlanesDialog"}},
      {30, "Slope\nMemories", "Depth\nMemories", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.machineType);
    m_machine.m_b3DSystem = false;
    m_machine.m_nMachineType = c.machineType;
    Store(WithMethod(16, G, N));  // the sources the page sets: Esc has nothing to ask about
    m_setup.Init(true);
    // The services outlive each case, so the calls of the case before are removed first.
    m_services.m_calls.clear();
    using Page = CVGS_PlainDialog;
    RunScript([&] { return m_setup.Run(); }, {Up<Page>("level and sloping planes", [&] {
                EXPECT_EQ(CModalScript::SoftkeyCaption(1), c.key2);
                EXPECT_EQ(CModalScript::SoftkeyCaption(2), c.key3);
                // The page is called directly with the key's index, where 1 is the second key. The
                // dialogs are only recorded by name, so nothing opens over the page.
                Front<Page>()->SoftkeyReleased(1);
                Front<Page>()->SoftkeyReleased(2);
                CModalScript::Key(VK_ESCAPE);
              })});
    EXPECT_EQ(m_services.m_calls, c.opened);
  }
}

}  // namespace
}  // namespace guidance

// Each kind of bad entry must show its own message, keep the page open and leave the operator free
// to give up.
TEST_F(VerticalGuidanceSetupTest, ABlankOrInvalidTargetShowsTheSharedInvalidValueMessage) {
  m_machine.m_b3DSystem = false;
  m_machine.m_nMachineType = 24;
  m_machine.m_nMastSensorType = 0;
  Store(WithMethod(7, S, N));
  using Page = CVGS_CrossSlopeDialog;
  const struct {
    const char* typed;
    const char* message;
  } cases[] = {
      {"", "The Target cross slope: value cannot be blank."},
      {"abc", "The Target cross slope: value is not valid."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    m_setup.Init(false);
    // The texts are copied while the box is up, because the box is gone when the script has ended
    // and they are compared.
    std::string shown, whatToDo;
    const INT_PTR result =
        RunScript([&] { return m_setup.Run(); },
                  {
                      Up<Page>("cross slope page",
                               [&] {
                                 // The text is put straight into the entry, past any handling of
                                 // single keys, so even letters reach the check made on OK.
                                 Front<Page>()->GetTarget().GetEdit().SetWindowText(c.typed);
                                 CModalScript::Key(VK_RETURN);
                               }),
                      {"refused", [] { return CModalScript::IsBoxUp(" "); },
                       [&] {
                         shown = CModalScript::FrontBox()->GetMessageText();
                         whatToDo = CModalScript::FrontBox()->GetWhatToDoText();
                         CModalScript::Key(VK_RETURN);
                       }},
                      Up<Page>("still open", [] { CModalScript::Key(VK_ESCAPE); }),
                      {"abandon?", [] { return CModalScript::IsBoxUp(" "); }, [] { CModalScript::Key(VK_RETURN); }},
                  });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(shown, c.message);
    EXPECT_EQ(whatToDo, "Press OK to continue.");
  }
}

}  // namespace
}  // namespace guidance
