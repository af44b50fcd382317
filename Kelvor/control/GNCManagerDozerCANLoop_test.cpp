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

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Kelvor/control/GNCManagerDozer2D.h"
#include "Kelvor/control/GNCManagerFactory.h"
#include "Kelvor/control/GNCManagerValvecal.h"
#include "Kelvor/control/GNCStoreValveCal.h"
#include "Kelvor/control/testing/ClosedLoopBench.h"
#include "Kelvor/control/testing/DozerBusLoop.h"
#include "Kelvor/control/testing/DozerPlant.h"
#include "Kelvor/control/testing/ValveCalibrationCheck.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/testing/FixedPositionStatusFacts.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/time/VirtualTick.h"
#include "devices/framework/Request.h"
#include "devices/handlers/KV755DeviceHandler.h"
#include "gnc/Engine.h"
#include "gnc/MachineDescription.h"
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
// (rad/s) rises from its dead band to its largest at command 250. Each of the 13 stored entries per
// direction must give the speed the valve moves at for that command within 3 % (the stored code's
// step of 0.0001 rad/s is 0.5 % of the slowest speed; the rest is the timing of 50 ms readings in
// a 100 ms control cycle), and the dozer reads the stored tilt table back as the valve's own curve.
TEST_F(ValveCalibrationLoopTest, AFullCalibrationOfTheTiltStoresTheValvesOwnCurve) {
  Start(eKit);
  GNC::CActuatorRecord lift, tilt;
  for (const auto& [command, speed] : std::vector<std::pair<double, double>>{
           {60, 0.02}, {150, 0.06}, {250, 0.10}, {-70, -0.025}, {-160, -0.07}, {-250, -0.12}})
    GNC::AddCalibrationPair(tilt, command, speed);
  GNC::AddCalibrationPair(lift, 100, 0.1);
  m_plant->SetValves(lift, tilt);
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
    const double valve = GNC::testing::SpeedForCommand(tilt.m_vecCalibration, command / 0.4);
    EXPECT_NEAR(speed, valve, 0.03 * std::fabs(valve)) << "command " << command;
  }
}

}  // namespace
