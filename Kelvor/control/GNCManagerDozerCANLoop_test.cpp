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

#include "Kelvor/control/GNCDeviceFacts.h"
#include "Kelvor/control/GNCManagerDozer2D.h"
#include "Kelvor/control/testing/DozerManagerBench.h"
#include "Kelvor/control/testing/DozerPlant.h"
#include "SharedLib/time/VirtualTick.h"
#include "devices/handlers/KV755DeviceHandler.h"
#include "devices/iomanager/IOManagerModuleInterface.h"
#include "devices/testing/EmulatedLaserReceiver.h"
#include "devices/testing/EmulatedZB755.h"
#include "devices/testing/SimulatedJ1939Sensor.h"
#include "gnc/Engine.h"
#include "settings/DeviceSet.h"
#include "settings/AppSettings.h"
#include "settings/KeyID.h"

namespace {

using testing_dozer::CDozerManagerBench;
using testing_dozer::CDozerPlant;
using testing_dozer::CRecordingValveModule;

constexpr double kStep = 0.05;
constexpr DWORD kBusEpochMs = 10;
// The sonic tracer's distance to the surface with the blade on grade.
constexpr double kSonicOnGrade = 0.40;

enum EDozer { eDualLift, eKit };

// The left laser receiver (function instance 1), the right ZB755 (instance 1) and the blade slope
// sensor, as the machine's device list gives them.
CDeviceSet DeviceRecords(EDozer dozer) {
  if (dozer == eDualLift) return CDeviceSet{{32, 7, -1, 95}, {28, 27, -1, 95}};
  return CDeviceSet{{32, 7, -1, 95}, {12, 15, -1, 95}};
}

// What the I/O manager thread's waits serve: each millisecond the blade moves and the valve
// module's time-outs run; each 10 ms the emulated devices see what the display sent, read the
// blade and put their broadcasts on the bus, which the I/O manager receives and routes.
class CBusLoopModule final : public CIOManagerModuleInterface {
 public:
  CBusLoopModule(CDozerManagerBench& bench, CDozerPlant& plant, CIOManagerGNC& loop)
      : m_bench(bench), m_plant(plant), m_loop(loop) {}
  void WaitForEvents(DWORD milliseconds) override {
    for (DWORD i = 0; i < milliseconds; ++i) {
      m_bench.m_clock.Advance(1);
      const DWORD now = GetCurrentTickCount();
      m_plant.Step(now);
      if (now % kBusEpochMs == 0) BusEpoch(now);
      if (m_pSlope && now % 50 == 0 && !m_bSlopeSilent) {
        CTypicalSensorData reading(7, m_plant.Slope(), 0, 0);
        reading.SetTimeStamp(now);
        m_pSlope->Deliver(reading);
      }
      if (auto* queue = dynamic_cast<CQueuedMessageHandler*>(m_loop.GetGNCManager()))
        CDozerManagerBench::Drain(*queue);
    }
  }
  bool IsActive() override { return true; }
  // The thread does nothing for that long; the blade keeps moving on what the valves were given.
  void Stall(DWORD milliseconds) {
    for (DWORD i = 0; i < milliseconds; ++i) {
      m_bench.m_clock.Advance(1);
      m_plant.StepValvesOnly();
    }
  }

  testing_can::CEmulatedLaserReceiver m_laser{
      0x91, testing_can::MakeJ1939Name(139, 3, 0, 0, 129, 1, 0, 9) | 1ULL << 63, 6};
  testing_can::CEmulatedZB755 m_sonic{0x92, 1};
  bool m_bSonic = false;
  uint16_t m_wStrikeWord = 0;  // a word the receiver sends in place of its strikes (0: none)
  CKV755DeviceHandler* m_pSlope = nullptr;
  bool m_bSlopeSilent = false;

 private:
  void BusEpoch(DWORD now) {
    // The laser's strike word is the blade's height at its mast, the sonic tracer's distance
    // grows as the blade rises.
    m_laser.SetStrike(m_plant.Elevation(CDozerManagerBench::kLeftInset - CDozerManagerBench::kBladeWidth / 2),
                      m_plant.Elevation(0.0));
    if (m_wStrikeWord != 0) m_laser.m_wStrike = m_wStrikeWord;
    m_sonic.m_dDistance = kSonicOnGrade + m_plant.Elevation(CDozerManagerBench::kBladeWidth / 2);
    const std::vector<CCANFrame> sent = m_bench.m_pPort->TakeSent();
    std::vector<testing_can::CEmulatedCrelvaneDevice*> devices{&m_laser};
    if (m_bSonic) devices.push_back(&m_sonic);
    for (testing_can::CEmulatedCrelvaneDevice* device : devices) {
      for (const CCANFrame& frame : sent) device->OnDisplayFrame(frame);
      device->Periodic(now);
    }
    for (testing_can::CEmulatedCrelvaneDevice* device : devices)
      for (CCANFrame frame : device->TakeOutgoing()) {
        frame.time = now;
        m_loop.OnFrameReceived(frame);
      }
  }

  CDozerManagerBench& m_bench;
  CDozerPlant& m_plant;
  CIOManagerGNC& m_loop;
};

class DozerCANLoopTest : public ::testing::Test, public CDozerManagerBench {
 public:
  void SetUp() override {
    PutValveTable(4);
    PutValveTable(1);
    m_controlsFactory.m_abStart[0] = 5;
    m_controlsFactory.m_abStart[1] = 5;
  }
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
    // Both sensors were benched on grade before this run: the tracer gets its saved bench back.
    SetSetting<double>("Operation.VGSettings.General.LeftLaserReferenceOffset", 0.0);
    SetSetting<int>("Operation.VGSettings.General.LastSeenSonicTypeRight", 2);
    SetSetting<double>("Operation.VGSettings.General.RightSonicBenchSetpoint", kSonicOnGrade);
    SetGNCDeviceManagerFactory([dozer](CJ1939_ControlBoxHandlerStack& stack, CIOManagerGNC& manager,
                                       CGNCDeviceHandlerList& handlers) -> std::unique_ptr<CGNCDeviceManager> {
      CGNCDeviceFacts facts = ReadGNCDeviceFacts();
      facts.m_config.m_requirement = [](int) { return 2; };
      facts.m_pSwitchInputs = std::make_shared<CFixedSwitchInputs>(false);
      return std::make_unique<CGNCDevices>(stack, manager, handlers, DeviceRecords(dozer), facts);
    });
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
  template <class T>
  static void SetSetting(const char* name, T value) {
    store::CKeyID<T> key;
    ASSERT_TRUE(key.Find(store::GetAppSettings(), name)) << name;
    key.SetValue(value, nullptr);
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
    DWORD graceMs;  // from the fault to the last drive it may still allow
    int stillValves = 3;  // bits 1 << (valve - 1) of the valves that must not drive after it
  } const rows[] = {
      {"the laser receiver falls silent", eDualLift, [](CBusLoopModule& bus) { bus.m_laser.m_bSilent = true; }, 500},
      {"the sonic tracer falls silent", eDualLift, [](CBusLoopModule& bus) { bus.m_sonic.m_bSilent = true; }, 500},
      {"the receiver sends window A error words", eDualLift, [](CBusLoopModule& bus) { bus.m_wStrikeWord = 65189; },
       500},
      {"the receiver sends window B error words", eDualLift, [](CBusLoopModule& bus) { bus.m_wStrikeWord = 65114; },
       500},
      {"the tracer sends its error word", eDualLift, [](CBusLoopModule& bus) { bus.m_sonic.m_bErrorWord = true; },
       500},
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
