// The sideshift valve calibration: the two-point record (each direction from its own side's
// value), and the page headless over the driven tick: a stored 0 shown as 1, a test that drives
// the tried value only while "Test" is held and the page has the focus, and OK that stores the
// record and the values, with event 96, while Esc after changes asks and stores nothing.

#include "Kelvor/dialogs/valves/ValveCalibrationSideshiftDialog.h"

#include <gtest/gtest.h>

#include <vector>

#include "Kelvor/dialogs/testing/BenchHandlers.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/dialogs/testing/ValveDriveRecorder.h"
#include "Kelvor/dialogs/valves/ValveCalibrationWizard.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/ui/WindowManager.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/testing/ScreenReference.h"
#include "settings/registry/Registry.h"
#include "settings/schema/ControlsSection.h"
#include "settings/schema/DisplayUnits.h"
#include "settings/schema/MachineCodes.h"

namespace valves {
namespace {

using ui::testing::CModalScript;
using Dialog = CValveCalibrationSideshiftDialog;
using testing::Drive;

TEST(SideshiftRecordTest, EachDirectionTakesItsOwnSidesValueHeldBelowTheTopEntry) {
  const CValveCalibrationData record = MakeSideshiftRecord(10, 100);
  EXPECT_EQ(record.GetCount(), 2);
  EXPECT_EQ(record.GetCommand(0, 1), 25);  // left, as a test drives direction 1
  EXPECT_EQ(record.GetCommand(0, 2), 249);
  EXPECT_EQ(record.GetSpeed(0, 1), 25);
  for (int direction : {1, 2}) {
    EXPECT_EQ(record.GetCommand(1, direction), 250);
    EXPECT_EQ(record.GetSpeed(1, direction), 100);
  }
  EXPECT_EQ(MakeSideshiftRecord(1, 1).GetCommand(0, 1), 3);
  EXPECT_EQ(SideshiftDrive(100), 250);
  EXPECT_EQ(SideshiftDrive(1), 3);
}

Dialog* Front() { return CModalScript::FrontPage<Dialog>(); }
bool Pump(const std::function<bool()>& condition) { return ui::testing::CDrivenWindowTimers::PumpUntil(condition); }
bool Ready() { return Front() && Front()->GetSlider().GetRangeMax() == 100; }

class SideshiftDialogTest : public ::testing::Test {
 public:
  void SetUp() override {
    CWizardServices services;
    services.m_isValveModuleConnected = [] { return true; };
    m_previous = SetWizardServices(std::move(services));
    SetApplicationRegistry(&m_registry.Registry());
    namespace C = regid::Controls;
    // A valve module, so that the store has the module's calibration key.
    m_registry.Registry().BuildSections(static_cast<BYTE>(eGrader), true);
    m_registry.SetByte(ESection::eControls, C::ValveModule, 1);
    m_registry.SetByte(ESection::eControls, C::MinimumDriveForSideshiftLeft_05Nov2007, 0);
    m_registry.SetByte(ESection::eControls, C::MinimumDriveForSideshiftRight_05Nov2007, 40);
  }
  void TearDown() override {
    SetApplicationRegistry(nullptr);
    SetWizardServices(std::move(m_previous));
  }
  INT_PTR Run(std::vector<ui::testing::CScriptStep> steps) {
    CModalScript script(std::move(steps));
    Dialog dialog(m_screen.GetWindow());
    const INT_PTR result = dialog.DoModal();
    // The "Saving..." message goes at the end of its minimum time.
    EXPECT_TRUE(m_timers.AdvanceUntilNoneScheduled(50));
    MSG msg;
    for (int i = 0; i < 1000 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessage(&msg);
    EXPECT_EQ(script.GetStuckStep(), "");
    EXPECT_TRUE(script.IsDone());
    return result;
  }
  // Timer ticks, dispatched: the page shows the slider's value at each.
  void Tick() {
    for (int i = 0; i < 3; ++i) {
      m_timers.Advance(Dialog::kTimerMs);
      Pump([] { return true; });
    }
  }
  // The left value moved to 30, tested once when asked, then Esc and the abandon box's OK.
  INT_PTR EscapeAfterMovingTheSlider(bool test) {
    return Run({{"the safety box", [] { return CModalScript::IsBoxUp("Safety Warning"); },
                 [] { CModalScript::Key(VK_RETURN); }},
                {"the page", Ready,
                 [&] {
                   Front()->GetSlider().SetPos(30);
                   Tick();
                   if (test) {
                     Front()->SoftkeyPressed(Dialog::kTestKey);
                     Front()->SoftkeyReleased(Dialog::kTestKey);
                   }
                   CModalScript::Key(VK_ESCAPE);
                 }},
                {"the abandon box", [] { return CModalScript::IsBoxUp(" "); }, [] { CModalScript::Key(VK_RETURN); }}});
  }
  bool StoredRecord(CValveCalibrationData* record) {
    LONG time = 0;
    return m_registry.Registry().GetValveCalibration(2, record, &time);
  }

  ui::testing::CToolkitScreen m_screen{3};
  CMachineTestRegistry m_registry{eGrader};
  design::testing::CProgramResources m_resources;
  ui::testing::CDrivenWindowTimers m_timers;
  bench::testing::CBenchHandlers m_handlers;
  testing::CDriveRecorder m_recorder;
  CWizardServices m_previous;
  bool m_bStepDone = false;
};

TEST_F(SideshiftDialogTest, TestDrivesTheTriedValueWhileHeldAndOkStoresRecordAndValues) {
  const INT_PTR result = Run(
      {{"the safety box", [] { return CModalScript::IsBoxUp("Safety Warning"); }, [] { CModalScript::Key(VK_RETURN); }},
       {"the page", Ready,
        [&] {
          // A stored 0 shows as 1.
          EXPECT_EQ(Front()->GetLeftValue(), 1);
          EXPECT_EQ(Front()->GetSlider().GetPos(), 1);
          EXPECT_EQ(CModalScript::SoftkeyCaption(5), "Test");
          CModalScript::Paint();
          host::testing::ExpectScreenMatchesFileWithin(
              std::string(QUENRIX_TESTDATA_DIR) + "/dialogs/valves/valve_sideshift.png", 0);
          Front()->SoftkeyPressed(Dialog::kTestKey);
          ASSERT_EQ(m_recorder.m_drives.size(), 1u);
          EXPECT_EQ(m_recorder.m_drives[0], (Drive{{3, 1, 3, 0}, 250}));
          // Moving the slider while held changes the shown value, not the drive.
          Front()->GetSlider().SetPos(20);
          ASSERT_TRUE(Pump([&] {
            m_timers.Advance(Dialog::kTimerMs);
            return Front()->GetLeftValue() == 20;
          }));
          EXPECT_EQ(Front()->GetLeftValue(), 20);
          EXPECT_EQ(m_recorder.m_drives.back(), (Drive{{3, 1, 3, 0}, 250}));
          Front()->SoftkeyReleased(Dialog::kTestKey);
          EXPECT_EQ(m_recorder.m_drives.back(), (Drive{{3, 1, 0, 0}, 0}));
          const size_t sent = m_recorder.m_drives.size();
          Tick();
          EXPECT_EQ(m_recorder.m_drives.size(), sent);
          // The test stored the record of the values it was pressed with (left 1, right 40).
          CValveCalibrationData record;
          ASSERT_TRUE(StoredRecord(&record));
          EXPECT_EQ(record.GetCommand(0, 1), 3);
          EXPECT_EQ(record.GetCommand(0, 2), 100);
          EXPECT_EQ(m_handlers.m_events, std::vector<std::string>{"96:0"});
          // The right side, held, then a side change stops it.
          Front()->SoftkeyPressed(Dialog::kRightKey);
          EXPECT_EQ(Front()->GetSlider().GetPos(), 40);
          Front()->SoftkeyPressed(Dialog::kTestKey);
          EXPECT_EQ(m_recorder.m_drives.back(), (Drive{{3, 2, 100, 0}, 250}));
          Front()->SoftkeyPressed(Dialog::kLeftKey);
          EXPECT_EQ(m_recorder.m_drives.back(), (Drive{{3, 2, 0, 0}, 0}));
          // Held again: Esc's box stops it.
          Front()->SoftkeyPressed(Dialog::kTestKey);
          CModalScript::Key(VK_ESCAPE);
        }},
       {"the abandon box", [] { return CModalScript::IsBoxUp(" "); },
        [&] {
          EXPECT_EQ(m_recorder.m_drives.back().first.m_nDrive, 0);
          const size_t sent = m_recorder.m_drives.size();
          Tick();
          EXPECT_EQ(m_recorder.m_drives.size(), sent);
          m_bStepDone = true;
          CModalScript::Key(VK_ESCAPE);
        }},
       {"back on the page", [&] { return m_bStepDone && Front(); }, [] { CModalScript::Key(VK_RETURN); }}});
  EXPECT_EQ(result, IDOK);
  CValveCalibrationData record;
  ASSERT_TRUE(StoredRecord(&record));
  EXPECT_EQ(record.GetCommand(0, 1), 50);   // left 20
  EXPECT_EQ(record.GetCommand(0, 2), 100);  // right 40
  EXPECT_EQ(ReadByte(ESection::eControls, regid::Controls::MinimumDriveForSideshiftLeft_05Nov2007), 20);
  EXPECT_EQ(ReadByte(ESection::eControls, regid::Controls::MinimumDriveForSideshiftRight_05Nov2007), 40);
  // Each of the three tests and OK stored the record and announced it.
  EXPECT_EQ(m_handlers.m_events, std::vector<std::string>(4, "96:0"));
  for (const Drive& drive : m_recorder.m_drives) EXPECT_LE(drive.second, 250u);
}

TEST_F(SideshiftDialogTest, EscAfterChangesAsksAndStoresNothing) {
  EXPECT_EQ(EscapeAfterMovingTheSlider(false), IDCANCEL);
  CValveCalibrationData record;
  EXPECT_FALSE(StoredRecord(&record));
  EXPECT_EQ(ReadByte(ESection::eControls, regid::Controls::MinimumDriveForSideshiftLeft_05Nov2007), 0);
  EXPECT_TRUE(m_handlers.m_events.empty());
}

TEST_F(SideshiftDialogTest, EscAfterATestKeepsTheTestsRecordButNotTheValues) {
  EXPECT_EQ(EscapeAfterMovingTheSlider(true), IDCANCEL);
  CValveCalibrationData record;
  ASSERT_TRUE(StoredRecord(&record));
  EXPECT_EQ(record.GetCommand(0, 1), 75);   // left 30
  EXPECT_EQ(record.GetCommand(0, 2), 100);  // right 40
  EXPECT_EQ(ReadByte(ESection::eControls, regid::Controls::MinimumDriveForSideshiftLeft_05Nov2007), 0);
  EXPECT_EQ(ReadByte(ESection::eControls, regid::Controls::MinimumDriveForSideshiftRight_05Nov2007), 40);
  EXPECT_EQ(m_handlers.m_events, std::vector<std::string>{"96:0"});
}

// The framework closing every page (the shutdown's close-all chain) during a held test: the
// drive stops, only the test's record is stored (not the two values), and the page's result is 8.
TEST_F(SideshiftDialogTest, ClosedByTheFrameworkStopsTheDriveAndEndsWithEight) {
  const INT_PTR result = Run(
      {{"the safety box", [] { return CModalScript::IsBoxUp("Safety Warning"); }, [] { CModalScript::Key(VK_RETURN); }},
       {"the page", Ready, [&] {
          Front()->SoftkeyPressed(Dialog::kTestKey);
          ASSERT_EQ(m_recorder.m_drives.size(), 1u);
          ::SendMessage(Front()->GetDialogSheet().m_hWnd, UWM_SHUTDOWN, 0, 0);
          EXPECT_EQ(m_recorder.m_drives.back(), (Drive{{3, 1, 0, 0}, 0}));
        }}});
  EXPECT_EQ(result, Dialog::kClosedByFramework);
  CValveCalibrationData record;
  EXPECT_TRUE(StoredRecord(&record));
  EXPECT_EQ(ReadByte(ESection::eControls, regid::Controls::MinimumDriveForSideshiftLeft_05Nov2007), 0);
  EXPECT_EQ(m_handlers.m_events, std::vector<std::string>{"96:0"});
}

// The target speed a grader's operator looks for, by the distance unit: a tenth of a foot a
// second in either foot, 25 mm a second in metres.
TEST_F(SideshiftDialogTest, TheTargetSpeedFollowsTheDistanceUnit) {
  DeclareUnitsStoreKeys();
  const std::pair<int, const char*> cases[] = {
      {0, "Find the value that causes the blade to move 1/10th ft per second."},
      {1, "Find the value that causes the blade to move 25mm per second."},
      {2, "Find the value that causes the blade to move 1/10th ft per second."},
  };
  const auto setUnits = [](int units) {
    store::CChangeSet changes;
    store::CKeyID<int> key;
    ASSERT_TRUE(key.Find(store::GetAppSettings(), "Display.Units.Distance"));
    key.SetValue(units, &changes);
    changes.Commit();
  };
  for (const auto& [units, text] : cases) {
    setUnits(units);
    std::string target, instruction;
    EXPECT_EQ(Run({{"the safety box", [] { return CModalScript::IsBoxUp("Safety Warning"); },
                    [] { CModalScript::Key(VK_RETURN); }},
                   {"the page", Ready,
                    [&] {
                      char buffer[256] = {};
                      ::GetDlgItemText(Front()->m_hWnd, Dialog::kTarget, buffer, sizeof buffer);
                      target = buffer;
                      ::GetDlgItemText(Front()->m_hWnd, Dialog::kInstruction, buffer, sizeof buffer);
                      instruction = buffer;
                      CModalScript::Key(VK_ESCAPE);
                    }}}),
              IDCANCEL);
    EXPECT_EQ(target, text) << units;
    EXPECT_EQ(instruction,
              "For both directions, use the arrow keys to select a value to drive the sideshift valve. Press and hold "
              "'Test' to test this value.");
  }
  setUnits(1);
}

}  // namespace
}  // namespace valves
