// The limits page headless on a scripted angle feed over the driven tick: the pages and the
// "Measuring" message, abandon with its result, and the developer drive that goes out only while
// a drive key is held (the soft key's press and release as the sheet hands them on) and stops
// when the key goes up or a box comes in front.

#include "Kelvor/dialogs/valves/ValveCalibrationLimitsDialog.h"

#include <gtest/gtest.h>

#include <vector>

#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/dialogs/testing/ValveDriveRecorder.h"
#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineRegistryFacts.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "devices/sensors/TypicalSensorData.h"
#include "host/testing/ScreenReference.h"
#include "settings/schema/MachineCodes.h"
#include "settings/schema/MachineSections.h"

namespace valves {
namespace {

using ui::testing::CModalScript;
using ui::testing::CScriptStep;
using Dialog = CValveCalibrationDefineLimitsDialog;

constexpr double kDeg = 3.14159265358979323846 / 180.0;
constexpr int kSlopeSensor = 30;

Dialog* Front() { return CModalScript::FrontPage<Dialog>(); }
bool Pump(const std::function<bool()>& condition) { return ui::testing::CDrivenWindowTimers::PumpUntil(condition); }

void PublishSlope(double degrees) {
  auto diagnostics = std::make_shared<CCANSensorDiagnostics>();
  CTypicalSensorData reading(kSlopeSensor, degrees * kDeg, 0, 0);
  reading.SetStatus(0);
  reading.SetTimeStamp(GetCurrentTickCount());
  diagnostics->Set(reading);
  (new CMessage<CCANSensorDiagnostics>(std::shared_ptr<const CCANSensorDiagnostics>(diagnostics)))->Publish();
}

CLimitsSetup TiltSetup(bool developer) {
  CLimitsSetup setup;
  setup.m_nValveCode = kTiltOrRightValve;
  setup.m_bDozerKind = true;
  setup.m_bDeveloperDrive = developer;
  setup.m_dSettleVariance = std::pow(0.1 * kDeg, 2);
  setup.m_dMinLiftRange = 5 * kDeg;
  setup.m_dMinTiltRange = 1 * kDeg;
  return setup;
}

class ValveCalibrationLimitsDialogTest : public ::testing::Test {
 public:
  // One reading and one timer tick, dispatched.
  bool Step(double degrees, DWORD ms = 100) {
    PublishSlope(degrees);
    const size_t before = m_ticks;
    m_timers.Advance(ms);
    ++m_ticks;
    return Pump([&] { return before < m_ticks; });
  }
  // Readings until the page leaves `state` (bounded).
  bool MeasureUntilLeaving(int state, double degrees) {
    for (int i = 0; i < 100 && Front() && Front()->GetLimits().GetState() == state; ++i) {
      PublishSlope(degrees);
      m_timers.Advance(10);
      Pump([] { return true; });
    }
    return Front() && Front()->GetLimits().GetState() != state;
  }
  static CScriptStep Opened(std::function<void()> act) {
    return {"the page is up", [] { return Front() && ::IsWindowVisible(Front()->GetDialogSheet().m_hWnd); }, act};
  }
  INT_PTR Run(const CLimitsSetup& setup, std::vector<CScriptStep> steps) {
    CModalScript script(std::move(steps));
    Dialog dialog(setup, kSlopeSensor, m_screen.GetWindow());
    const INT_PTR result = dialog.DoModal();
    // The "Measuring" message goes at the end of its minimum time.
    EXPECT_TRUE(m_timers.AdvanceUntilNoneScheduled(50));
    MSG msg;
    for (int i = 0; i < 1000 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessage(&msg);
    EXPECT_EQ(script.GetStuckStep(), "");
    EXPECT_TRUE(script.IsDone());
    return result;
  }

  ui::testing::CToolkitScreen m_screen{3};
  CMachineTestRegistry m_registry{2};
  design::testing::CProgramResources m_resources;
  ui::testing::CDrivenWindowTimers m_timers;
  testing::CDriveRecorder m_recorder;
  size_t m_ticks = 0;
  bool m_bStepDone = false;
};

TEST_F(ValveCalibrationLimitsDialogTest, PagesMeasureOnTheFeedAndEscAbandonsWithResult2) {
  const std::string folder = std::string(QUENRIX_TESTDATA_DIR) + "/dialogs/valves/";
  const INT_PTR result =
      Run(TiltSetup(false), {Opened([&] {
                               ASSERT_TRUE(Pump([] {
                                 PublishSlope(2.5);
                                 return ::IsWindowVisible(Front()->GetDialogSheet().m_hWnd);
                               }));
                               m_timers.Advance(100);
                               ASSERT_TRUE(Pump([] { return Front()->GetLimits().GetState() == 1; }));
                               // Enter goes on once the page's first tick has passed; the tick's
                               // message comes from the timeout thread, so each try pumps a while.
                               for (int i = 0; i < 50 && Front()->GetLimits().GetState() == 1; ++i) {
                                 PublishSlope(2.5);
                                 m_timers.Advance(100);
                                 ui::testing::CDrivenWindowTimers::PumpUntil([] { return false; }, 20);
                                 CModalScript::Key(VK_RETURN);
                               }
                               ASSERT_EQ(Front()->GetLimits().GetState(), 2);
                               CModalScript::Key(VK_RETURN);
                               ASSERT_EQ(Front()->GetLimits().GetState(), 3);
                               PublishSlope(2.5);
                               ASSERT_TRUE(Pump([] { return Front()->IsMeasuringShown(); }));
                               CModalScript::Paint();
                               host::testing::ExpectScreenMatchesFileWithin(folder + "valve_limits_measuring.png", 0);
                               // Keys do nothing while the page measures.
                               CModalScript::Key(VK_ESCAPE);
                               CModalScript::Key(VK_RETURN);
                               EXPECT_EQ(Front()->GetLimits().GetState(), 3);
                               m_bStepDone = true;
                             }),
                             // The pumping of a step also looks at the next one: each waits for the one before.
                             {"the first extent measured", [&] { return m_bStepDone; },
                              [&] {
                                ASSERT_TRUE(MeasureUntilLeaving(3, 2.5));
                                ASSERT_TRUE(MeasureUntilLeaving(4, 2.5));
                                ASSERT_EQ(Front()->GetLimits().GetState(), 6);
                                EXPECT_NEAR(Front()->GetLimits().GetExtent(0), 2.5 * kDeg, 1e-12);
                                CModalScript::Key(VK_ESCAPE);
                              }},
                             {"the abandon box", [] { return CModalScript::IsBoxUp("Tilt Valve Calibration Limits"); },
                              [] { CModalScript::Key(VK_RETURN); }}});
  EXPECT_EQ(result, IDCANCEL);
}

TEST_F(ValveCalibrationLimitsDialogTest, DriveRunsOnlyWhileTheKeyIsHeldAndStopsBeforeABox) {
  const INT_PTR result =
      Run(TiltSetup(true),
          {Opened([&] {
             EXPECT_EQ(CModalScript::SoftkeyCaption(0), "Raise");
             EXPECT_EQ(CModalScript::SoftkeyCaption(3), "Tilt Down\nto Right");
             PublishSlope(0);
             ASSERT_TRUE(Pump([] { return true; }));
             Front()->SoftkeyPressed(0);
             ASSERT_TRUE(Pump([&] { return !m_recorder.m_drives.empty(); }));
             EXPECT_EQ(m_recorder.m_drives[0].first, (CValveDriveEntry{1, 2, 250, 0}));
             EXPECT_EQ(m_recorder.m_drives[0].second, 250u);
             // Renewed each tick while held and the sensor speaks.
             ASSERT_TRUE(Pump([&] {
               PublishSlope(0);
               m_timers.Advance(20);
               return m_recorder.m_drives.size() >= 2;
             }));
             EXPECT_EQ(m_recorder.m_drives.back().first.m_nDrive, 250);
             Front()->SoftkeyReleased(0);
             ASSERT_TRUE(Pump([&] { return m_recorder.m_drives.back().first.m_nDrive == 0; }));
             EXPECT_EQ(m_recorder.m_drives.back().second, 0u);
             // Held again, then Esc opens the abandon box: the drive stops before it.
             Front()->SoftkeyPressed(1);
             ASSERT_TRUE(Pump([&] { return m_recorder.m_drives.back().first.m_nDrive == 250; }));
             EXPECT_EQ(m_recorder.m_drives.back().first.m_nDirection, 1);
             CModalScript::Key(VK_ESCAPE);
           }),
           {"the abandon box", [] { return CModalScript::IsBoxUp("Tilt Valve Calibration Limits"); },
            [&] {
              ASSERT_EQ(m_recorder.m_drives.back().first.m_nDrive, 0);
              const size_t sent = m_recorder.m_drives.size();
              // The ticks under the box send nothing.
              m_timers.Advance(300);
              Pump([] { return true; });
              EXPECT_EQ(m_recorder.m_drives.size(), sent);
              m_bStepDone = true;
              CModalScript::Key(VK_ESCAPE);
            }},
           {"back on the page", [&] { return m_bStepDone; },
            [&] {
              const size_t sent = m_recorder.m_drives.size();
              PublishSlope(0);
              m_timers.Advance(200);
              Pump([] { return true; });
              EXPECT_EQ(m_recorder.m_drives.size(), sent);
              CModalScript::Key(VK_ESCAPE);
            }},
           {"the second abandon box", [] { return CModalScript::IsBoxUp("Tilt Valve Calibration Limits"); },
            [] { CModalScript::Key(VK_RETURN); }}});
  EXPECT_EQ(result, IDCANCEL);
  for (const auto& [entry, validity] : m_recorder.m_drives) EXPECT_LE(validity, 250u);
}

// The limits pages take the valve layout the rest of the program reads: an excavator or a backhoe
// loader has no lift pair, whatever its mast sensor.
TEST(ReadLimitsSetupTest, TwoLiftValvesAsTheMachineFactsHaveThem) {
  RegisterMachineRegistryFacts();
  struct Case {
    int type;
    int mastSensor;
    bool twoLift;
  } cases[] = {
      {eDozer, eDualGNSS, false},         {eTowedScraper, eSingleGNSS, false}, {eTowedScraper, eDualGNSS, true},
      {eGrader, eDualGNSS, true},         {eExcavator, eDualGNSS, false},      {eExcavator, eSingleGNSS, false},
      {eBackhoeLoader, eDualGNSS, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << c.type << ", mast sensor " << c.mastSensor);
    CMachineTestRegistry registry(c.type);
    registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType, c.mastSensor);
    RecreateMachine();
    EXPECT_EQ(ReadLimitsSetup(4).m_bTwoLift, c.twoLift);
  }
  UnregisterMachineRegistryFacts();
}

}  // namespace
}  // namespace valves
