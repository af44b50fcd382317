// Valve commands from velocity demands: interpolation on the calibration curves, the pairs a load
// drops, and the grader's single-channel routing to the side alone in automatic.

#include <gtest/gtest.h>

#include <memory>

#include "gnc/ActuatorInterface.h"
#include "gnc/Engine.h"
#include "gnc/testing/PipelineHarness.h"

namespace GNC::testing {
namespace {

TEST(ActuatorInterfaceWordsCheck, CommandsInterpolateOnTheCurveOfTheDirection) {
  CEngine engine(0.1, 50.0, std::make_shared<CTestTime>(), nullptr);
  CActInt_Generic act(&engine, 2);
  // Given out of order: the curves are sorted by the size of the command.
  act.LoadCalibration({{100, 0.45}, {20, 0.05}, {60, 0.25}, {-50, -0.05}, {-10, -0.01}, {0, 0.1}, {-30, 0}}, 0);
  struct {
    double velocity, command;
  } cases[] = {
      {0.15, 40}, {0.01, 20}, {0.25, 60}, {0.35, 80}, {0.60, 100}, {0.0, 0}, {-0.03, -30}, {-0.005, -10}, {-0.2, -50},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(act.CommandForVelocity(0, c.velocity), c.command, 1e-9) << "velocity " << c.velocity;

  // (0, 0.1) and (-30, 0) are both dropped, leaving nothing to command with.
  act.LoadCalibration({{0, 0.1}, {-30, 0}}, 1);
  EXPECT_EQ(act.CommandForVelocity(1, 0.1), 0.0);
  EXPECT_EQ(act.CommandForVelocity(1, -0.1), 0.0);
}

class SingleChannelWordsCheck : public ::testing::Test {
 protected:
  void Load(CActInt_Generic& act) {
    for (int ch = 0; ch < 2; ++ch) act.LoadCalibration({{10, 0.01}, {50, 0.05}, {-10, -0.01}, {-50, -0.05}}, ch);
  }
  CActuatorCommands Convert(CActInt_Generic& act, double velocity, bool valid = true) {
    CActuatorVelocities v(2);
    v.m_vecChannels[1] = {velocity, valid, 0.0};
    v.m_vecChannels[0] = {velocity, valid, 0.0};
    CActuatorCommands commands({41, 42});
    act.Convert(v, commands);
    return commands;
  }
  CEngine m_engine{0.1, 50.0, std::make_shared<CTestTime>(), nullptr};
};

TEST_F(SingleChannelWordsCheck, AutomaticMovingToTheOtherSideDrivesThatSideAndStopsTheFirst) {
  CActInt_TiltOnly_LiftLift act(&m_engine, 2.5);
  Load(act);
  PublishActivation(1);  // left alone: 0.01 rad/s x 2.5 m, lowered, on the left valve
  CActuatorCommands left = Convert(act, 0.01);
  EXPECT_TRUE(left.m_vecCommands[0].m_bValid);
  EXPECT_NEAR(left.m_vecCommands[0].m_dCommand, -25.0, 1e-9);
  EXPECT_FALSE(left.m_vecCommands[1].m_bValid);
  // Automatic moves straight to the right side: its valve takes the demand, raised, and the left
  // valve, which the operator took back, gets its zero.
  PublishActivation(2);
  CActuatorCommands right = Convert(act, 0.01);
  EXPECT_TRUE(right.m_vecCommands[0].m_bValid);
  EXPECT_EQ(right.m_vecCommands[0].m_dCommand, 0.0);
  EXPECT_TRUE(right.m_vecCommands[1].m_bValid);
  EXPECT_NEAR(right.m_vecCommands[1].m_dCommand, 25.0, 1e-9);
}

}  // namespace
}  // namespace GNC::testing
