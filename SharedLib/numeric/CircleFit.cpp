#include "SharedLib/numeric/CircleFit.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kSingularDeterminant = 5e-43;
// A normal matrix whose determinant is no more than this part of its diagonal's product is
// singular within rounding (collinear points leave some 1e-16 of it).
constexpr double kSingularPartOfDiagonal = 1e-12;

C3DCoord NormaliseIfPossible(const C3DCoord& v) {
  double length = Length(v);
  return length < kSmallValue ? v : v * (1.0 / length);
}

}  // namespace

bool InvertMatrix3(const double m[9], double out[9]) {
  double c00 = m[4] * m[8] - m[5] * m[7];
  double c01 = m[5] * m[6] - m[3] * m[8];
  double c02 = m[3] * m[7] - m[4] * m[6];
  double determinant = m[0] * c00 + m[1] * c01 + m[2] * c02;
  // Written so that a NaN determinant also fails.
  if (!(std::fabs(determinant) >= kSingularDeterminant)) return false;
  double inverse = 1.0 / determinant;
  out[0] = c00 * inverse;
  out[1] = (m[2] * m[7] - m[1] * m[8]) * inverse;
  out[2] = (m[1] * m[5] - m[2] * m[4]) * inverse;
  out[3] = c01 * inverse;
  out[4] = (m[0] * m[8] - m[2] * m[6]) * inverse;
  out[5] = (m[2] * m[3] - m[0] * m[5]) * inverse;
  out[6] = c02 * inverse;
  out[7] = (m[1] * m[6] - m[0] * m[7]) * inverse;
  out[8] = (m[0] * m[4] - m[1] * m[3]) * inverse;
  return true;
}

bool IsNormalMatrixSingular(const double m[9]) {
  const double determinant =
      m[0] * (m[4] * m[8] - m[5] * m[7]) + m[1] * (m[5] * m[6] - m[3] * m[8]) + m[2] * (m[3] * m[7] - m[4] * m[6]);
  const double diagonal = m[0] * m[4] * m[8];
  // Written so that a NaN also counts as singular.
  return !(std::fabs(determinant) > kSingularPartOfDiagonal * std::fabs(diagonal));
}

FittedCircle FitCircleToPoints(const std::vector<Point2D>& points) {
  FittedCircle circle;
  if (points.size() < 3) return circle;
  // The sums are taken about the points' mean, so that the system's conditioning is that of the
  // points' spread, wherever they lie.
  double mx = 0, my = 0;
  for (const Point2D& p : points) {
    mx += p.x;
    my += p.y;
  }
  double n = static_cast<double>(points.size());
  mx /= n;
  my /= n;
  double sxx = 0, sxy = 0, syy = 0, sx = 0, sy = 0, szx = 0, szy = 0, sz = 0;
  for (const Point2D& point : points) {
    const double x = point.x - mx, y = point.y - my;
    double z = x * x + y * y;
    sxx += x * x;
    sxy += x * y;
    syy += y * y;
    sx += x;
    sy += y;
    szx += z * x;
    szy += z * y;
    sz += z;
  }
  const double m[9] = {sxx, sxy, sx, sxy, syy, sy, sx, sy, n};
  double inverse[9];
  if (IsNormalMatrixSingular(m) || !InvertMatrix3(m, inverse)) return circle;
  double d = -(inverse[0] * szx + inverse[1] * szy + inverse[2] * sz);
  double e = -(inverse[3] * szx + inverse[4] * szy + inverse[5] * sz);
  double f = -(inverse[6] * szx + inverse[7] * szy + inverse[8] * sz);
  double cx = -d / 2.0, cy = -e / 2.0;
  double squaredRadius = cx * cx + cy * cy - f;
  // The squared radius is the mean squared distance from the centre and cannot be negative
  // unless the system was near singular; such a fit is no circle.
  if (!(squaredRadius >= 0) || !std::isfinite(squaredRadius) || !std::isfinite(cx) || !std::isfinite(cy))
    return circle;
  circle.m_dRadius = std::sqrt(squaredRadius);
  circle.m_dCentreX = mx + cx;
  circle.m_dCentreY = my + cy;
  return circle;
}

double CircleResidual(const std::vector<Point2D>& points, double centreX, double centreY, double radius) {
  if (points.size() < 3 || centreX == kNoValue || centreY == kNoValue || radius == kNoValue) return kNoValue;
  double sum = 0;
  for (const Point2D& p : points) {
    double dx = p.x - centreX, dy = p.y - centreY;
    double error = dx * dx + dy * dy - radius * radius;
    sum += error * error;
  }
  return std::sqrt(sum / static_cast<double>(points.size()));
}

double AngularCoverage(const std::vector<Point2D>& points, double centreX, double centreY) {
  std::vector<double> directions;
  return AngularCoverage(points, centreX, centreY, &directions);
}

double AngularCoverage(const std::vector<Point2D>& points, double centreX, double centreY,
                       std::vector<double>* scratch) {
  if (points.size() < 2 || centreX == kNoValue || centreY == kNoValue) return kNoValue;
  // True directions: an order by a cheaper monotone stand-in would rank nearly equal gaps by
  // the stand-in's distortion and can miss the largest one.
  std::vector<double>& directions = *scratch;
  directions.clear();
  for (const Point2D& p : points) directions.push_back(std::atan2(p.y - centreY, p.x - centreX));
  std::sort(directions.begin(), directions.end());
  double largestGap = directions.front() + kTwoPi - directions.back();
  for (size_t i = 1; i < directions.size(); ++i) largestGap = std::max(largestGap, directions[i] - directions[i - 1]);
  return kTwoPi - largestGap;
}

C3DCoord GetPlaneFirstAxis(double a, double /*b*/, double c) { return NormaliseIfPossible({1, 0, a + c}); }

C3DCoord GetPlaneSecondAxis(double a, double b, double c) {
  C3DCoord u = GetPlaneFirstAxis(a, b, c);
  C3DCoord w{0, 1, b + c};
  return NormaliseIfPossible(Cross(Cross(u, w), u));
}
