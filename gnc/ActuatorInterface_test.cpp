// The actuator interfaces: calibration curves, the generic conversion and the grader's
// single-channel routing.

#include "gnc/ActuatorInterface.h"

#include <gtest/gtest.h>

#include <limits>

#include "gnc/Engine.h"
#include "gnc/testing/PipelineHarness.h"

namespace GNC {
namespace {

class ActuatorInterfaceTest : public ::testing::Test {
 protected:
  ~ActuatorInterfaceTest() override { Activate(0); }
  static void Activate(unsigned state) { ActuatorActivationNotification::Publish(kActuatorActivationKey, {state}); }
  void Demand(size_t channel, double velocity) { m_velocities.m_vecChannels[channel] = {velocity, true, 1.0}; }
  // Converts and returns the commands, clearing their valid flags for the next cycle as the
  // engine does after publishing.
  CActuatorCommandList Convert(CActuatorInterfaceBase& actuators) {
    actuators.Convert(m_velocities, m_commands);
    CActuatorCommandList list = m_commands.m_vecCommands;
    for (CActuatorCommand& command : m_commands.m_vecCommands) command.m_bValid = false;
    return list;
  }

  CEngine m_engine{0.1, 50.0, std::make_shared<testing::CTestTime>(12.0), nullptr};
  CActuatorVelocities m_velocities{2};
  CActuatorCommands m_commands{{21, 22}};
  const std::vector<std::pair<double, double>> m_calibration{{60, 0.25}, {20, 0.05},  {0, 0.1},
                                                             {-30, 0},   {-30, -0.1}, {-90, -0.3}};
};

TEST_F(ActuatorInterfaceTest, CurvesInterpolateAndHoldToTheirEnds) {
  CActInt_Generic actuators(&m_engine, 2);
  actuators.LoadCalibration(m_calibration, 0);
  actuators.LoadCalibration(m_calibration, 5);  // out of range: ignored
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct CCase {
    int m_nChannel;
    double m_dVelocity;
    double m_dCommand;
  };
  const CCase cases[] = {
      {0, 0.15, 40}, {0, 0.01, 20}, {0, 0.30, 60}, {0, 0.0, 0},    {0, -0.1, -30}, {0, -0.2, -60}, {0, -1.0, -90},
      {0, nan, 0},   {0, inf, 0},   {0, -inf, 0},  {0, 1e308, 60}, {1, 0.15, 0},  // channel 1 has no curves
      {3, 0.15, 0},
  };
  for (const CCase& c : cases)
    EXPECT_DOUBLE_EQ(actuators.CommandForVelocity(c.m_nChannel, c.m_dVelocity), c.m_dCommand)
        << c.m_nChannel << " " << c.m_dVelocity;
}

TEST_F(ActuatorInterfaceTest, GenericConversionWritesOnlyValidChannelsAndHoldsNonFiniteOnes) {
  CActInt_Generic actuators(&m_engine, 2);
  actuators.LoadCalibration(m_calibration, 0);
  actuators.LoadCalibration(m_calibration, 1);
  Demand(0, 0.15);
  CActuatorCommandList list = Convert(actuators);
  EXPECT_EQ(list[0].m_nActuatorId, 21);
  EXPECT_TRUE(list[0].m_bValid);
  EXPECT_DOUBLE_EQ(list[0].m_dCommand, 40);
  EXPECT_FALSE(list[1].m_bValid);
  Demand(1, std::numeric_limits<double>::quiet_NaN());
  list = Convert(actuators);
  EXPECT_TRUE(list[1].m_bValid);
  EXPECT_EQ(list[1].m_dCommand, 0.0);
}

TEST_F(ActuatorInterfaceTest, SingleChannelRoutesToTheSideAloneInAutomatic) {
  CActInt_TiltOnly_LiftLift tilt(&m_engine, 2.5);
  Activate(1);
  // A slope rate of 0.01 rad/s on a 2.5 m spacing is -0.025 m/s on the left valve.
  m_velocities.m_vecChannels[1] = {0.01, true, 1.0};
  tilt.Convert(m_velocities, m_commands);
  EXPECT_DOUBLE_EQ(tilt.ToCylinderVelocity(0.01), -0.025);
  Activate(2);
  EXPECT_DOUBLE_EQ(tilt.ToCylinderVelocity(0.01), 0.025);

  CActInt_LiftOnly_LiftLift lift(&m_engine, 2.5);
  lift.LoadCalibration(m_calibration, 0);
  lift.LoadCalibration(m_calibration, 1);
  m_velocities.m_vecChannels[1] = {0.3, true, 1.0};  // not the controlled channel: never routed
  struct CStep {
    unsigned m_nActivation;
    double m_dDemand;
    bool m_bLeftValid, m_bRightValid;
    double m_dLeft, m_dRight;
  };
  const CStep steps[] = {
      {1, 0.15, true, false, 40, 0},   // left alone in automatic
      {0, 0.0, true, false, 0, 0},     // left taken out: the controller's zero goes to the left valve
      {2, 0.15, false, true, 0, 40},   // right alone
      {3, 0.15, true, true, 0, 0},     // both: each valve gets zero once ...
      {3, 0.15, false, false, 0, 0},   // ... and then nothing
      {1, -0.1, true, false, -30, 0},  // left alone again
  };
  for (const CStep& step : steps) {
    if (step.m_nActivation != lift.GetActivationState()) Activate(step.m_nActivation);
    Demand(0, step.m_dDemand);
    const CActuatorCommandList list = Convert(lift);
    SCOPED_TRACE(step.m_nActivation);
    EXPECT_EQ(list[0].m_bValid, step.m_bLeftValid);
    EXPECT_EQ(list[1].m_bValid, step.m_bRightValid);
    EXPECT_DOUBLE_EQ(list[0].m_dCommand * list[0].m_bValid, step.m_dLeft);
    EXPECT_DOUBLE_EQ(list[1].m_dCommand * list[1].m_bValid, step.m_dRight);
  }
  // From one side alone to neither with no demand at all: the zero still reaches both valves.
  Activate(2);
  Demand(0, 0.15);
  Convert(lift);
  Activate(3);
  m_velocities.m_vecChannels[0].m_bValid = false;
  const CActuatorCommandList list = Convert(lift);
  EXPECT_TRUE(list[0].m_bValid && list[1].m_bValid);
  EXPECT_EQ(list[1].m_dCommand, 0.0);
}

}  // namespace
}  // namespace GNC
