// Poses the 2D application data calculators build: the body frame of a cross-slope kit and the
// blade centre between two elevation sensors placed off centre.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "gnc/ADC_2D.h"
#include "gnc/ApplicationInterface.h"
#include "gnc/Engine.h"
#include "gnc/testing/PipelineHarness.h"

namespace GNC::testing {
namespace {

// Keeps a copy of the last record and counts the calls, so a test can require exactly one
// publication before it reads the pose.
struct CPoses : CApplicationInterface {
  void OnEstimates(const CEstimates3D& estimates) override {
    ++m_nCalls;
    m_last = estimates;
  }
  int m_nCalls = 0;
  CEstimates3D m_last;
};

class ADC2DWordsCheck : public ::testing::Test {
 protected:
  // Both implements must be in the record beforehand: the calculators fill the entries that
  // FindImplement returns and add none.
  ADC2DWordsCheck() {
    CApplicationParameters p;
    p.m_pApplicationInterface = &m_poses;
    m_engine.SetApplicationParameters(p);
    m_record.AddImplement(0);
    m_record.AddImplement(1);
  }
  // Declared before the engine, which holds its address, so it is destroyed after it.
  CPoses m_poses;
  CEngine m_engine{0.1, 50.0, std::make_shared<CTestTime>(), nullptr};
  CEstimates2D m_estimates{2};
  CEstimates3D m_record;
};

TEST_F(ADC2DWordsCheck, CrossSlopeKitBodyFrameFollowsBodyAngleAndRotation) {
  CADC_LiftTilt_Mainfall adc(&m_engine, CADC_LiftTilt::eModeLiftAndSlope, 701, 702);
  // Published after the constructor has connected the listeners and before Calculate reads the
  // samples they stored. The two angles differ, so swapping them would show: sin(0.2) * cos(0.1)
  // is about 0.198, sin(0.1) * cos(0.2) about 0.098.
  PublishAngle(701, 9.9, 0.1);  // body angle m
  PublishAngle(702, 9.9, 0.2);  // rotation r
  m_estimates.SetChannel(0, 0.3, 10.0, 0.1);
  m_estimates.SetChannel(1, 0.05, 10.1, 0.2);
  adc.Calculate(m_estimates, m_record);
  ASSERT_EQ(m_poses.m_nCalls, 1);
  const CImplementPose* body = m_poses.m_last.FindImplement(0);
  ASSERT_NE(body, nullptr);
  EXPECT_NEAR(body->m_origin.z, 0.3, 1e-12);
  EXPECT_NEAR(body->m_xAxis.x, 1.0, 1e-12);
  EXPECT_NEAR(body->m_yAxis.x, std::sin(0.2) * std::cos(0.1), 1e-12);
  EXPECT_NEAR(body->m_yAxis.y, std::cos(0.1) * std::cos(0.2), 1e-12);
  EXPECT_NEAR(body->m_yAxis.z, std::sin(0.1), 1e-12);
  const CImplementPose* blade = m_poses.m_last.FindImplement(1);
  EXPECT_NEAR(blade->m_xAxis.z, std::sin(0.05), 1e-12);
  EXPECT_NEAR(blade->m_zAxis.x, -std::sin(0.05), 1e-12);
  EXPECT_DOUBLE_EQ(m_poses.m_last.m_dMeasurementTime, 10.1);  // the slope's time and period
  EXPECT_DOUBLE_EQ(m_poses.m_last.m_dMeasurementPeriod, 0.2);
}

TEST_F(ADC2DWordsCheck, OffCentreSensorsGiveTheElevationAtTheBladeCentre) {
  CADC_LiftLift adc(&m_engine, -1.0, 3.0);  // sensors at x = -1 and x = 2
  m_estimates.SetChannel(1, 0.4, 10.0, 0.1);
  // 0.2 s from the right channel, so the two pair; time and period differ between the channels to
  // show which one is passed on.
  m_estimates.SetChannel(0, 0.1, 10.2, 0.3);
  adc.Calculate(m_estimates, m_record);
  ASSERT_EQ(m_poses.m_nCalls, 1);
  const CImplementPose* blade = m_poses.m_last.FindImplement(1);
  // The rise is 0.4 - 0.1 = 0.3 over 3 m, or 0.1 per metre, and the centre lies 1 m right of the
  // left sensor: 0.1 + 0.1 = 0.2.
  EXPECT_NEAR(blade->m_origin.z, 0.2, 1e-12);
  EXPECT_NEAR(blade->m_xAxis.x, std::cos(std::atan(0.1)), 1e-12);
  EXPECT_NEAR(blade->m_xAxis.z, std::sin(std::atan(0.1)), 1e-12);
  EXPECT_DOUBLE_EQ(m_poses.m_last.m_dMeasurementTime, 10.2);  // the left channel's
  EXPECT_DOUBLE_EQ(m_poses.m_last.m_dMeasurementPeriod, 0.3);
}

}  // namespace
}  // namespace GNC::testing
