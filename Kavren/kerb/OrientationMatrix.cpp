/*
 * Inverts 2 x 2 matrices and turns plane vectors, passing an absent element or angle on as a
 * refusal or an absent result.
 */
#include "Kavren/kerb/OrientationMatrix.h"

#include <cmath>

bool InvertMatrix2x2(const CMatrix2x2& a, CMatrix2x2* inverse) {
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c)
      if (a(r, c) == kNoValue) return false;
  const double d = a(0, 0) * a(1, 1) - a(0, 1) * a(1, 0);
  // The negated test also refuses a NaN determinant, which a plain less-than would let through to
  // the divisions.
  if (!(std::fabs(d) >= kSmallestInvertibleDeterminant)) return false;
  (*inverse)(0, 0) = a(1, 1) / d;
  (*inverse)(0, 1) = -a(0, 1) / d;
  (*inverse)(1, 0) = -a(1, 0) / d;
  (*inverse)(1, 1) = a(0, 0) / d;
  return true;
}

CMatrix2x2 RotationMatrix2x2(double theta) {
  CMatrix2x2 m;
  if (theta == kNoValue) {
    m.m_ad[0][0] = m.m_ad[0][1] = m.m_ad[1][0] = m.m_ad[1][1] = kNoValue;
    return m;
  }
  const double c = std::cos(theta), s = std::sin(theta);
  m.m_ad[0][0] = c;
  m.m_ad[0][1] = -s;
  m.m_ad[1][0] = s;
  m.m_ad[1][1] = c;
  return m;
}

CVector2 Rotate2(double theta, const CVector2& v) { return RotationMatrix2x2(theta) * v; }
