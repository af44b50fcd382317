// The sample period's rounding at a half quantum and the cross-slope tilt on a tilted, rotated
// blade, worked out with an independent script.

#include <gtest/gtest.h>

#include "gnc/SE_2D_System.h"
#include "gnc/SampleRateEstimator.h"

namespace GNC {
namespace {

// Three samples 0.4 s apart: 2.5 Hz, half of the 5 Hz quantum, rounds away from zero to 5 Hz.
TEST(SampleRateWordsCheck, HalfAQuantumRoundsUp) {
  CSampleRateEstimator rate;
  rate.AddSampleTime(1.0);
  rate.AddSampleTime(1.4);
  EXPECT_DOUBLE_EQ(rate.AddSampleTime(1.8), 0.2);
}

TEST(CrossSlopeTiltWordsCheck, TiltFromBladeAngleBodyAngleAndRotation) {
  // python3: A = rho + pi/2; g = (cos A - sin th sin ph) / (cos th cos ph); ...
  EXPECT_NEAR(CSE_CrossSlopeOnly_TiltOnly::CrossSlopeTilt(0.05, 0.1, 0.2), 0.07201039114191622, 1e-12);
  // g = -8.87: lambda = A, h = cos A.
  EXPECT_NEAR(CSE_CrossSlopeOnly_TiltOnly::CrossSlopeTilt(1.2, 1.2, 0.3), 1.2915929556746932, 1e-12);
}

}  // namespace
}  // namespace GNC
