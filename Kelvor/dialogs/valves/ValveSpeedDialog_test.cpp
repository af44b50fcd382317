// The valve speed test: the slider's cube-root form of the gain, the keys and rows per machine,
// and the dialog headless over the driven tick: a change written within a tick, the opening
// values back on Cancel, the test mode left on every way out, the guidance sources swapped back
// in one change set, and manual set outright after the side-shift autos were switched.

#include "Kelvor/dialogs/valves/ValveSpeedDialog.h"

#include <gtest/gtest.h>

#include "Kelvor/dialogs/testing/BenchHandlers.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "NavigationEngineLib/testing/FakeVerticalGuidanceMachine.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "devices/framework/AutoManualSwitchState.h"
#include "host/testing/ScreenReference.h"
#include "settings/AppSettings.h"
#include "settings/KeyID.h"
#include "settings/schema/MachineCodes.h"
#include "settings/schema/MachineSections.h"

namespace valves {
namespace {

using ui::testing::CModalScript;

TEST(ValveSpeedFormTest, SliderIsTheCubeRootFormOfTheGain) {
  const std::pair<int, double> cases[] = {{0, 0.0}, {50, 1.0}, {100, 3.375}, {1, 0.132651}};
  for (const auto& [value, gain] : cases) {
    EXPECT_NEAR(SliderToGain(value), gain, 1e-6) << value;
    EXPECT_EQ(GainToSlider(gain), value) << gain;
  }
  EXPECT_EQ(GainToSlider(-1.0), 0);
  EXPECT_EQ(GainToSlider(10.0), 100);
}

TEST(ValveSpeedFormTest, KeysAndRowsByMachine) {
  EXPECT_EQ(GetValveSpeedKeys(true, true)[1], "Machine.Controls.TiltValveSpeed_3D");
  EXPECT_EQ(GetValveSpeedKeys(true, false)[0], "Machine.Controls.LeftValveSpeed_3D");
  EXPECT_EQ(GetValveSpeedKeys(false, true)[2], "Machine.GNC.GlobalMasterGainTilt");
  EXPECT_EQ(GetValveSpeedKeys(false, false)[1], "Machine.GNC.GlobalMasterGainRight");
  using Rows = std::vector<std::pair<std::string, int>>;
  CValveSpeedFacts dozer;
  dozer.m_bDozerTypes = true;
  dozer.m_b3DSystem = true;
  EXPECT_EQ(GetValveSpeedRows(dozer), (Rows{{"Lift (3D)", eSpeedLift}, {"Tilt (3D)", eSpeedTilt}}));
  CValveSpeedFacts miller;
  miller.m_bTwoLift = miller.m_bMilling = miller.m_b3DSystem = miller.m_bSideshiftAuto = true;
  // The sensor is set on purpose although no slope row is expected: the 3D system must suppress
  // it. The grader below is the reverse case, where automatic side-shift is set but 2D keeps its
  // row out.
  miller.m_bCrossSlopeSensor = true;
  EXPECT_EQ(GetValveSpeedRows(miller),
            (Rows{{"Left (3D)", eSpeedLeft}, {"Right (3D)", eSpeedRight}, {"Horizontal", eSpeedSideshift}}));
  CValveSpeedFacts grader2D;
  grader2D.m_bTwoLift = grader2D.m_bSideshiftAuto = grader2D.m_bCrossSlopeSensor = true;
  EXPECT_EQ(GetValveSpeedRows(grader2D),
            (Rows{{"Left (2D)", eSpeedLeft}, {"Right (2D)", eSpeedRight}, {"Slope (2D)", eSpeedSlope}}));
}

// The whole key table, a gain between the slider's steps, and the sideshift row's name off a
// milling machine.
TEST(ValveSpeedFormTest, EveryKeyAndTheNearestSliderStep) {
  using K = std::array<std::string, 3>;
  EXPECT_EQ(GetValveSpeedKeys(true, true),
            (K{"Machine.Controls.LiftValveSpeed_3D", "Machine.Controls.TiltValveSpeed_3D",
               "Machine.Controls.AuxValveSpeed_3D"}));
  EXPECT_EQ(GetValveSpeedKeys(true, false),
            (K{"Machine.Controls.LeftValveSpeed_3D", "Machine.Controls.RightValveSpeed_3D",
               "Machine.Controls.AuxValveSpeed_3D"}));
  EXPECT_EQ(GetValveSpeedKeys(false, true), (K{"Machine.GNC.GlobalMasterGainLift", "Machine.GNC.GlobalMasterGainTilt",
                                               "Machine.GNC.GlobalMasterGainTilt"}));
  EXPECT_EQ(GetValveSpeedKeys(false, false), (K{"Machine.GNC.GlobalMasterGainLeft", "Machine.GNC.GlobalMasterGainRight",
                                                "Machine.GNC.GlobalMasterGainTilt"}));
  EXPECT_EQ(GainToSlider(2.0), 76);  // (cbrt 2 - 0.5) x 100 = 75.99
  // The cube root of 0.125 is 0.5, the formula's offset, so this positive gain lands exactly on
  // position 0.
  EXPECT_EQ(GainToSlider(0.125), 0);
  // The milling flag stays false, so the same row that reads "Horizontal" for the miller must read
  // "Sideshift" here.
  CValveSpeedFacts grader;
  grader.m_bTwoLift = grader.m_b3DSystem = grader.m_bSideshiftAuto = true;
  EXPECT_EQ(GetValveSpeedRows(grader).back(), (std::pair<std::string, int>{"Sideshift", eSpeedSideshift}));
}

// Every explicit auto/manual state and toggle the page publishes.
class CSwitchRecorder : public CMessageTrigger {
 public:
  // Both message types go into one list, so a test can check the order between a toggle and an
  // explicit state as well as their content.
  CSwitchRecorder() {
    SubscribeToMessage<CAutoManualSwitchState>(this);
    SubscribeToMessage<CToggle>(this);
  }
  // The bus was given this object's address, so both subscriptions have to end before the object
  // does.
  ~CSwitchRecorder() override {
    UnsubscribeFromMessage<CAutoManualSwitchState>(this);
    UnsubscribeFromMessage<CToggle>(this);
  }
  using CToggle = CTypeTaggedMessage<CToggleAutoManualSwitchStateTagClass, std::pair<BYTE, DWORD>>;
  using CMessageTrigger::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CAutoManualSwitchState> state) override {
    // An entry reads as selector, colon, automatic flag: "state 2:0" is selector 2 set to manual.
    // Toggles carry no target state, so theirs holds the selector alone.
    m_seen.push_back("state " + std::to_string(state->m_bSide) + ":" + std::to_string(state->m_bAuto));
  }
  void ProcessMessage(std::shared_ptr<const CToggle> toggle) override {
    m_seen.push_back("toggle " + std::to_string(toggle->m_Value.first));
  }
  std::vector<std::string> m_seen;
};

CValveSpeedDialog* Front() { return CModalScript::FrontPage<CValveSpeedDialog>(); }
// The maximum of 100 is what OnAfterInit sets on the slider. Front is tested first because there
// may be no such page in front yet.
bool Ready() { return Front() && Front()->GetSlider().GetRangeMax() == 100; }
bool Pump(const std::function<bool()>& condition) { return ui::testing::CDrivenWindowTimers::PumpUntil(condition); }

// Runs the real dialog modally while a script plays the operator and a driven clock supplies the
// timer ticks, so a test decides when a tick happens. The machine is a dozer unless a test changes
// it, which makes slot 0 the lift gain.
class ValveSpeedDialogTest : public ::testing::Test {
 public:
  void SetUp() override {
    DeclareVerticalGuidanceSettingsKeys();
    for (const char* name :
         {"Machine.GNC.GlobalMasterGainLift", "Machine.GNC.GlobalMasterGainTilt", "Machine.GNC.GlobalMasterGainLeft",
          "Machine.GNC.GlobalMasterGainRight", "Machine.Controls.LiftValveSpeed_3D",
          "Machine.Controls.TiltValveSpeed_3D", "Machine.Controls.AuxValveSpeed_3D"}) {
      store::CKeyID<double> key;
      key.Initialise(store::GetAppSettings(), name, store::MakeKeyAttributes(1.0, 0.0, 10.0, 0.0, 10.0));
      // A gain of 1.0 is slider position 50, so the tests start from a known position whose value
      // can be told apart from the 80 and 0 they write.
      key.SetValue(1.0, nullptr);
    }
    SetMachineDeviceServices(m_devices);
  }
  // Clears the two global hooks so that the next test doesn't run against this test's fake machine
  // or devices.
  void TearDown() override {
    SetVerticalGuidanceMachine(nullptr);
    SetMachineDeviceServices(nullptr);
  }
  static double Gain(const char* name) {
    store::CKeyID<double> key;
    // A missing key gives -1, which can't be confused with the gain of 0 that slider position 0
    // writes.
    return key.Find(store::GetAppSettings(), name) ? key.GetValue() : -1;
  }
  INT_PTR Run(int kind, std::vector<ui::testing::CScriptStep> steps) {
    // The script has to exist before DoModal, which doesn't return until the page closes; the
    // steps run inside its message loop. Afterwards the two checks report a step that never became
    // ready, by name.
    CModalScript script(std::move(steps));
    CValveSpeedDialog dialog(kind, m_screen.GetWindow());
    const INT_PTR result = dialog.DoModal();
    EXPECT_EQ(script.GetStuckStep(), "");
    EXPECT_TRUE(script.IsDone());
    return result;
  }
  // Moves the slider and then advances the clock one timer period per poll until the page has
  // stored the gain. Comparing doubles exactly works because the page stores the result of the
  // same SliderToGain call. It looks at slot 0, so it suits the lift and left kinds.
  bool SliderWritten(int value) {
    Front()->GetSlider().SetPos(value);
    return Pump([&] {
      m_timers.Advance(CValveSpeedDialog::kTimerMs);
      return Gain(Front()->GetKeys()[0].c_str()) == SliderToGain(value);
    });
  }

  ui::testing::CToolkitScreen m_screen{3};
  CMachineTestRegistry m_registry{eDozer};
  design::testing::CProgramResources m_resources;
  ui::testing::CDrivenWindowTimers m_timers;
  bench::testing::CBenchHandlers m_handlers;
  std::shared_ptr<bench::testing::CBenchDevices> m_devices = std::make_shared<bench::testing::CBenchDevices>();
  CSwitchRecorder m_switches;
  bool m_bStepDone = false;
};

// Follows one page through its whole 2D path: the first tick warns and ends the test mode, later
// ticks still write gains, and Esc asks before the opening values return.
TEST_F(ValveSpeedDialogTest, TwoDMethodWarnsOnceWritesEachStepAndCancelPutsTheOpeningValuesBack) {
  CVerticalGuidanceSettings().SetVerticalGuidanceMethod(9, nullptr);
  const INT_PTR result =
      Run(eSpeedLift,
          {{"the 2D warning",
            [&] {
              // The warning is raised by a timer tick, so the condition itself has to advance the
              // clock or the box would never appear.
              m_timers.Advance(CValveSpeedDialog::kTimerMs);
              return CModalScript::IsBoxUp("Valve Speed");
            },
            [] { CModalScript::Key(VK_RETURN); }},
           {"the page", [&] { return Ready() && CModalScript::FrontBox() == nullptr; },
            [&] {
              EXPECT_EQ(Front()->GetKeys()[0], "Machine.GNC.GlobalMasterGainLift");
              EXPECT_EQ(Front()->GetSlider().GetPos(), 50);
              // The lift valve's picture alone is shown, and it has its picture.
              for (int control : {389, 390, 397, 398, 407})
                EXPECT_EQ(::IsWindowVisible(::GetDlgItem(Front()->m_hWnd, control)) != 0, control == 390) << control;
              EXPECT_NE(::SendDlgItemMessage(Front()->m_hWnd, 390, STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
              ASSERT_TRUE(SliderWritten(80));
              // Moving the lift slider must leave the tilt gain alone, since WriteChanged skips
              // slots whose value hasn't changed.
              EXPECT_EQ(Gain("Machine.GNC.GlobalMasterGainTilt"), 1.0);
              CModalScript::Paint();
              host::testing::ExpectScreenMatchesFileWithin(
                  std::string(QUENRIX_TESTDATA_DIR) + "/dialogs/valves/valve_speed.png", 0);
              // Leaves the lift gain at 0 when Esc is pressed, so the 1.0 expected at the end can
              // come only from Cancel writing the opening value back.
              ASSERT_TRUE(SliderWritten(0));
              CModalScript::Key(VK_ESCAPE);
            }},
           {"the abandon box", [] { return CModalScript::IsBoxUp(" "); }, [] { CModalScript::Key(VK_RETURN); }}});
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(Gain("Machine.GNC.GlobalMasterGainLift"), 1.0);
  // The valve is 0 because the method is not 3D. The first 66 comes from the warning and the
  // second from leaving, which publishes the exit again whether or not the warning already did.
  EXPECT_EQ(m_handlers.m_events, (std::vector<std::string>{"67:0", "66:0", "66:0"}));
  EXPECT_TRUE(m_switches.m_seen.empty());
}

TEST_F(ValveSpeedDialogTest, ThreeDTestSwapsTheSourcesAndLeavingPutsThemBackInOneChangeSet) {
  auto machine = std::make_shared<CFakeVerticalGuidanceMachine>();
  machine->m_b3DSystem = true;
  SetVerticalGuidanceMachine(machine);
  const CVerticalGuidanceSettings settings;
  settings.SetVerticalGuidanceMethod(1, nullptr);
  // Lift uses valve 4, which depends on the left source. With left at 0 and right at 3, opening
  // the page has to swap them to 3 and 0.
  settings.SetLeftSensorType(0, nullptr);
  settings.SetRightSensorType(3, nullptr);
  // These two conditions are what make the page take a valve code at all; without them m_nValve
  // would be 0 and no swap would happen, so the test stops here if they fail.
  ASSERT_TRUE(settings.Is3DGuidanceMethod()) << settings.GetVerticalGuidanceMethod();
  ASSERT_TRUE(IsBladeControlMachine());
  LONG opened = 0;
  const INT_PTR result = Run(eSpeedLift, {{"the page", Ready, [&] {
                                             EXPECT_EQ(Front()->GetValveCode(), 4);
                                             EXPECT_EQ(settings.GetLeftSensorType(), 3);
                                             EXPECT_EQ(settings.GetRightSensorType(), 0);
                                             // Taken after the opening swap, so the difference
                                             // covers leaving alone. The slider isn't moved, so OK
                                             // writes no gain and the single revision is the swap
                                             // back.
                                             opened = store::GetAppSettings().GetRevision();
                                             CModalScript::Key(VK_RETURN);
                                           }}});
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(settings.GetLeftSensorType(), 0);
  EXPECT_EQ(settings.GetRightSensorType(), 3);
  EXPECT_EQ(store::GetAppSettings().GetRevision(), opened + 1);
  // One exit event here, against two in the 2D test, because the method stays 3D and no warning is
  // raised.
  EXPECT_EQ(m_handlers.m_events, (std::vector<std::string>{"67:4", "66:0"}));
}

TEST_F(ValveSpeedDialogTest, SideshiftAutosSwitchedOnAreSetToManualOutrightOnLeaving) {
  m_registry.SetMachineType(eGrader);
  m_registry.Set(ESection::eMachineApplication, regid::MachineApplication::ConfigAllowsAutos, true);
  // The side-shift bit has to show up in the controls state, as the page checks it both for the
  // caption and when the key is released.
  m_devices->m_uValves = 7;
  const INT_PTR result = Run(eSpeedSideshift, {{"the page", Ready, [&] {
                                                  EXPECT_EQ(CModalScript::SoftkeyCaption(1), "Sideshift\nAutos");
                                                  EXPECT_EQ(CModalScript::SoftkeyCaption(5), "Default\nSet 50");
                                                  // One press leaves the switch flag set; a second
                                                  // would clear it and the manual state would not be
                                                  // sent.
                                                  Front()->SoftkeyReleased(CValveSpeedDialog::kAutosKey);
                                                  CModalScript::Key(VK_RETURN);
                                                }}});
  EXPECT_EQ(result, IDOK);
  // Gives the messages time to reach the recorder. The result of the wait is left unchecked
  // because the comparison below fails with the actual list if one is absent.
  Pump([&] { return m_switches.m_seen.size() >= 2; });
  EXPECT_EQ(m_switches.m_seen, (std::vector<std::string>{"toggle 2", "state 2:0"}));
}

}  // namespace
}  // namespace valves
