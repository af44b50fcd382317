#pragma once
// The circle and plane fitting steps of the centre-of-rotation solver: a 3 x 3 inverse, the
// algebraic (least-squares) circle fit, its residual, the arc the points cover, and the two
// in-plane axes of a fitted plane. Absent results are 1e308.

#include <vector>

#include "SharedLib/numeric/Coord.h"

struct Point2D {
  double x = 0;
  double y = 0;
};

// Nine doubles, row-major. False, leaving the output alone, when |determinant| < 5e-43.
bool InvertMatrix3(const double in[9], double out[9]);

// True when a symmetric normal matrix of a least-squares fit (row-major, positive semi-definite)
// is singular within rounding: its determinant is at most 1e-12 of the product of its diagonal,
// which bounds it. The fixed 5e-43 of InvertMatrix3 cannot tell this for sums of metres: the
// rounding of collinear points' sums leaves a determinant far above it, and a false fit.
bool IsNormalMatrixSingular(const double m[9]);

struct FittedCircle {
  double m_dRadius = kNoValue;
  double m_dCentreX = kNoValue;
  double m_dCentreY = kNoValue;
};

// Least squares over x^2 + y^2 + D x + E y + F = 0; at least 3 points that are not collinear
// (within rounding, relative to their spread).
FittedCircle FitCircleToPoints(const std::vector<Point2D>& points);
// sqrt(mean(((x - cx)^2 + (y - cy)^2 - r^2)^2)); 1e308 below 3 points or without a circle.
double CircleResidual(const std::vector<Point2D>& points, double centreX, double centreY, double radius);
// The arc (radians) the points cover about the centre: the circle less the largest gap between
// neighbouring directions; 1e308 below 2 points.
double AngularCoverage(const std::vector<Point2D>& points, double centreX, double centreY);
// The same with the caller's scratch for the directions, so that a repeated fit allocates nothing.
double AngularCoverage(const std::vector<Point2D>& points, double centreX, double centreY,
                       std::vector<double>* directions);

// The axes of the plane dz = a dx + b dy + c: the first along (1, 0, a + c), the second in the
// plane orthogonal to it.
C3DCoord GetPlaneFirstAxis(double a, double b, double c);
C3DCoord GetPlaneSecondAxis(double a, double b, double c);
