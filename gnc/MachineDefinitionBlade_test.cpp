// The blade machine definitions built through the engine: sensors and valves give the components,
// the master-gain keys, the commanded valves and the pose entries; definitions that cannot be
// built whole leave the engine with nothing.

#include "gnc/MachineDefinitionBlade.h"

#include <gtest/gtest.h>

#include "gnc/Controller2D.h"
#include "gnc/Engine.h"
#include "gnc/Notifications.h"
#include "gnc/SensorDataDeviation.h"
#include "settings/AppSettings.h"
#include "settings/KeyID.h"

namespace GNC {
namespace {

// The position varies only in x, the coordinate that decides left from right; the default of 0
// counts as left for a single elevation sensor.
CSensorRecord Sensor(int id, int kind, double x = 0.0) { return {id, kind, {x, 0.0, 0.0}, {0.0, 0.0, 1.0}}; }
// Both calibration velocities are positive, so both commands raise. The pairs go straight into the
// record and do not pass through AddCalibrationPair.
CActuatorRecord Valve(int id, int kind, double x = 0.0) { return {id, kind, {x, 0.0, 0.0}, {{100, 0.1}, {200, 0.3}}}; }

struct CMachine {
  bool m_bGrader;
  std::vector<CSensorRecord> m_vecBlade, m_vecBody;
  std::vector<CActuatorRecord> m_vecValves;
};

std::unique_ptr<CMachineDefinitionBlade> Definition(const CMachine& m) {
  std::unique_ptr<CMachineDefinitionBlade> d;
  if (m.m_bGrader)
    d = std::make_unique<CMachineDefinitionBladeGrader>();
  else
    d = std::make_unique<CMachineDefinitionBladeDozer>();
  CImplementRecord blade(1);
  blade.m_vecSensors = m.m_vecBlade;
  blade.m_vecActuators = m.m_vecValves;
  AddOrReplaceImplement(d->m_vecImplements, blade);
  // A machine with no body sensors gets no implement 0 at all, so the body lists of its layout
  // stay empty and no cross-slope kit can be recognised.
  if (!m.m_vecBody.empty()) {
    CImplementRecord body(0);
    body.m_vecSensors = m.m_vecBody;
    AddOrReplaceImplement(d->m_vecImplements, body);
  }
  d->m_dBladeWidth = 3.6;
  return d;
}

class MachineDefinitionBladeTest : public ::testing::Test {
 protected:
  // Fills the keys by index, so index 2 becomes Machine.GNC.GlobalMasterGainLeft. The key lists
  // expected below rest on this order.
  MachineDefinitionBladeTest() {
    const char* keys[] = {"Lift", "Tilt", "Left", "Right", "Aux", "Decoupling"};
    for (int i = 0; i < 6; ++i)
      m_parameters.m_strMasterGainKeys[i] = std::string("Machine.GNC.GlobalMasterGain") + keys[i];
  }
  std::vector<std::string> m_vecLog;
  // The callback writes to m_vecLog through this, so the log has to be declared before the engine:
  // members are built in declaration order and destroyed in reverse, which keeps the log alive for
  // as long as the engine exists.
  CEngine m_engine{0.1, 50.0, nullptr, [this](int, const std::string& text) { m_vecLog.push_back(text); }};
  CApplicationParameters m_parameters;
};

TEST_F(MachineDefinitionBladeTest, MachinesGiveTheirComponents) {
  const std::string kLift = "Machine.GNC.GlobalMasterGainLift", kTilt = "Machine.GNC.GlobalMasterGainTilt",
                    kLeft = "Machine.GNC.GlobalMasterGainLeft", kRight = "Machine.GNC.GlobalMasterGainRight";
  // The expected values follow from the codes of DescribeBlade. The two-laser grader has sensor
  // configuration 1 and arrangement 2, hence control configuration 2 and the left and right keys.
  // The cross-slope kit has 7 and 1, hence 1 and the lift and tilt keys; its valves are listed
  // tilt first, yet lift valve 10 has to come out first. The grader with laser and slope has 4 and
  // 2, hence 1, and expects the decoupling controller.
  struct CCase {
    const char* m_szName;
    CMachine m_machine;
    const char *m_szSE, *m_szCEC, *m_szADC;
    // Two keys are expected even where a valve is absent: the dozer with no tilt valve has keys
    // for lift and tilt but loads only valve 10.
    std::vector<std::string> m_vecKeys;
    std::vector<int> m_vecChannelValves;  // the valves the actuator interface loads, in channel order
    bool m_bBodyEntry;
    const char* m_szCTL;
  } const cases[] = {
      {"two-laser grader",
       {true,
        {Sensor(1, eSensorLaser, 1.5), Sensor(2, eSensorLaser, -1.5)},
        {},
        {Valve(10, eActuatorLift, -1.0), Valve(11, eActuatorLift, 1.0)}},
       "class CSE_LiftLift_LiftLift",
       "class CCEC_2D_LiftLift_LiftLift",
       "class CADC_LiftLift",
       {kLeft, kRight},
       {10, 11},
       false,
       "class CCTL_2D"},
      {"sonic-and-slope dozer",
       {false,
        {Sensor(1, eSensorSonic), Sensor(2, eSensorAngle)},
        {},
        {Valve(10, eActuatorLift), Valve(11, eActuatorTilt, 1.0)}},
       "class CSE_LiftTilt_LiftTilt",
       "class CCEC_2D_LiftTilt_LiftTilt",
       "class CADC_LiftTilt",
       {kLift, kTilt},
       {10, 11},
       false,
       "class CCTL_2D"},
      {"cross-slope kit",
       {false,
        {Sensor(1, eSensorSonic), Sensor(2, eSensorAngle), Sensor(3, eSensorRotation)},
        {Sensor(4, eSensorAngle)},
        {Valve(11, eActuatorTilt, 1.0), Valve(10, eActuatorLift)}},
       "class CSE_LiftCrossSlope_LiftTilt",
       "class CCEC_2D_LiftTilt_LiftTilt",
       "class CADC_LiftTilt_Mainfall",
       {kLift, kTilt},
       {10, 11},
       true,
       "class CCTL_2D"},
      {"one sensor at x = 0 is the left one",
       {true, {Sensor(1, eSensorSonic, 0.0)}, {}, {Valve(10, eActuatorLift, -1.0), Valve(11, eActuatorLift, 1.0)}},
       "class CSE_LiftOnly_LiftOnly",
       "class CCEC_2D_LiftOnly_LiftLift",
       "class CADC_LiftTilt",
       {kLeft, kUnitMasterGainKey},
       {10, 11},
       false,
       "class CCTL_2D"},
      {"one sensor on the right",
       {true, {Sensor(1, eSensorSonic, 1.2)}, {}, {Valve(10, eActuatorLift, -1.0), Valve(11, eActuatorLift, 1.0)}},
       "class CSE_LiftOnly_LiftOnly",
       "class CCEC_2D_LiftOnly_LiftLift",
       "class CADC_LiftTilt",
       {kRight, kUnitMasterGainKey},
       {10, 11},
       false,
       "class CCTL_2D"},
      {"laser and slope on a grader: decoupling",
       {true,
        {Sensor(1, eSensorLaser, -1.2), Sensor(2, eSensorAngle)},
        {},
        {Valve(10, eActuatorLift, -1.0), Valve(11, eActuatorLift, 1.0)}},
       "class CSE_LiftTilt_LiftTilt",
       "class CCEC_2D_LiftTilt_LiftLift",
       "class CADC_LiftTilt",
       {kUnitMasterGainKey, kUnitMasterGainKey},
       {10, 11},
       false,
       "class CCTL_2D_Decoupling"},
      {"slope only on a grader",
       {true, {Sensor(2, eSensorAngle)}, {}, {Valve(10, eActuatorLift, -1.0), Valve(11, eActuatorLift, 1.0)}},
       "class CSE_TiltOnly_TiltOnly",
       "class CCEC_2D_TiltOnly_LiftLift",
       "class CADC_LiftTilt",
       {kUnitMasterGainKey, kTilt},
       {10, 11},
       false,
       "class CCTL_2D"},
      {"no tilt valve",
       {false, {Sensor(1, eSensorLaser)}, {}, {Valve(10, eActuatorLift)}},
       "class CSE_LiftOnly_LiftOnly",
       "class CCEC_2D_LiftOnly_LiftTilt",
       "class CADC_LiftTilt",
       {kLift, kTilt},
       {10},
       false,
       "class CCTL_2D"},
      {"no valve",
       {false, {Sensor(1, eSensorSonic), Sensor(2, eSensorAngle)}, {}, {}},
       "class CSE_LiftTilt_LiftTilt",
       "class CCEC_2D_LiftTilt_LiftTilt",
       "class CADC_LiftTilt",
       {kLift, kTilt},
       {},
       false,
       "(null)"},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.m_szName);
    // An assertion, because the lines below dereference parts of the pipeline. The definition is a
    // temporary that dies with this statement, so whatever the engine still needs has to be its
    // own.
    ASSERT_TRUE(m_engine.Initialise(*Definition(c.m_machine), m_parameters));
    const CPipeline& p = m_engine.GetPipeline();
    EXPECT_EQ(ComponentName(p.m_pSE.get()), c.m_szSE);
    EXPECT_EQ(ComponentName(p.m_pCEC.get()), c.m_szCEC);
    EXPECT_EQ(ComponentName(p.m_pADC.get()), c.m_szADC);
    EXPECT_EQ(ComponentName(p.m_pCTL.get()), c.m_szCTL);
    EXPECT_EQ(p.m_vecMasterGainKeys, c.m_vecKeys);
    ASSERT_TRUE(p.m_pEstimates3D);
    EXPECT_TRUE(p.m_pEstimates3D->FindImplement(1));
    EXPECT_EQ(p.m_pEstimates3D->FindImplement(0) != nullptr, c.m_bBodyEntry);
    EXPECT_TRUE(p.m_pControlErrors);
    EXPECT_EQ(p.m_pVelocities != nullptr, !c.m_vecChannelValves.empty()) << "velocities exist exactly with valves";
    // Stays empty when there are no commands. The comparison below covers the order as well as the
    // ids, since the order is that of the channels.
    std::vector<int> commanded;
    if (p.m_pCommands)
      for (const CActuatorCommand& command : p.m_pCommands->m_vecCommands) commanded.push_back(command.m_nActuatorId);
    // Valves are commanded only through an actuator interface.
    EXPECT_EQ(p.m_pActInt != nullptr, p.m_pCommands != nullptr);
    if (p.m_pActInt) {
      EXPECT_EQ(commanded, c.m_vecChannelValves);
    }
  }
}

TEST_F(MachineDefinitionBladeTest, DefinitionsThatCannotBeBuiltLeaveNothing) {
  // The first two cases have codes that fit (sensor configuration 1 with arrangement 1, then 4
  // with arrangement 2) and fail on a spacing of 0. Two lasers with three lift valves give
  // arrangement 3, for which ControlConfigurationOf returns 0, and a blade with no sensor has
  // sensor configuration 0.
  struct CCase {
    const char* m_szName;
    CMachine m_machine;
    bool m_bNoBlade;
  } const cases[] = {
      {"two sensors at one lateral position",
       {false,
        {Sensor(1, eSensorLaser, 0.5), Sensor(2, eSensorLaser, 0.5)},
        {},
        {Valve(10, eActuatorLift), Valve(11, eActuatorTilt)}},
       false},
      {"grader with its lift cylinders at one position",
       {true,
        {Sensor(1, eSensorLaser, -1.2), Sensor(2, eSensorAngle)},
        {},
        {Valve(10, eActuatorLift, 0.0), Valve(11, eActuatorLift, 0.0)}},
       false},
      {"two lasers and three lift valves",
       {true,
        {Sensor(1, eSensorLaser, -1.5), Sensor(2, eSensorLaser, 1.5)},
        {},
        {Valve(10, eActuatorLift), Valve(11, eActuatorLift), Valve(12, eActuatorLift)}},
       false},
      {"no sensor", {false, {}, {}, {Valve(10, eActuatorLift)}}, false},
      {"no blade", {false, {}, {}, {}}, true},
  };
  CMachine sonicDozer{false, {Sensor(1, eSensorSonic), Sensor(2, eSensorAngle)}, {}, {}};
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.m_szName);
    // Each failing case starts from a pipeline that was built, since an engine that had none could
    // pass the checks below without clearing anything.
    ASSERT_TRUE(m_engine.Initialise(*Definition(sonicDozer), m_parameters));
    auto definition = Definition(c.m_machine);
    // Definition always adds implement 1, so the case without a blade has to take it out here;
    // DescribeBlade then returns false.
    if (c.m_bNoBlade) definition->m_vecImplements.clear();
    EXPECT_FALSE(m_engine.Initialise(*definition, m_parameters));
    const CPipeline& p = m_engine.GetPipeline();
    EXPECT_FALSE(p.m_pSE || p.m_pCEC || p.m_pCTL || p.m_pActInt || p.m_pADC || p.m_pCommands)
        << "nothing of the old or the failed pipeline stays";
  }
}

TEST_F(MachineDefinitionBladeTest, TheEngineKeysAreRegistered) {
  CMachine sonicDozer{false, {Sensor(1, eSensorSonic), Sensor(2, eSensorAngle)}, {}, {}};
  ASSERT_TRUE(m_engine.Initialise(*Definition(sonicDozer), m_parameters));
  store::CKeyID<double> one;
  ASSERT_TRUE(one.Find(store::GetAppSettings(), kUnitMasterGainKey));
  EXPECT_DOUBLE_EQ(one.GetValue(), 1.0);
  EXPECT_FALSE(one.IsValueInRange(-1.0)) << "a settings file sets no negative gain";
  EXPECT_FALSE(one.IsValueInRange(1e9));
  store::CKeyID<std::string> buffer;
  EXPECT_TRUE(buffer.Find(store::GetAppSettings(), "Machine.GNC.OrientationBuffer"));
}

TEST_F(MachineDefinitionBladeTest, LeavingAutomaticGivesTheChannelAValidZeroAtOnce) {
  // The data below is published under the sensor ids, so the description and the Publish calls
  // have to share the same two numbers.
  const int sonic = NextIdentifier(), slope = NextIdentifier();
  CMachine dozer{false,
                 {Sensor(sonic, eSensorSonic), Sensor(slope, eSensorAngle)},
                 {},
                 {Valve(NextIdentifier(), eActuatorLift), Valve(NextIdentifier(), eActuatorTilt, 1.0)}};
  // The published readings stay at 0, so the slope lies 0.02 below its target and channel 1 gets a
  // positive velocity that can then be stopped.
  m_parameters.m_dLiftTarget = 0.05;
  m_parameters.m_dSlopeTarget = 0.02;
  // The unit gain on all channels keeps the velocities independent of the gain settings named in
  // the fixture.
  for (std::string& key : m_parameters.m_strMasterGainKeys) key = kUnitMasterGainKey;
  ASSERT_TRUE(m_engine.Initialise(*Definition(dozer), m_parameters));
  // With 3 the slope channel, channel 1, is in automatic; the 1 published further down takes it
  // out, and the 0 at the end leaves no channel in automatic.
  ActuatorActivationNotification::Publish(kActuatorActivationKey, {3});
  // The first field rises throughout: 100.1 for the sonic, 100.15 for the slope, 100.2 for the
  // sonic again, up to 100.45, so the two sensors take turns and neither steps back.
  for (int i = 1; i <= 4; ++i) {
    SensorDataDeviationNotification::Publish(sonic, {100.0 + 0.1 * i, 0.0, 0.0});
    SensorDataAngleNotification::Publish(slope, {100.05 + 0.1 * i, 0.0, 0});
  }
  // The cast is not checked at run time, so it depends on the dozer's velocities being
  // CActuatorVelocities; the grader creates its own. The reference looks into the current
  // pipeline, so no Initialise may follow while it is in use.
  const auto& velocities = static_cast<const CActuatorVelocities&>(*m_engine.GetPipeline().m_pVelocities);
  ASSERT_TRUE(velocities.m_vecChannels[1].m_bValid);
  EXPECT_GT(velocities.m_vecChannels[1].m_dVelocity, 0.0) << "the slope is below its target";
  ActuatorActivationNotification::Publish(kActuatorActivationKey, {1});
  // No sensor data is published between the activation and this check, and nothing waits, so the
  // activation itself has to write the 0 and keep the channel valid.
  EXPECT_TRUE(velocities.m_vecChannels[1].m_bValid);
  EXPECT_EQ(velocities.m_vecChannels[1].m_dVelocity, 0.0) << "the slope channel stops in the same notification";
  ActuatorActivationNotification::Publish(kActuatorActivationKey, {0});
}

}  // namespace
}  // namespace GNC

namespace GNC {
namespace {

TEST_F(MachineDefinitionBladeTest, ThreeDMachinesBuildTheirEstimatorControlErrorsAndController) {
  // Two antennas give sensor configuration 12, one gives 13 and a lone target 14, and all three
  // lead to control configuration 5. The expected control errors and controller then differ only
  // between dozer and grader.
  struct CCase {
    const char* m_szName;
    CMachine m_machine;
    const char *m_szSE, *m_szCEC, *m_szCTL;
  } const cases[] = {
      {"one-antenna dozer",
       {false, {Sensor(1, eSensorGNSSAntenna, 0.2)}, {}, {Valve(10, eActuatorLift), Valve(11, eActuatorTilt, 1.0)}},
       "class CSE_Single3DBlade_GPS",
       "class CCEC_3DDozer",
       "class CCTL_3DDozer"},
      {"two-antenna grader",
       {true,
        {Sensor(1, eSensorGNSSAntenna, -1.5), Sensor(2, eSensorGNSSAntenna, 1.5)},
        {},
        {Valve(10, eActuatorLift, -1.0), Valve(11, eActuatorLift, 1.0)}},
       "class CSE_Dual3DBlade",
       "class CCEC_3DGrader",
       "class CCTL_3DGrader"},
      {"total-station dozer",
       {false, {Sensor(1, eSensorTarget)}, {}, {Valve(10, eActuatorLift), Valve(11, eActuatorTilt, 1.0)}},
       "class CSE_Single3DBlade_ZWJ",
       "class CCEC_3DDozer",
       "class CCTL_3DDozer"},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.m_szName);
    ASSERT_TRUE(m_engine.Initialise(*Definition(c.m_machine), m_parameters));
    const CPipeline& p = m_engine.GetPipeline();
    EXPECT_EQ(ComponentName(p.m_pSE.get()), c.m_szSE);
    EXPECT_EQ(ComponentName(p.m_pCEC.get()), c.m_szCEC);
    EXPECT_EQ(ComponentName(p.m_pADC.get()), "class CADC_3D");
    EXPECT_EQ(p.m_pEstimates, p.m_pEstimates3D) << "the estimator writes the poses themselves";
    // Expected although none of these machines has a body sensor; among the 2D machines above only
    // the cross-slope kit has this entry.
    EXPECT_TRUE(p.m_pEstimates3D->FindImplement(0));
    // The cast gives null for an unrelated control error type, so this checks the type as well as
    // the presence.
    EXPECT_TRUE(dynamic_cast<const CControlErrors3D*>(p.m_pControlErrors.get()));
    EXPECT_EQ(ComponentName(p.m_pCTL.get()), c.m_szCTL);
  }
}

}  // namespace
}  // namespace GNC
