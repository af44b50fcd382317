/*
 * Exercises the 4 x 4 transforms and the affine transforms by moving points, undoing the move and
 * reading back the angles a transform was built from. Computed numbers are compared within a
 * tolerance, but the marker is compared exactly, because the code under test hands it on
 * unchanged. The affine cases also follow the planar flag, which decides whether z passes through
 * untouched.
 */
#include "SharedLib/numeric/Transform.h"

#include <gtest/gtest.h>

#include <cmath>

#include "SharedLib/numeric/AffineTransform.h"
#include "SharedLib/testing/CoordNear.h"

namespace {

TEST(TransformTest, RigidInverseUndoesTheTransform) {
  Transform4 t = BuildTransformFromAngles(0.8, 0.1, -0.2);
  // The final 1 keeps the bottom row 0 0 0 1; without it the 4 x 4 product below would lose the
  // translation.
  SetTransformColumn(&t, 3, {100, 200, 30}, 1);
  C3DCoord p{1.5, -2, 0.25};
  C3DCoord moved = TransformPoint(t, p);
  ExpectNear(TransformPoint(InvertRigidTransform(t), moved), p, 1e-9);
  Transform4 product = MultiplyTransforms(InvertRigidTransform(t), t);
  Transform4 identity = IdentityMatrix4();
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(product.m_ad[i], identity.m_ad[i], 1e-12) << i;
  // A zero vector stays zero despite the translation, which shows that RotateByTransform leaves it
  // out.
  ExpectNear(RotateByTransform(t, {0, 0, 0}), {0, 0, 0}, 1e-12);
  ExpectNear(GetTransformColumn(t, 3), {100, 200, 30}, 1e-12);
  EXPECT_EQ(t.At(3, 3), 1);
}

TEST(TransformTest, AxisRotationsTurnCounterClockwise) {
  // About z: x onto y; about x: y onto z; about y: z onto x.
  ExpectNear(RotateByTransform(RotationMatrixAboutAxis(2, kHalfPi, false), {1, 0, 0}), {0, 1, 0}, 1e-12);
  ExpectNear(RotateByTransform(RotationMatrixAboutAxis(0, kHalfPi, false), {0, 1, 0}), {0, 0, 1}, 1e-12);
  ExpectNear(RotateByTransform(RotationMatrixAboutAxis(1, kHalfPi, false), {0, 0, 1}), {1, 0, 0}, 1e-12);
  ExpectNear(RotateByTransform(RotationMatrixAboutAxis(2, kHalfPi, true), {1, 0, 0}), {0, -1, 0}, 1e-12);
  // Only the x and z rows and columns are marked; the axis's own element (1, 1) stays 1.
  Transform4 marked = RotationMatrixAboutAxis(1, kNoValue, false);
  EXPECT_EQ(marked.At(0, 0), kNoValue);
  EXPECT_EQ(marked.At(0, 2), kNoValue);
  EXPECT_EQ(marked.At(2, 0), kNoValue);
  EXPECT_EQ(marked.At(2, 2), kNoValue);
  EXPECT_EQ(marked.At(1, 1), 1);
}

TEST(TransformTest, AnglesOfABuiltTransform) {
  struct Case {
    double heading, xAngle, yAngle;
  } cases[] = {{0, 0, 0}, {0.3, 0, 0}, {5.9, 0.05, 0}, {2.0, 0, -0.1}, {4.0, -0.2, 0}, {1.0, 0.3, 0.2}};
  // The y axis has to give back heading and xAngle in every row, since the last turn, about body
  // y, does not move it.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.heading << " " << c.xAngle << " " << c.yAngle);
    Transform4 t = BuildTransformFromAngles(c.heading, c.xAngle, c.yAngle);
    C3DCoord angles = GetTransformAngles(t);
    EXPECT_NEAR(angles.x, c.xAngle, 1e-12);
    EXPECT_NEAR(angles.z, c.heading, 1e-12);
    // The x axis matches these values only without a tilt about x. With 0.3 about x and 0.2 about
    // y it rises by asin(sin 0.2 cos 0.3), about 0.191.
    if (c.xAngle == 0) {
      EXPECT_NEAR(angles.y, c.yAngle, 1e-12);
      EXPECT_NEAR(GetTransformXAxisAzimuth(t), c.heading, 1e-12);
      EXPECT_NEAR(GetTransformXAxisElevation(t), c.yAngle, 1e-12);
    }
    EXPECT_NEAR(GetTransformYAxisAzimuth(t), c.heading, 1e-12);
  }
  // The cross angle of a body tilted about x is that tilt.
  EXPECT_NEAR(GetTransformCrossAngle(BuildTransformFromAngles(1, 0.25, 0)), 0.25, 1e-12);
  EXPECT_NEAR(GetTransformCrossAngle(BuildTransformFromAngles(1, -0.25, 0)), -0.25, 1e-12);
}

TEST(TransformTest, NoValueMarkerSurvivesTheOperations) {
  Transform4 t = IdentityMatrix4();
  // The identity has zeros in these columns, yet row 0 is marked as well, because the marker times
  // 0 is still the marker.
  RotateTransformAboutBodyX(&t, kNoValue);
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(t.At(row, 1), kNoValue) << row;
    EXPECT_EQ(t.At(row, 2), kNoValue) << row;
  }
  // The x column takes no part in the turn, and the bottom row is written as 0 rather than
  // computed.
  EXPECT_EQ(t.At(0, 0), 1);
  EXPECT_EQ(t.At(3, 1), 0);

  Transform4 v = IdentityMatrix4();
  // Here the marker comes from the left factor, so it fills rows 0 and 1 and leaves row 2 as it
  // was.
  RotateTransformAboutVertical(&v, kNoValue);
  EXPECT_EQ(v.At(0, 0), kNoValue);
  EXPECT_EQ(v.At(1, 1), kNoValue);
  EXPECT_EQ(v.At(2, 2), 1);

  Transform4 none = NoSolutionTransform();
  EXPECT_EQ(GetTransformYAxisAzimuth(none), kNoValue);
  EXPECT_EQ(GetTransformXAxisAzimuth(none), kNoValue);
  EXPECT_EQ(GetTransformYAxisElevation(none), kNoValue);
  C3DCoord angles = GetTransformAngles(none);
  EXPECT_EQ(angles.x, kNoValue);
  EXPECT_EQ(angles.z, kNoValue);
  // A vertical y axis has no azimuth.
  EXPECT_EQ(GetTransformYAxisAzimuth(BuildTransformFromAngles(0, kHalfPi, 0)), kNoValue);
}

TEST(TransformTest, PartialColumnsAreRebuiltFromTheirElevations) {
  // A solver's partial answer: the y axis known only by its elevation 0.2, the x axis by 0.1.
  Transform4 t = IdentityMatrix4();
  // With x and y marked, z is read as the sine of the elevation, hence sin(0.1) and not 0.1.
  SetTransformColumn(&t, 0, {kNoValue, kNoValue, std::sin(0.1)}, 0);
  SetTransformColumn(&t, 1, {kNoValue, kNoValue, std::sin(0.2)}, 0);
  double cross = GetTransformCrossAngle(t);
  ASSERT_NE(cross, kNoValue);
  // The tolerance is wide on purpose: the rebuilt z axis also leans with the x axis, so the cross
  // angle comes out near 0.201, not exactly 0.2.
  EXPECT_NEAR(cross, 0.2, 0.01);
  // A horizontal z axis: the cross angle is a quarter turn.
  Transform4 side = BuildTransformFromColumns({1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {0, 0, 0});
  // z.z is exactly 0, so the constant is returned before any division.
  EXPECT_DOUBLE_EQ(GetTransformCrossAngle(side), kHalfPi);
}

TEST(TransformTest, RowMatricesKeepTheMarker) {
  double a[2][2] = {{1, 2}, {3, 4}};
  double b[2][3];
  // The first two columns of b form the identity and so reproduce a in the result; the third has
  // one marker, which must reach both rows.
  SetMatrixRow3(b, 0, {1, 0, kNoValue});
  SetMatrixRow3(b, 1, {0, 1, 1});
  double out[2][3];
  MultiplyMatrix2x2By2x3(a, b, out);
  C3DCoord row0 = GetMatrixRow3(out, 0), row1 = GetMatrixRow3(out, 1);
  // z is set to 0 on both sides here, and the marker is checked exactly further down.
  ExpectNear({row0.x, row0.y, 0}, {1, 2, 0}, 1e-12);
  ExpectNear({row1.x, row1.y, 0}, {3, 4, 0}, 1e-12);
  EXPECT_EQ(row0.z, kNoValue);
  EXPECT_EQ(row1.z, kNoValue);
}

TEST(AffineTransformTest, ComposeScaleTranslateRotate) {
  AffineTransform t;
  EXPECT_TRUE(t.m_bPlanar);
  RotateAffineTransformAboutZ(&t, kHalfPi);
  TranslateAffineTransform(&t, 10, 0, 0);
  // The quarter turn takes (1, 0, 5) to (0, 1, 5), and the shift then adds 10 to x.
  ExpectNear(ApplyAffineTransform(t, {1, 0, 5}), {10, 1, 5}, 1e-12);
  ScaleAffineTransform(&t, 2, 3, 1);
  EXPECT_TRUE(t.m_bPlanar);
  // Scaling comes after the shift and so multiplies it too: x is (0 + 10) x 2 = 20 and y is 1 x 3.
  ExpectNear(ApplyAffineTransform(t, {1, 0, 5}), {20, 3, 5}, 1e-12);
  // The rotation contributes 1 and the shift nothing, leaving 2 x 3 x 1.
  EXPECT_NEAR(AffineDeterminant(t), 6, 1e-12);

  AffineTransform shift;
  TranslateAffineTransform(&shift, 1, 2, 0);
  // shift after t.
  AffineTransform both = ComposeAffineTransforms(t, shift, false);
  ExpectNear(ApplyAffineTransform(both, {1, 0, 5}), {21, 5, 5}, 1e-12);
  // The index runs down the columns of a 4 x 4 matrix: 12 is row 0 of column 3, while 7 and 15
  // fall in the bottom row 0 0 0 1.
  EXPECT_EQ(both.GetElement(12), both.m_ad[0][3]);
  EXPECT_EQ(both.GetElement(7), 0);
  EXPECT_EQ(both.GetElement(15), 1);

  AffineTransform inverse;
  ASSERT_TRUE(InvertAffineTransform(both, &inverse));
  // Takes the point computed above back through shift, scale and rotation to where it began.
  ExpectNear(ApplyAffineTransform(inverse, {21, 5, 5}), {1, 0, 5}, 1e-12);
}

TEST(AffineTransformTest, ZChangesClearThePlanarFlag) {
  AffineTransform scaled;
  // Only the z factor differs from 1, so the cleared flag is due to z alone.
  ScaleAffineTransform(&scaled, 1, 1, 2);
  EXPECT_FALSE(scaled.m_bPlanar);
  ExpectNear(ApplyAffineTransform(scaled, {0, 0, 3}), {0, 0, 6}, 1e-12);
  // A z shift has to reach the points: the transform is no longer planar.
  AffineTransform lifted;
  TranslateAffineTransform(&lifted, 0, 0, 1.5);
  EXPECT_FALSE(lifted.m_bPlanar);
  ExpectNear(ApplyAffineTransform(lifted, {0, 0, 3}), {0, 0, 4.5}, 1e-12);
  // keepZ takes the first transform's z row, so the flag follows it.
  AffineTransform plain;
  EXPECT_TRUE(ComposeAffineTransforms(plain, scaled, true).m_bPlanar);
  // Without keepZ the doubled z of the second transform takes effect, so the result cannot be
  // planar.
  EXPECT_FALSE(ComposeAffineTransforms(plain, scaled, false).m_bPlanar);
}

TEST(AffineTransformTest, SingularTransformHasNoInverse) {
  AffineTransform flat;
  // A factor of 0 flattens x, so different points share one image and nothing can undo it.
  ScaleAffineTransform(&flat, 0, 1, 1);
  AffineTransform inverse;
  // The 42 is a sentinel that would be overwritten if the failing call touched its output.
  inverse.m_ad[0][0] = 42;
  EXPECT_FALSE(InvertAffineTransform(flat, &inverse));
  EXPECT_EQ(inverse.m_ad[0][0], 42);
}

}  // namespace
