// The target each 2D control-error calculator gives each channel.

#include <gtest/gtest.h>

#include <memory>

#include "gnc/CEC_2D.h"
#include "gnc/Engine.h"
#include "gnc/testing/PipelineHarness.h"

namespace GNC::testing {
namespace {

// GetTarget reads the engine's parameters directly, so no estimate or activation is needed. Exact
// equality holds because the targets are passed through without arithmetic.
TEST(CEC2DWordsCheck, TargetsComeFromTheParameterBlock) {
  auto time = std::make_shared<CTestTime>();
  CEngine engine(0.1, 50.0, time, nullptr);
  CApplicationParameters p;
  p.m_dLiftTarget = 0.25;
  p.m_dRightLiftTarget = -0.5;
  p.m_dSlopeTarget = 0.02;
  engine.SetApplicationParameters(p);
  EXPECT_EQ(CCEC_2D_LiftTilt_LiftTilt(&engine).GetTarget(0), 0.25);
  EXPECT_EQ(CCEC_2D_LiftTilt_LiftTilt(&engine).GetTarget(1), 0.02);
  // A class with a single target answers it for both channels here, even for the one it does not
  // activate.
  EXPECT_EQ(CCEC_2D_LiftOnly_LiftTilt(&engine).GetTarget(1), 0.25);
  EXPECT_EQ(CCEC_2D_TiltOnly_LiftTilt(&engine).GetTarget(0), 0.02);
  EXPECT_EQ(CCEC_2D_LiftLift_LiftLift(&engine).GetTarget(1), -0.5);
  EXPECT_EQ(CCEC_2D_LiftTilt_LiftLift(&engine, 1).GetTarget(0), 0.25);
  EXPECT_EQ(CCEC_2D_LiftTilt_LiftLift(&engine, 1).GetTarget(1), 0.02);
  // The grader versions answer zero for the channel they do not control.
  EXPECT_EQ(CCEC_2D_LiftOnly_LiftLift(&engine, 0).GetTarget(1), 0.0);
  EXPECT_EQ(CCEC_2D_TiltOnly_LiftLift(&engine).GetTarget(0), 0.0);
  EXPECT_EQ(CCEC_2D_TiltOnly_LiftLift(&engine).GetTarget(1), 0.02);
  // Channels past the second have no target and read zero.
  EXPECT_EQ(CCEC_2D_LiftLift_LiftLift(&engine).GetTarget(2), 0.0);
}

}  // namespace
}  // namespace GNC::testing
