/*
 * Builds, chains, applies and inverts affine transforms stored as three rows. Scaling, translating
 * and rotating edit the matrix in place and take effect after what it already holds, as if
 * multiplied from the left. ApplyAffineTransform goes by the planar flag rather than by row 2, so
 * code that changes row 2 must also update the flag.
 */
#include "SharedLib/numeric/AffineTransform.h"

#include <cmath>

namespace {

// The comparison is exact: a row 2 that rounding has moved slightly off 0 0 1 0 counts as not
// planar.
void UpdatePlanarFlag(AffineTransform* t) {
  t->m_bPlanar = t->m_ad[2][0] == 0 && t->m_ad[2][1] == 0 && t->m_ad[2][2] == 1 && t->m_ad[2][3] == 0;
}

}  // namespace

double AffineTransform::GetElement(int k) const {
  // For example, k = 13 gives row 1, column 3: the y translation.
  int row = k % 4, column = k / 4;
  if (row == 3) return column == 3 ? 1.0 : 0.0;
  return m_ad[row][column];
}

AffineTransform ComposeAffineTransforms(const AffineTransform& t, const AffineTransform& o, bool keepZ) {
  AffineTransform r;
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 4; ++column) {
      // The loop over k covers three rows of t; its implied last row, 0 0 0 1, adds o's
      // translation to column 3 alone.
      double sum = column == 3 ? o.m_ad[row][3] : 0.0;
      for (int k = 0; k < 3; ++k) sum += o.m_ad[row][k] * t.m_ad[k][column];
      r.m_ad[row][column] = sum;
    }
  }
  // Overwrites the product's row 2, dropping o's effect on z, so it must come before the flag is
  // computed.
  if (keepZ)
    for (int column = 0; column < 4; ++column) r.m_ad[2][column] = t.m_ad[2][column];
  UpdatePlanarFlag(&r);
  return r;
}

void ScaleAffineTransform(AffineTransform* t, double sx, double sy, double sz) {
  for (int column = 0; column < 4; ++column) {
    t->m_ad[0][column] *= sx;
    t->m_ad[1][column] *= sy;
  }
  if (sz == 1) return;
  for (int column = 0; column < 4; ++column) t->m_ad[2][column] *= sz;
  t->m_bPlanar = false;
}

void TranslateAffineTransform(AffineTransform* t, double dx, double dy, double dz) {
  t->m_ad[0][3] += dx;
  t->m_ad[1][3] += dy;
  t->m_ad[2][3] += dz;
  // A z shift means z no longer passes through unchanged.
  UpdatePlanarFlag(t);
}

void RotateAffineTransformAboutZ(AffineTransform* t, double angle) {
  double c = std::cos(angle), s = std::sin(angle);
  for (int column = 0; column < 4; ++column) {
    // Both old values are read first, since the new row 1 needs row 0 as it was before the
    // rotation.
    double row0 = t->m_ad[0][column], row1 = t->m_ad[1][column];
    t->m_ad[0][column] = c * row0 - s * row1;
    t->m_ad[1][column] = s * row0 + c * row1;
  }
}

C3DCoord ApplyAffineTransform(const AffineTransform& t, const C3DCoord& p) {
  auto row = [&](int r) { return t.m_ad[r][0] * p.x + t.m_ad[r][1] * p.y + t.m_ad[r][2] * p.z + t.m_ad[r][3]; };
  return {row(0), row(1), t.m_bPlanar ? p.z : row(2)};
}

double AffineDeterminant(const AffineTransform& t) {
  const auto& m = t.m_ad;
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

bool InvertAffineTransform(const AffineTransform& t, AffineTransform* inverse) {
  double determinant = AffineDeterminant(t);
  // NaN is not equal to 0, so the finite test is what rejects it.
  if (determinant == 0 || !std::isfinite(determinant)) return false;
  const auto& m = t.m_ad;
  // Filled as a local because m still reads t, which lets inverse point at t itself.
  AffineTransform r;
  r.m_ad[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / determinant;
  r.m_ad[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / determinant;
  r.m_ad[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / determinant;
  r.m_ad[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / determinant;
  r.m_ad[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / determinant;
  r.m_ad[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / determinant;
  r.m_ad[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / determinant;
  r.m_ad[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / determinant;
  r.m_ad[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / determinant;
  // Needs the inverted 3 x 3 part from above: a scale of 2 with shift 6 inverts to 0.5 and -3.
  for (int row = 0; row < 3; ++row)
    r.m_ad[row][3] = -(r.m_ad[row][0] * m[0][3] + r.m_ad[row][1] * m[1][3] + r.m_ad[row][2] * m[2][3]);
  UpdatePlanarFlag(&r);
  *inverse = r;
  return true;
}
