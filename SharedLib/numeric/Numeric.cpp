/*
 * Scalar helpers that keep no state and report a result they cannot give by kNoValue, by false or
 * by a substitute number. Several tests are written negated, as in !(d >= 0), because a NaN fails
 * every ordered comparison and so takes the refusing branch. The pseudo-angle functions belong
 * together: the difference and the arc test expect values on the [0, 8) scale that
 * ComputePseudoAngle produces.
 */
#include "SharedLib/numeric/Numeric.h"

#include <cmath>

double RoundToDecimalPlaces(double value, double places) {
  if (value == kNoValue || places == kNoValue) return value;
  double scale = std::pow(10.0, places);
  // Negative values mirror the positive case: -2.5 at 0 places gives ceil(-3.0) = -3, where
  // floor(-2.5 + 0.5) would give -2.
  if (value < 0) return std::ceil(value * scale - 0.5) / scale;
  return std::floor(value * scale + 0.5) / scale;
}

double WrapAngle(double angle, double lower) {
  if (angle == kNoValue || angle == -kNoValue) return kNoValue;
  // A NaN or infinite angle (or bound) would never settle; a huge one would take forever by
  // whole turns, so the turn count is computed instead of stepped.
  if (!std::isfinite(angle) || !std::isfinite(lower)) return kNoValue;
  if (angle >= lower && angle < lower + kTwoPi) return angle;
  double a = angle - std::floor((angle - lower) / kTwoPi) * kTwoPi;
  // The division can land one turn off at the edges of the interval.
  while (a < lower) a += kTwoPi;
  while (a >= lower + kTwoPi) a -= kTwoPi;
  return a;
}

double RaiseToIntegerPower(double x, int n) {
  if (n == 0) return 1.0;
  // The power is formed for |n| and inverted at the end.
  int count = n < 0 ? -n : n;
  double product;
  if (count <= 7) {
    product = x;
    for (int i = 1; i < count; ++i) product *= x;
  } else {
    product = std::pow(x, static_cast<double>(count));
  }
  if (n > 0) return product;
  return product == 0.0 ? 9.999999e300 : 1.0 / product;
}

bool SolveQuadratic(double a, double b, double c, double tolerance, double* root1, double* root2) {
  if (std::fabs(a) < kSmallValue) return false;
  // The square root of d is half the distance between the roots, so root1 is never the smaller,
  // whatever the sign of a.
  double d = (b * b - 4.0 * a * c) / (4.0 * a * a);
  if (d < 0 && d > -tolerance) d = 0;
  if (!(d >= 0)) return false;
  double root = std::sqrt(d);
  double centre = b / (2.0 * a);
  *root1 = root - centre;
  *root2 = -root - centre;
  return true;
}

double SolveTriangleAngle(double a, double b, double c, double tolerance) {
  double denominator = 2.0 * b * c;
  if (denominator == 0) return kNoValue;
  double cosine = (b * b + c * c - a * a) / denominator;
  // The tolerance lets slightly impossible sides through; the clamps below then keep acos defined.
  if (!(std::fabs(cosine) <= 1.0 + tolerance)) return kNoValue;
  if (cosine > 1.0) cosine = 1.0;
  if (cosine < -1.0) cosine = -1.0;
  return std::acos(cosine);
}

double ComputePseudoAngle(double x, double y) {
  double ax = std::fabs(x), ay = std::fabs(y);
  // Bit 1 marks a steep direction, 2 a negative x, 4 a negative y: (-1, 1) has key 2 and gives 4 -
  // 1 = 3.
  int key = (ax < ay ? 1 : 0) + (x < 0 ? 2 : 0) + (y < 0 ? 4 : 0);
  // Each ratio is only taken in the octants where its denominator is the larger magnitude.
  switch (key) {
    case 1: return 2.0 - ax / ay;
    case 2: return 4.0 - ay / ax;
    case 3: return ax / ay + 2.0;
    case 4: return 8.0 - ay / ax;
    case 5: return ax / ay + 6.0;
    case 6: return ay / ax + 4.0;
    case 7: return 6.0 - ax / ay;
    default: return x == 0 ? 0.0 : ay / ax;
  }
}

double PseudoAngleDifference(double a, double b) {
  double d = std::fabs(b - a);
  return d > 4.0 ? 8.0 - d : d;
}

bool IsPseudoAngleBetween(double c, double from, double to) {
  // The start is included and the end excluded, so an arc with equal ends is empty.
  if (from <= c) return c < to || to < from;
  return c < to && to < from;
}

double MinimumOfFour(double p, double q, double r, double s) {
  if (q > p && p < r && p < s) return p;
  if (q < r && q < s) return q;
  return r < s ? r : s;
}

bool IsNearlyEqual(double a, double b, double tolerance) { return std::fabs(a - b) < tolerance; }
