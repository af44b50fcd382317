// Autotune runs on the plant simulator: the dozer definition builds the autotuning controller for
// the request, the valves move the simulated blade after a latency and the sensors sample it on
// the test clock. A run through both sides ends with new gains; each way a run can fail ends with
// the valves stopped and the gains, deadband and master gain the run started from.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "gnc/AutotuneRequests.h"
#include "gnc/Controller2DAutotune.h"
#include "gnc/Engine.h"
#include "gnc/MachineDefinitionBlade.h"
#include "gnc/Notifications.h"
#include "gnc/testing/PlantSimulator.h"

namespace GNC {
namespace {

using testing::CPlantSimulator;

constexpr const char* kLiftMaster = "Test.Autotune.LiftMaster";
constexpr const char* kTiltMaster = "Test.Autotune.TiltMaster";
constexpr double kSavedMaster = 0.8;

CActuatorRecord Valve(int kind, double x) {
  CActuatorRecord valve{NextIdentifier(), kind, {x, 0.0, 0.0}, {}};
  // Speeds in metres (lift) or radians (tilt) per second.
  for (const auto& [command, speed] : std::vector<std::pair<double, double>>{{60, 0.005}, {150, 0.05}, {250, 0.15}}) {
    AddCalibrationPair(valve, command, speed);
    AddCalibrationPair(valve, -command, -speed);
  }
  return valve;
}

CSensorRecord Sensor(int kind, double x) { return {NextIdentifier(), kind, {x, 0.0, 0.0}, {0.0, 0.0, 1.0}}; }

enum EMachine {
  eLaserAndSlope,  // one laser receiver and a slope sensor: the lift channel is tuned
  eDualLaser,      // a laser receiver at each end: the slope channel is tuned
};

class ClosedLoopAutotuneTest : public ::testing::Test {
 public:
  ClosedLoopAutotuneTest() {
    for (const char* name : {kLiftMaster, kTiltMaster}) {
      store::CKeyID<double> key;
      key.Initialise(store::GetAppSettings(), name,
                     store::MakeKeyAttributes(kSavedMaster, 0.0, 10.0, kNoValue, kNoValue));
      key.SetValue(kSavedMaster, nullptr);
    }
    m_parameters.m_strMasterGainKeys[0] = kLiftMaster;
    m_parameters.m_strMasterGainKeys[1] = kTiltMaster;
    m_parameters.m_bAutotuneMode = 1;
    m_parameters.m_dAutotuneLower = -0.1;
    m_parameters.m_dAutotuneUpper = 0.1;
  }

  void Build(EMachine machine) {
    m_eMachine = machine;
    m_pDefinition = std::make_unique<CMachineDefinitionBladeDozer>();
    CImplementRecord blade(1);
    std::vector<std::pair<CSensorRecord, double>> sensors;  // with their rates
    if (machine == eLaserAndSlope) {
      sensors = {{Sensor(eSensorLaserMast, 0.0), 10.0}, {Sensor(eSensorAngle, 0.0), 20.0}};
      CAutotuneRequests::Set(CAutotuneRequests::kRunKey, CAutotuneRequests::kTuneChannel0);
    } else {
      sensors = {{Sensor(eSensorLaserMast, -1.5), 10.0}, {Sensor(eSensorLaserMast, 1.5), 10.0}};
      CAutotuneRequests::Set(CAutotuneRequests::kRunKey, CAutotuneRequests::kTuneChannel1);
      // The strike is a slope: a band of +-0.1 m at the end of the blade.
      m_parameters.m_dAutotuneLower = -0.1 / 1.5;
      m_parameters.m_dAutotuneUpper = 0.1 / 1.5;
    }
    blade.m_vecActuators = {Valve(eActuatorLift, 0.0), Valve(eActuatorTilt, 1.0)};
    for (const auto& [sensor, rate] : sensors) blade.m_vecSensors.push_back(sensor);
    m_pDefinition->m_dBladeWidth = 3.6;
    AddOrReplaceImplement(m_pDefinition->m_vecImplements, blade);
    m_pEngine = std::make_unique<CEngine>(0.05, 400.0, m_pTime,
                                          [this](int, const std::string& text) { m_vecLog.push_back(text); });
    m_pPlant = std::make_unique<CPlantSimulator>(*m_pTime, *m_pEngine);
    for (const auto& [sensor, rate] : sensors) m_pPlant->AddSensor(sensor, rate);
    for (const CActuatorRecord& valve : blade.m_vecActuators) m_pPlant->AddValve(valve);
    ASSERT_TRUE(m_pEngine->Initialise(*m_pDefinition, m_parameters));
    ASSERT_NE(Controller(), nullptr);
    m_savedGains = Controller()->GetChannelController(TunedChannel()).GetGains();
    m_dSavedDeadband = Controller()->GetChannelController(TunedChannel()).GetDeadbandCentreToBoundary();
    // Only the tuned axis is in automatic, as the managers arrange for a run.
    ActuatorActivationNotification::Publish(kActuatorActivationKey, {1u << TunedChannel()});
  }

  void TearDown() override {
    ActuatorActivationNotification::Publish(kActuatorActivationKey, {0});
    m_pEngine.reset();
    m_pPlant.reset();
    CAutotuneRequests::Remove(CAutotuneRequests::kRunKey);
  }

  size_t TunedChannel() const { return m_eMachine == eLaserAndSlope ? 0 : 1; }
  const CCTL_2D_Autotune* Controller() const {
    return m_pEngine ? dynamic_cast<const CCTL_2D_Autotune*>(m_pEngine->GetPipeline().m_pCTL.get()) : nullptr;
  }
  double MasterGain(size_t channel) const {
    store::CKeyID<double> key;
    key.Find(store::GetAppSettings(), channel == 0 ? kLiftMaster : kTiltMaster);
    return key.GetValue();
  }
  int ProcedureState() const { return Controller()->GetProcedure()->GetState(); }
  // Runs the loop until the run ends or the time is up; true when it ended.
  bool RunUntilEnded(double seconds) {
    for (double t = 0.0; t < seconds; t += 0.1) {
      m_pPlant->Run(0.1);
      if (!m_vecProgress.empty() && m_vecProgress.back().m_nState != CAutotuneProgress::eInProgress) return true;
    }
    return false;
  }
  bool RunUntilState(int state, double seconds) {
    for (double t = 0.0; t < seconds; t += 0.01) {
      m_pPlant->Run(0.01);
      if (ProcedureState() == state) return true;
    }
    return false;
  }
  bool LogHas(const std::string& text) const {
    for (const std::string& line : m_vecLog)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  void ExpectStoppedAndRestored() {
    EXPECT_FALSE(m_pPlant->AnyValveMoving());
    ASSERT_FALSE(m_pPlant->Log().empty());
    for (const CActuatorCommand& command : m_pPlant->LastList())
      if (command.m_bValid) {
        EXPECT_EQ(command.m_dCommand, 0.0);
      }
    if (Controller()) {
      const CLegacyPIDController& pid = Controller()->GetChannelController(TunedChannel());
      EXPECT_EQ(pid.GetGains().m_dPositiveKP, m_savedGains.m_dPositiveKP);
      EXPECT_EQ(pid.GetGains().m_dNegativeKP, m_savedGains.m_dNegativeKP);
      EXPECT_EQ(pid.GetGains().m_dPositiveKD, m_savedGains.m_dPositiveKD);
      EXPECT_EQ(pid.GetDeadbandCentreToBoundary(), m_dSavedDeadband);
    }
    EXPECT_EQ(MasterGain(TunedChannel()), kSavedMaster);
  }

  std::shared_ptr<testing::CTestTime> m_pTime = std::make_shared<testing::CTestTime>();
  CApplicationParameters m_parameters;
  EMachine m_eMachine = eLaserAndSlope;
  std::unique_ptr<CMachineDefinitionBladeDozer> m_pDefinition;
  std::unique_ptr<CEngine> m_pEngine;
  std::unique_ptr<CPlantSimulator> m_pPlant;
  std::vector<std::string> m_vecLog;
  std::vector<CAutotuneProgress> m_vecProgress;
  CKeyedSubscription<CAutotuneProgress> m_progress{
      kAutotuneProgressKey, [this](const CAutotuneProgress& progress) { m_vecProgress.push_back(progress); }};
  CPIDGains m_savedGains;
  double m_dSavedDeadband = 0.0;
};

TEST_F(ClosedLoopAutotuneTest, ARunThroughBothSidesEndsWithNewGainsInOneChangeSet) {
  for (EMachine machine : {eLaserAndSlope, eDualLaser}) {
    SCOPED_TRACE(machine == eLaserAndSlope ? "lift channel" : "slope channel");
    Build(machine);
    const size_t channel = TunedChannel();
    const CGainCategory category = BuildGainCategory(channel == 0 ? eGainsDozerLiftLaser : eGainsDozerSlopeDualLaser,
                                                     channel == 0 ? 0.0 : 1.5, 0.0);
    ASSERT_TRUE(RunUntilEnded(1200.0)) << "the run ends";
    EXPECT_TRUE(LogHas("AT: VCTUNE Begin Side: Raise"));
    EXPECT_TRUE(LogHas("AT: VCTUNE Begin Side: Lower"));
    ASSERT_GE(m_vecProgress.size(), 3u);
    EXPECT_EQ(m_vecProgress.front().m_nValue, 0);
    int previous = 0;
    for (size_t i = 0; i + 1 < m_vecProgress.size(); ++i) {
      EXPECT_EQ(m_vecProgress[i].m_nState, CAutotuneProgress::eInProgress);
      EXPECT_GE(m_vecProgress[i].m_nValue, previous) << "progress only grows";
      previous = m_vecProgress[i].m_nValue;
    }
    EXPECT_EQ(previous, 100);
    EXPECT_EQ(m_vecProgress.back().m_nState, CAutotuneProgress::eEndedWithGains);
    // The tuned gains lie between the minimum and the initial Kp, with no integral.
    const CPIDGains tuned = category.Gains();
    for (double kp : {tuned.m_dPositiveKP, tuned.m_dNegativeKP}) {
      EXPECT_GE(kp, 0.78);
      EXPECT_LE(kp, 5.47);
    }
    EXPECT_EQ(tuned.m_dPositiveKI, 0.0);
    EXPECT_EQ(tuned.m_dNegativeKI, 0.0);
    const LONG revision = category.m_keys[eGainPositiveKP].GetValueRevision(store::LATEST_REVISION);
    for (int key = eGainPositiveKP; key <= eGainNegativeKI; ++key)
      EXPECT_EQ(category.m_keys[key].GetValueRevision(store::LATEST_REVISION), revision) << "one change set";
    EXPECT_EQ(MasterGain(channel), 1.0);
    // The run ended: the channel stays still until the managers rebuild the engine.
    m_pPlant->Run(2.0);
    EXPECT_FALSE(m_pPlant->AnyValveMoving());
    EXPECT_EQ(m_vecProgress.back().m_nState, CAutotuneProgress::eEndedWithGains);
    TearDown();
    m_vecProgress.clear();
    m_vecLog.clear();
  }
}

TEST_F(ClosedLoopAutotuneTest, EveryFailureStopsTheValveAndPutsBackWhatTheRunChanged) {
  struct CCase {
    const char* m_szName;
    int m_nFaultState;  // the procedure state in which the fault comes
    std::function<void(ClosedLoopAutotuneTest&)> m_fnInject;
    const char* m_szLogLine;  // what the run's end logs; null when it does not end by itself
    double m_dWithin;         // seconds in which it ends
  } const cases[] = {
      // A strike that stays the same to the bit while its valve drives is frozen: the engine holds
      // the channel after a second, and the run ends for want of a new strike.
      {"the strike freezes in the positioning move", CAutotuneProcedure::eStatePositioningMove,
       [](ClosedLoopAutotuneTest& t) {
         t.m_pPlant->Sensor(0).m_bFixedValue = true;
         t.m_pPlant->Sensor(0).m_dFixedValue = 0.0;
       },
       "AT: FAILURE No new strike", 2.0},
      {"the strike stays short of the target in the positioning move", CAutotuneProcedure::eStatePositioningMove,
       [](ClosedLoopAutotuneTest& t) {
         t.m_pPlant->Sensor(0).m_bFixedValue = true;
         t.m_pPlant->Sensor(0).m_dFixedValue = 0.0;
         t.m_pPlant->Sensor(0).m_dDither = 0.0001;  // alive, but the blade does not come
       },
       "AT: Move Time Out", 16.0},
      {"the strike never steadies", CAutotuneProcedure::eStateWaitForStability,
       [](ClosedLoopAutotuneTest& t) { t.m_pPlant->Sensor(0).m_dDither = 0.01; },
       "AT: FAILURE Time Out on Wait for Stability", 16.0},
      {"two strikes outside the limits", CAutotuneProcedure::eStateWaitForStability,
       [](ClosedLoopAutotuneTest& t) {
         t.m_pPlant->Sensor(0).m_bFixedValue = true;
         t.m_pPlant->Sensor(0).m_dFixedValue = -0.2;
       },
       "AT: FAILURE Out of Limits", 0.5},
      {"a slew that never reaches the dead band", CAutotuneProcedure::eStateControlSlew,
       [](ClosedLoopAutotuneTest& t) {
         t.m_pPlant->Sensor(0).m_bFixedValue = true;
         t.m_pPlant->Sensor(0).m_dFixedValue = -0.03;  // a strike of +0.03, short of the dead band
         t.m_pPlant->Sensor(0).m_dDither = 0.0001;     // alive, so not frozen
       },
       "AT: State Time Out 4 Direction 1", 181.0},
      {"the sensor falls silent mid-move", CAutotuneProcedure::eStatePositioningMove,
       [](ClosedLoopAutotuneTest& t) { t.m_pPlant->Sensor(0).m_bStopped = true; }, "AT: FAILURE No new strike", 0.5},
      {"the engine is destroyed mid-move", CAutotuneProcedure::eStatePositioningMove,
       [](ClosedLoopAutotuneTest& t) {
         t.m_pPlant->DetachEngine();
         t.m_pEngine.reset();
       },
       nullptr, 0.5},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.m_szName);
    Build(eLaserAndSlope);
    ASSERT_TRUE(RunUntilState(c.m_nFaultState, 30.0));
    if (c.m_nFaultState == CAutotuneProcedure::eStatePositioningMove) {
      m_pPlant->Run(0.3);
      ASSERT_TRUE(m_pPlant->AnyValveMoving()) << "the blade is moving when the fault comes";
    }
    c.m_fnInject(*this);
    if (c.m_szLogLine) {
      EXPECT_TRUE(RunUntilEnded(c.m_dWithin));
      EXPECT_TRUE(LogHas(c.m_szLogLine));
      EXPECT_EQ(m_vecProgress.back().m_nState, CAutotuneProgress::eEndedWithoutGains);
    } else {
      m_pPlant->Run(c.m_dWithin);
    }
    m_pPlant->Run(0.5);
    ExpectStoppedAndRestored();
    // The sensor comes back: nothing drives again.
    m_pPlant->Sensor(0) =
        CPlantSimulator::CSensor{m_pPlant->Sensor(0).m_nId, eSensorLaserMast, 0.0, 10.0, m_pTime->m_dNow + 0.1};
    const int drives = m_pPlant->Drives();
    m_pPlant->Run(3.0);
    EXPECT_EQ(m_pPlant->Drives(), drives) << "no drive after the run ended";
    TearDown();
    m_vecProgress.clear();
    m_vecLog.clear();
  }
}

}  // namespace
}  // namespace GNC
