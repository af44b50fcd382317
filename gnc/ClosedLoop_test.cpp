// The 2D pipeline in a closed loop on the plant simulator: machine definitions build the engine,
// valve commands move the simulated cylinders after a latency, the sensors sample the blade at
// 10, 20 and 40 Hz on the test clock. From a 5 cm step each machine settles; each injected fault
// ends in neutral and leaves no drive behind.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "gnc/ActuatorCommandNotification.h"
#include "gnc/Controller2D.h"
#include "gnc/Engine.h"
#include "gnc/MachineDefinitionBlade.h"
#include "gnc/Notifications.h"
#include "gnc/testing/PlantSimulator.h"

namespace GNC {
namespace {

using testing::CPlantSimulator;

// Serves both as the commanded target and as the elevation expected at the end of a run, so the
// two cannot drift apart.
constexpr double kStep = 0.05;  // metres

// The calibration is mirrored about zero: command 150 pairs with 0.05 per second and -150 with
// -0.05, so a valve is equally fast in both directions.
CActuatorRecord Valve(int kind, double x) {
  CActuatorRecord valve{NextIdentifier(), kind, {x, 0.0, 0.0}, {}};
  // Speeds in metres (lift) or radians (tilt) per second.
  for (const auto& [command, speed] : std::vector<std::pair<double, double>>{{60, 0.005}, {150, 0.05}, {250, 0.15}}) {
    AddCalibrationPair(valve, command, speed);
    AddCalibrationPair(valve, -command, -speed);
  }
  return valve;
}

// The x value is the offset across the blade in metres. The tests read the plant's elevation at
// the same offset, so a sensor moved here needs its expectation moved too.
CSensorRecord Sensor(int kind, double x) { return {NextIdentifier(), kind, {x, 0.0, 0.0}, {0.0, 0.0, 1.0}}; }

// eDecoupling is the grader definition again, with an angle sensor in place of the second sonic,
// so one side is held by elevation and the blade by slope.
enum EMachine { eDozer, eGrader, eDecoupling };

// Build must run before the helpers are used, since the definition, engine and plant are null
// until then. The engine and the plant share one clock, and the checks read the plant's
// time-stamped log of command lists.
class ClosedLoopTest : public ::testing::Test {
 public:
  // Unit master gains let the channels move: a key left without a name would scale its channel by
  // 0. Both lift targets get the same step, so a machine with two elevation channels should end
  // level.
  ClosedLoopTest() {
    for (std::string& key : m_parameters.m_strMasterGainKeys) key = kUnitMasterGainKey;
    m_parameters.m_dLiftTarget = kStep;
    m_parameters.m_dRightLiftTarget = kStep;
  }

  // Builds one machine and its plant. The simulated sensors and valves are attached before
  // Initialise, and activation is published last, once there is an initialised engine to receive
  // it.
  void Build(EMachine machine) {
    CImplementRecord blade(1);
    std::vector<std::pair<CSensorRecord, double>> sensors;  // with their rates
    if (machine == eDozer) {
      m_pDefinition = std::make_unique<CMachineDefinitionBladeDozer>();
      // Order matters here: the sonic becomes Sensor(0) and the lift valve actuator 0, which is
      // what the single-sensor fault and LiftValve rely on.
      sensors = {{Sensor(eSensorSonic, 0.0), 10.0}, {Sensor(eSensorAngle, 0.0), 20.0}};
      blade.m_vecActuators = {Valve(eActuatorLift, 0.0), Valve(eActuatorTilt, 1.0)};
    } else {
      // The A-frame distance is filled in through the grader pointer before it moves into the
      // base-class member.
      auto grader = std::make_unique<CMachineDefinitionBladeGrader>();
      grader->m_dAFrameDistance = 6.0;
      m_pDefinition = std::move(grader);
      if (machine == eGrader)
        sensors = {{Sensor(eSensorSonic, -1.5), 20.0}, {Sensor(eSensorSonic, 1.5), 40.0}};
      else
        sensors = {{Sensor(eSensorSonic, -1.5), 20.0}, {Sensor(eSensorAngle, 0.0), 10.0}};
      blade.m_vecActuators = {Valve(eActuatorLift, -1.0), Valve(eActuatorLift, 1.0)};
    }
    // The definition and the plant receive the same records, identifiers included, which is how
    // samples and commands find their counterpart on the other side.
    for (const auto& [sensor, rate] : sensors) blade.m_vecSensors.push_back(sensor);
    m_pDefinition->m_dBladeWidth = 3.6;
    AddOrReplaceImplement(m_pDefinition->m_vecImplements, blade);
    m_pEngine = std::make_unique<CEngine>(0.05, 400.0, m_pTime, nullptr);
    m_pPlant = std::make_unique<CPlantSimulator>(*m_pTime, *m_pEngine);
    for (const auto& [sensor, rate] : sensors) m_pPlant->AddSensor(sensor, rate);
    for (const CActuatorRecord& valve : blade.m_vecActuators) m_pPlant->AddValve(valve);
    ASSERT_TRUE(m_pEngine->Initialise(*m_pDefinition, m_parameters));
    // State 3 is bit 0 plus bit 1, so both valves are active.
    ActuatorActivationNotification::Publish(kActuatorActivationKey, {3});
  }

  // The tests with a case table also call this after each case, so it must stand a second call;
  // resetting an empty unique_ptr does nothing. Activation is withdrawn while the engine still
  // exists, and the engine goes before the plant.
  void TearDown() override {
    ActuatorActivationNotification::Publish(kActuatorActivationKey, {0});
    m_pEngine.reset();
    m_pPlant.reset();
  }

  // Non-zero commands after time (for one valve, or for every valve with id 0).
  int DrivesAfter(double time, int valve = 0) const {
    // Counts commands, not lists: one list driving two valves adds 2. The time comparison is
    // strict, so a drive logged at the very instant of the fault is not held against it, even with
    // a grace of 0.
    int drives = 0;
    for (const auto& [at, list] : m_pPlant->Log())
      if (at > time)
        for (const CActuatorCommand& command : list)
          drives += command.m_bValid && command.m_dCommand != 0.0 && (valve == 0 || command.m_nActuatorId == valve);
    return drives;
  }
  // Lists from time on that command zero (to the valve, or with id 0 to every valve they command).
  int StopsFrom(double time, int valve = 0) const {
    // Here the time is inclusive, because a stop published during the injection carries the same
    // clock value as the fault.
    int stops = 0;
    for (const auto& [at, list] : m_pPlant->Log()) {
      if (at < time) continue;
      // A list counts once, and only if it holds a valid command for the chosen valve. With valid
      // commands 0 and 60, it is a stop for the first valve but not for id 0.
      bool bCommands = false, bDrives = false;
      for (const CActuatorCommand& command : list)
        if (command.m_bValid && (valve == 0 || command.m_nActuatorId == valve)) {
          bCommands = true;
          bDrives = bDrives || command.m_dCommand != 0.0;
        }
      stops += bCommands && !bDrives;
    }
    return stops;
  }
  int LiftValve() const { return m_pDefinition->m_vecImplements[0].m_vecActuators[0].m_nId; }

  // The clock is not set back by Build, so later cases start at a later time; times must be taken
  // from it, not assumed.
  std::shared_ptr<testing::CTestTime> m_pTime = std::make_shared<testing::CTestTime>();
  CApplicationParameters m_parameters;
  std::unique_ptr<CMachineDefinitionBlade> m_pDefinition;
  std::unique_ptr<CEngine> m_pEngine;
  std::unique_ptr<CPlantSimulator> m_pPlant;
};

TEST_F(ClosedLoopTest, MachinesSettleFromAFiveCentimetreStep) {
  struct CCase {
    const char* m_szName;
    EMachine m_eMachine;
    int m_nDropEvery;  // every n-th sample of each sensor is lost; 0 none
  } const cases[] = {
      {"dozer", eDozer, 0},
      {"dozer losing every third sample", eDozer, 3},
      {"grader", eGrader, 0},
      {"decoupling grader", eDecoupling, 0},
  };
  // Accepts elevations from 0.04 to 0.06 m.
  const double deadband = 0.01;
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.m_szName);
    Build(c.m_eMachine);
    // Set after Build, because each Build makes a new plant with new sensors.
    m_pPlant->Sensor(0).m_nDropEvery = c.m_nDropEvery;
    m_pPlant->Sensor(1).m_nDropEvery = c.m_nDropEvery;
    m_pPlant->Run(30.0);
    if (c.m_eMachine == eDozer) {
      EXPECT_NEAR(m_pPlant->Elevation(0.0), kStep, deadband);
    } else {
      EXPECT_NEAR(m_pPlant->Elevation(-1.5), kStep, deadband);
      // The decoupling grader has no sonic at 1.5; that side is covered by the slope check below.
      if (c.m_eMachine == eGrader) {
        EXPECT_NEAR(m_pPlant->Elevation(1.5), kStep, deadband);
      }
    }
    EXPECT_NEAR(m_pPlant->Slope(), 0.0, 0.01);
    // Without this, the next Build would construct its engine while the previous one was still
    // alive, since the old object is released only on assignment.
    TearDown();
  }
}

TEST_F(ClosedLoopTest, FaultsEndInNeutralAndLeaveNoDrive) {
  // Static constants can be used in the lambdas below without a capture.
  static constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  static constexpr double kInf = std::numeric_limits<double>::infinity();
  struct CCase {
    const char* m_szName;
    std::function<void(ClosedLoopTest&)> m_fnInject;
    // Zero for faults handled inside the injecting call. The 0.11 s is just over one period of the
    // 10 Hz sonic, while a silent sensor gets 0.35 s because its absence shows only with time.
    double m_dGrace;           // seconds after the fault in which the last fresh demand may still drive
    // Narrows the log checks to the lift valve and skips the check that the valves are at rest, as
    // the tilt channel may go on working.
    bool m_bLiftOnly = false;  // only the lift channel's input fails
  } const cases[] = {
      {"both sensors stop",
       [](ClosedLoopTest& t) {
         t.m_pPlant->Sensor(0).m_bStopped = true;
         t.m_pPlant->Sensor(1).m_bStopped = true;
       },
       0.35},
      {"one of two stops", [](ClosedLoopTest& t) { t.m_pPlant->Sensor(0).m_bStopped = true; }, 0.35, true},
      {"NaN samples",
       [](ClosedLoopTest& t) {
         for (size_t i : {0u, 1u}) {
           t.m_pPlant->Sensor(i).m_bFixedValue = true;
           t.m_pPlant->Sensor(i).m_dFixedValue = kNaN;
         }
       },
       0.11},
      {"infinite samples",
       [](ClosedLoopTest& t) {
         for (size_t i : {0u, 1u}) {
           t.m_pPlant->Sensor(i).m_bFixedValue = true;
           t.m_pPlant->Sensor(i).m_dFixedValue = kInf;
         }
       },
       0.11},
      {"a 1e308 target",
       [](ClosedLoopTest& t) {
         // This is finite, so it passes a plain finite check, but multiplying it by 2 already
         // overflows a double.
         t.m_parameters.m_dLiftTarget = 1e308;
         t.m_parameters.m_dSlopeTarget = 1e308;
         t.m_pEngine->SetApplicationParameters(t.m_parameters);
       },
       0.11},
      {"a NaN target",
       [](ClosedLoopTest& t) {
         t.m_parameters.m_dLiftTarget = kNaN;
         t.m_parameters.m_dSlopeTarget = kNaN;
         t.m_pEngine->SetApplicationParameters(t.m_parameters);
       },
       0.11},
      {"activation withdrawn",
       [](ClosedLoopTest&) { ActuatorActivationNotification::Publish(kActuatorActivationKey, {0}); }, 0.0},
      {"re-initialisation", [](ClosedLoopTest& t) { t.m_pEngine->Initialise(*t.m_pDefinition, t.m_parameters); }, 0.0},
      {"failed Initialise",
       [](ClosedLoopTest& t) {
         // Left as constructed, without the blade that Build adds. Initialise must refuse it and
         // still stop the valves that the earlier definition was driving.
         CMachineDefinitionBladeDozer empty;
         EXPECT_FALSE(t.m_pEngine->Initialise(empty, t.m_parameters));
       },
       0.0},
      {"Reset", [](ClosedLoopTest& t) { t.m_pEngine->Reset(); }, 0.0},
      {"destruction",
       [](ClosedLoopTest& t) {
         // The plant runs on for two seconds after this, so it must let go of the engine before
         // the engine is destroyed.
         t.m_pPlant->DetachEngine();
         t.m_pEngine.reset();
       },
       0.0},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.m_szName);
    Build(eDozer);
    m_parameters.m_dSlopeTarget = 0.05;  // both channels drive when the fault comes
    m_pEngine->SetApplicationParameters(m_parameters);
    m_pPlant->Run(0.5);
    // Guards against an empty pass: if nothing drove in the last 0.2 s, finding no drive
    // afterwards would prove nothing.
    ASSERT_GT(DrivesAfter(m_pTime->m_dNow - 0.2), 0) << "the blade is moving when the fault comes";
    const double fault = m_pTime->m_dNow;
    c.m_fnInject(*this);
    // Sending the parameters once more must not wake a stopped engine. The pointer is null after
    // the destruction case.
    if (m_pEngine) m_pEngine->SetApplicationParameters(m_parameters);
    m_pPlant->Run(2.0);
    const int valve = c.m_bLiftOnly ? LiftValve() : 0;
    EXPECT_GE(StopsFrom(fault, valve), 1) << "the valves were told to stop";
    EXPECT_EQ(DrivesAfter(fault + c.m_dGrace, valve), 0) << "nothing drives after the fault";
    if (!c.m_bLiftOnly) {
      EXPECT_FALSE(m_pPlant->AnyValveMoving());
    }
    TearDown();
  }
}

TEST_F(ClosedLoopTest, AStalledIOThreadStopsTheValvesAtTheLateEpoch) {
  Build(eDozer);
  m_parameters.m_dSlopeTarget = 0.0;  // the slope settles while the lift still drives
  m_pEngine->SetApplicationParameters(m_parameters);
  m_pPlant->Run(0.5);
  ASSERT_TRUE(m_pPlant->AnyValveMoving()) << "a valve drives when the thread stalls";
  m_pPlant->Stall(0.3);
  // Taken after the stall, so this index is the first list published once the plant runs again.
  const size_t before = m_pPlant->Log().size();
  m_pPlant->Run(0.001);  // the late epoch, before any new sample
  ASSERT_GT(m_pPlant->Log().size(), before);
  // Zero alone is not enough: an invalid command would leave the valve at its previous one, so
  // each must be valid as well.
  for (const CActuatorCommand& command : m_pPlant->Log()[before].second) {
    EXPECT_TRUE(command.m_bValid);
    EXPECT_EQ(command.m_dCommand, 0.0);
  }
}

TEST_F(ClosedLoopTest, AThrowingListenerEndsInNeutral) {
  Build(eDozer);
  m_pPlant->Run(0.5);
  double failedAt = 0.0;
  // Declared after failedAt, which it captures by reference, so it unsubscribes before that
  // variable goes away.
  CActuatorCommandSubscription failing(CEngine::kActuatorCommandKey, [&](const CActuatorCommandList& list) {
    bool bDrives = false;
    for (const CActuatorCommand& command : list) bDrives = bDrives || (command.m_bValid && command.m_dCommand != 0.0);
    // Throws once, on the first driving list; failedAt doubles as the flag, which works because
    // the clock has already moved past 0.
    if (failedAt == 0.0 && bDrives) {
      failedAt = m_pTime->m_dNow;
      throw std::runtime_error("listener");
    }
  });
  m_pPlant->Run(0.2);
  ASSERT_NE(failedAt, 0.0);
  // The drive the listener failed on is followed in the same instant by the neutral list.
  const auto& log = m_pPlant->Log();
  size_t at = 0;
  while (at < log.size() && log[at].first != failedAt) ++at;
  // Fails both when no entry carries that time and when nothing follows it, so the next index is
  // valid.
  ASSERT_LT(at + 1, log.size());
  EXPECT_EQ(log[at + 1].first, failedAt);
  for (const CActuatorCommand& command : log[at + 1].second) {
    EXPECT_TRUE(command.m_bValid);
    EXPECT_EQ(command.m_dCommand, 0.0);
  }
}

}  // namespace
}  // namespace GNC
