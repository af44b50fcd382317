#pragma once
// Scalar helpers shared by the geometry, the solvers and the formatters. Lengths are metres,
// angles radians. The "no value" marker is the double 1e308, always compared by exact equality;
// helpers pass it through unchanged where a caller may hand it in.

#include <numbers>

// The no-value marker (bit pattern 0x7fe1ccf385ebc8a0).
constexpr double kNoValue = 1e308;
// Below this a length, a determinant or a component counts as zero in the geometry code.
constexpr double kSmallValue = 1e-9;

// Equal bit for bit to 4 * atan(1) and the multiples taken from it.
constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kHalfPi = std::numbers::pi / 2.0;

// Half away from zero at 10^places; 1e308 as value or places returns the value unchanged.
double RoundToDecimalPlaces(double value, double places);

// Moves the angle by whole turns into [lower, lower + 2 pi); +-1e308 (and anything that is not
// a finite number) gives 1e308.
double WrapAngle(double angle, double lower);
// The angle in [0, 2 pi); 1e308 passes through.
inline double NormaliseAngle(double angle) { return WrapAngle(angle, 0.0); }

// x^n: repeated multiplication for |n| <= 7, the library power beyond; a negative n inverts,
// giving 9.999999e300 where the product is 0.
double RaiseToIntegerPower(double x, int n);

// Real roots of a x^2 + b x + c = 0. A discriminant (scaled by 1/(4a^2)) within the tolerance
// below 0 counts as 0; false when it is further below or |a| < 1e-9.
bool SolveQuadratic(double a, double b, double c, double tolerance, double* root1, double* root2);

// The angle opposite side a of a triangle with sides a, b, c (law of cosines); 1e308 when the
// sides cannot form a triangle beyond the tolerance on the cosine.
double SolveTriangleAngle(double a, double b, double c, double tolerance);

// A direction measure in [0, 8) that grows with the true angle of (x, y), without trigonometry:
// 0 along +x, 2 along +y, 4 along -x, 6 along -y.
double ComputePseudoAngle(double x, double y);
// The unsigned difference of two pseudo-angles, in [0, 4].
double PseudoAngleDifference(double a, double b);
// Whether c lies on the arc that runs from "from" up to "to", wrapping across 8.
bool IsPseudoAngleBetween(double c, double from, double to);

double MinimumOfFour(double p, double q, double r, double s);

// |a - b| strictly below the tolerance; false for any NaN.
bool IsNearlyEqual(double a, double b, double tolerance);
