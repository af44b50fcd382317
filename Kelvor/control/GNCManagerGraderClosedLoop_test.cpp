// The 2D graders in a closed loop through the machine-control I/O manager's real epoch: the
// factory makes the manager for the configured sensors, the registered device assembly carries
// its data sinks, the plant's sensors offer their readings to those sinks, and the engine's
// commands reach a recording valve module whose drives move the plant's cylinders. From a 5 cm
// step the grader settles; after each fault nothing drives that should not.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Kelvor/control/GNCManagerGrader2DKit.h"
#include "Kelvor/control/testing/DozerManagerBench.h"
#include "Kelvor/control/testing/GraderPlant.h"
#include "Kelvor/control/testing/PlantLoopModule.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/time/VirtualTick.h"
#include "devices/iomanager/IOManagerModuleInterface.h"
#include "gnc/Engine.h"

namespace {

using testing_dozer::CDozerManagerBench;
using testing_dozer::CRecordingValveModule;
using testing_grader::CGraderPlant;
using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;

constexpr double kStep = 0.05;
constexpr double kSinkSpeed = 0.03;  // m/s

using CLoopModule = testing_dozer::CPlantLoopModule<CGraderPlant>;

enum EGrader { eTwoLasers, eTwoLasersOnElectricMasts, eKitOnSonic };

class GraderClosedLoopTest : public ::testing::Test, public CDozerManagerBench {
 public:
  GraderClosedLoopTest() : CDozerManagerBench(24) {}
  void SetUp() override {
    testing_grader::MeasureGrader(m_registry);
    RegisterGNCDevices();
    CalibrateAndEngageBothValves();
  }
  void TearDown() override {
    if (m_pLoop) m_pLoop->Stop();
    m_pLoop.reset();
    UnregisterGNCDevices();
  }

  void Start(EGrader grader) {
    if (m_pLoop) m_pLoop->Stop();
    m_pLoop.reset();
    m_pModule.reset();
    m_module.m_vecRecord.clear();
    m_plant.emplace(m_module, testing_grader::kValvePivotDistance);
    // The receivers on UW755 electric masts (1) or on fixed masts (2).
    const BYTE mast = grader == eTwoLasersOnElectricMasts ? 1 : 2;
    m_registry.SetByte(ESection::eDimensions, regid::Dimensions::CurrentLeftMastType, mast);
    m_registry.SetByte(ESection::eDimensions, regid::Dimensions::CurrentRightMastType, mast);
    if (grader != eKitOnSonic) {
      SetSources(eGuidanceSourceLaser, eGuidanceSourceLaser);
    } else {
      m_registry.Set(ESection::eMachineApplication, regid::MachineApplication::UsingBladeCrossSlopeSensor, true);
      SetSources(eGuidanceSourceSonic, eGuidanceSourceCrossSlope);
    }
    m_pLoop = std::make_unique<CIOManagerGNC>(m_pPort, false, 64,
                                              [](int mode) { return CGNCManagerBase::GetManagerFactory(mode); });
    m_pLoop->Start();
    auto* manager = dynamic_cast<CGNCManager_Grader_2D*>(m_pLoop->GetGNCManager());
    ASSERT_NE(manager, nullptr);
    dynamic_cast<testing_dozer::CRecordingControls*>(m_pLoop->GetControls())->Allow(5, 5);
    UIEvent(26);
    ASSERT_NE(manager->GetEngine(), nullptr);
    ASSERT_TRUE(manager->GetEngine()->IsInitialised());
    const auto& actuators = manager->GetBladeSet().m_vecActuators;
    ASSERT_GE(actuators.size(), 2u);
    m_plant->SetValves(actuators[0], actuators[1]);
    CGNCDeviceSinks& sinks = Devices().Sinks();
    const DWORD now = GetCurrentTickCount();
    if (grader != eKitOnSonic) {
      m_plant->AddLiftSensor(sinks.LeftLaser, kLeftInset - kBladeWidth / 2, 100, now);
      m_plant->AddLiftSensor(sinks.RightLaser, kBladeWidth / 2 - kRightInset, 100, now);
    }
    if (grader == eTwoLasersOnElectricMasts) {
      m_plant->AddMast(sinks.LeftEM, 100, now);
      m_plant->AddMast(sinks.RightEM, 100, now);
    } else if (grader == eKitOnSonic) {
      m_plant->AddLiftSensor(sinks.LeftSonic, -kBladeWidth / 2, 50, now);
      m_plant->AddAngleSensor(sinks.BladeSlope, 50, now);
    }
    m_plant->SetBlade(kStep, kStep);
    m_pModule = std::make_unique<CLoopModule>(m_clock, *m_plant, *m_pLoop);
  }
  void UIEvent(int event) {
    Manager().ProcessMessage(std::make_shared<const CUIEvent>(CUIEvent{static_cast<ESimpleUIEvent>(event), 0}));
  }
  CGNCDevices& Devices() { return *dynamic_cast<CGNCDevices*>(m_pLoop->GetDeviceManager()); }
  CGNCManager_Grader_2D& Manager() { return *dynamic_cast<CGNCManager_Grader_2D*>(m_pLoop->GetGNCManager()); }
  void Run(DWORD milliseconds) {
    for (DWORD t = 0; t < milliseconds; t += CIOManagerGNC::kWakePeriodMs) m_pLoop->RunEpoch(*m_pModule);
  }
  double WorstError() const {
    return std::max(std::fabs(m_plant->Elevation(kLeftInset - kBladeWidth / 2)),
                    std::fabs(m_plant->Elevation(kBladeWidth / 2 - kRightInset)));
  }

  CRecordingValveModule m_module;
  std::optional<CGraderPlant> m_plant;
  std::unique_ptr<CIOManagerGNC> m_pLoop;
  std::unique_ptr<CLoopModule> m_pModule;
};

TEST_F(GraderClosedLoopTest, EachGraderSettlesFromAFiveCentimetreStep) {
  for (EGrader grader : {eTwoLasers, eTwoLasersOnElectricMasts, eKitOnSonic}) {
    SCOPED_TRACE(grader == eTwoLasers                  ? "two lasers"
                 : grader == eTwoLasersOnElectricMasts ? "two lasers on electric masts"
                                                       : "kit with lift on sonic");
    Start(grader);
    Run(8000);
    EXPECT_LT(WorstError(), 0.005);
    EXPECT_LT(std::fabs(m_plant->Slope()), 0.002);
    EXPECT_GT(m_module.DrivesSince(0), 0);
    EXPECT_FALSE(m_module.AnyValveMoving());
  }
}

TEST_F(GraderClosedLoopTest, AfterAFaultNothingDrivesThatShouldNot) {
  using CFault = std::function<void(GraderClosedLoopTest&)>;
  struct Row {
    const char* name;
    EGrader grader;
    CFault fault;
    std::vector<int> stillValves;  // the valves the fault must stop; the others may go on steering
  } rows[] = {
      {"the left receiver falls silent",
       eTwoLasers,
       [](GraderClosedLoopTest& t) { t.m_plant->Lift(0).m_bSilent = true; },
       {1}},
      {"the right receiver reports no strikes",
       eTwoLasers,
       [](GraderClosedLoopTest& t) { t.m_plant->Lift(1).m_nStatus = eSensorDataError; },
       {2}},
      {"the kit's sonic tracer drops out while its lift is in auto",
       eKitOnSonic,
       [](GraderClosedLoopTest& t) { t.m_plant->Lift(0).m_nStatus = eSensorDataError; },
       {1}},
      {"the kit's sonic tracer falls silent",
       eKitOnSonic,
       [](GraderClosedLoopTest& t) { t.m_plant->Lift(0).m_bSilent = true; },
       {1}},
      {"automatics off", eTwoLasers, [](GraderClosedLoopTest& t) { t.Manager().SetAutoState(0); }, {1, 2}},
      {"the left electric mast stops reporting ready",
       eTwoLasersOnElectricMasts,
       [](GraderClosedLoopTest& t) { t.m_plant->Mast(0).m_nStatus = eSensorDataInvalid; },
       {1}},
  };
  constexpr DWORD kGraceMs = 500;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Start(row.grader);
    Run(1500);
    // Off grade again, and the load pushing the blade down: the loop keeps driving, and the fault
    // comes while it does.
    m_plant->SetBlade(kStep, kStep);
    m_plant->m_dSinkSpeed = kSinkSpeed;
    Run(200);
    ASSERT_TRUE(m_module.AnyValveMoving());
    row.fault(*this);
    const DWORD fault = GetCurrentTickCount();
    Run(3000);
    for (int valve : row.stillValves) {
      SCOPED_TRACE(valve);
      for (const auto& command : m_module.m_vecRecord) {
        if (static_cast<int32_t>(command.m_dwTick - (fault + kGraceMs)) >= 0 && command.m_nValve == valve) {
          EXPECT_EQ(command.m_nDrive, 0);
        }
      }
      EXPECT_EQ(m_module.GetDrive(valve), 0);
    }
  }
}

TEST_F(GraderClosedLoopTest, ALiftWhoseMastIsNotReadyNeverDrives) {
  Start(eTwoLasersOnElectricMasts);
  m_plant->Mast(0).m_nStatus = eSensorDataInvalid;
  ASSERT_NE(Manager().GetClassName().find("DualLaser_EM"), std::string::npos) << Manager().GetClassName();
  Run(3000);
  for (const auto& command : m_module.m_vecRecord) EXPECT_FALSE(command.m_nValve == 1 && command.m_nDrive != 0);
}

}  // namespace
