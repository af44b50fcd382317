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
  // Collinear points away from the origin: the rounding of the sums must not make a circle of
  // them, however far they lie and however far apart.
  for (const Point2D& at : {Point2D{5, 0}, Point2D{-3, 4}, Point2D{1000, 2000}, Point2D{500000, 6000000}})
    for (const Point2D& step : {Point2D{1, 1}, Point2D{0.01, 0.003}, Point2D{0.7, -0.2}, Point2D{3, 0}}) {
      std::vector<Point2D> line;
      for (int i = 0; i < 5; ++i) line.push_back({at.x + step.x * i, at.y + step.y * i});
      EXPECT_EQ(FitCircleToPoints(line).m_dRadius, kNoValue) << at.x << "," << at.y << " step " << step.x;
      line.resize(3);
      EXPECT_EQ(FitCircleToPoints(line).m_dRadius, kNoValue) << at.x << "," << at.y << " step " << step.x;
    }
  // A short arc far out is still a circle.
  const FittedCircle far = FitCircleToPoints(Arc(500000, 6000000, 4, 0, 20, 5));
  EXPECT_NEAR(far.m_dRadius, 4, 1e-6);
  EXPECT_NEAR(far.m_dCentreX, 500000, 1e-6);
  EXPECT_NEAR(far.m_dCentreY, 6000000, 1e-6);

  double matrix[9] = {2, 0, 1, 0, 3, 0, 1, 0, 4};
  EXPECT_FALSE(IsNormalMatrixSingular(matrix));
  const double rank2[9] = {1e6, 2e6, 1e3, 2e6, 4e6, 2e3, 1e3, 2e3, 1};
  EXPECT_TRUE(IsNormalMatrixSingular(rank2));
  matrix[0] = std::nan("");
  EXPECT_TRUE(IsNormalMatrixSingular(matrix));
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
