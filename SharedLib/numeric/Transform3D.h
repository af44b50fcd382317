#pragma once
// A 3 x 4 affine transform of the drawing library: three rows of four doubles (the fourth
// column is the translation) and a flag that the z row is the identity (0 0 1 0), in which case
// z passes through unchanged. The arithmetic is that of AffineTransform.h.

#include "SharedLib/numeric/AffineTransform.h"
#include "SharedLib/numeric/Coord.h"

class CTransform3D {
 public:
  CTransform3D() = default;  // identity

  void SetIdentity() { m_transform = AffineTransform(); }
  // The translation applies after the existing mapping.
  void Translate(double dx, double dy, double dz) { TranslateAffineTransform(&m_transform, dx, dy, dz); }
  // Rows 0 and 1 times sx and sy; row 2 times sz unless sz is 1.
  void Scale(double sx, double sy, double sz) { ScaleAffineTransform(&m_transform, sx, sy, sz); }
  // The rotation about z applies after the existing mapping.
  void RotateZ(double angle) { RotateAffineTransformAboutZ(&m_transform, angle); }
  // this := other x this: this is applied first, other after.
  void Compose(const CTransform3D& other) {
    m_transform = ComposeAffineTransforms(m_transform, other.m_transform, other.IsZIdentity());
  }
  C3DCoord Apply(const C3DCoord& point) const { return ApplyAffineTransform(m_transform, point); }
  // False, leaving *inverse alone, when the transform is singular.
  bool Inverse(CTransform3D* inverse) const { return InvertAffineTransform(m_transform, &inverse->m_transform); }

  bool IsZIdentity() const { return m_transform.m_bPlanar; }
  // m[row][column], row 0..2, column 0..3.
  double Get(int row, int column) const { return m_transform.m_ad[row][column]; }

 private:
  AffineTransform m_transform;
};
