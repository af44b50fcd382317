#include "SharedLib/numeric/RotationSolver.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void ExpectOrthonormal(const Transform4& t) {
  C3DCoord x = GetTransformColumn(t, 0), y = GetTransformColumn(t, 1), z = GetTransformColumn(t, 2);
  EXPECT_NEAR(Length(x), 1, 1e-12);
  EXPECT_NEAR(Length(y), 1, 1e-12);
  EXPECT_NEAR(Length(z), 1, 1e-12);
  EXPECT_NEAR(Dot(x, y), 0, 1e-12);
  C3DCoord xy = Cross(x, y);
  EXPECT_NEAR(Distance(xy, z), 0, 1e-12);
}

// Roll, the second angle, the heading and the body point of one known pose.
struct Pose {
  double roll, other, heading;
  C3DCoord bodyPoint;
};

const Pose kPoses[] = {
    {0.05, 0.10, 0.7, {0.3, 4.0, 1.2}},   {-0.12, 0.02, 2.9, {-0.8, 2.5, 0.4}},
    {0.20, -0.15, 4.4, {1.5, -3.0, 2.0}}, {0.0, 0.0, 5.9, {0.5, 6.0, -0.7}},
    {-0.03, -0.30, 1.2, {2.0, 1.0, 0.0}}, {0.10, 0.08, 3.6, {0.0, 5.0, 1.5}},
};

TEST(RotationSolverTest, TiltRotationsAreOrthonormal) {
  for (const Pose& p : kPoses) {
    SCOPED_TRACE(testing::Message() << p.roll << " " << p.other);
    ExpectOrthonormal(RotationFromRollAndPitch(p.roll, p.other));
    Transform4 slope = RotationFromRollAndSlope(p.roll, p.other);
    ExpectOrthonormal(slope);
    // In the slope convention both angles are elevations of the body axes.
    EXPECT_NEAR(GetTransformYAxisElevation(slope), p.roll, 1e-12);
    EXPECT_NEAR(GetTransformXAxisElevation(slope), p.other, 1e-12);
  }
  // Two steep elevations that no unit x axis can meet.
  EXPECT_TRUE(HasNoValueElement(RotationFromRollAndSlope(1.2, 1.2)));
  EXPECT_TRUE(HasNoValueElement(RotationFromRollAndSlope(0.1, 2.0 * kNoValue)));  // an infinite slope
}

TEST(RotationSolverTest, OrientToPointTurnsTheBodyPointOntoTheMeasuredDirection) {
  for (const Pose& p : kPoses) {
    SCOPED_TRACE(testing::Message() << p.heading);
    Transform4 truth = RotationFromRollAndSlope(p.roll, p.other);
    RotateTransformAboutVertical(&truth, p.heading);
    C3DCoord measured = TransformPoint(truth, p.bodyPoint);
    Transform4 oriented = OrientToPointFromRollAndSlope(p.bodyPoint, measured, p.roll, p.other);
    EXPECT_NEAR(Distance(TransformPoint(oriented, p.bodyPoint), measured), 0, 1e-9);

    Transform4 pitchTruth = RotationFromRollAndPitch(p.roll, p.other);
    RotateTransformAboutVertical(&pitchTruth, p.heading);
    measured = TransformPoint(pitchTruth, p.bodyPoint);
    oriented = OrientToPointFromRollAndPitch(p.bodyPoint, measured, p.roll, p.other);
    EXPECT_NEAR(Distance(TransformPoint(oriented, p.bodyPoint), measured), 0, 1e-9);
  }
  EXPECT_TRUE(HasNoValueElement(OrientToPointFromRollAndSlope({0, 1, 0}, {1, 0, 0}, 1.2, 1.2)));
}

TEST(RotationSolverTest, SlopeSolverRecoversTheRotation) {
  for (const Pose& p : kPoses) {
    SCOPED_TRACE(testing::Message() << p.roll << " " << p.other << " " << p.heading);
    Transform4 truth = RotationFromRollAndSlope(p.roll, p.other);
    RotateTransformAboutVertical(&truth, p.heading);
    C3DCoord measured = TransformPoint(truth, p.bodyPoint);
    ASSERT_GT(std::fabs(measured.x), 1e-6);
    Transform4 solved = SolveSlopeRotationFromPoint(p.bodyPoint, measured, p.roll);
    ASSERT_FALSE(HasNoValueElement(solved));
    ExpectOrthonormal(solved);
    EXPECT_NEAR(Distance(TransformPoint(solved, p.bodyPoint), measured), 0, 1e-6);
    EXPECT_NEAR(GetTransformYAxisElevation(solved), p.roll, 1e-9);
  }
  // No unit y axis at that roll has the dot product the body point asks for.
  EXPECT_TRUE(HasNoValueElement(SolveSlopeRotationFromPoint({0, 5, 0}, {0.1, 0, 0}, 0.1)));
}

TEST(RotationSolverTest, ALevelBaselineAcrossTheBodyHasItsRotation) {
  // Two antennas across a body that stands level, facing north, and one pitched up.
  for (double pitch : {0.0, 0.05}) {
    SCOPED_TRACE(pitch);
    for (const Transform4& solved : {SolveSlopeRotationFromPoint({1, 0, 0}, {1, 0, 0}, pitch),
                                     SolvePitchRotationFromPoint({1, 0, 0}, {1, 0, 0}, pitch)}) {
      ASSERT_FALSE(HasNoValueElement(solved));
      const C3DCoord angles = GetTransformAngles(solved);
      EXPECT_NEAR(angles.x, pitch, 1e-9);
      EXPECT_NEAR(angles.y, 0, 1e-9);
      EXPECT_NEAR(std::remainder(angles.z, kTwoPi), 0, 1e-9);
    }
  }
}

TEST(RotationSolverTest, PitchSolverFindsTheHeadingAndPitch) {
  for (const Pose& p : kPoses) {
    SCOPED_TRACE(testing::Message() << p.roll << " " << p.other << " " << p.heading);
    Transform4 truth = RotationFromRollAndPitch(p.roll, p.other);
    RotateTransformAboutVertical(&truth, p.heading - GetTransformXAxisAzimuth(truth));
    ASSERT_NEAR(GetTransformXAxisAzimuth(truth), p.heading, 1e-12);
    C3DCoord measured = TransformPoint(truth, p.bodyPoint);

    // sin^2 of the pitch is a root of the pitch equation at the true heading.
    double roots[2];
    Transform4 atHeading = SolvePitchRotationForHeading(p.bodyPoint, measured, p.heading, p.roll, roots);
    double s2 = std::sin(p.other) * std::sin(p.other);
    EXPECT_LT(std::min(std::fabs(roots[0] - s2), std::fabs(roots[1] - s2)), 1e-9);
    EXPECT_NEAR(Distance(TransformPoint(atHeading, p.bodyPoint), measured), 0, 1e-6);

    Transform4 solved = SolvePitchRotationFromPoint(p.bodyPoint, measured, p.roll);
    ASSERT_FALSE(HasNoValueElement(solved));
    ExpectOrthonormal(solved);
    EXPECT_NEAR(Distance(TransformPoint(solved, p.bodyPoint), measured), 0, 1e-6);
  }
  EXPECT_TRUE(HasNoValueElement(SolvePitchRotationFromPoint({0, 1, 0}, {0, 0, 0}, 0.1)));
}

TEST(RotationSolverTest, SteepPitchStillFindsTheHeading) {
  // Scored without pitch, the true heading of this pose is not among the two best candidates;
  // the solver must still come back with a pose that reaches the measured point.
  const double roll = 0.189598, pitch = -0.236509, heading = 4.46381;
  const C3DCoord r{-0.0647858, -3.89869, -1.56879};
  Transform4 truth = RotationFromRollAndPitch(roll, pitch);
  RotateTransformAboutVertical(&truth, heading - GetTransformXAxisAzimuth(truth));
  C3DCoord measured = TransformPoint(truth, r);
  double first, second;
  SolveHeadingCandidates(r, measured, roll, &first, &second);
  ASSERT_GT(std::fabs(first - heading), 0.1);
  Transform4 solved = SolvePitchRotationFromPoint(r, measured, roll);
  EXPECT_NEAR(Distance(TransformPoint(solved, r), measured), 0, 1e-6);
  EXPECT_NEAR(GetTransformXAxisAzimuth(solved), heading, 1e-6);
}

TEST(RotationSolverTest, HeadingCandidatesIncludeTheTrueHeading) {
  for (const Pose& p : kPoses) {
    SCOPED_TRACE(testing::Message() << p.heading);
    // With no pitch the heading alone carries the point, so the best candidate scores 0.
    Transform4 truth = BuildTransformFromAngles(p.heading, p.roll, 0);
    C3DCoord measured = TransformPoint(truth, p.bodyPoint);
    double first, second;
    SolveHeadingCandidates(p.bodyPoint, measured, p.roll, &first, &second);
    ASSERT_NE(first, kNoValue);
    EXPECT_NEAR(Distance(TransformPoint(BuildTransformFromAngles(first, p.roll, 0), p.bodyPoint), measured), 0, 1e-6);
  }
}

}  // namespace
