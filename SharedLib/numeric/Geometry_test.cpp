#include "SharedLib/numeric/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(GeometryTest, PlaneElevation) {
  C3DCoord point{10, 20, 100};
  C3DCoord normal{0, -0.1, 1};  // rising by 0.1 per metre northwards
  EXPECT_DOUBLE_EQ(GetPlaneElevation(10, 30, point, normal), 101);
  EXPECT_DOUBLE_EQ(GetPlaneHeightOffset(5, -10, normal), -1);
  EXPECT_EQ(GetPlaneElevation(10, 30, point, {1, 0, 1e-10}), kNoValue);
  EXPECT_EQ(GetPlaneHeightOffset(1, 1, {1, 0, 0}), kNoValue);
}

TEST(GeometryTest, PlaneNormal) {
  C3DCoord n;
  ASSERT_TRUE(ComputePlaneNormal({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, &n));
  EXPECT_DOUBLE_EQ(n.z, 1);
  ASSERT_TRUE(ComputePlaneNormal({0, 0, 5}, {2, 0, 7}, {0, 2, 5}, &n));
  EXPECT_NEAR(Length(n), 1, 1e-15);
  EXPECT_NEAR(n.x, -std::sqrt(0.5), 1e-15);
  EXPECT_FALSE(ComputePlaneNormal({0, 0, 0}, {1, 1, 1}, {2, 2, 2}, &n));
}

TEST(GeometryTest, UnitVectorForDot) {
  struct Case {
    C3DCoord v;
    double z, value;
  } cases[] = {{{1, 0.3, 0}, 0.1, 0.5}, {{0.2, -2, 0.5}, -0.3, 0.8}, {{3, 4, 0}, 0, 0}, {{-1, -1, 1}, 0.2, 0.7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.v.x << " " << c.v.y << " " << c.z << " " << c.value);
    C3DCoord u, either;
    ASSERT_TRUE(SolveUnitVectorForDot(c.v, c.z, c.value, false, &u));
    EXPECT_NEAR(Length(u), 1, 1e-12);
    EXPECT_DOUBLE_EQ(u.z, c.z);
    EXPECT_NEAR(Dot(u, c.v), c.value, 1e-12);
    EXPECT_GE(c.v.x * u.y - c.v.y * u.x, -1e-12);  // v x u: u on the left of v
    ASSERT_TRUE(SolveUnitVectorForDot(c.v, c.z, c.value, true, &either));
    EXPECT_NEAR(Dot(either, c.v), c.value, 1e-12);
  }
  // The chosen root lies on the left of v: west of a northward v, north of an eastward one.
  C3DCoord u;
  ASSERT_TRUE(SolveUnitVectorForDot({0, 1, 0}, -0.02, 0, false, &u));
  EXPECT_LT(u.x, 0);
  ASSERT_TRUE(SolveUnitVectorForDot({0.1, 1, 0}, 0, 0, false, &u));
  EXPECT_LT(u.x, 0);
  ASSERT_TRUE(SolveUnitVectorForDot({1, 0, 0}, 0, 0, false, &u));
  EXPECT_GT(u.y, 0);
  EXPECT_FALSE(SolveUnitVectorForDot({1, 0, 0}, 0, 2, false, &u));  // no unit vector reaches 2
  EXPECT_FALSE(SolveUnitVectorForDot({0, 0, 1}, 0.5, 0.5, false, &u));
}

TEST(GeometryTest, DistancePointToLine) {
  double t = -1;
  EXPECT_DOUBLE_EQ(DistancePointToLine(0, 1, 1, 0, &t, false, false), 1);  // right of the direction
  EXPECT_DOUBLE_EQ(t, 0);
  EXPECT_DOUBLE_EQ(DistancePointToLine(0, 1, -1, 0.5, &t, false, false), -1);
  EXPECT_DOUBLE_EQ(t, 0.5);
  EXPECT_DOUBLE_EQ(DistancePointToLine(0, 1, -1, 0.5, &t, false, true), 1);
  EXPECT_EQ(DistancePointToLine(0, 2, 1, 3, &t, true, false), kNoValue);
  EXPECT_DOUBLE_EQ(t, 1.5);
  EXPECT_DOUBLE_EQ(DistancePointToLine(0, 2, 1, 3, &t, false, false), 1);
  EXPECT_DOUBLE_EQ(DistancePointToLine(0, 0, 3, 4, &t, true, false), 5);
  EXPECT_EQ(t, 0);
}

TEST(GeometryTest, ProjectOntoDirection) {
  double x, y;
  ProjectOntoDirection(2, 0, 3, 5, &x, &y);
  EXPECT_DOUBLE_EQ(x, 3);
  EXPECT_DOUBLE_EQ(y, 0);
  ProjectOntoDirection(1, 1, 2, 0, &x, &y);
  EXPECT_DOUBLE_EQ(x, 1);
  EXPECT_DOUBLE_EQ(y, 1);
  ProjectOntoDirection(0, 0, 2, 3, &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
}

}  // namespace
