#pragma once
// 4 x 4 transforms carrying a rotation and a translation (sensor and machine geometry), and the
// small row matrices the rotation code multiplies with. Azimuths are measured clockwise from +y
// (north) in [0, 2 pi); elevations are angles above the horizontal plane.
//
// Arithmetic here keeps the no-value marker: where a factor is 1e308, the element it feeds is
// 1e308 instead of an overflowed number, so "no solution" survives a chain of operations.

#include "SharedLib/numeric/Coord.h"

// Row-major; rows 0 to 2 hold the rotation, whose columns are the body x, y and z axes in the
// outer frame, and the translation in column 3; row 3 is 0 0 0 1. Every element 1e308 is the
// solvers' "no solution".
struct Transform4 {
  double m_ad[16];

  double& At(int row, int column) { return m_ad[row * 4 + column]; }
  double At(int row, int column) const { return m_ad[row * 4 + column]; }
};

Transform4 ZeroMatrix4();
Transform4 IdentityMatrix4();
// Every element 1e308.
Transform4 NoSolutionTransform();
// True when any element holds 1e308.
bool HasNoValueElement(const Transform4& transform);

Transform4 BuildTransformFromColumns(const C3DCoord& xAxis, const C3DCoord& yAxis, const C3DCoord& zAxis,
                                     const C3DCoord& translation);
void SetTransformColumn(Transform4* transform, int column, const C3DCoord& vector, double w);
C3DCoord GetTransformColumn(const Transform4& transform, int column);

// The 3 x 3 part times the vector.
C3DCoord RotateByTransform(const Transform4& transform, const C3DCoord& vector);
// The 3 x 3 part times the point plus the translation.
C3DCoord TransformPoint(const Transform4& transform, const C3DCoord& point);
// 4 x 4 product a x b (b applied first).
Transform4 MultiplyTransforms(const Transform4& a, const Transform4& b);
Transform4 InvertRigidTransform(const Transform4& transform);

// Rotation about axis 0 (x), 1 (y) or 2 (z) by the angle (negated first when asked); an angle
// of 1e308 puts 1e308 in the four elements of the axis's 2 x 2 block.
Transform4 RotationMatrixAboutAxis(int axis, double angle, bool negate);
// transform := (rotation about z by -angle) x transform: the azimuths grow by the angle.
void RotateTransformAboutVertical(Transform4* transform, double angle);
// Turns the body y and z columns (x and z columns) about the body x (y) axis.
void RotateTransformAboutBodyX(Transform4* transform, double angle);
void RotateTransformAboutBodyY(Transform4* transform, double angle);
// Identity turned about the vertical by the heading, then about body x, then about body y.
Transform4 BuildTransformFromAngles(double heading, double xAngle, double yAngle);

// Body orientations from two tilt angles, in the two conventions: "pitch" (the x axis tilted by
// the pitch, the y axis by the roll, each about the other axis) and "slope" (both angles are
// elevations of the body axes). No translation.
// Rows 0 to 2 of the rotation are the body x axis (cos p, 0, -sin p), the y axis (0, cos r,
// -sin r) made orthogonal to x, and their cross product.
Transform4 RotationFromRollAndPitch(double roll, double pitch);
// Columns x = (sqrt(1 - f^2 - sin^2 s), f, sin s), y = (0, cos r, sin r) and x cross y, with
// f = -sin s sin r / cos r; no solution (NoSolutionTransform) when the x axis cannot be a unit
// vector.
Transform4 RotationFromRollAndSlope(double roll, double slope);

double GetTransformYAxisAzimuth(const Transform4& transform);
double GetTransformXAxisAzimuth(const Transform4& transform);
double GetTransformYAxisElevation(const Transform4& transform);
double GetTransformXAxisElevation(const Transform4& transform);
double GetTransformCrossAngle(const Transform4& transform);
double GetTransformRollAngle(const Transform4& transform);
// (y-axis elevation in [-pi, pi), roll angle in [-pi, pi), y-axis azimuth in [0, 2 pi)).
C3DCoord GetTransformAngles(const Transform4& transform);

// Matrices stored as rows of three doubles.
void SetMatrixRow3(double rows[][3], int row, const C3DCoord& values);
C3DCoord GetMatrixRow3(const double rows[][3], int row);
// out = a (2 x 2) times b (2 x 3); an element with a 1e308 factor is 1e308.
void MultiplyMatrix2x2By2x3(const double a[2][2], const double b[2][3], double out[2][3]);
