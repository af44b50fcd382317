// The valve diagnostics dialog against a real valve module handler: the key sets per machine
// type, a held key's drive and its stop as the module records them, the level from the slider,
// the time-out text, and every way a drive ends, each stopping the valve at once.

#include "Kelvor/dialogs/service/ValveDiagnosticsDialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/dialogs/testing/ValveDriveRecorder.h"
#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/ui/WindowManager.h"
#include "SharedLib/ui/testing/DialogTexts.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "devices/testing/DeviceHandlerTestBench.h"
#include "devices/valves/ValveModuleDeviceHandler.h"
#include "host/testing/ScreenReference.h"
#include "settings/schema/ControlsSection.h"
#include "settings/schema/MachineCodes.h"
#include "settings/schema/MachineSections.h"

namespace service {
namespace {

using ui::testing::CModalScript;
using Dialog = CValveDiagnosticsDialog;
using CCommand = CValveModuleDeviceHandler::CCommand;

// The controls' answers: the state of kind 0 and whether automatic control is engaged.
class CControls : public CMachineDeviceServices {
 public:
  // No connection records are offered, so the tests build the valve module handler themselves.
  std::shared_ptr<const CDeviceHandlerConnectionInfo> FindConnectionRecord(int) override { return nullptr; }
  void CollectConnectionRecords(std::vector<CDeviceHandlerConnectionInfo>*) override {}
  // Kind 0 gives the state that a test sets, and any other kind gives 1 or 0 from the engaged
  // flag. A caller that asks for the kind and one that asks IsControlsEngaged therefore get
  // matching answers.
  unsigned int GetControlsState(int kind) override { return kind == 0 ? m_uState : (m_bEngaged ? 1u : 0u); }
  bool IsControlsEngaged() override { return m_bEngaged; }
  void SetControlsInhibitFlags(unsigned int, bool, int) override {}
  void ReportDeviceStatusToControls(int) override {}
  void SelectControlMode(int, unsigned int, const std::vector<BYTE>&) override {}
  void ResumeNormalControl() override {}
  unsigned m_uState = 0;
  // Tests flip this while the dialog is open, and the next query sees it because the fixture keeps
  // a pointer to the same object.
  bool m_bEngaged = false;
};

// The machine is recreated last, so that it is built with the type, mast sensor and autos settings
// already written.
void Configure(CMachineTestRegistry& registry, int type, int mast, bool autos) {
  registry.SetMachineType(type);
  registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType, mast);
  registry.Set(ESection::eMachineApplication, regid::MachineApplication::ConfigAllowsAutos, autos);
  RecreateMachine();
}

// Installs a test registry and the fake controls for the whole program, and serves both the plain
// key set tests and, as a base, the dialog tests.
class ValveDiagnosticsKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetApplicationRegistry(&m_registry.Registry());
    SetMachineDeviceServices(m_controls);
  }
  // The machine is deleted while the registry is still installed. The registry pointer must be
  // cleared here because it points into m_registry, which is destroyed with the fixture.
  void TearDown() override {
    SetMachineDeviceServices(nullptr);
    DeleteMachine();
    SetApplicationRegistry(nullptr);
  }
  CMachineTestRegistry m_registry{eGrader};
  std::shared_ptr<CControls> m_controls = std::make_shared<CControls>();
};

// Needs no dialog, since ReadValveDiagnosticsKeys works from the machine configuration and the
// controls' state alone.
TEST_F(ValveDiagnosticsKeysTest, KeySetsFollowTheMachineType) {
  const std::string blade = "Manually raise the blade to a safe height before testing the valve connections.";
  struct Row {
    int type;
    int mast;
    unsigned state;
    std::vector<std::string> captions;
    std::string instruction;
  };
  // Only the towed scraper's rows vary the mast and the state. With mast 2, state 5 gives lift and
  // tilt keys and state 3 gives the lift keys alone, while with mast 0 the same state 5 gives
  // separate left and right lift keys.
  const std::vector<Row> rows = {
      {eDozer, 0, 0, {"Raise", "Lower", "Tilt Down\nto Left", "Tilt Down\nto Right", "", ""}, blade},
      {eRubberTyreDozer, 0, 0, {"Raise", "Lower", "Tilt Down\nto Left", "Tilt Down\nto Right", "", ""}, blade},
      {eKWOBLTTT, 0, 0, {"Raise", "Lower", "Tilt Down\nto Left", "Tilt Down\nto Right", "", ""}, blade},
      {eTowedScraper, 2, 5, {"Raise", "Lower", "Tilt Down\nto Left", "Tilt Down\nto Right", "", ""}, blade},
      {eTowedScraper, 2, 3, {"Raise", "Lower", "", "", "", ""}, blade},
      {eTowedScraper, 0, 5, {"Raise\nLeft", "Lower\nLeft", "Raise\nRight", "Lower\nRight", "", ""}, blade},
      {eGrader, 0, 0, {"Raise\nLeft", "Lower\nLeft", "Raise\nRight", "Lower\nRight", "", ""}, blade},
      {eMillerPlaner,
       0,
       0,
       {"Raise\nLeft", "Lower\nLeft", "Raise\nRight", "Lower\nRight", "", ""},
       "Manually raise the drum to a safe height before testing the valve connections."},
      {eExcavator, 0, 0, {"", "", "", "", "", ""}, ""},
      {eBackhoeLoader, 0, 0, {"", "", "", "", "", ""}, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "type " << row.type << " mast " << row.mast << " state " << row.state);
    Configure(m_registry, row.type, row.mast, true);
    // Set after the machine has been rebuilt, so the captions have to follow the state as it is
    // now and not one taken before this row.
    m_controls->m_uState = row.state;
    const SValveDiagnosticsKeys keys = ReadValveDiagnosticsKeys();
    // The comparison covers all six captions, including the empty ones, so a key that appears
    // where none belongs fails the row as well.
    EXPECT_EQ(std::vector<std::string>(keys.m_captions.begin(), keys.m_captions.end()), row.captions);
    EXPECT_EQ(keys.m_instruction, row.instruction);
    EXPECT_FALSE(keys.m_bAuxSet);
  }
}

TEST(ValveDiagnosticsLevelTest, LevelIsTwoAndAHalfTimesThePositionTruncated) {
  // The odd positions show the truncation: 3 gives 7.5 and so 7, and 41 gives 102.5 and so 102.
  // The full position gives 250, which still fits in a byte.
  const std::pair<int, int> rows[] = {{100, 250}, {3, 7}, {1, 2}, {0, 0}, {41, 102}};
  for (const auto& [position, level] : rows) EXPECT_EQ(ValveDiagnosticsLevel(position), level) << position;
}

Dialog* Front() { return CModalScript::FrontPage<Dialog>(); }
// The pointer is checked first because the dialog is not the front page while the safety box is
// being waited for.
bool Ready() { return Front() && Front()->IsReady(); }
bool Pump(const std::function<bool()>& condition) { return ui::testing::CDrivenWindowTimers::PumpUntil(condition); }
// Call it only in a step that waited for Ready, as the front dialog is used without a check.
std::string Text(int id) { return ui::testing::ControlText(Front()->m_hWnd, id); }

// Runs the real dialog modally on a grader, whose four keys lift the left and right sides. What
// the keys send is seen twice: the recorder keeps each drive with its time-out, and the module
// keeps each command with its tick.
class ValveDiagnosticsDialogTest : public ValveDiagnosticsKeysTest {
 protected:
  void SetUp() override {
    ValveDiagnosticsKeysTest::SetUp();
    Configure(m_registry, eGrader, 0, true);
  }
  // Runs the dialog under a script of steps, each a name, a condition to wait for and an action,
  // and returns the result of DoModal. The script must exist before DoModal, which does not return
  // until a step has closed the dialog.
  INT_PTR Run(std::vector<ui::testing::CScriptStep> steps) {
    CModalScript script(std::move(steps));
    INT_PTR result = 0;
    {
      Dialog dialog(m_screen.GetWindow());
      result = dialog.DoModal();
    }
    // Checked as well as the result, so that a dialog which closes before its steps have run
    // cannot pass unnoticed.
    EXPECT_EQ(script.GetStuckStep(), "");
    EXPECT_TRUE(script.IsDone());
    return result;
  }
  // The module's commands after the first one given.
  std::vector<CCommand> Commands() const { return m_module.GetCommands(); }
  // A timer tick of the dialog, dispatched.

  CDeviceHandlerTestBench m_bench{1000};
  // Built from the bench's clock, so it has to stay declared after m_bench: members are
  // constructed in the order of declaration.
  ui::testing::CDrivenWindowTimers m_timers{m_bench.m_clock};
  ui::testing::CToolkitScreen m_screen{3};
  design::testing::CProgramResources m_resources;
  valves::testing::CDriveRecorder m_recorder;
  // Three valves are set up although a grader's keys use 1 and 2 by default, because the
  // programmable valve test drives number 3.
  CValveModuleDeviceHandler m_module{CDeviceHandlerConnectionInfo(16, {}, 24, "Valve module", 2, false, 1),
                                     {{1, false}, {2, false}, {3, false}}};
  // A failed ASSERT inside a step leaves just that step's lambda, so this flag tells the test body
  // whether the step reached its end.
  bool m_bStepDone = false;
  // Set by the automatic control row alone. It lets the wait move the timers on and allows that
  // row a longer time to stop.
  bool m_bAdvance = false;
};

// The script has no step for the keys: Esc at the warning has to end the whole dialog with
// IDCANCEL, and an unexpected key page would leave the run waiting.
TEST_F(ValveDiagnosticsDialogTest, EscAtTheSafetyWarningClosesAtOnceAndDrivesNothing) {
  const INT_PTR result = Run({{"the safety box", [] { return CModalScript::IsBoxUp("Safety Warning"); },
                               [] {
                                 CModalScript::Paint();
                                 host::testing::ExpectScreenMatchesFileWithin(
                                     std::string(QUENRIX_TESTDATA_DIR) + "/dialogs/service/valve_safety.png", 0);
                                 CModalScript::Key(VK_ESCAPE);
                               }}});
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_TRUE(m_recorder.m_drives.empty());
  EXPECT_TRUE(Commands().empty());
}

TEST_F(ValveDiagnosticsDialogTest, HeldKeyDrivesTheValveAndReleaseStopsIt) {
  const INT_PTR result = Run(
      {{"the safety box", [] { return CModalScript::IsBoxUp("Safety Warning"); }, [] { CModalScript::Key(VK_RETURN); }},
       {"the keys", Ready, [&] {
          // The default time-out of 1000 ms is shown as 1.0 secs.
          EXPECT_NE(Text(Dialog::kTimeoutText).find("maximum of 1.0 secs"), std::string::npos) << Text(20545);
          EXPECT_EQ(Text(Dialog::kSliderValue), "100");
          // Indexes 0 to 3 are raise left, lower left, raise right and lower right. Later steps
          // press them by these indexes.
          for (int i = 0; i < 4; ++i) EXPECT_NE(CModalScript::SoftkeyCaption(i), "");
          CModalScript::Paint();
          host::testing::ExpectScreenMatchesFileWithin(
              std::string(QUENRIX_TESTDATA_DIR) + "/dialogs/service/valve_keys_two_lift.png", 0);
          Front()->SoftkeyPressed(0);
          // The fields are tick, valve, direction and level. Raising uses direction 2 and lowering
          // direction 1, and the slider's starting position of 100 gives level 250.
          EXPECT_EQ(Commands(), (std::vector<CCommand>{{1000, 1, 2, 250}}));
          // Here the 1000 is the drive time-out, not the tick as in the command above.
          EXPECT_EQ(m_recorder.m_drives.back(), (valves::testing::Drive{{1, 2, 250, 0}, 1000}));
          Front()->SoftkeyReleased(0);
          EXPECT_EQ(Commands().back(), (CCommand{1000, 1, 2, 0}));
          // A stop repeats the valve and direction of the drive, with both level and time-out 0.
          EXPECT_EQ(m_recorder.m_drives.back(), (valves::testing::Drive{{1, 2, 0, 0}, 0}));
          // Lower right at position 3: level 7; the label follows the slider at the next tick.
          Front()->GetSlider().SetPos(3);
          // The label is refreshed by the dialog's timer and not by SetPos, so each pass of the
          // wait moves the clock on by one 100 ms period.
          EXPECT_TRUE(Pump([&] {
            m_timers.Advance(Dialog::kTimerMs);
            return Text(Dialog::kSliderValue) == "3";
          }));
          Front()->SoftkeyPressed(3);
          // Position 3 gives 7.5, truncated to 7, and the lower right key drives valve 2 in
          // direction 1.
          EXPECT_EQ(m_recorder.m_drives.back(), (valves::testing::Drive{{2, 1, 7, 0}, 1000}));
          Front()->SoftkeyReleased(3);
          // Position 0 still sends a drive with level 0.
          Front()->GetSlider().SetPos(0);
          Front()->SoftkeyPressed(1);
          // The time-out of 1000 is what tells this drive at level 0 from a stop, which carries a
          // time-out of 0.
          EXPECT_EQ(m_recorder.m_drives.back(), (valves::testing::Drive{{1, 1, 0, 0}, 1000}));
          Front()->SoftkeyReleased(1);
          // Key 5 without the aux keys sends nothing, on press or on release.
          const size_t sent = m_recorder.m_drives.size();
          Front()->SoftkeyPressed(4);
          Front()->SoftkeyReleased(4);
          EXPECT_EQ(m_recorder.m_drives.size(), sent);
          CModalScript::Key(VK_RETURN);
        }}});
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(m_module.GetDrive(1), 0);
  EXPECT_EQ(m_module.GetDrive(2), 0);
}

// Programmable valves (valve module 6) drive the valve numbers their settings give.
TEST_F(ValveDiagnosticsDialogTest, ProgrammableValvesDriveTheirConfiguredNumbers) {
  // The numbers are chosen to differ from the defaults of 1 for left and 2 for right, so a dialog
  // that ignored the settings would fail. The machine is recreated after they are written.
  WriteByte(ESection::eControls, regid::Controls::ValveModule, 6, eLogNever);
  WriteByte(ESection::eControls, regid::Controls::LeftProgrammableValveNumber, 3, eLogNever);
  WriteByte(ESection::eControls, regid::Controls::RightProgrammableValveNumber, 1, eLogNever);
  RecreateMachine();
  const INT_PTR result = Run(
      {{"the safety box", [] { return CModalScript::IsBoxUp("Safety Warning"); }, [] { CModalScript::Key(VK_RETURN); }},
       {"the keys", Ready, [&] {
          Front()->SoftkeyPressed(0);
          // Guards the call to back() below, which is undefined on an empty vector.
          ASSERT_FALSE(m_recorder.m_drives.empty());
          EXPECT_EQ(m_recorder.m_drives.back(), (valves::testing::Drive{{3, 2, 250, 0}, 1000}));
          Front()->SoftkeyReleased(0);
          EXPECT_EQ(m_recorder.m_drives.back(), (valves::testing::Drive{{3, 2, 0, 0}, 0}));
          // The lower right key now drives valve 1, the number that belongs to the left side by
          // default.
          Front()->SoftkeyPressed(3);
          EXPECT_EQ(m_recorder.m_drives.back(), (valves::testing::Drive{{1, 1, 250, 0}, 1000}));
          Front()->SoftkeyReleased(3);
          EXPECT_EQ(m_recorder.m_drives.back(), (valves::testing::Drive{{1, 1, 0, 0}, 0}));
          CModalScript::Key(VK_RETURN);
        }}});
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(m_module.GetDrive(1), 0);
  EXPECT_EQ(m_module.GetDrive(3), 0);
}

// Also covers Esc during a held key: no release is sent, so the last recorded drive has to be the
// stop that closing the dialog sends.
TEST_F(ValveDiagnosticsDialogTest, TimeoutTextShowsTheSettingInSeconds) {
  WriteULong(ESection::eControls, regid::Controls::ValveDriveTestTimeout, 2500, eLogNever);
  Run({{"the safety box", [] { return CModalScript::IsBoxUp("Safety Warning"); }, [] { CModalScript::Key(VK_RETURN); }},
       {"the keys", Ready, [] {
          EXPECT_NE(Text(Dialog::kTimeoutText).find("maximum of 2.5 secs"), std::string::npos);
          Front()->SoftkeyPressed(0);
          EXPECT_EQ(Front()->GetDriveEntry().m_nDrive, 250);
          CModalScript::Key(VK_ESCAPE);
        }}});
  // The first record is the drive itself, carrying the 2500 ms from the setting as its time-out.
  EXPECT_EQ(m_recorder.m_drives.front().second, 2500u);
  EXPECT_EQ(m_recorder.m_drives.back(), (valves::testing::Drive{{1, 2, 0, 0}, 0}));
}

// Every way a drive ends: the module stops the left valve within 100 ms of the end.
TEST_F(ValveDiagnosticsDialogTest, EveryWayOutStopsTheValveAtOnce) {
  struct Row {
    const char* name;
    std::function<void(CValveDiagnosticsDialog*)> end;
  };
  // Closing messages go to the sheet's window, which is a different window from the page that
  // Front returns.
  const auto sheet = [](Dialog* dialog) { return dialog->GetSheet()->m_hWnd; };
  // Each row starts one ending and may return before it has taken effect, as a posted message is
  // handled later. The wait in the step below gives it time to arrive.
  const std::vector<Row> rows = {
      {"key release", [](Dialog* d) { d->SoftkeyReleased(0); }},
      {"Esc", [](Dialog*) { CModalScript::Key(VK_ESCAPE); }},
      {"window closed", [&](Dialog* d) { ::PostMessage(sheet(d), WM_CLOSE, 0, 0); }},
      {"close-all dialogs", [&](Dialog* d) { ::PostMessage(sheet(d), UWM_SHUTDOWN, 0, 0); }},
      {"second key", [](Dialog* d) { d->SoftkeyPressed(2); }},
      {"dialog destroyed", [](Dialog* d) { ::DestroyWindow(d->m_hWnd); }},
      {"program shutdown",
       [](Dialog*) {
         if (CWnd* top = CQM_WindowManager::GetTopManagedCWnd())
           ::PostMessage(top->m_hWnd, kCloseForShutdownMessage, 0, 0);
       }},
      {"automatic control engaged",
       [&](Dialog*) {
         m_controls->m_bEngaged = true;
         m_bAdvance = true;
       }},
  };
  // The rows share one fixture, so the engaged flag must be cleared or it would silence the keys
  // of the next row. The module's command list is not cleared and grows from row to row.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    m_controls->m_bEngaged = false;
    m_bAdvance = false;
    m_bStepDone = false;
    DWORD ended = 0;
    Run({{"the safety box", [] { return CModalScript::IsBoxUp("Safety Warning"); },
          [] { CModalScript::Key(VK_RETURN); }},
         {"the drive", Ready, [&] {
            Front()->SoftkeyPressed(0);
            ASSERT_EQ(m_module.GetDrive(1), 250);
            // Read before the ending starts, so that the whole delay up to the stop is measured.
            ended = m_bench.m_clock.Now();
            row.end(Front());
            // Engaged automatics are seen at the dialog's next timer tick. The tick moves on only
            // once the timeout thread has posted every expiry due, so that it never runs ahead.
            ASSERT_TRUE(Pump([&] {
              // The clock moves in steps of 1 ms and halts as soon as the drive is 0, so the
              // stop's tick shows how long it took.
              if (m_bAdvance && m_module.GetDrive(1) != 0 && m_timers.IsCaughtUp()) m_timers.Advance(1);
              return m_module.GetDrive(1) == 0;
            }));
            m_bStepDone = true;
            // A key release, a second key and engaged automatics leave the dialog open, so Esc
            // closes it. After the other endings there may be no sheet left to receive the key.
            if (CModalScript::FrontSheet()) CModalScript::Key(VK_ESCAPE);
          }}});
    EXPECT_TRUE(m_bStepDone);
    EXPECT_EQ(m_module.GetDrive(1), 0);
    ASSERT_FALSE(Commands().empty());
    // Finds the last command for valve 1. The last command overall would not do, because the
    // second key's row goes on to drive and stop valve 2.
    CCommand stop{};
    for (const CCommand& command : Commands())
      if (command.m_nValve == 1) stop = command;
    // The module's own time-out would also bring the drive to 0, but after 1000 ms. The limits of
    // 100 and 200 ms below tell a stop sent by the dialog from one that merely ran out.
    EXPECT_EQ(stop.m_nDrive, 0);
    // Engaged automatics are seen at the dialog's next 100 ms timer tick; every other way stops
    // at once.
    EXPECT_LE(stop.m_dwTick - ended, m_bAdvance ? 2 * Dialog::kTimerMs : 100u);
  }
  // The second key drove the right valve after stopping the left one; it stopped on the way out.
  EXPECT_EQ(m_module.GetDrive(2), 0);
}

TEST_F(ValveDiagnosticsDialogTest, EngagedAutomaticsLeaveTheKeysSilentAndALostReleaseEndsAtTheTimeout) {
  Run({{"the safety box", [] { return CModalScript::IsBoxUp("Safety Warning"); }, [] { CModalScript::Key(VK_RETURN); }},
       {"the keys", Ready, [&] {
          m_controls->m_bEngaged = true;
          // The press is made while automatic control is engaged, and the empty recorder shows
          // that not even a stop was sent.
          Front()->SoftkeyPressed(0);
          EXPECT_TRUE(m_recorder.m_drives.empty());
          m_controls->m_bEngaged = false;
          // No release: the module stops the valve once the drive time-out has run out.
          Front()->SoftkeyPressed(0);
          ASSERT_EQ(m_module.GetDrive(1), 250);
          // The time-out is 1000 ms, so the valve must still be driven after 999 ms and stop with
          // the one that follows.
          m_bench.Heartbeat(999);
          EXPECT_EQ(m_module.GetDrive(1), 250);
          m_bench.Heartbeat(1);
          EXPECT_EQ(m_module.GetDrive(1), 0);
          CModalScript::Key(VK_ESCAPE);
        }}});
  EXPECT_EQ(m_module.GetCommands().back().m_nDrive, 0);
}

}  // namespace
}  // namespace service
