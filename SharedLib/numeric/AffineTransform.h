#pragma once
// Planar affine transforms for drawing and alignment geometry: rows 0 to 2 of a 4 x 4 matrix
// whose last row is 0 0 0 1. The planar flag is set exactly when row 2 is 0 0 1 0, that is when
// z passes through unchanged.

#include "SharedLib/numeric/Coord.h"

struct AffineTransform {
  bool m_bPlanar = true;
  double m_ad[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};  // [row][column]

  // Element k of the 4 x 4 in column-major order: row k mod 4, column k div 4 (row 3 is implied).
  double GetElement(int k) const;
};

// other x transform (transform applied first); with keepZ the result's row 2 is the
// transform's own.
AffineTransform ComposeAffineTransforms(const AffineTransform& transform, const AffineTransform& other, bool keepZ);
// Rows 0 and 1 times sx and sy; row 2 times sz unless sz is 1.
void ScaleAffineTransform(AffineTransform* transform, double sx, double sy, double sz);
void TranslateAffineTransform(AffineTransform* transform, double dx, double dy, double dz);
void RotateAffineTransformAboutZ(AffineTransform* transform, double angle);
C3DCoord ApplyAffineTransform(const AffineTransform& transform, const C3DCoord& point);
// The determinant of the 3 x 3 part.
double AffineDeterminant(const AffineTransform& transform);
// False, leaving the output alone, when the transform is singular.
bool InvertAffineTransform(const AffineTransform& transform, AffineTransform* inverse);
