// The 2D dozers in a closed loop through the machine-control I/O manager's real epoch: the
// factory makes the manager for the configured sensors, the registered device assembly carries
// its data sinks, the plant's sensors offer their readings to those sinks as their device handlers
// do, and the engine's commands reach a recording valve module whose drives move the plant's
// blade. From a 5 cm step each dozer settles; after each fault nothing drives that should not.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Kelvor/control/GNCManagerDozer2DDualLift.h"
#include "Kelvor/control/GNCManagerDozer2DLiftCrossSlopeKit.h"
#include "Kelvor/control/testing/ClosedLoopBench.h"
#include "Kelvor/control/testing/DozerPlant.h"
#include "NavigationEngineLib/guidance/VerticalGuidanceParameters.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/time/VirtualTick.h"
#include "devices/framework/Request.h"
#include "devices/iomanager/IOManagerModuleInterface.h"
#include "devices/valvetune/AutoTuneRequest.h"
#include "gnc/Engine.h"
#include "gnc/MachineDefinitionBlade.h"
#include "settings/schema/ControlsSection.h"

namespace {

using testing_dozer::CDozerPlant;

constexpr double kStep = 0.05;
constexpr double kSinkSpeed = 0.03;  // m/s

enum EDozer { eDualLift, eKit };

// A vertical guidance record as the program's latest-value store keeps it, stamped now.
void KeepGuidance(std::shared_ptr<const CVerticalGuidanceParameters> guidance) {
  using Latest = KeepLatestMessage::GetLatest<CVerticalGuidanceParameters>;
  std::lock_guard<CCriticalSection> guard(Latest::GetLock());
  Latest::GetRecord().m_pMessage = std::move(guidance);
  Latest::GetRecord().m_dwTick = GetCurrentTickCount();
}

// Public: the fault rows reach into it.
class DozerClosedLoopTest : public ::testing::Test,
                            public testing_dozer::CClosedLoopBench<CGNCManager_Dozer_2D, CDozerPlant> {
 public:
  DozerClosedLoopTest() { m_plant.emplace(m_module); }
  using CClosedLoopBench::Run;  // not the test framework's own
  void SetUp() override {
    RegisterGNCDevices();
    CalibrateAndEngageBothValves();
  }
  void TearDown() override {
    KeepGuidance(nullptr);
    CMessage<CResponse>::SetPublishingSuspended(false);
    StopLoop();
    UnregisterGNCDevices();
  }

  // Starts the loop for the dozer with the blade kStep above grade.
  void Start(EDozer dozer) {
    if (dozer == eDualLift) {
      SetSources(eGuidanceSourceLaser, eGuidanceSourceSonic);
    } else {
      m_registry.Set(ESection::eMachineApplication, regid::MachineApplication::UsingBladeCrossSlopeSensor, true);
      SetSources(eGuidanceSourceLaser, eGuidanceSourceCrossSlope);
    }
    StartPlantLoop([&](CGNCDeviceSinks& sinks, DWORD now) {
      if (dozer == eDualLift) {
        m_plant->AddLiftSensor(sinks.LeftLaser, kLeftInset - kBladeWidth / 2, 100, now);
        m_plant->AddLiftSensor(sinks.RightSonic, kBladeWidth / 2, 50, now);
      } else {
        m_plant->AddLiftSensor(sinks.LeftLaser, 0.0, 100, now);
        m_plant->AddAngleSensor(sinks.BladeSlope, 50, now);
      }
    });
    ASSERT_EQ(Manager().GetBladeSet().m_vecActuators.size(), 2u);
    m_plant->SetBlade(kStep, 0.0);
  }
  // A fresh loop, plant and valve record for the next row.
  void Restart(EDozer dozer) {
    KeepGuidance(nullptr);
    CMessage<CResponse>::SetPublishingSuspended(false);
    WriteDouble(ESection::eDimensions, regid::Dimensions::BladeWidth, kBladeWidth, eLogNever);
    StopLoop();
    m_plant.emplace(m_module);
    Start(dozer);
  }
  void ConfigurationChange(int change) {
    using CChange = CSimpleMessage<EConfigurationChange, unsigned int>;
    Manager().ProcessMessage(std::make_shared<const CChange>(CChange{static_cast<EConfigurationChange>(change), 0}));
  }
  // The largest height error the lift sensors see.
  double WorstError() const {
    return std::max(std::fabs(m_plant->Elevation(kLeftInset - kBladeWidth / 2)), std::fabs(m_plant->Elevation(0)));
  }

  CPublishedMessages<CResponse> m_responses;
};

TEST_F(DozerClosedLoopTest, TheDualLiftDozerSettlesFromAFiveCentimetreStep) {
  Start(eDualLift);
  Run(8000);
  EXPECT_LT(WorstError(), 0.005);
  EXPECT_GT(m_module.DrivesSince(0), 0);
  EXPECT_FALSE(m_module.AnyValveMoving());
}

TEST_F(DozerClosedLoopTest, TheKitDozerSettlesFromAFiveCentimetreStep) {
  Start(eKit);
  Run(8000);
  EXPECT_LT(WorstError(), 0.005);
  EXPECT_LT(std::fabs(m_plant->Slope()), 0.002);
  EXPECT_GT(m_module.DrivesSince(0), 0);
  EXPECT_FALSE(m_module.AnyValveMoving());
}

using CFault = std::function<void(DozerClosedLoopTest&)>;

TEST_F(DozerClosedLoopTest, AfterAFaultNothingDrivesThatShouldNot) {
  struct Row {
    const char* name;
    EDozer dozer;
    CFault fault;
    DWORD graceMs;  // from the fault to the last drive it may still allow
  } rows[] = {
      {"the left receiver falls silent", eDualLift, [](DozerClosedLoopTest& t) { t.m_plant->Lift(0).m_bSilent = true; },
       500},
      {"the receiver reports no strikes", eDualLift,
       [](DozerClosedLoopTest& t) { t.m_plant->Lift(0).m_nStatus = eSensorDataError; }, 500},
      {"the sonic tracer reports no data", eDualLift,
       [](DozerClosedLoopTest& t) { t.m_plant->Lift(1).m_nStatus = eSensorDataInvalid; }, 500},
      {"the kit's receiver falls silent", eKit, [](DozerClosedLoopTest& t) { t.m_plant->Lift(0).m_bSilent = true; },
       500},
      {"stale guidance while the deviation interlock holds", eDualLift,
       [](DozerClosedLoopTest&) {
         // Far beyond the maximum deviation; never renewed, it is stale a second later.
         auto guidance =
             std::make_shared<CVerticalGuidanceParameters>(nullptr, std::make_shared<CMachinePosition>(0), 0);
         guidance->m_dLeftCutFill = guidance->m_dRightCutFill = -0.5;
         KeepGuidance(guidance);
       },
       200},
      {"the blade dimensions turn incomplete", eDualLift,
       [](DozerClosedLoopTest& t) {
         WriteDouble(ESection::eDimensions, regid::Dimensions::BladeWidth, 0.0, eLogNever);
         t.ConfigurationChange(1);
       },
       150},
      {"valve calibration mode mid-drive", eDualLift, [](DozerClosedLoopTest& t) { t.UIEvent(70); }, 100},
      {"the manager is rebuilt mid-drive", eKit, [](DozerClosedLoopTest& t) { t.ConfigurationChange(10); }, 150},
      {"autos off ends an autotune run whose answer is lost", eDualLift,
       [](DozerClosedLoopTest& t) {
         CMessage<CResponse>::SetPublishingSuspended(true);
         auto request = std::make_shared<CAutoTuneRequest>(false);
         request->m_nValveModeBits = 4;
         request->m_left = {0.10, -0.06, 0.0};
         t.Manager().ProcessMessage(std::shared_ptr<const CRequest>(request));
         ASSERT_TRUE(t.Manager().IsAutotuneRunning());
         t.Run(500);
         t.Manager().SetAutoState(0);
         EXPECT_FALSE(t.Manager().IsAutotuneRunning());
         EXPECT_EQ(t.Manager().GetEngine()->GetApplicationParameters().m_bAutotuneMode, 0);
       },
       100},
  };
  WriteDouble(ESection::eControls, regid::Controls::MaximumControlsDeviationA_12May2006, 0.1, eLogNever);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Restart(row.dozer);
    Run(1500);
    ASSERT_LT(WorstError(), 0.005);
    // Off grade again, and the load pushing the blade down: the loop keeps driving, and the fault
    // comes while it does.
    m_plant->SetBlade(kStep, 0.0);
    m_plant->m_dSinkSpeed = kSinkSpeed;
    Run(200);
    ASSERT_TRUE(m_module.AnyValveMoving());
    row.fault(*this);
    const DWORD fault = GetCurrentTickCount();
    Run(3000);
    EXPECT_EQ(m_module.DrivesSince(fault + row.graceMs), 0);
    EXPECT_FALSE(m_module.AnyValveMoving());
  }
}

TEST_F(DozerClosedLoopTest, AStalledIOThreadStopsTheValvesAtTheLateEpochBeforeDrivingAgain) {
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

TEST_F(DozerClosedLoopTest, AnAutotuneRunOnTheBladeMovesItsAxisAloneAndEndsWithNewGains) {
  struct Row {
    const char* name;
    int axis;
    CTuneRange left, right;
    int valve, otherValve;
  } rows[] = {
      {"lift", 4, {0.10, -0.06, 0.0}, {0.10, -0.06, 0.0}, 1, 2},
      {"tilt", 1, {0.10, -0.06, 0.0}, {-0.10, 0.06, 0.0}, 2, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Restart(eDualLift);
    Run(1500);
    m_responses.Clear();
    auto request = std::make_shared<CAutoTuneRequest>(false);
    request->m_nValveModeBits = row.axis;
    request->m_left = row.left;
    request->m_right = row.right;
    const DWORD start = GetCurrentTickCount();
    Manager().ProcessMessage(std::shared_ptr<const CRequest>(request));
    ASSERT_TRUE(Manager().IsAutotuneRunning());
    // The controller steps once per sample set, so a run of seven slews a side takes a few
    // minutes; a state unchanged for 180 s ends it, so it ends well within ten.
    for (DWORD elapsed = 0; elapsed < 600000 && Manager().IsAutotuneRunning(); elapsed += 1000) Run(1000);
    EXPECT_FALSE(Manager().IsAutotuneRunning());
    std::vector<LONG> statuses;
    for (const auto& response : m_responses.All())
      if (response->m_dwRequestId == request->GetId() && response->m_lStatus != 13)
        statuses.push_back(response->m_lStatus);
    EXPECT_EQ(statuses, (std::vector<LONG>{0}));
    EXPECT_GT(m_responses.All().size(), statuses.size());  // progress came first
    // Only the run's axis moved while the run lasted.
    int drives[3] = {0, 0, 0};
    for (const auto& command : m_module.m_vecRecord)
      if (static_cast<int32_t>(command.m_dwTick - start) >= 0 && command.m_nDrive != 0) ++drives[command.m_nValve];
    EXPECT_GT(drives[row.valve], 0);
    EXPECT_EQ(drives[row.otherValve], 0);
    EXPECT_EQ(Manager().GetEngine()->GetApplicationParameters().m_bAutotuneMode, 0);
    // With the new gains the blade comes back to grade.
    m_plant->SetBlade(kStep, 0.0);
    Run(8000);
    EXPECT_LT(WorstError(), 0.005);
  }
}

}  // namespace
