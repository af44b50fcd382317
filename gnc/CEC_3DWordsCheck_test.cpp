// The 3D grader's focus tip and slope limit on small cross-sloped planes.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "gnc/CEC_3D.h"
#include "gnc/DesignPlane3D.h"
#include "gnc/Engine.h"
#include "gnc/Frame3D.h"
#include "gnc/testing/PipelineHarness.h"

namespace GNC::testing {
namespace {

class CEC3DGraderWordsCheck : public ::testing::Test {
 protected:
  CEC3DGraderWordsCheck() {
    m_engine.SetDesign(m_pDesign);
    CImplementPose& blade = m_estimates.AddImplement(1);
    static_cast<CFrame&>(blade) = IdentityFrame();
    blade.m_bRefreshed = true;
    blade.m_nStatus = 3;
    m_estimates.AddImplement(0);
    m_estimates.m_dMeasurementTime = 5.0;
    m_estimates.m_dMeasurementPeriod = 0.1;
  }
  // Plane height a + b x across a level blade at the origin; errors are along the normal.
  void SetCrossPlane(double a, double b) {
    C3DCoord n{-b, 0, 1};
    n.Normalise();
    m_pDesign->SetPlane({0, 0, a}, n);
  }
  CEngine m_engine{0.1, 50.0, std::make_shared<CTestTime>(), nullptr};
  std::shared_ptr<C3DDesignWithOffline> m_pDesign = std::make_shared<C3DDesignWithOffline>(&m_engine);
  CEstimates3D m_estimates;
  CControlErrors3D m_errors;
};

TEST_F(CEC3DGraderWordsCheck, RightSideAloneHoldsTheCrossSlopeToTheLeftTip) {
  CCEC_3DGrader grader(&m_engine, 2.0, 3.0, false);
  grader.OnActuatorActivation(2);  // only the right side: focus at the blade tips, +-1.5 m
  CKeyedNotification<CFocusTip>::Publish(0, {eFocusTipLeft});
  ASSERT_EQ(grader.GetFocusTip(), eFocusTipLeft);
  SetCrossPlane(0.01, -0.02);  // left tip 0.04, right tip -0.02 (vertical)
  grader.Calculate(m_estimates, m_errors);
  const double k = 1.0 / std::sqrt(1.0 + 0.0004);  // vertical to normal distance
  EXPECT_EQ(m_errors.m_channels[1].m_nState, eChannelActive);
  EXPECT_NEAR(m_errors.m_channels[1].m_dError, (-0.02 - 0.04) * k, 1e-9);
  EXPECT_EQ(m_errors.m_channels[0].m_nState, eChannelAbsent);
}

TEST_F(CEC3DGraderWordsCheck, SlopeLimitMarksTheSideWithTheLargerError) {
  CCEC_3DGrader grader(&m_engine, 2.0, 3.0, false);  // threshold 0.002
  grader.OnActuatorActivation(3);                    // both sides: focus at the cylinders, +-1 m
  SetCrossPlane(-0.01, -0.02);                       // left 0.01, right -0.03: |0.04 / 2| > 0.002
  grader.Calculate(m_estimates, m_errors);
  EXPECT_FALSE(m_errors.m_channels[0].m_bLimit);
  EXPECT_TRUE(m_errors.m_channels[1].m_bLimit);
  SetCrossPlane(0.0, -0.001);  // left 0.001, right -0.001: |0.002 / 2| = 0.001, within
  grader.Calculate(m_estimates, m_errors);
  EXPECT_FALSE(m_errors.m_channels[0].m_bLimit);
  EXPECT_FALSE(m_errors.m_channels[1].m_bLimit);
}

}  // namespace
}  // namespace GNC::testing
