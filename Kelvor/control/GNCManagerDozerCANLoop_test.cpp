// The 2D dozers in a closed loop from CAN frames: a laser receiver and a sonic tracer emulated on
// the machine-control I/O manager's bus, the device handlers the device assembly makes for them,
// the manager the factory selects and the I/O manager's real epoch. Every frame the display sends
// reaches the emulated devices and their broadcasts come back through the I/O manager's receive
// path. The blade moves on what a recording valve module was last given. The blade slope sensor's
// own frames are not part of this build, so the kit's slope enters at its handler's data output.
// From a 5 cm step each dozer settles; after each bus-side fault nothing drives that should not.
// The kit's tilt is also calibrated on the loop: the calibration drives its valve alone, and a
// missing sensor, a change of the automatic axes, a silent sensor or one whose readings turn
// invalid, or a second request stop it.
// Last, the dual-lift dozer engaged as the operator engages it, through the program's controls
// state and the cab switch: after each sensor fault, and after the valve commands were lost,
// nothing drives until the input is good and the operator engages again, and then the loop drives.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Kelvor/control/FrozenFeedbackStatus.h"
#include "Kelvor/control/GNCManagerDozer2D.h"
#include "Kelvor/control/GNCManagerFactory.h"
#include "Kelvor/control/GNCManagerValvecal.h"
#include "Kelvor/control/GNCStoreValveCal.h"
#include "Kelvor/control/GNCValveDriveOutput.h"
#include "Kelvor/control/testing/ClosedLoopBench.h"
#include "Kelvor/control/testing/DozerBusLoop.h"
#include "Kelvor/control/testing/DozerPlant.h"
#include "Kelvor/control/testing/ValveCalibrationCheck.h"
#include "Kelvor/machine/DeviceResponseMonitor.h"
#include "Kelvor/machine/MachineHandlerServices.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/testing/FixedPositionStatusFacts.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/time/VirtualTick.h"
#include "devices/framework/AutoManualSwitchState.h"
#include "devices/framework/DeviceHandlerConnectionInfo.h"
#include "devices/framework/Request.h"
#include "devices/handlers/KV755DeviceHandler.h"
#include "devices/handlers/LiftRequests.h"
#include "devices/handlers/VJCrelvaneCANSensorHandler.h"
#include "gnc/ActuatorCommandNotification.h"
#include "gnc/ActuatorInterface.h"
#include "gnc/Engine.h"
#include "gnc/MachineDescription.h"
#include "gnc/ValveDriveScale.h"
#include "gnc/controls/ControlsStateManager.h"
#include "gnc/testing/PlantSimulator.h"
#include "gnc/valvecal/CANCalibrateValveRequest.h"
#include "gnc/valvecal/GenericValveCal.h"

namespace {

using testing_dozer::CBusLoopModule;
using testing_dozer::CDozerPlant;
using testing_dozer::EDozer;
using testing_dozer::eDualLift;
using testing_dozer::eKit;

constexpr double kStep = 0.05;
using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;

class DozerCANLoopTest : public ::testing::Test,
                         public testing_dozer::CClosedLoopBench<CGNCManager_Dozer_2D, CDozerPlant, CBusLoopModule> {
 public:
  DozerCANLoopTest() { m_plant.emplace(m_module); }
  using CClosedLoopBench::Run;  // not the test framework's own
  void SetUp() override { CalibrateAndEngageBothValves(); }
  void TearDown() override {
    if (m_pLoop) m_pLoop->Stop();
    m_pLoop.reset();
    SetGNCDeviceManagerFactory(nullptr);
  }

  void Start(EDozer dozer) {
    if (dozer == eDualLift) {
      SetSources(eGuidanceSourceLaser, eGuidanceSourceSonic);
    } else {
      m_registry.Set(ESection::eMachineApplication, regid::MachineApplication::UsingBladeCrossSlopeSensor, true);
      SetSources(eGuidanceSourceLaser, eGuidanceSourceCrossSlope);
    }
    ASSERT_TRUE(testing_dozer::RegisterBusDevices(dozer));
    StartLoop(m_factory);
    ASSERT_EQ(Manager().GetBladeSet().m_vecActuators.size(), 2u);
    m_plant->SetBlade(0.0, 0.0);
    m_pModule = std::make_unique<CBusLoopModule>(*this, *m_plant, *m_pLoop);
    m_pModule->m_bSonic = dozer == eDualLift;
    m_pModule->m_pSlope = Devices().Roles().pBladeSlope;
    ASSERT_NE(Devices().Roles().pLeftLaser, nullptr);
    if (dozer == eDualLift) {
      ASSERT_NE(Devices().Roles().pRightZB755, nullptr);
    } else {
      ASSERT_NE(m_pModule->m_pSlope, nullptr);
    }
    m_pModule->m_laser.Claim();
    if (m_pModule->m_bSonic) m_pModule->m_sonic.Claim();
    // The devices claim, answer the version poll and are benched on grade before the step.
    Run(3000);
    m_plant->SetBlade(kStep, 0.0);
    m_module.m_vecRecord.clear();
  }
  void Restart(EDozer dozer) {
    StopLoop();
    m_plant.emplace(m_module);
    Start(dozer);
  }
  double WorstError() const {
    return std::max(std::fabs(m_plant->Elevation(kLeftInset - kBladeWidth / 2)),
                    std::fabs(m_plant->Elevation(kBladeWidth / 2)));
  }

  CIOManagerGNC::CFactoryFunction m_factory = ProgramFactory();
};

TEST_F(DozerCANLoopTest, BothDozersSettleFromAFiveCentimetreStepOnTheBus) {
  for (EDozer dozer : {eDualLift, eKit}) {
    SCOPED_TRACE(dozer == eDualLift ? "dual lift" : "kit");
    Restart(dozer);
    Run(8000);
    EXPECT_LT(WorstError(), 0.005);
    EXPECT_GT(m_module.DrivesSince(0), 0);
    EXPECT_FALSE(m_module.AnyValveMoving());
  }
}

using CFault = void (*)(CBusLoopModule&);

TEST_F(DozerCANLoopTest, AfterABusSideFaultNothingDrivesThatShouldNot) {
  struct Row {
    const char* name;
    EDozer dozer;
    CFault fault;
    DWORD graceMs;        // from the fault to the last drive it may still allow
    int stillValves = 3;  // bits 1 << (valve - 1) of the valves that must not drive after it
  } const rows[] = {
      {"the laser receiver falls silent", eDualLift, [](CBusLoopModule& bus) { bus.m_laser.m_bSilent = true; }, 500},
      {"the sonic tracer falls silent", eDualLift, [](CBusLoopModule& bus) { bus.m_sonic.m_bSilent = true; }, 500},
      {"the receiver sends window A error words", eDualLift, [](CBusLoopModule& bus) { bus.m_wStrikeWord = 65189; },
       500},
      {"the receiver sends window B error words", eDualLift, [](CBusLoopModule& bus) { bus.m_wStrikeWord = 65114; },
       500},
      {"the tracer sends its error word", eDualLift, [](CBusLoopModule& bus) { bus.m_sonic.m_bErrorWord = true; }, 500},
      {"the tracer reports a measurement fault", eDualLift,
       [](CBusLoopModule& bus) { bus.m_sonic.m_uFaultBits = 0x02; }, 500},
      {"the kit's receiver falls silent", eKit, [](CBusLoopModule& bus) { bus.m_laser.m_bSilent = true; }, 500},
      {"the kit's receiver sends error words", eKit, [](CBusLoopModule& bus) { bus.m_wStrikeWord = 65189; }, 500},
      // Lift keeps its receiver and goes on; tilt has lost its sensor.
      {"the kit's slope sensor falls silent", eKit, [](CBusLoopModule& bus) { bus.m_bSlopeSilent = true; }, 500, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Restart(row.dozer);
    Run(1500);
    ASSERT_LT(WorstError(), 0.005);
    // Off grade again: the loop drives, and the fault comes while it does.
    m_plant->SetBlade(kStep, 0.0);
    Run(200);
    ASSERT_TRUE(m_module.AnyValveMoving());
    row.fault(*m_pModule);
    const DWORD fault = GetCurrentTickCount();
    // The blade is pushed off grade again and again: a loop that still had its sensors would
    // drive each time.
    for (int push = 0; push < 6; ++push) {
      Run(500);
      m_plant->SetBlade(kStep, 0.0);
    }
    Run(500);
    for (int valve : {1, 2}) {
      if ((row.stillValves & 1 << (valve - 1)) == 0) continue;
      SCOPED_TRACE(valve);
      EXPECT_EQ(m_module.DrivesSince(fault + row.graceMs, valve), 0);
      EXPECT_EQ(m_module.GetDrive(valve), 0);
    }
  }
}

// Faults of the inputs themselves while the loop drives: a sensor that goes on sending what it had,
// and readings outside a sensor's measuring range. For each, the time from the fault to the last
// drive of the valves it concerns (the time to neutral), no drive after that, and how automatics
// come back once the fault clears: neither fault withdraws the operator's automatics (the
// controls state's masks stay as they were), so the axis drives again as soon as its reading is
// live, moving and in range again.
TEST_F(DozerCANLoopTest, FrozenAndOutOfRangeInputsStopTheirValvesAndTheLoopResumesWhenTheyClear) {
  struct Row {
    const char* name;
    EDozer dozer;
    CFault fault;
    CFault clear;
    DWORD neutralMs;  // the longest time to neutral allowed
    int stillValves;  // bits 1 << (valve - 1) of the valves that must come to neutral
    double slope;     // how far off slope the blade is pushed, so that the tilt drives too
  } const rows[] = {
      // A frozen reading is stale once it has stayed the same for 1 s while its valve drives.
      {"the laser receiver freezes", eDualLift, [](CBusLoopModule& bus) { bus.m_bLaserFrozen = true; },
       [](CBusLoopModule& bus) { bus.m_bLaserFrozen = false; }, 1300, 3, 0.0},
      {"the sonic tracer freezes", eDualLift, [](CBusLoopModule& bus) { bus.m_bSonicFrozen = true; },
       [](CBusLoopModule& bus) { bus.m_bSonicFrozen = false; }, 1300, 3, 0.0},
      {"the kit's receiver freezes", eKit, [](CBusLoopModule& bus) { bus.m_bLaserFrozen = true; },
       [](CBusLoopModule& bus) { bus.m_bLaserFrozen = false; }, 1300, 1, 0.0},
      {"the kit's slope sensor freezes", eKit, [](CBusLoopModule& bus) { bus.m_bSlopeFrozen = true; },
       [](CBusLoopModule& bus) { bus.m_bSlopeFrozen = false; }, 1300, 2, 0.02},
      // Out of range: refused by the handler at once.
      {"the receiver sends a strike of 3.1 m", eDualLift, [](CBusLoopModule& bus) { bus.m_wStrikeWord = 63000; },
       [](CBusLoopModule& bus) { bus.m_wStrikeWord = 0; }, 400, 3, 0.0},
      {"the receiver sends a strike of 0.22 m", eDualLift, [](CBusLoopModule& bus) { bus.m_wStrikeWord = 34200; },
       [](CBusLoopModule& bus) { bus.m_wStrikeWord = 0; }, 400, 3, 0.0},
      {"the tracer sends a distance of 3.5 m", eDualLift, [](CBusLoopModule& bus) { bus.m_dSonicOverride = 3.5; },
       [](CBusLoopModule& bus) { bus.m_dSonicOverride = 0.0; }, 400, 3, 0.0},
      {"the kit's slope sensor sends 1e6 rad", eKit, [](CBusLoopModule& bus) { bus.m_dSlopeOverride = 1e6; },
       [](CBusLoopModule& bus) { bus.m_dSlopeOverride = 0.0; }, 400, 2, 0.02},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Restart(row.dozer);
    Run(1500);
    ASSERT_LT(WorstError(), 0.005);
    m_plant->SetBlade(kStep, row.slope);
    const DWORD pushed = GetCurrentTickCount();
    Run(200);
    ASSERT_TRUE(m_module.AnyValveMoving());
    // Off slope, the tilt is driving when the slope sensor's fault comes.
    if (row.slope != 0.0) {
      ASSERT_GT(m_module.DrivesSince(pushed, 2), 0);
    }
    row.fault(*m_pModule);
    const DWORD fault = GetCurrentTickCount();
    for (int push = 0; push < 6; ++push) {
      Run(500);
      m_plant->SetBlade(kStep, row.slope);
    }
    if (m_pModule->m_dSlopeOverride != 0.0) {
      EXPECT_GT(m_pModule->m_pSlope->GetOutOfRangeCount(), 0);
    }
    Run(500);
    for (int valve : {1, 2}) {
      if ((row.stillValves & 1 << (valve - 1)) == 0) continue;
      SCOPED_TRACE(valve);
      const DWORD neutral = m_module.LastDriveSince(fault, valve) - fault;
      RecordProperty(std::string(row.name) + ", valve " + std::to_string(valve) + ", ms to neutral",
                     static_cast<int>(neutral));
      EXPECT_LE(neutral, row.neutralMs);
      EXPECT_EQ(m_module.DrivesSince(fault + row.neutralMs, valve), 0);
      EXPECT_EQ(m_module.GetDrive(valve), 0);
    }
    auto& controls = *dynamic_cast<testing_dozer::CRecordingControls*>(m_pLoop->GetControls());
    EXPECT_EQ(controls.m_abMasks[3], 5) << "automatics stay engaged";
    // The fault clears and the blade is off grade (and a little off slope) again.
    row.clear(*m_pModule);
    m_plant->SetBlade(kStep, 0.004);
    const DWORD cleared = GetCurrentTickCount();
    Run(6000);
    EXPECT_GT(m_module.DrivesSince(cleared), 0);
    EXPECT_LT(std::fabs(m_plant->Elevation(0.0)), 0.008) << "back on grade, within the deadband";
  }
}

// A frozen sensor is shown as a silent one is: while the engine holds its axis its status slot
// reads what the silent sensor's does and brings the same flashing message; both go once the
// reading moves again.
TEST_F(DozerCANLoopTest, AFrozenSensorShowsTheStatusAndMessageOfASilentOne) {
  CScopedPositionStatusFacts facts;
  facts.Facts().m_bHas3DPositioning = false;
  facts.Facts().m_bIs3DSystem = false;
  struct Row {
    const char* name;
    EDozer dozer;
    int slot;
    CFault silence;
    CFault freeze;
    CFault clear;
  } const rows[] = {
      {"the laser receiver", eDualLift, 8, [](CBusLoopModule& bus) { bus.m_laser.m_bSilent = true; },
       [](CBusLoopModule& bus) { bus.m_bLaserFrozen = true; }, [](CBusLoopModule& bus) { bus.m_bLaserFrozen = false; }},
      {"the sonic tracer", eDualLift, 11, [](CBusLoopModule& bus) { bus.m_sonic.m_bSilent = true; },
       [](CBusLoopModule& bus) { bus.m_bSonicFrozen = true; }, [](CBusLoopModule& bus) { bus.m_bSonicFrozen = false; }},
      {"the kit's receiver", eKit, 8, [](CBusLoopModule& bus) { bus.m_laser.m_bSilent = true; },
       [](CBusLoopModule& bus) { bus.m_bLaserFrozen = true; }, [](CBusLoopModule& bus) { bus.m_bLaserFrozen = false; }},
  };
  const auto status = [this](int slot) { return m_pLoop->GetPositionStatus().GetSensorStatus(slot); };
  const auto message = [this] { return m_pLoop->GetPositionStatus().GetStatusMessageId(); };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    facts.Facts().m_anSource[0] = eGuidanceSourceLaser;
    facts.Facts().m_anSource[1] = row.dozer == eDualLift ? eGuidanceSourceSonic : eGuidanceSourceCrossSlope;
    // What the silent sensor shows, off grade and driving when it falls silent.
    Restart(row.dozer);
    Run(1500);
    m_plant->SetBlade(kStep, 0.0);
    Run(200);
    row.silence(*m_pModule);
    Run(2000);
    const int silentStatus = status(row.slot);
    const int silentMessage = message();
    ASSERT_NE(silentStatus, 1);
    ASSERT_NE(silentMessage, 1);
    // The same sensor frozen instead.
    Restart(row.dozer);
    Run(1500);
    m_plant->SetBlade(kStep, 0.0);
    Run(200);
    ASSERT_TRUE(m_module.AnyValveMoving());
    const int before = message();
    row.freeze(*m_pModule);
    const DWORD fault = GetCurrentTickCount();
    Run(2000);
    // Held a second after the reading stopped changing, give or take the epochs around it.
    EXPECT_EQ(m_module.DrivesSince(fault + 1500), 0);
    EXPECT_EQ(status(row.slot), silentStatus);
    EXPECT_EQ(message(), silentMessage);
    // Live again: the status and the message go, and the loop drives on.
    row.clear(*m_pModule);
    m_plant->SetBlade(kStep, 0.0);
    Run(500);
    EXPECT_EQ(status(row.slot), 1);
    EXPECT_EQ(message(), before);
  }
}

TEST_F(DozerCANLoopTest, AStalledIOThreadStopsTheValvesBeforeTheLoopDrivesAgain) {
  Start(eDualLift);
  Run(1500);
  m_plant->SetBlade(kStep, 0.0);
  Run(200);
  ASSERT_TRUE(m_module.AnyValveMoving());
  m_pModule->Stall(300);
  const DWORD resumed = GetCurrentTickCount();
  Run(100);
  // The first word to each valve after the stall stops it; the loop then takes over again.
  EXPECT_TRUE(m_module.FirstWordsSinceStop(resumed));
  Run(3000);
  EXPECT_LT(WorstError(), 0.005);
}

// The valve calibration of the kit's tilt on the bus loop, reading the blade slope sensor through
// its handler. The sensor's own frames are not part of this build, so its handler never sees the
// device answer: the manager is given the handler as a usable sensor, as a connected one would be.
class CSlopeValvecalDozer : public CGNCManager_Valvecal_Dozer {
 public:
  using CGNCManager_Valvecal_Dozer::CGNCManager_Valvecal_Dozer;
  CGNCValveCalibrationRun::CSensorChoice ChooseSensor() const override {
    CKV755DeviceHandler* slope = m_pDevices ? m_pDevices->Roles().pBladeSlope : nullptr;
    if (!slope) return {};
    return {CGNCValveCalibrationRun::kSlopeIndex, slope};
  }
};

class ValveCalibrationLoopTest : public DozerCANLoopTest {
 public:
  void SetUp() override {
    DozerCANLoopTest::SetUp();
    RegisterAutomaticValveCalibration({}, {});
    m_factory = Factory;
  }
  void TearDown() override {
    DozerCANLoopTest::TearDown();
    SetAutomaticValveCalibrationFactory(nullptr);
  }
  // The loop's manager factory, with the calibrating dozer reading its slope sensor.
  static std::unique_ptr<CGNCManagerFactoryInterface> Factory(int mode) {
    std::unique_ptr<CGNCManagerFactoryInterface> factory = CGNCManagerBase::GetManagerFactory(mode);
    if (dynamic_cast<CManagerFactory<CGNCManager_Valvecal_Dozer>*>(factory.get()))
      factory = std::make_unique<CManagerFactory<CSlopeValvecalDozer>>();
    return factory;
  }
  // The operator starts the calibration of the tilt (mask 1): the I/O manager rebuilds its manager
  // for valve calibration, and the controls go to valve calibration mode for that valve.
  void EnterValveCalibration() {
    m_pLoop->ProcessMessage(std::make_shared<const CUIEvent>(CUIEvent{static_cast<ESimpleUIEvent>(70), 1}));
    auto& controls = *dynamic_cast<testing_dozer::CRecordingControls*>(m_pLoop->GetControls());
    controls.m_nOperatingMode = 3;
    controls.m_bModeValveMask = 1;
    controls.m_nInterlock = 0;
    m_responses.Clear();
  }
  std::shared_ptr<const CRequest> Request() {
    auto request = std::make_shared<const CCANCalibrateValveRequest>(BYTE{1}, 0, 0.3, 1.0);
    Valvecal().ProcessMessage(std::shared_ptr<const CRequest>(request));
    return request;
  }
  CGNCManager_Valvecal_Dozer& Valvecal() {
    return *dynamic_cast<CGNCManager_Valvecal_Dozer*>(m_pLoop->GetGNCManager());
  }
  std::vector<LONG> Answers(const CRequest& request) const {
    std::vector<LONG> codes;
    for (const auto& response : m_responses.All())
      if (response->m_dwRequestId == request.GetId() && response->m_lStatus != 13) codes.push_back(response->m_lStatus);
    return codes;
  }

  CPublishedMessages<CResponse> m_responses;
};

TEST_F(ValveCalibrationLoopTest, WithoutAnAngleSensorTheRequestIsRefusedAndNothingDrives) {
  Start(eDualLift);
  Run(1000);
  EnterValveCalibration();
  ASSERT_NE(dynamic_cast<CGNCManager_Valvecal_Dozer*>(m_pLoop->GetGNCManager()), nullptr);
  const DWORD from = GetCurrentTickCount();
  const auto request = Request();
  Run(3000);
  EXPECT_EQ(Answers(*request), std::vector<LONG>{1});
  EXPECT_EQ(m_module.DrivesSince(from), 0);
}

TEST_F(ValveCalibrationLoopTest, ACalibrationDrivesItsValveAloneAndEachInterruptionStopsIt) {
  using CInterrupt = std::function<void(ValveCalibrationLoopTest&, const std::shared_ptr<const CRequest>&)>;
  struct Row {
    const char* name;
    CInterrupt interrupt;
    LONG answer;     // what the interrupted request is answered
    DWORD answerMs;  // by when
  } rows[] = {
      {"the automatic axes change",
       [](ValveCalibrationLoopTest& t, auto&) {
         t.Valvecal().ProcessMessage(std::make_shared<const CUIEvent>(CUIEvent{static_cast<ESimpleUIEvent>(26), 0}));
       },
       2, 500},
      // The calibration stops its valve at once and waits up to 10 s for the sensor it restores.
      {"the slope sensor falls silent", [](ValveCalibrationLoopTest& t, auto&) { t.m_pModule->m_bSlopeSilent = true; },
       3, 10500},
      {"the slope sensor's readings turn invalid",
       [](ValveCalibrationLoopTest& t, auto&) { t.m_pModule->m_nSlopeStatus = eSensorDataInvalid; }, 3, 10500},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Restart(eKit);
    Run(1000);
    EnterValveCalibration();
    const DWORD from = GetCurrentTickCount();
    const auto request = Request();
    // Until the calibration drives the tilt.
    for (int i = 0; i < 100 && m_module.DrivesSince(from, 2) == 0; ++i) Run(100);
    ASSERT_GT(m_module.DrivesSince(from, 2), 0);
    EXPECT_EQ(m_module.DrivesSince(from, 1), 0);  // never the lift
    row.interrupt(*this, request);
    const DWORD at = GetCurrentTickCount();
    Run(row.answerMs + 500);
    EXPECT_EQ(m_module.DrivesSince(at + 500), 0);
    EXPECT_FALSE(m_module.AnyValveMoving());
    EXPECT_EQ(Answers(*request), std::vector<LONG>{row.answer});
  }
}

TEST_F(ValveCalibrationLoopTest, ASecondRequestAnswersTheFirst2BeforeItDrives) {
  Start(eKit);
  Run(1000);
  EnterValveCalibration();
  const DWORD from = GetCurrentTickCount();
  const auto first = Request();
  for (int i = 0; i < 100 && m_module.DrivesSince(from, 2) == 0; ++i) Run(100);
  ASSERT_GT(m_module.DrivesSince(from, 2), 0);
  // The first stops its valve as it goes: the next word to the tilt stops it.
  const size_t before = m_module.m_vecRecord.size();
  const auto second = Request();
  EXPECT_EQ(Answers(*first), std::vector<LONG>{2});
  ASSERT_GT(m_module.m_vecRecord.size(), before);
  EXPECT_EQ(m_module.m_vecRecord[before].m_nValve, 2);
  EXPECT_EQ(m_module.m_vecRecord[before].m_nDrive, 0);
  Run(2000);
  EXPECT_TRUE(Answers(*second).empty());
  EXPECT_EQ(m_module.DrivesSince(from, 1), 0);
}

// The whole calibration of the kit's tilt on the bus loop, against a tilt valve whose speed
// (rad/s) rises from its dead band to its largest at drive 250. Each of the 13 stored entries per
// direction must give the speed the valve moves at for that drive within 3 % (the stored code's
// step of 0.0001 rad/s is 0.5 % of the slowest speed; the rest is the timing of 50 ms readings in
// a 100 ms control cycle), and the dozer reads the stored tilt table back as the valve's own curve.
// Then the calibrated valve under the engine's commands: a speed the engine commands through the
// calibrated curve, driven through the manager's valve output, moves the tilt at that speed within
// the same 3 %, between the table's entries and in both directions.
TEST_F(ValveCalibrationLoopTest, AFullCalibrationOfTheTiltStoresTheValvesOwnCurveAndItsSpeedsAreMetUnderCommand) {
  Start(eKit);
  GNC::CActuatorRecord lift, tilt;
  for (const auto& [drive, speed] : std::vector<std::pair<double, double>>{
           {60, 0.02}, {150, 0.06}, {250, 0.10}, {-70, -0.025}, {-160, -0.07}, {-250, -0.12}})
    GNC::AddCalibrationPair(tilt, drive, speed);
  GNC::AddCalibrationPair(lift, 100, 0.1);
  m_plant->SetValveDriveCurves(lift, tilt);
  Run(1000);
  EnterValveCalibration();
  const DWORD from = GetCurrentTickCount();
  const auto request = Request();
  for (int i = 0; i < 1800 && Answers(*request).empty(); ++i) Run(1000);
  ASSERT_EQ(Answers(*request), std::vector<LONG>{0}) << "after " << (GetCurrentTickCount() - from) / 1000 << " s";
  EXPECT_EQ(m_module.DrivesSince(from, 1), 0);  // never the lift
  EXPECT_FALSE(m_module.AnyValveMoving());

  CValveCalibrationData record;
  LONG stamp = 0;
  ASSERT_TRUE(m_registry.Registry().GetValveCalibration(1, &record, &stamp));
  ASSERT_EQ(record.GetCount(), 13);
  // A tilt speed is stored as 10,000 x rad/s.
  testing_dozer::ExpectRecordFollowsCurve(record, tilt.m_vecCalibration, 0.0001, 0.03, 0.0);
  GNC::CActuatorRecord read;
  ReadValveChannels(1, true, read);
  ASSERT_EQ(read.m_vecCalibration.size(), 26u);
  for (const auto& [command, speed] : read.m_vecCalibration) {
    const double valve = GNC::testing::SpeedForCommand(tilt.m_vecCalibration, command / GNC::kCommandPerDrive);
    EXPECT_NEAR(speed, valve, 0.03 * std::fabs(valve)) << "command " << command;
  }

  // Back to the control manager, made afresh over the new table: a speed the engine commands
  // through the curve it read, sent out through its valve output.
  m_pLoop->ProcessMessage(std::make_shared<const CUIEvent>(CUIEvent{static_cast<ESimpleUIEvent>(66), 0}));
  Run(500);
  ASSERT_NE(dynamic_cast<CGNCManager_Dozer_2D*>(m_pLoop->GetGNCManager()), nullptr);
  ASSERT_FALSE(Manager().GetValveOutput().GetChannels().empty());
  const GNC::CActuatorRecord& calibrated = Manager().GetBladeSet().m_vecActuators[1];
  ASSERT_EQ(calibrated.m_vecCalibration, read.m_vecCalibration);
  GNC::CActInt_Generic engine(nullptr, 1);
  engine.LoadCalibration(calibrated.m_vecCalibration, 0);
  const double speeds[] = {0.04, 0.09, -0.05, -0.1};
  for (size_t i = 0; i < std::size(speeds); ++i) {
    const double commanded = speeds[i];
    const double command = engine.CommandForVelocity(0, commanded);
    const double before = m_plant->Slope();
    const DWORD start = GetCurrentTickCount();
    // Renewed every control cycle, as the engine does, for one second.
    for (int cycle = 0; cycle < 10; ++cycle) {
      GNC::CActuatorCommandNotification::Publish(GNC::CEngine::kActuatorCommandKey,
                                                 {{calibrated.m_nId, command, true}});
      Run(100);
    }
    const double measured = (m_plant->Slope() - before) / ((GetCurrentTickCount() - start) / 1000.0);
    GNC::CActuatorCommandNotification::Publish(GNC::CEngine::kActuatorCommandKey, {{calibrated.m_nId, 0.0, true}});
    char figures[96];
    std::snprintf(figures, sizeof figures, "commanded %.4f rad/s, measured %.5f rad/s", commanded, measured);
    RecordProperty("tilt speed " + std::to_string(i + 1), figures);
    std::printf("Tilt speed %s\n", figures);
    EXPECT_NEAR(measured, commanded, 0.03 * std::fabs(commanded))
        << "command " << command << ", drive " << m_module.SignedDrive(2);
    Run(500);
  }
  EXPECT_FALSE(m_module.AnyValveMoving());
}

// ---- The operator's side: the cab switch and the program's controls state ----

// The program's side of the loop for the operator: its controls state manager (both valves
// configured and allowed, the dozer's guidance sources), its device-handler services (so each
// handler takes the expectation the machine gives its device, as it does in the program), and a
// device response monitor that hears the connection records the handlers publish, as the main
// window hands them on, and gives the controls state its set of required devices that do not
// answer. The operator engages and disengages with the cab's auto/manual switch.
class CabSwitchLoopTest : public DozerCANLoopTest {
 public:
  // The dual-lift dozer's status slots of its receiver and its tracer, and the receiver's status
  // while it is not benched.
  static constexpr int kLaserSlot = 8;
  static constexpr int kSonicSlot = 11;
  static constexpr int kStatusOK = 1;
  static constexpr int kNotBenched = 59;
  // How far off slope the blade is pushed with each step, so that both valves drive.
  static constexpr double kPushSlope = 0.01;

  CabSwitchLoopTest() {
    m_previousControls = SetControlsStateFactory([] {
      CControlsStateServices services;
      services.configuredValves = [] { return BYTE{5}; };
      services.configAllowsAutos = [] { return true; };
      services.machineType = [] { return 23; };
      services.guidanceSource = [](int side) { return side == 0 ? 3 : 4; };  // laser left, sonic right
      return std::make_unique<CControlsStateManager>(services);
    });
    RegisterMachineHandlerServices(0);
  }
  ~CabSwitchLoopTest() override {
    UnregisterMachineHandlerServices();
    SetControlsStateFactory(m_previousControls);
  }

  // A fresh dual-lift dozer whose devices answer, engaged by the operator.
  void StartEngaged() {
    m_monitor.emplace(m_monitorServices);
    m_nHeard = m_records.Count();
    Restart(eDualLift);
    Go(200);  // the monitor's set reaches the controls state at its next beat
    Switch(true);
    ASSERT_EQ(Active(), 5);
  }
  // The loop for that long; the monitor hears each connection record as it is published.
  void Go(DWORD milliseconds) {
    for (DWORD t = 0; t < milliseconds; t += CIOManagerGNC::kWakePeriodMs) {
      Run(CIOManagerGNC::kWakePeriodMs);
      const auto records = m_records.All();
      for (; m_nHeard < records.size(); ++m_nHeard) m_monitor->OnConnectionInfo(*records[m_nHeard]);
    }
  }
  // The dozer's one auto/manual switch, reported for both sides.
  void Switch(bool automatic) {
    for (BYTE side : {CAutoManualSwitchState::kSideLeft, CAutoManualSwitchState::kSideRight})
      (new CMessage<CAutoManualSwitchState>(std::make_shared<const CAutoManualSwitchState>(
           CAutoManualSwitchState{side, static_cast<BYTE>(automatic ? 1 : 0), GetCurrentTickCount()})))
          ->Publish();
    Go(100);
  }
  // Manual and then automatic again.
  void Reengage() {
    Switch(false);
    Switch(true);
  }
  BYTE Active() { return m_pLoop->GetControls()->GetControlsMask(3); }
  int Status(int slot) const { return m_pLoop->GetPositionStatus().GetSensorStatus(slot); }
  // The operator benches the left receiver with the blade on grade; the handler's answer (-1: none).
  LONG BenchReceiver() {
    m_plant->SetBlade(0.0, 0.0);
    Go(500);
    CPublishedMessages<CResponse> responses;
    auto request = std::make_shared<const CRequest>(LiftRequest::kBenchLeft, 0, 10000);
    Devices().Roles().pLeftLaser->ProcessMessage(std::shared_ptr<const CRequest>(request));
    Go(1000);
    for (const auto& response : responses.All())
      if (response->m_dwRequestId == request->GetId()) return response->m_lStatus;
    return -1;
  }
  // Pushes the blade off grade and off slope every half second for that long: a loop with its
  // sensors drives both valves each time.
  void PushFor(DWORD milliseconds) {
    for (DWORD t = 0; t < milliseconds; t += 500) {
      Go(500);
      m_plant->SetBlade(kStep, kPushSlope);
    }
  }

 private:
  class CMonitorServices final : public CDeviceResponseMonitorDefaults {
   public:
    explicit CMonitorServices(const std::unique_ptr<CIOManagerGNC>& loop) : m_loop(loop) {}
    std::vector<CDeviceConnectionRecord> CollectConnectionRecords() override {
      std::vector<CDeviceHandlerConnectionInfo> infos;
      if (m_loop) m_loop->GetAllDeviceInfo(&infos);
      std::vector<CDeviceConnectionRecord> records;
      for (const CDeviceHandlerConnectionInfo& info : infos) records.push_back(MakeDeviceConnectionRecord(info));
      return records;
    }
    // As the program's relay: applied by the controls state at its next beat.
    void ReportDeviceStatusToControls(const std::set<LONG>& notResponding) override {
      if (CControlsStateInterface* controls = m_loop ? m_loop->GetControls() : nullptr)
        controls->Post([notResponding](CControlsStateInterface& c) { c.DeviceStatusMonitor(notResponding); });
    }
    bool AllowsPopupMessages() override { return false; }

   private:
    const std::unique_ptr<CIOManagerGNC>& m_loop;
  };

  CControlsStateFactory m_previousControls;
  CPublishedMessages<CDeviceHandlerConnectionInfo> m_records;
  size_t m_nHeard = 0;
  CMonitorServices m_monitorServices{m_pLoop};
  std::optional<CDeviceResponseMonitor> m_monitor;
};

// A sensor that falls silent or reads out of range while the loop drives, on the dozer engaged
// through the cab switch. Both valves come to neutral within the engine's watchdog (no fresh
// estimate within kWatchdogLimit, 300 ms) and a control cycle; manual and automatic again while
// the fault lasts is refused and drives nothing. Once the reading is back nothing drives until
// the operator engages again, and then the loop drives and brings the blade back on grade.
// A silence of 6 s outlasts the address checks of a device's stack, so the device is lost: the
// monitor reports it, and its stack finds it again at the next request for every address claim
// (every 10 s), as it keeps asking for a device the machine requires. A receiver that fell
// silent has forgotten its bench (it may have been changed or moved meanwhile): it reads Not
// Benched, and automatics are refused until the operator benches it again.
TEST_F(CabSwitchLoopTest, ASensorBackFromAFaultIsEngagedAgainByTheOperatorAndNothingDrivesBefore) {
  constexpr DWORD kNeutralMs = static_cast<DWORD>(GNC::CEngine::kWatchdogLimit * 1000) + CIOManagerGNC::kWakePeriodMs;
  struct Row {
    const char* name;
    CFault fault;
    CFault clear;
    int slot;
    bool bench;  // the receiver is benched again before automatics are allowed
  } const rows[] = {
      {"the laser receiver falls silent", [](CBusLoopModule& bus) { bus.m_laser.m_bSilent = true; },
       [](CBusLoopModule& bus) { bus.m_laser.m_bSilent = false; }, kLaserSlot, true},
      {"the sonic tracer falls silent", [](CBusLoopModule& bus) { bus.m_sonic.m_bSilent = true; },
       [](CBusLoopModule& bus) { bus.m_sonic.m_bSilent = false; }, kSonicSlot, false},
      {"the receiver sends a strike of 3.1 m", [](CBusLoopModule& bus) { bus.m_wStrikeWord = 63000; },
       [](CBusLoopModule& bus) { bus.m_wStrikeWord = 0; }, kLaserSlot, false},
      {"the receiver sends a strike of 0.22 m", [](CBusLoopModule& bus) { bus.m_wStrikeWord = 34200; },
       [](CBusLoopModule& bus) { bus.m_wStrikeWord = 0; }, kLaserSlot, false},
      {"the receiver sends window A error words", [](CBusLoopModule& bus) { bus.m_wStrikeWord = 65189; },
       [](CBusLoopModule& bus) { bus.m_wStrikeWord = 0; }, kLaserSlot, false},
      {"the receiver sends window B error words", [](CBusLoopModule& bus) { bus.m_wStrikeWord = 65114; },
       [](CBusLoopModule& bus) { bus.m_wStrikeWord = 0; }, kLaserSlot, false},
      {"the tracer sends a distance of 3.5 m", [](CBusLoopModule& bus) { bus.m_dSonicOverride = 3.5; },
       [](CBusLoopModule& bus) { bus.m_dSonicOverride = 0.0; }, kSonicSlot, false},
      {"the tracer sends its error word", [](CBusLoopModule& bus) { bus.m_sonic.m_bErrorWord = true; },
       [](CBusLoopModule& bus) { bus.m_sonic.m_bErrorWord = false; }, kSonicSlot, false},
      {"the tracer reports a measurement fault", [](CBusLoopModule& bus) { bus.m_sonic.m_uFaultBits = 0x02; },
       [](CBusLoopModule& bus) { bus.m_sonic.m_uFaultBits = 0; }, kSonicSlot, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    StartEngaged();
    Go(1500);
    ASSERT_LT(WorstError(), 0.005);
    m_plant->SetBlade(kStep, kPushSlope);
    Go(200);
    ASSERT_NE(m_module.GetDrive(1), 0);
    ASSERT_NE(m_module.GetDrive(2), 0);
    row.fault(*m_pModule);
    const DWORD fault = GetCurrentTickCount();
    PushFor(2000);
    Reengage();
    EXPECT_EQ(Active(), 0) << "refused while the input is bad";
    PushFor(4000);
    for (int valve : {1, 2}) {
      SCOPED_TRACE(valve);
      const DWORD neutral = m_module.StoppedSince(fault, valve) - fault;
      RecordProperty(std::string(row.name) + ", valve " + std::to_string(valve) + ", ms to neutral",
                     static_cast<int>(neutral));
      EXPECT_LE(neutral, kNeutralMs);
      EXPECT_EQ(m_module.DrivesSince(fault + neutral, valve), 0);
      EXPECT_EQ(m_module.GetDrive(valve), 0);
    }
    // The fault clears: the reading comes back (a lost device once its stack finds it again).
    row.clear(*m_pModule);
    const DWORD cleared = GetCurrentTickCount();
    const int back = row.bench ? kNotBenched : kStatusOK;
    for (int i = 0; i < 150 && Status(row.slot) != back; ++i) Go(100);
    ASSERT_EQ(Status(row.slot), back);
    RecordProperty(std::string(row.name) + ", ms until the reading is back",
                   static_cast<int>(GetCurrentTickCount() - cleared));
    if (row.bench) {
      Reengage();
      EXPECT_EQ(Active(), 0) << "refused while the receiver is not benched";
      EXPECT_EQ(BenchReceiver(), eResponseDone);
      EXPECT_EQ(Status(row.slot), kStatusOK);
    }
    PushFor(1000);
    EXPECT_EQ(m_module.DrivesSince(cleared), 0) << "automatics stay off until the operator engages again";
    // The operator engages again.
    Reengage();
    EXPECT_EQ(Active(), 5);
    const DWORD engaged = GetCurrentTickCount();
    m_plant->SetBlade(kStep, 0.004);
    Go(6000);
    EXPECT_GT(m_module.DrivesSince(engaged), 0);
    EXPECT_LT(std::fabs(m_plant->Elevation(0.0)), 0.008) << "back on grade, within the deadband";
  }
}

// Every valve command lost on its way while the loop drives: the blade stops (the module's own
// time-out), and a receiver whose reading stands still while its valve is driven reads as frozen,
// so the engine holds the lift and its slot reads No Data. The commands coming back change
// nothing while the blade stands: engaging again is refused until the reading moves, which the
// operator makes it do by moving the blade by hand; then the operator engages again and the loop
// drives.
TEST_F(CabSwitchLoopTest, AfterTheValveCommandsWereLostTheOperatorMovesTheBladeAndEngagesAgain) {
  StartEngaged();
  Go(1500);
  m_plant->SetBlade(kStep, 0.0);
  Go(200);
  ASSERT_TRUE(m_module.AnyValveMoving());
  m_module.m_bCommandsLost = true;
  PushFor(3000);
  m_module.m_bCommandsLost = false;
  const DWORD restored = GetCurrentTickCount();
  PushFor(2000);
  EXPECT_EQ(m_module.DrivesSince(restored), 0);
  EXPECT_EQ(Status(kLaserSlot), CFrozenFeedbackStatus::kStatusNoData);
  Reengage();
  EXPECT_EQ(Active(), 0) << "refused while the receiver reads frozen";
  PushFor(1000);
  EXPECT_EQ(m_module.DrivesSince(restored), 0);
  // The operator moves the blade by hand: the reading moves.
  m_plant->SetBlade(kStep + 0.01, 0.0);
  Go(500);
  EXPECT_EQ(Status(kLaserSlot), kStatusOK);
  EXPECT_EQ(m_module.DrivesSince(restored), 0);
  Reengage();
  EXPECT_EQ(Active(), 5);
  const DWORD engaged = GetCurrentTickCount();
  Go(6000);
  EXPECT_GT(m_module.DrivesSince(engaged), 0);
  EXPECT_LT(std::fabs(m_plant->Elevation(0.0)), 0.008) << "back on grade, within the deadband";
}

}  // namespace
