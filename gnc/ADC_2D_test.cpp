// The 2D application data calculators: poses built from lift and slope estimates, their pairing
// in time, and the machine body frame of a cross-slope kit.

#include "gnc/ADC_2D.h"

#include <gtest/gtest.h>

#include <cmath>

#include "gnc/ApplicationInterface.h"
#include "gnc/Engine.h"
#include "gnc/MachineDescription.h"
#include "gnc/testing/PipelineHarness.h"

namespace GNC {
namespace {

// Stores every published record, so the vector's size counts the publications and its last element
// is the newest pose.
struct CRecordingApplication : CApplicationInterface {
  void OnEstimates(const CEstimates3D& estimates) override { m_vecPoses.push_back(estimates); }
  std::vector<CEstimates3D> m_vecPoses;
};

// The text names the vector that failed, since a failure is reported at these shared lines and not
// at the caller's.
void ExpectCoord(const C3DCoord& actual, const C3DCoord& expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-12) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-12) << what;
  EXPECT_NEAR(actual.z, expected.z, 1e-12) << what;
}

class ADCTest : public ::testing::Test {
 protected:
  ADCTest() {
    CApplicationParameters parameters;
    parameters.m_pApplicationInterface = &m_application;
    m_engine.SetApplicationParameters(parameters);
    m_record.AddImplement(1);
    m_record.AddImplement(0);
  }
  // One cycle whose estimates hold the given channels (time < 0 leaves a channel invalid).
  void Cycle(CApplicationDataCalculatorBase& adc, double liftTime, double lift, double slopeTime, double slope) {
    // A fresh record for each call: whatever carries over from an earlier cycle can only come from
    // the calculator's own members.
    CEstimates2D estimates(2);
    // The periods differ, 0.1 for lift and 0.05 for slope, so a published period tells which
    // channel it came from.
    if (liftTime >= 0.0) estimates.SetChannel(0, lift, liftTime, 0.1);
    if (slopeTime >= 0.0) estimates.SetChannel(1, slope, slopeTime, 0.05);
    adc.Calculate(estimates, m_record);
  }
  // Needs at least one publication, as back() on an empty vector is undefined. The reference may
  // dangle after the next Cycle, because a push_back can move the records.
  const CImplementPose& Pose(int implement) const { return *m_application.m_vecPoses.back().FindImplement(implement); }

  CRecordingApplication m_application;
  CEngine m_engine{0.1, 50.0, nullptr, nullptr};
  CEstimates3D m_record;
};

TEST_F(ADCTest, LiftAndSlopePairWithinHalfASecond) {
  CADC_LiftTilt adc(&m_engine, CADC_LiftTilt::eModeLiftAndSlope);
  Cycle(adc, 10.00, 0.03, -1, 0);
  EXPECT_TRUE(m_application.m_vecPoses.empty()) << "a lift estimate alone waits for a slope";
  // 0.4 s after the stored lift, so the pair completes in the second cycle.
  Cycle(adc, -1, 0, 10.40, 0.1);
  ASSERT_EQ(m_application.m_vecPoses.size(), 1u);
  EXPECT_DOUBLE_EQ(m_application.m_vecPoses.back().m_dMeasurementTime, 10.40) << "the slope's time and period";
  EXPECT_DOUBLE_EQ(m_application.m_vecPoses.back().m_dMeasurementPeriod, 0.05);
  ExpectCoord(Pose(1).m_origin, {0, 0, 0.03}, "origin");
  ExpectCoord(Pose(1).m_xAxis, {std::cos(0.1), 0, std::sin(0.1)}, "x axis");
  ExpectCoord(Pose(1).m_zAxis, {-std::sin(0.1), 0, std::cos(0.1)}, "z axis");
  Cycle(adc, -1, 0, 10.50, 0.1);
  EXPECT_EQ(m_application.m_vecPoses.size(), 1u) << "the stored lift was cleared: it pairs with time 0";
  // The slope from 10.50 is still stored, exactly 0.5 s from this lift, and the limit is
  // exclusive: no pose here either.
  Cycle(adc, 10.00, 0.03, -1, 0);
  Cycle(adc, -1, 0, 10.60, 0.1);
  EXPECT_EQ(m_application.m_vecPoses.size(), 1u) << "0.6 s apart: no pose";
  // Replaces the lift from 10.00 and pairs with the slope kept from 10.60, only 0.05 s away.
  Cycle(adc, 10.55, 0.02, -1, 0);
  EXPECT_EQ(m_application.m_vecPoses.size(), 2u);
}

// The one-channel modes skip the pairing check, so a single estimate publishes in its own cycle.
TEST_F(ADCTest, LiftOnlyAndSlopeOnlyBuildAtOnce) {
  CADC_LiftTilt liftOnly(&m_engine, CADC_LiftTilt::eModeLiftOnly);
  Cycle(liftOnly, 10.00, 0.03, -1, 0);
  ASSERT_EQ(m_application.m_vecPoses.size(), 1u);
  ExpectCoord(Pose(1).m_xAxis, {1, 0, 0}, "a level blade");
  CADC_LiftTilt slopeOnly(&m_engine, CADC_LiftTilt::eModeSlopeOnly);
  Cycle(slopeOnly, -1, 0, 10.00, 0.1);
  ASSERT_EQ(m_application.m_vecPoses.size(), 2u);
  // The record is shared by both calculators and still held the first one's height of 0.03, so the
  // zero shows that slope-only mode overwrites it.
  ExpectCoord(Pose(1).m_origin, {0, 0, 0}, "no lift");
}

TEST_F(ADCTest, LiftLiftPoseAtTheBladeCentre) {
  CADC_LiftLift adc(&m_engine, -1.5, 3.0);
  // The right side is 0.04 lower over 3 m and the centre lies halfway: 0.02 - 1.5 * 0.04 / 3 = 0.
  // The tilt is negative, with the right end down.
  Cycle(adc, 10.00, 0.02, 10.00, -0.02);
  ASSERT_EQ(m_application.m_vecPoses.size(), 1u);
  const double theta = std::atan(-0.04 / 3.0);
  ExpectCoord(Pose(1).m_origin, {0, 0, 0.0}, "the elevation at the blade centre");
  ExpectCoord(Pose(1).m_xAxis, {std::cos(theta), 0, std::sin(theta)}, "x axis");
}

TEST_F(ADCTest, MainfallBodyFrameIsRightHanded) {
  const auto body = NextIdentifier();
  const auto rotation = NextIdentifier();
  CADC_LiftTilt_Mainfall adc(&m_engine, CADC_LiftTilt::eModeLiftAndSlope, body, rotation);
  // Rotation is 0 in each case, so y has no x part and its other two are the plain cosine and sine
  // of the body angle.
  struct CCase {
    double m_dMainfall, m_dRotation;
  } const cases[] = {{0.0, 0.0}, {0.1, 0.0}, {-0.05, 0.0}};
  for (const CCase& c : cases) {
    testing::PublishAngle(body, 10.0, c.m_dMainfall);
    testing::PublishAngle(rotation, 10.0, c.m_dRotation);
    // Both channels come in one cycle, 0.01 s apart, so each pass publishes a new pose although
    // the pass before cleared the stored estimates.
    Cycle(adc, 10.00, 0.03, 10.01, 0.0);
    const CImplementPose& pose = Pose(0);
    ExpectCoord(pose.m_yAxis, {0, std::cos(c.m_dMainfall), std::sin(c.m_dMainfall)}, "y axis");
    ExpectCoord(pose.m_zAxis, Cross(pose.m_xAxis, pose.m_yAxis), "z = x × y");
    // Checked against written-out values as well as the cross product: a body angle of 0.1 gives
    // about (0, -0.0998, 0.995), and level gives (0, 0, 1).
    ExpectCoord(pose.m_zAxis, {0, -std::sin(c.m_dMainfall), std::cos(c.m_dMainfall)}, "z up at level");
  }
}

}  // namespace
}  // namespace GNC
