#include "SharedLib/numeric/CircleFit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

std::vector<Point2D> Arc(double cx, double cy, double radius, double fromDegrees, double toDegrees, int count) {
  std::vector<Point2D> points;
  for (int i = 0; i < count; ++i) {
    double a = (fromDegrees + (toDegrees - fromDegrees) * i / (count - 1)) * kPi / 180;
    points.push_back({cx + radius * std::cos(a), cy + radius * std::sin(a)});
  }
  return points;
}

TEST(CircleFitTest, InvertMatrix3) {
  const double m[9] = {2, 0, 1, 1, 3, 0, 0, 1, 4};
  double inverse[9];
  ASSERT_TRUE(InvertMatrix3(m, inverse));
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column) {
      double sum = 0;
      for (int k = 0; k < 3; ++k) sum += m[row * 3 + k] * inverse[k * 3 + column];
      EXPECT_NEAR(sum, row == column ? 1 : 0, 1e-15);
    }
  const double singular[9] = {1, 2, 3, 2, 4, 6, 0, 1, 1};
  EXPECT_FALSE(InvertMatrix3(singular, inverse));
  const double tiny[9] = {1e-15, 0, 0, 0, 1e-15, 0, 0, 0, 1e-15};  // determinant 1e-45
  EXPECT_FALSE(InvertMatrix3(tiny, inverse));
}

TEST(CircleFitTest, FitsAnArcExactly) {
  std::vector<Point2D> points = Arc(12.5, -3, 4.2, 10, 70, 9);
  FittedCircle c = FitCircleToPoints(points);
  EXPECT_NEAR(c.m_dCentreX, 12.5, 1e-9);
  EXPECT_NEAR(c.m_dCentreY, -3, 1e-9);
  EXPECT_NEAR(c.m_dRadius, 4.2, 1e-9);
  EXPECT_NEAR(CircleResidual(points, c.m_dCentreX, c.m_dCentreY, c.m_dRadius), 0, 1e-8);
  // One point pulled out by 0.1: residual of the squared distances over the nine points.
  points[4].x += 0.1;
  EXPECT_GT(CircleResidual(points, 12.5, -3, 4.2), 0.1);
}

TEST(CircleFitTest, TooFewOrCollinearPointsGiveNoCircle) {
  FittedCircle c = FitCircleToPoints({{0, 0}, {1, 1}, {2, 2}});
  EXPECT_EQ(c.m_dRadius, kNoValue);
  EXPECT_EQ(c.m_dCentreX, kNoValue);
  EXPECT_EQ(FitCircleToPoints({{0, 0}, {1, 0}}).m_dRadius, kNoValue);
  EXPECT_EQ(FitCircleToPoints({{3, 3}, {3, 3}, {3, 3}, {3, 3}}).m_dRadius, kNoValue);
  EXPECT_EQ(CircleResidual({{0, 0}, {1, 0}}, 0, 0, 1), kNoValue);
  EXPECT_EQ(CircleResidual({{0, 0}, {1, 0}, {0, 1}}, kNoValue, 0, 1), kNoValue);
}

TEST(CircleFitTest, AngularCoverage) {
  struct Case {
    double from, to, expectedDegrees;
  } cases[] = {{0, 90, 90}, {-45, 45, 90}, {170, 190, 20}, {0, 200, 200}, {10, 350, 340}, {0, 270, 270}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
    double coverage = AngularCoverage(Arc(5, 5, 3, c.from, c.to, 37), 5, 5);
    EXPECT_NEAR(coverage * 180 / kPi, c.expectedDegrees, 1e-9);
  }
  EXPECT_EQ(AngularCoverage({{1, 1}}, 0, 0), kNoValue);
  EXPECT_EQ(AngularCoverage({{1, 1}, {2, 2}}, kNoValue, 0), kNoValue);
}

TEST(CircleFitTest, PlaneAxes) {
  C3DCoord u = GetPlaneFirstAxis(0.1, -0.2, 0);
  C3DCoord v = GetPlaneSecondAxis(0.1, -0.2, 0);
  EXPECT_NEAR(Length(u), 1, 1e-15);
  EXPECT_NEAR(Length(v), 1, 1e-15);
  EXPECT_NEAR(Dot(u, v), 0, 1e-15);
  EXPECT_NEAR(u.z / u.x, 0.1, 1e-15);
  // Both lie in the plane dz = 0.1 dx - 0.2 dy.
  EXPECT_NEAR(v.z, 0.1 * v.x - 0.2 * v.y, 1e-15);
}

}  // namespace
