#include "SharedLib/numeric/RotationSolver.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kLargestDouble = std::numeric_limits<double>::max();
// Tolerance on the scaled discriminants of the solvers' quadratics.
constexpr double kQuadraticTolerance = 0.001;

const C3DCoord kNoVector{kNoValue, kNoValue, kNoValue};

bool IsFiniteVector(const C3DCoord& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A candidate holding an overflowed or undefined element counts as no solution, like one that
// holds the marker, so it can never win a comparison of scores.
double ScoreTransform(const Transform4& t, const C3DCoord& bodyPoint, const C3DCoord& measured) {
  if (HasNoValueElement(t)) return kLargestDouble;
  double score = Distance(TransformPoint(t, bodyPoint), measured);
  return std::isfinite(score) ? score : kLargestDouble;
}

double AzimuthOf(const C3DCoord& v) { return std::atan2(v.x, v.y); }

Transform4 TurnTowardsPoint(Transform4 rotation, const C3DCoord& bodyPoint, const C3DCoord& measured) {
  if (HasNoValueElement(rotation)) return rotation;
  C3DCoord rotated = RotateByTransform(rotation, bodyPoint);
  double turn = AzimuthOf(measured) - AzimuthOf(rotated);
  return MultiplyTransforms(RotationMatrixAboutAxis(2, turn, true), rotation);
}

}  // namespace

Transform4 OrientToPointFromRollAndPitch(const C3DCoord& bodyPoint, const C3DCoord& measured, double roll,
                                         double pitch) {
  return TurnTowardsPoint(RotationFromRollAndPitch(roll, pitch), bodyPoint, measured);
}

Transform4 OrientToPointFromRollAndSlope(const C3DCoord& bodyPoint, const C3DCoord& measured, double roll,
                                         double slope) {
  return TurnTowardsPoint(RotationFromRollAndSlope(roll, slope), bodyPoint, measured);
}

void SolveXAxisCandidates(const C3DCoord& r, const C3DCoord& m, const C3DCoord& yAxis, C3DCoord* first,
                          C3DCoord* second) {
  *first = *second = kNoVector;
  // The turn about z that brings the y axis into the y-z plane.
  double horizontal = std::sqrt(yAxis.x * yAxis.x + yAxis.y * yAxis.y);
  double theta = horizontal == 0 ? kHalfPi : std::acos(std::clamp(yAxis.y / horizontal, -1.0, 1.0));
  if (yAxis.x < 0) theta = kTwoPi - theta;
  Transform4 forward = RotationMatrixAboutAxis(2, theta, false);
  Transform4 back = RotationMatrixAboutAxis(2, theta, true);
  C3DCoord y1 = RotateByTransform(forward, yAxis);
  C3DCoord m1 = RotateByTransform(forward, m);
  double c = -y1.z / y1.y;
  double l = m1.z + c * m1.y;
  // A level baseline along a level y axis makes l vanish; the candidates are continuous there,
  // so step off it as the callers do for a vanishing m.x.
  if (std::fabs(l) < kSmallValue) l += l < 0 ? -kSmallValue : kSmallValue;
  double g = r.x / l;
  double d = -m1.x / l;
  double cc = c * c + 1.0;
  double q1, q2;
  if (!SolveQuadratic(1.0 + d * d * cc, 2.0 * d * g * cc, g * g * cc - 1.0, kQuadraticTolerance, &q1, &q2)) return;
  const double roots[2] = {q1, q2};
  C3DCoord* out[2] = {first, second};
  for (int i = 0; i < 2; ++i) {
    if (!(roots[i] > 0)) continue;
    double w = d * roots[i] + g;
    C3DCoord candidate = RotateByTransform(back, {roots[i], c * w, w});
    if (IsFiniteVector(candidate)) *out[i] = candidate;
  }
}

Transform4 SolveSlopeRotationFromPoint(const C3DCoord& r, const C3DCoord& measured, double roll) {
  C3DCoord m = measured;
  if (std::fabs(m.x) < kSmallValue) m.x += kSmallValue;
  double s = std::sin(roll);
  double f = (r.y - m.z * s) / m.x;
  double g = m.y / m.x;
  double y1, y2;
  if (!SolveQuadratic(g * g + 1.0, -2.0 * f * g, f * f + s * s - 1.0, kQuadraticTolerance, &y1, &y2))
    return NoSolutionTransform();
  C3DCoord yAxes[2];
  const double roots[2] = {y1, y2};
  for (int i = 0; i < 2; ++i) {
    double x = f - g * roots[i];
    if (!std::isfinite(x) || !std::isfinite(roots[i])) return NoSolutionTransform();
    yAxes[i] = {x, roots[i], s};
  }

  Transform4 candidates[4];
  double scores[4];
  for (int i = 0; i < 2; ++i) {
    C3DCoord xAxes[2];
    SolveXAxisCandidates(r, m, yAxes[i], &xAxes[0], &xAxes[1]);
    for (int j = 0; j < 2; ++j) {
      Transform4& t = candidates[2 * i + j];
      t = xAxes[j] == kNoVector ? NoSolutionTransform()
                                : BuildTransformFromColumns(xAxes[j], yAxes[i], Cross(xAxes[j], yAxes[i]), GetZeroCoord());
      scores[2 * i + j] = ScoreTransform(t, r, m);
    }
  }

  double best = MinimumOfFour(scores[0], scores[1], scores[2], scores[3]);
  if (best == kLargestDouble) return NoSolutionTransform();
  int bestIndex = -1, runnerUp = -1;
  for (int i = 0; i < 4; ++i) {
    if (scores[i] == best)
      bestIndex = i;
    else if (std::fabs(scores[i] - best) < kSmallValue)
      runnerUp = i;
  }
  if (bestIndex < 0) return NoSolutionTransform();
  // Two equally good answers: prefer the one whose x axis is the less steep.
  if (runnerUp >= 0 && !(std::fabs(GetTransformXAxisElevation(candidates[runnerUp])) >
                         std::fabs(GetTransformXAxisElevation(candidates[bestIndex]))))
    return candidates[runnerUp];
  return candidates[bestIndex];
}

namespace {

// The four headings that can carry r onto M at the roll, scored with no pitch; false when the
// point cannot be reached.
bool HeadingCandidates(const C3DCoord& r, const C3DCoord& m, double roll, double headings[4], double scores[4]) {
  double h = r.y * std::cos(roll) - r.z * std::sin(roll);
  double p = m.x * m.x + m.y * m.y;
  double delta = (2.0 * m.x * h) * (2.0 * m.x * h) - 4.0 * p * (h * h - m.y * m.y);
  if (!(delta >= -kSmallValue) || !(p > 0)) return false;
  double root = std::sqrt(std::max(delta, 0.0));
  double theta1 = std::asin(std::clamp((2.0 * m.x * h + root) / (2.0 * p), -1.0, 1.0));
  double theta3 = std::asin(std::clamp((2.0 * m.x * h - root) / (2.0 * p), -1.0, 1.0));
  headings[0] = theta1;
  headings[1] = kPi - theta1;
  headings[2] = theta3;
  headings[3] = kPi - theta3;
  for (int i = 0; i < 4; ++i) {
    double score = Distance(m, TransformPoint(BuildTransformFromAngles(headings[i], roll, 0), r));
    scores[i] = std::isfinite(score) ? score : kLargestDouble;
  }
  return true;
}

// How much closer to the measured point another heading's answer must come before it replaces
// the chosen one (metres).
constexpr double kClearlyBetter = 0.001;

}  // namespace

void SolveHeadingCandidates(const C3DCoord& r, const C3DCoord& m, double roll, double* first, double* second) {
  *first = *second = kNoValue;
  double headings[4], scores[4];
  if (!HeadingCandidates(r, m, roll, headings, scores)) return;
  double best = MinimumOfFour(scores[0], scores[1], scores[2], scores[3]);
  if (best == kLargestDouble) return;
  for (int i = 0; i < 4; ++i) {
    if (scores[i] == best)
      *first = headings[i];
    else if (scores[i] < best + 0.2)
      *second = headings[i];
  }
}

Transform4 SolvePitchRotationForHeading(const C3DCoord& r, const C3DCoord& m, double heading, double roll,
                                        double sinSquaredPitch[2]) {
  if (sinSquaredPitch) sinSquaredPitch[0] = sinSquaredPitch[1] = kNoValue;
  double c = std::cos(roll), s = std::sin(roll);
  double u = m.x * std::cos(heading) - m.y * std::sin(heading);
  double w = -c * c * r.z - s * c * r.y;
  double j = r.x * r.x - w * w - u * u * s * s;
  double l = u * u - r.x * r.x;
  double e = 2.0 * r.x * w;
  double a = j * j + e * e;
  double z = 2.0 * j * l - e * e;
  double delta = z * z - 4.0 * a * l * l;
  if (!(delta >= -kSmallValue) || !(a > 0)) return NoSolutionTransform();
  double root = std::sqrt(std::max(delta, 0.0));
  // sin^2 of a pitch: kept within [0, 1] so that rounding cannot make the arcsine undefined.
  double t1 = std::clamp((root - z) / (2.0 * a), 0.0, 1.0);
  double t2 = std::clamp((-z - root) / (2.0 * a), 0.0, 1.0);
  if (sinSquaredPitch) {
    sinSquaredPitch[0] = t1;
    sinSquaredPitch[1] = t2;
  }
  const double pitches[4] = {std::asin(std::sqrt(t1)), -std::asin(std::sqrt(t1)), std::asin(std::sqrt(t2)),
                             -std::asin(std::sqrt(t2))};
  Transform4 candidates[4];
  double scores[4];
  for (int i = 0; i < 4; ++i) {
    candidates[i] = RotationFromRollAndPitch(roll, pitches[i]);
    double azimuth = GetTransformXAxisAzimuth(candidates[i]);
    if (azimuth == kNoValue) {
      candidates[i] = NoSolutionTransform();
    } else {
      RotateTransformAboutVertical(&candidates[i], heading - azimuth);
    }
    scores[i] = ScoreTransform(candidates[i], r, m);
  }
  double best = MinimumOfFour(scores[0], scores[1], scores[2], scores[3]);
  if (best == kLargestDouble) return NoSolutionTransform();
  for (int i = 0; i < 4; ++i)
    if (scores[i] == best) return candidates[i];
  return NoSolutionTransform();
}

Transform4 SolvePitchRotationFromPoint(const C3DCoord& r, const C3DCoord& m, double roll) {
  double first, second;
  SolveHeadingCandidates(r, m, roll, &first, &second);
  if (first == kNoValue) return NoSolutionTransform();
  Transform4 chosen = SolvePitchRotationForHeading(r, m, first, roll);
  if (second != kNoValue) {
    Transform4 other = SolvePitchRotationForHeading(r, m, second, roll);
    if (HasNoValueElement(chosen) ||
        (!HasNoValueElement(other) && Distance(TransformPoint(chosen, r), m) > Distance(TransformPoint(other, r), m)))
      chosen = other;
  }
  // The two headings above are picked by how well they fit without pitch, so with a steep pitch
  // the true heading can be among the other two. A pose that misses the measured point gives
  // way to one of those that reaches it clearly closer.
  double chosenDistance = HasNoValueElement(chosen) ? kLargestDouble : Distance(TransformPoint(chosen, r), m);
  if (chosenDistance <= kClearlyBetter) return chosen;
  double headings[4], scores[4];
  HeadingCandidates(r, m, roll, headings, scores);
  for (double heading : headings) {
    if (heading == first || heading == second) continue;
    Transform4 candidate = SolvePitchRotationForHeading(r, m, heading, roll);
    if (HasNoValueElement(candidate)) continue;
    double distance = Distance(TransformPoint(candidate, r), m);
    if (distance < chosenDistance - kClearlyBetter) {
      chosen = candidate;
      chosenDistance = distance;
    }
  }
  return chosen;
}
