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
#include <utility>
#include <vector>

#include "Kelvor/control/GNCManagerFactory.h"
#include "Kelvor/control/GNCManagerGrader2DKit.h"
#include "Kelvor/control/GNCManagerValvecal.h"
#include "Kelvor/control/testing/ClosedLoopBench.h"
#include "Kelvor/control/testing/GraderPlant.h"
#include "Kelvor/control/testing/ValveCalibrationCheck.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/time/VirtualTick.h"
#include "devices/framework/Request.h"
#include "devices/iomanager/IOManagerModuleInterface.h"
#include "gnc/Engine.h"
#include "gnc/MachineDescription.h"
#include "gnc/testing/PlantSimulator.h"
#include "gnc/valvecal/CANCalibrateValveRequest.h"
#include "gnc/valvecal/GenericValveCal.h"

namespace {

using testing_grader::CGraderPlant;

constexpr double kStep = 0.05;
constexpr double kSinkSpeed = 0.03;  // m/s

enum EGrader { eTwoLasers, eTwoLasersOnElectricMasts, eKitOnSonic };

class GraderClosedLoopTest : public ::testing::Test,
                             public testing_dozer::CClosedLoopBench<CGNCManager_Grader_2D, CGraderPlant> {
 public:
  GraderClosedLoopTest() : CClosedLoopBench(24) {}
  using CClosedLoopBench::Run;  // not the test framework's own
  void SetUp() override {
    testing_grader::MeasureGrader(m_registry);
    RegisterGNCDevices();
    CalibrateAndEngageBothValves();
  }
  void TearDown() override {
    StopLoop();
    UnregisterGNCDevices();
  }

  void Start(EGrader grader) {
    StopLoop();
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
    StartPlantLoop([&](CGNCDeviceSinks& sinks, DWORD now) {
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
    });
    m_plant->SetBlade(kStep, kStep);
  }
  // Calibrates the lift of the mask through the program's settings, that lift moving as the
  // curve says and the other at one fixed speed, which must never be driven.
  void CalibrateLift(BYTE mask);
  double WorstError() const {
    return std::max(std::fabs(m_plant->Elevation(kLeftInset - kBladeWidth / 2)),
                    std::fabs(m_plant->Elevation(kBladeWidth / 2 - kRightInset)));
  }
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

// The whole calibration of one lift (mask 4 the left, 1 the right) on the grader plant, read
// through the blade slope sensor with the pivot distance as the lever: each of the 13 stored
// entries per direction must give the cylinder speed (mm/s) the valve moves at for that command
// within 3 % and half the stored code's step of 1 mm/s. Raising the left cylinder lowers the
// slope, raising the right one raises it.
class CSlopeValvecalGrader : public CGNCManager_Valvecal_Grader {
 public:
  using CGNCManager_Valvecal_Grader::CGNCManager_Valvecal_Grader;
  // The plant's slope reaches the sensor's sink without a handler to put into calibration mode.
  CGNCValveCalibrationRun::CSensorChoice ChooseSensor() const override {
    return {CGNCValveCalibrationRun::kSlopeIndex, nullptr};
  }
};

void GraderClosedLoopTest::CalibrateLift(BYTE mask) {
  const testing_dozer::CLiftTiltFacts facts(false);  // two lift valves
  RegisterAutomaticValveCalibration({}, {});
  StopLoop();
  m_plant.emplace(m_module, testing_grader::kValvePivotDistance);
  m_registry.Set(ESection::eMachineApplication, regid::MachineApplication::UsingBladeCrossSlopeSensor, true);
  SetSources(eGuidanceSourceSonic, eGuidanceSourceCrossSlope);
  StartLoop([](int mode) -> std::unique_ptr<CGNCManagerFactoryInterface> {
    std::unique_ptr<CGNCManagerFactoryInterface> factory = CGNCManagerBase::GetManagerFactory(mode);
    if (dynamic_cast<CManagerFactory<CGNCManager_Valvecal_Grader>*>(factory.get()))
      factory = std::make_unique<CManagerFactory<CSlopeValvecalGrader>>();
    return factory;
  });
  ASSERT_FALSE(HasFatalFailure());
  GNC::CActuatorRecord calibrated, other;  // m/s
  for (const auto& [command, speed] : std::vector<std::pair<double, double>>{
           {60, 0.01}, {150, 0.04}, {250, 0.08}, {-70, -0.012}, {-160, -0.05}, {-250, -0.09}})
    GNC::AddCalibrationPair(calibrated, command, speed);
  GNC::AddCalibrationPair(other, 100, 0.1);
  const bool left = mask == 4;
  m_plant->SetValveDriveCurves(left ? calibrated : other, left ? other : calibrated);
  m_plant->SetBlade(0.0, 0.0);
  m_pModule = std::make_unique<CLoopModule>(m_clock, *m_plant, *m_pLoop);
  Run(1000);
  using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
  m_pLoop->ProcessMessage(std::make_shared<const CUIEvent>(CUIEvent{static_cast<ESimpleUIEvent>(70), mask}));
  auto* valvecal = dynamic_cast<CSlopeValvecalGrader*>(m_pLoop->GetGNCManager());
  ASSERT_NE(valvecal, nullptr);
  m_plant->AddAngleSensor(Devices().Sinks().BladeSlope, 50, GetCurrentTickCount());
  auto& controls = *dynamic_cast<testing_dozer::CRecordingControls*>(m_pLoop->GetControls());
  controls.m_nOperatingMode = 3;
  controls.m_bModeValveMask = mask;
  controls.m_nInterlock = 0;
  CPublishedMessages<CResponse> responses;
  const DWORD from = GetCurrentTickCount();
  // A travel of 0.1 rad keeps the slope's rate within 1 % of the cylinder's speed over the lever.
  auto request = std::make_shared<const CCANCalibrateValveRequest>(mask, 0, 0.1, testing_grader::kValvePivotDistance);
  valvecal->ProcessMessage(std::shared_ptr<const CRequest>(request));
  std::vector<LONG> answers;
  for (int i = 0; i < 1800 && answers.empty(); ++i) {
    Run(1000);
    for (const auto& response : responses.All())
      if (response->m_dwRequestId == request->GetId() && response->m_lStatus != 13)
        answers.push_back(response->m_lStatus);
  }
  SetAutomaticValveCalibrationFactory(nullptr);
  ASSERT_EQ(answers, std::vector<LONG>{0}) << "after " << (GetCurrentTickCount() - from) / 1000 << " s";
  // The module's valve 1 is the left lift, 2 the right.
  EXPECT_EQ(m_module.DrivesSince(from, left ? 2 : 1), 0) << "never the other lift";
  EXPECT_FALSE(m_module.AnyValveMoving());

  CValveCalibrationData record;
  LONG stamp = 0;
  ASSERT_TRUE(m_registry.Registry().GetValveCalibration(mask, &record, &stamp));
  ASSERT_EQ(record.GetCount(), 13);
  testing_dozer::ExpectRecordFollowsCurve(record, calibrated.m_vecCalibration, 0.001, 0.03, 0.0005);  // mm/s
}

TEST_F(GraderClosedLoopTest, AFullCalibrationOfTheRightLiftStoresTheValvesOwnCurve) { CalibrateLift(1); }

TEST_F(GraderClosedLoopTest, AFullCalibrationOfTheLeftLiftStoresTheValvesOwnCurve) { CalibrateLift(4); }

}  // namespace
