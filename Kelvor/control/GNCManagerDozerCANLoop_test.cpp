// The 2D dozers in a closed loop from CAN frames: a laser receiver and a sonic tracer emulated on
// the machine-control I/O manager's bus, the device handlers the device assembly makes for them,
// the manager the factory selects and the I/O manager's real epoch. Every frame the display sends
// reaches the emulated devices and their broadcasts come back through the I/O manager's receive
// path. The blade moves on what a recording valve module was last given. The blade slope sensor's
// own frames are not part of this build, so the kit's slope enters at its handler's data output.
// From a 5 cm step each dozer settles; after each bus-side fault nothing drives that should not.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "Kelvor/control/GNCManagerDozer2D.h"
#include "Kelvor/control/testing/DozerBusLoop.h"
#include "Kelvor/control/testing/DozerManagerBench.h"
#include "Kelvor/control/testing/DozerPlant.h"
#include "SharedLib/time/VirtualTick.h"
#include "gnc/Engine.h"

namespace {

using testing_dozer::CBusLoopModule;
using testing_dozer::CDozerManagerBench;
using testing_dozer::CDozerPlant;
using testing_dozer::CRecordingValveModule;
using testing_dozer::EDozer;
using testing_dozer::eDualLift;
using testing_dozer::eKit;

constexpr double kStep = 0.05;

class DozerCANLoopTest : public ::testing::Test, public CDozerManagerBench {
 public:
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
    m_pLoop = std::make_unique<CIOManagerGNC>(m_pPort, false, 64,
                                              [](int mode) { return CGNCManagerBase::GetManagerFactory(mode); });
    m_pLoop->Start();
    auto* manager = dynamic_cast<CGNCManager_Dozer_2D*>(m_pLoop->GetGNCManager());
    ASSERT_NE(manager, nullptr);
    dynamic_cast<testing_dozer::CRecordingControls*>(m_pLoop->GetControls())->Allow(5, 5);
    UIEvent(26);
    ASSERT_NE(manager->GetEngine(), nullptr);
    ASSERT_TRUE(manager->GetEngine()->IsInitialised());
    const auto& actuators = manager->GetBladeSet().m_vecActuators;
    ASSERT_EQ(actuators.size(), 2u);
    m_plant->SetValves(actuators[0], actuators[1]);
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
    if (m_pLoop) m_pLoop->Stop();
    m_pLoop.reset();
    m_pModule.reset();
    m_module.m_vecRecord.clear();
    m_plant.emplace(m_module);
    Start(dozer);
  }
  void UIEvent(int event) {
    using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
    Manager().ProcessMessage(std::make_shared<const CUIEvent>(CUIEvent{static_cast<ESimpleUIEvent>(event), 0}));
  }
  CGNCDevices& Devices() { return *dynamic_cast<CGNCDevices*>(m_pLoop->GetDeviceManager()); }
  CGNCManager_Dozer_2D& Manager() { return *dynamic_cast<CGNCManager_Dozer_2D*>(m_pLoop->GetGNCManager()); }
  void Run(DWORD milliseconds) {
    for (DWORD t = 0; t < milliseconds; t += CIOManagerGNC::kWakePeriodMs) m_pLoop->RunEpoch(*m_pModule);
  }
  double WorstError() const {
    return std::max(std::fabs(m_plant->Elevation(kLeftInset - kBladeWidth / 2)),
                    std::fabs(m_plant->Elevation(kBladeWidth / 2)));
  }

  CRecordingValveModule m_module;
  std::optional<CDozerPlant> m_plant{std::in_place, m_module};
  std::unique_ptr<CIOManagerGNC> m_pLoop;
  std::unique_ptr<CBusLoopModule> m_pModule;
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

}  // namespace
