#include "Kelvor/position/EncoderAngleConverter.h"

#include <algorithm>
#include <cmath>

#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/trace/Trace.h"

namespace {

TraceHandle ErrorTrace() { return TraceHandle{GetDefaultTraceCategory(), eTraceError}; }

bool IsAbsent(double value) { return value == kNoValue || !std::isfinite(value); }

// The cosine tests are written so that a NaN (a degenerate triangle's 0/0) fails them too.
bool IsCosine(double value) { return std::fabs(value) <= 1.0; }

// A side exactly at the end of its range closes the triangle flat; rounding may carry its cosine
// a few units beyond +-1.
constexpr double kRoundingTolerance = 1e-12;

// The angle opposite `opposite` in the triangle of sides p, q and opposite; absent unless the
// three can close.
double OppositeAngle(double opposite, double p, double q) {
  if (IsAbsent(opposite) || IsAbsent(p) || IsAbsent(q)) return kNoValue;
  return SolveTriangleAngle(opposite, p, q, kRoundingTolerance);
}

bool Closes(double side, double p, double q) {
  return !IsAbsent(side) && !IsAbsent(p) && !IsAbsent(q) && side <= p + q && side >= std::fabs(p - q);
}

}  // namespace

CBucketEncoderAngleConverter::CBucketEncoderAngleConverter(double k, double unused, double s1, double s2, double l0,
                                                           double gamma, double d, double e, double p, double q,
                                                           double theta0)
    : m_dCountsPerMetre(k),
      m_dUnused(unused),
      m_dRamSide1(s1),
      m_dRamSide2(s2),
      m_dLengthAtZero(l0),
      m_dCalibrationAngle(gamma),
      m_dLinkSide1(d),
      m_dLinkSide2(e),
      m_dBucketOpposite(p),
      m_dBucketSide(q),
      m_dAngleOffset(theta0),
      m_dRamSquares(s1 * s1 + s2 * s2),
      m_dRamProduct(2 * s1 * s2),
      m_dLinkSquares(d * d + e * e),
      m_dLinkProduct(2 * d * e),
      m_dLinkDifference(e * e - d * d),
      m_dBucketDifference(q * q - p * p) {}

double CBucketEncoderAngleConverter::AngleFromLength(double length) const {
  if (IsAbsent(length) || IsAbsent(m_dCalibrationAngle)) return kNoValue;
  // The ram triangle (s1, s2, L) gives the angle phi between the fixed sides.
  if (length > m_dRamSide1 + m_dRamSide2 || length < std::fabs(m_dRamSide1 - m_dRamSide2)) return kNoValue;
  const double cosPhi = (m_dRamSquares - length * length) / m_dRamProduct;
  if (!(std::fabs(cosPhi) <= 1.0 + kRoundingTolerance)) return kNoValue;
  const double psi = kTwoPi - std::acos(std::clamp(cosPhi, -1.0, 1.0)) - m_dCalibrationAngle;
  if (!(psi >= 0)) return kNoValue;
  // The link triangle: sides d and e with the included angle psi give the third side g.
  const double g = std::sqrt(m_dLinkSquares - m_dLinkProduct * std::cos(psi));
  const double cosAlpha = (m_dLinkDifference + g * g) / (2 * g * m_dLinkSide2);
  if (!IsCosine(cosAlpha)) return kNoValue;
  // The bucket triangle (g, q, p).
  const double cosBeta = (g * g + m_dBucketDifference) / (2 * g * m_dBucketSide);
  if (!IsCosine(cosBeta)) return kNoValue;
  return kPi - (std::acos(cosAlpha) + std::acos(cosBeta));
}

double CBucketEncoderAngleConverter::AngleFromCounts(long long counts) const {
  const double angle = AngleFromLength(static_cast<double>(counts) / m_dCountsPerMetre + m_dLengthAtZero);
  if (angle == kNoValue || IsAbsent(m_dAngleOffset)) return kNoValue;
  return -m_dAngleOffset + (m_bInvert ? -angle : angle);
}

double CBucketEncoderAngleConverter::AngleFromLengthInCounts(double length) const {
  const double counts = length * m_dCountsPerMetre;
  if (!(std::fabs(counts) < 9.0e18)) return kNoValue;
  return AngleFromCounts(static_cast<long long>(counts));
}

double LinkCalibrationAngle(double cd, double ed, double df, double dg, double ce, double fg) {
  if (!Closes(ce, cd, ed)) {
    WriteTraceIfEnabled(ErrorTrace(), "impossible triangle CDE for CECalibration.");
    return kNoValue;
  }
  if (!Closes(fg, df, dg)) {
    WriteTraceIfEnabled(ErrorTrace(), "impossible triangle FDG for FGCalibration.");
    return kNoValue;
  }
  const double cde = OppositeAngle(ce, cd, ed);
  const double fdg = OppositeAngle(fg, df, dg);
  if (cde == kNoValue || fdg == kNoValue) return kNoValue;
  return kTwoPi - cde - fdg;
}

double BucketTriangleAngle(double h, double o) {
  if (IsAbsent(h) || IsAbsent(o) || !(h > 0) || !(std::fabs(o / h) <= 1.0)) {
    WriteTraceIfEnabled(ErrorTrace(), "impossible bucket triangle");
    return kNoValue;
  }
  return kHalfPi + std::asin(o / h);
}
