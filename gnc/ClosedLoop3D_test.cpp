// The 3D dozer pipeline built by its machine definition, fed one GNSS antenna at 10 Hz while it
// drives north under a plane design 0.1 m above the blade, on the plant simulator's clock,
// epochs and command log. Each injected fault ends with no valve driving.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "gnc/Controller2D.h"
#include "gnc/DesignPlane3D.h"
#include "gnc/Engine.h"
#include "gnc/EngineSettingsKeys.h"
#include "gnc/MachineDefinitionBlade.h"
#include "gnc/OrientationEstimator.h"
#include "gnc/SensorData3D.h"
#include "gnc/testing/PlantSimulator.h"
#include "settings/AppSettings.h"
#include "settings/KeyID.h"

namespace GNC {
namespace {

// A dozer with one antenna and two valves runs as a whole engine against the plant simulator, and
// the tests judge it by the commands in the plant's log. Sample publishes one antenna position and
// lets the plant run for 0.1 s; the heading comes from the track of positions, so the machine has
// to travel before the lift can drive. The fault test gives each case its own fixture, drives for
// 2 s, injects the fault and counts the drive commands in a window after it. Settings and valve
// activation reach beyond one fixture, so the constructor and destructor set them.
CActuatorRecord Valve(int kind, double x) {
  CActuatorRecord valve{NextIdentifier(), kind, {x, 0.0, 0.0}, {}};
  for (const auto& [command, speed] : std::vector<std::pair<double, double>>{{60, 0.005}, {150, 0.05}, {250, 0.15}}) {
    AddCalibrationPair(valve, command, speed);
    AddCalibrationPair(valve, -command, -speed);
  }
  return valve;
}

class ClosedLoop3DTest : public ::testing::Test {
 public:
  ClosedLoop3DTest() {
    RegisterEngineSettingsKeys();
    store::CKeyID<std::string> track;
    // The track is kept in the application settings, which other fixtures share, so what an
    // earlier run left there is overwritten before the engine is built.
    if (track.Find(store::GetAppSettings(), COrientationEstimator::kTrackKey)) {
      store::CChangeSet changes;
      track.SetValue("", &changes);
      changes.Commit();
    }
    for (std::string& key : m_parameters.m_strMasterGainKeys) key = kUnitMasterGainKey;
    m_parameters.m_dOrientationIntervalLength = 1.0;
    m_parameters.m_dLowAccuracyOrientationIntervalLength = 3.0;
    m_parameters.m_bOrientationIntervalCount = 10;
    m_parameters.m_dMaxOrientationIntervalLength = 20.0;
    m_parameters.m_dGNSSAccuracyLimit = 1.0;
    CImplementRecord blade(1);
    m_antenna = {NextIdentifier(), eSensorGNSSAntenna, {0.0, 0.0, 2.0}, {0, 0, 1}};
    blade.m_vecSensors = {m_antenna};
    blade.m_vecActuators = {Valve(eActuatorLift, 0.0), Valve(eActuatorTilt, 1.0)};
    m_definition.m_dBladeWidth = 3.6;
    AddOrReplaceImplement(m_definition.m_vecImplements, blade);
    m_pEngine = std::make_unique<CEngine>(0.05, 400.0, m_pTime, nullptr);
    m_pPlant = std::make_unique<testing::CPlantSimulator>(*m_pTime, *m_pEngine);
    for (const CActuatorRecord& valve : blade.m_vecActuators) m_pPlant->AddValve(valve);
    m_pEngine->SetHorizontalGuidanceReader(nullptr);
    m_pDesign = std::make_shared<C3DDesignWithOffline>(m_pEngine.get());
    m_pDesign->SetPlane({0, 0, 0.1}, {0, 0, 1});
    m_pEngine->SetDesign(m_pDesign);
    EXPECT_TRUE(m_pEngine->Initialise(m_definition, m_parameters));
    // Sent after Initialise, when the pipeline that listens for it exists; 3 is bits 0 and 1, lift
    // and tilt.
    ActuatorActivationNotification::Publish(kActuatorActivationKey, {3});
  }
  ~ClosedLoop3DTest() override {
    ActuatorActivationNotification::Publish(kActuatorActivationKey, {0});
    // Left to member destruction, the plant would go first because it is declared later; here the
    // engine goes before it.
    m_pEngine.reset();
    m_pPlant.reset();
  }

  // One antenna sample (the antenna 2 m above the blade origin) and 0.1 s of the loop.
  void Sample() {
    C3DCoord p{0.0, m_dY, 2.0};
    // The spoiler changes the sample but not m_dY, so the true path runs on beneath the fault. A
    // change to the accuracy would last, because the spoiler gets the member itself.
    if (m_fnSpoil) m_fnSpoil(&p, &m_dAccuracy);
    if (!m_bSilent)
      SensorDataGPSNotification::Publish(m_antenna.m_nId, {m_pTime->m_dNow, p, m_dAccuracy, 0, ++m_nEpoch});
    m_dY += m_dStep;
    m_pPlant->Run(0.1);
  }
  void Drive(double seconds) {
    for (int i = 0; i < static_cast<int>(std::lround(seconds * 10)); ++i) Sample();
  }
  int DrivesAfter(double time, double until = 1e9) const {
    int drives = 0;
    for (const auto& [at, list] : m_pPlant->Log())
      if (at > time && at <= until)
        for (const CActuatorCommand& command : list) drives += command.m_bValid && command.m_dCommand != 0.0;
    return drives;
  }

  std::shared_ptr<testing::CTestTime> m_pTime = std::make_shared<testing::CTestTime>();
  CApplicationParameters m_parameters;
  CMachineDefinitionBladeDozer m_definition;
  CSensorRecord m_antenna;
  std::unique_ptr<CEngine> m_pEngine;
  std::unique_ptr<testing::CPlantSimulator> m_pPlant;
  std::shared_ptr<C3DDesignWithOffline> m_pDesign;
  double m_dY = 0.0, m_dStep = 0.5, m_dAccuracy = 0.02;
  int m_nEpoch = 0;
  bool m_bSilent = false;
  std::function<void(C3DCoord*, double*)> m_fnSpoil;
};

TEST_F(ClosedLoop3DTest, TheLiftDrivesTowardsTheDesign) {
  Drive(2.0);
  EXPECT_GT(DrivesAfter(m_pTime->m_dNow - 1.0), 0);
}

TEST_F(ClosedLoop3DTest, WithoutAHeadingNothingDrives) {
  m_dStep = 0.0;  // standing: the track never gets a second position
  Drive(2.0);
  EXPECT_EQ(DrivesAfter(0.0), 0);
}

TEST(ClosedLoop3DFaults, EveryFaultEndsWithNoDrive) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct CCase {
    const char* m_szName;
    std::function<void(ClosedLoop3DTest&)> m_fnInject;
    double m_dGrace;          // seconds in which the last fresh demand may still drive
    double m_dWindow = 10.0;  // seconds after the fault that must stay still
  } const cases[] = {
      {"GNSS silent", [](ClosedLoop3DTest& t) { t.m_bSilent = true; }, 0.35},
      {"NaN positions", [](ClosedLoop3DTest& t) { t.m_fnSpoil = [](C3DCoord* p, double*) { p->x = kNaN; }; }, 0.35},
      {"a GNSS jump holds until the heading is rebuilt",
       [](ClosedLoop3DTest& t) { t.m_fnSpoil = [](C3DCoord* p, double*) { p->x += 40.0; }; }, 0.0, 0.3},
      {"design disabled",
       [](ClosedLoop3DTest& t) {
         // A normal of length 1.01 disables the design; the lift then stays active with a zero
         // error instead of holding.
         t.m_pDesign->SetPlane({0, 0, 0.1}, {0, 0, 1.01});
       },
       0.0},
      {"design point invalid",
       [](ClosedLoop3DTest& t) {
         // The unit normal keeps the design enabled: the lift is held while the tilt stays active,
         // so stillness also needs the tilt to ask for nothing.
         t.m_pDesign->SetPlane(GetInvalidCoord(), {0, 0, 1});
       },
       0.0},
      {"design removed", [](ClosedLoop3DTest& t) { t.m_pEngine->SetDesign(nullptr); }, 0.0},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.m_szName);
    // TestBody is pure virtual in the test base class, so an empty one is needed to create the
    // fixture by hand, with a new engine and clock for each case.
    struct CRun : ClosedLoop3DTest {
      void TestBody() override {}
    } run;
    run.Drive(2.0);
    // Without this check a run that never drove would pass every case.
    ASSERT_GT(run.DrivesAfter(run.m_pTime->m_dNow - 0.5), 0) << "driving when the fault comes";
    const double fault = run.m_pTime->m_dNow;
    c.m_fnInject(run);
    run.Drive(2.0);
    // The extra 0.1 s leaves out the first sample after the fault. Silent GNSS is thus checked
    // from 0.45 s to the end of the drive, but the jump just from 0.1 to 0.3 s: its offset stays
    // at 40 m, so the heading can be rebuilt and the lift may drive again.
    EXPECT_EQ(run.DrivesAfter(fault + c.m_dGrace + 0.1, fault + c.m_dWindow), 0) << "nothing drives after the fault";
    if (c.m_dWindow > 2.0) {
      // A window longer than the 2 s drive means the fault lasts to its end, so the valves must be
      // at rest too.
      EXPECT_FALSE(run.m_pPlant->AnyValveMoving());
    }
  }
}

}  // namespace
}  // namespace GNC
