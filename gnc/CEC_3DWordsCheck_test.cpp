// The plane design's slope and intersection, and the 3D grader's focus tip, slope limit and
// threshold choice, worked out by hand on small planes.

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

TEST(DesignPlaneWordsCheck, SlopeAlongAndIntersectionAlongTheFrameAxis) {
  C3DDesignPlane plane;
  plane.SetPlane({0, 0, 0.5}, {0, -0.6, 0.8});  // rises towards +y: 0.75 m per metre
  ASSERT_TRUE(plane.IsEnabled());
  EXPECT_NEAR(plane.GetSlopeAlong(0, 1), std::atan(0.75), 1e-12);
  EXPECT_NEAR(plane.GetSlopeAlong(0, -2), -std::atan(0.75), 1e-12);
  EXPECT_NEAR(plane.GetSlopeAlong(1, 0), 0.0, 1e-12);

  CFrame frame = IdentityFrame();
  frame.m_origin = {1, 2, 0};
  CFrame out[2];
  plane.IntersectFrame(out, frame);
  // t = -((1, 2, -0.5) . n) / (z . n) = 1.6 / 0.8 = 2: straight up the frame's z axis to z = 2.
  EXPECT_NEAR(out[1].m_origin.x, 1.0, 1e-12);
  EXPECT_NEAR(out[1].m_origin.y, 2.0, 1e-12);
  EXPECT_NEAR(out[1].m_origin.z, 2.0, 1e-12);
  EXPECT_NEAR(out[1].m_zAxis.y, -0.6, 1e-12);
}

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
  // Two antennas read the GPS threshold, 0.002 by default.
  CCEC_3DGrader grader(&m_engine, 2.0, 3.0, false);
  EXPECT_DOUBLE_EQ(grader.GetSlopeErrorThreshold(), 0.002);
  grader.OnActuatorActivation(3);  // both sides: focus at the cylinders, +-1 m
  SetCrossPlane(-0.01, -0.02);     // left 0.01, right -0.03: |0.04 / 2| > 0.002
  grader.Calculate(m_estimates, m_errors);
  EXPECT_FALSE(m_errors.m_channels[0].m_bLimit);
  EXPECT_TRUE(m_errors.m_channels[1].m_bLimit);
  SetCrossPlane(0.0, -0.001);  // left 0.001, right -0.001: |0.002 / 2| = 0.001, within
  grader.Calculate(m_estimates, m_errors);
  EXPECT_FALSE(m_errors.m_channels[0].m_bLimit);
  EXPECT_FALSE(m_errors.m_channels[1].m_bLimit);
  CCEC_3DGrader single(&m_engine, 2.0, 3.0, true);
  EXPECT_DOUBLE_EQ(single.GetSlopeErrorThreshold(), 0.001);
}

}  // namespace
}  // namespace GNC::testing
