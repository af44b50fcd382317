/*
 * Builds 4 x 4 rotation and translation matrices, chains them, and reads angles back from their
 * columns. A turn about the vertical multiplies from the left, while a turn about a body axis
 * mixes two columns in place. The marker is tested before each matrix product, because multiplying
 * it would give infinity or an ordinary-looking number. The tilt reader also accepts columns of
 * which only z is known, and first rebuilds a full rotation from the two elevations.
 */
#include "SharedLib/numeric/Transform.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// a * b, or 1e308 when either factor is the marker.
double MarkedProduct(double a, double b) { return a == kNoValue || b == kNoValue ? kNoValue : a * b; }

// The azimuth of a direction (dx, dy) clockwise from +y in [0, 2 pi), or 1e308.
double AzimuthOf(double dx, double dy) {
  if (dx == kNoValue || dy == kNoValue) return kNoValue;
  // Negated so that a NaN length also gives no azimuth. A y axis tilted by a quarter turn keeps a
  // horizontal part of only about 6e-17, which is below the limit.
  if (!(std::sqrt(dx * dx + dy * dy) > kSmallValue)) return kNoValue;
  // Passing dx first measures clockwise from +y: the direction (1, 0) gives pi / 2.
  double azimuth = std::atan2(dx, dy);
  if (azimuth < 0) azimuth += kTwoPi;
  // A tiny negative angle plus 2 pi can round to exactly 2 pi, which this brings back to 0.
  if (azimuth >= kTwoPi) azimuth -= kTwoPi;
  return azimuth;
}

double ElevationOfColumn(const Transform4& t, int column) {
  C3DCoord c = GetTransformColumn(t, column);
  if (c.z == kNoValue) return kNoValue;
  double sine;
  if (c.x == kNoValue || c.y == kNoValue) {
    // With its horizontal part unknown the column is taken as a unit vector, so z is itself the
    // sine.
    sine = c.z;
  } else {
    double length = Length(c);
    if (length == 0) return kNoValue;
    sine = c.z / length;
  }
  // Rounding can push the sine just past 1, where asin would give NaN.
  return std::asin(std::clamp(sine, -1.0, 1.0));
}

// A column whose horizontal components are unknown but whose z is known: a solver's partial
// answer, which the angle readers rebuild from the two elevations before they use it.
bool HasPartialColumn(const Transform4& t) {
  for (int column = 0; column < 2; ++column) {
    C3DCoord c = GetTransformColumn(t, column);
    if ((c.x == kNoValue || c.y == kNoValue) && c.z != kNoValue) return true;
  }
  return false;
}

// The tilt of column c about the horizontal, measured against the z column.
double TiltAngle(const Transform4& source, int column, bool crossAngle) {
  // Works on a copy, so the caller's partial columns stay as they are.
  Transform4 t = source;
  if (HasPartialColumn(t)) t = RotationFromRollAndSlope(GetTransformYAxisElevation(t), GetTransformXAxisElevation(t));
  C3DCoord c = GetTransformColumn(t, column);
  C3DCoord z = GetTransformColumn(t, 2);
  // With z horizontal the division below has no usable divisor. The cross angle is then a quarter
  // turn by definition; the roll angle goes on to the checks below.
  if (crossAngle && std::fabs(z.z) < kSmallValue) return c.z > 0 ? kHalfPi : -kHalfPi;
  double k = c.z / z.z;
  // Subtracting k times z cancels the height of c, so h is the horizontal direction in the plane
  // of c and z. In a transform full of markers k is 1 and h becomes zero, which gives the marker
  // below.
  C3DCoord h{c.x - k * z.x, c.y - k * z.y, 0};
  double hLength = Length(h);
  if (!(hLength > kSmallValue)) return kNoValue;
  double cLength = Length(c);
  double w = std::acos(std::clamp(Dot(h, c) / (hLength * cLength), -1.0, 1.0));
  if (!std::isfinite(w)) return kNoValue;
  // The signs of k and c.z together tell whether z points up or down, which extends the result
  // past a quarter turn. A body turned by 2.0 about x has k < 0, c.z > 0 and w = 1.1416, giving pi
  // - w = 2.0.
  if (k > 0) return c.z > 0 ? w : w - kPi;
  return c.z > 0 ? kPi - w : -w;
}

}  // namespace

Transform4 ZeroMatrix4() {
  Transform4 t;
  std::fill(std::begin(t.m_ad), std::end(t.m_ad), 0.0);
  return t;
}

Transform4 IdentityMatrix4() {
  Transform4 t = ZeroMatrix4();
  for (int i = 0; i < 4; ++i) t.At(i, i) = 1.0;
  return t;
}

Transform4 NoSolutionTransform() {
  Transform4 t;
  std::fill(std::begin(t.m_ad), std::end(t.m_ad), kNoValue);
  return t;
}

bool HasNoValueElement(const Transform4& transform) {
  return std::find(std::begin(transform.m_ad), std::end(transform.m_ad), kNoValue) != std::end(transform.m_ad);
}

Transform4 BuildTransformFromColumns(const C3DCoord& xAxis, const C3DCoord& yAxis, const C3DCoord& zAxis,
                                     const C3DCoord& translation) {
  Transform4 t = ZeroMatrix4();
  SetTransformColumn(&t, 0, xAxis, 0);
  SetTransformColumn(&t, 1, yAxis, 0);
  SetTransformColumn(&t, 2, zAxis, 0);
  SetTransformColumn(&t, 3, translation, 1);
  return t;
}

void SetTransformColumn(Transform4* transform, int column, const C3DCoord& vector, double w) {
  transform->At(0, column) = vector.x;
  transform->At(1, column) = vector.y;
  transform->At(2, column) = vector.z;
  transform->At(3, column) = w;
}

C3DCoord GetTransformColumn(const Transform4& transform, int column) {
  return {transform.At(0, column), transform.At(1, column), transform.At(2, column)};
}

C3DCoord RotateByTransform(const Transform4& t, const C3DCoord& v) {
  return {t.At(0, 0) * v.x + t.At(0, 1) * v.y + t.At(0, 2) * v.z,
          t.At(1, 0) * v.x + t.At(1, 1) * v.y + t.At(1, 2) * v.z,
          t.At(2, 0) * v.x + t.At(2, 1) * v.y + t.At(2, 2) * v.z};
}

C3DCoord TransformPoint(const Transform4& t, const C3DCoord& p) {
  C3DCoord rotated = RotateByTransform(t, p);
  return {rotated.x + t.At(0, 3), rotated.y + t.At(1, 3), rotated.z + t.At(2, 3)};
}

Transform4 MultiplyTransforms(const Transform4& a, const Transform4& b) {
  Transform4 r;
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      double sum = 0;
      bool marked = false;
      for (int k = 0; k < 4; ++k) {
        double product = MarkedProduct(a.At(row, k), b.At(k, column));
        // A marker counts even against a factor of 0, so a marked element of a marks its whole
        // result row, and one of b its whole result column.
        if (product == kNoValue) marked = true;
        sum += product;
      }
      r.At(row, column) = marked ? kNoValue : sum;
    }
  }
  return r;
}

// Transposing inverts the 3 x 3 part only if its columns are perpendicular unit vectors; a scaled
// matrix must not be passed.
Transform4 InvertRigidTransform(const Transform4& t) {
  Transform4 r = ZeroMatrix4();
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column) r.At(row, column) = t.At(column, row);
  // The translation has to go through the transposed rotation before its sign changes. For a
  // quarter turn about z with translation (5, 0, 0) the inverse's translation is (0, 5, 0).
  C3DCoord translation = RotateByTransform(r, GetTransformColumn(t, 3));
  SetTransformColumn(&r, 3, translation * -1.0, 1);
  return r;
}

Transform4 RotationMatrixAboutAxis(int axis, double angle, bool negate) {
  Transform4 t = IdentityMatrix4();
  int first, second;
  switch (axis) {
    case 0: first = 1; second = 2; break;
    // About y the block runs from z to x, so that (0, 2) holds +sin.
    case 1: first = 2; second = 0; break;
    // Every axis other than 0 and 1 is treated as z.
    default: first = 0; second = 1; break;
  }
  double c, s;
  if (angle == kNoValue) {
    c = s = kNoValue;
  } else {
    if (negate) angle = -angle;
    c = std::cos(angle);
    s = std::sin(angle);
  }
  t.At(first, first) = c;
  // Negating the marker would give -1e308, which the marker tests do not recognise.
  t.At(first, second) = s == kNoValue ? kNoValue : -s;
  t.At(second, first) = s;
  t.At(second, second) = c;
  return t;
}

// Multiplying from the left turns the translation column too, unlike the body turns below, which
// leave it alone.
void RotateTransformAboutVertical(Transform4* transform, double angle) {
  *transform = MultiplyTransforms(RotationMatrixAboutAxis(2, angle, true), *transform);
}

namespace {

// Turns the column pair (first, z) by the angle: first' = c first + s z, z' = -s first + c z.
void RotateColumnPair(Transform4* t, int first, double angle) {
  double c = angle == kNoValue ? kNoValue : std::cos(angle);
  double s = angle == kNoValue ? kNoValue : std::sin(angle);
  double a[2][2] = {{c, s}, {s == kNoValue ? kNoValue : -s, c}};
  double b[2][3];
  SetMatrixRow3(b, 0, GetTransformColumn(*t, first));
  SetMatrixRow3(b, 1, GetTransformColumn(*t, 2));
  double out[2][3];
  MultiplyMatrix2x2By2x3(a, b, out);
  // Writing 0 as the fourth element keeps the bottom row intact even when the angle is the marker.
  SetTransformColumn(t, first, GetMatrixRow3(out, 0), 0);
  SetTransformColumn(t, 2, GetMatrixRow3(out, 1), 0);
}

}  // namespace

void RotateTransformAboutBodyX(Transform4* transform, double angle) { RotateColumnPair(transform, 1, angle); }

// A positive angle lifts the body x axis, the opposite sense to RotationMatrixAboutAxis(1, angle,
// false), whose x column has z = -sin.
void RotateTransformAboutBodyY(Transform4* transform, double angle) { RotateColumnPair(transform, 0, angle); }

Transform4 BuildTransformFromAngles(double heading, double xAngle, double yAngle) {
  Transform4 t = IdentityMatrix4();
  RotateTransformAboutVertical(&t, heading);
  // Body x must come before body y: the second turn mixes only the x and z columns, so the y axis
  // keeps the azimuth and elevation set by the first two calls.
  RotateTransformAboutBodyX(&t, xAngle);
  RotateTransformAboutBodyY(&t, yAngle);
  return t;
}

double GetTransformYAxisAzimuth(const Transform4& t) { return AzimuthOf(t.At(0, 1), t.At(1, 1)); }

double GetTransformXAxisAzimuth(const Transform4& t) {
  if (t.At(1, 0) == kNoValue) return kNoValue;
  // The direction passed is the x axis turned a quarter turn counter-clockwise, where a level body
  // has its y axis, so both azimuth readers then give the same heading.
  return AzimuthOf(-t.At(1, 0), t.At(0, 0));
}

double GetTransformYAxisElevation(const Transform4& t) { return ElevationOfColumn(t, 1); }

double GetTransformXAxisElevation(const Transform4& t) { return ElevationOfColumn(t, 0); }

double GetTransformCrossAngle(const Transform4& t) { return TiltAngle(t, 1, true); }

double GetTransformRollAngle(const Transform4& t) { return TiltAngle(t, 0, false); }

C3DCoord GetTransformAngles(const Transform4& t) {
  double x = GetTransformYAxisElevation(t);
  double y = GetTransformRollAngle(t);
  double z = GetTransformYAxisAzimuth(t);
  return {x == kNoValue ? kNoValue : WrapAngle(x, -kPi), y == kNoValue ? kNoValue : WrapAngle(y, -kPi),
          z == kNoValue ? kNoValue : WrapAngle(z, 0)};
}

void SetMatrixRow3(double rows[][3], int row, const C3DCoord& values) {
  rows[row][0] = values.x;
  rows[row][1] = values.y;
  rows[row][2] = values.z;
}

C3DCoord GetMatrixRow3(const double rows[][3], int row) { return {rows[row][0], rows[row][1], rows[row][2]}; }

// out must not overlap a or b, since row 0 is written before row 1 is computed from the same
// inputs.
void MultiplyMatrix2x2By2x3(const double a[2][2], const double b[2][3], double out[2][3]) {
  for (int row = 0; row < 2; ++row) {
    for (int column = 0; column < 3; ++column) {
      double p = MarkedProduct(a[row][0], b[0][column]);
      double q = MarkedProduct(a[row][1], b[1][column]);
      out[row][column] = p == kNoValue || q == kNoValue ? kNoValue : p + q;
    }
  }
}

Transform4 RotationFromRollAndPitch(double roll, double pitch) {
  C3DCoord x{std::cos(pitch), 0, -std::sin(pitch)};
  C3DCoord y{0, std::cos(roll), -std::sin(roll)};
  // Only y gives way to make the pair perpendicular; x keeps its direction. If both point the same
  // way almost nothing is left, and the length test avoids dividing by it.
  y = y - x * (Dot(y, x) / Dot(x, x));
  double length = Length(y);
  if (length > kSmallValue) y = y * (1.0 / length);
  C3DCoord z = Cross(x, y);
  Transform4 t = IdentityMatrix4();
  // The axes go in as rows here, whereas RotationFromRollAndSlope stores them as columns, so
  // GetTransformColumn returns body axes only for the latter.
  const C3DCoord rows[3] = {x, y, z};
  for (int row = 0; row < 3; ++row) {
    t.At(row, 0) = rows[row].x;
    t.At(row, 1) = rows[row].y;
    t.At(row, 2) = rows[row].z;
  }
  return t;
}

Transform4 RotationFromRollAndSlope(double roll, double slope) {
  double sinSlope = std::sin(slope);
  // This y component makes x perpendicular to y: f cos r + sin s sin r = 0. What remains of the
  // unit length, o, goes to x.x. Roll and slope of 1.0 each give f = -1.31 and o = -1.42, so no
  // such body exists.
  double f = -sinSlope * std::sin(roll) / std::cos(roll);
  double o = 1.0 - f * f - sinSlope * sinSlope;
  // Written so that a NaN (roll or slope absent or undefined) also fails.
  if (!(o >= -kSmallValue)) return NoSolutionTransform();
  // o may be slightly below 0 through rounding and still pass the test above, so it is raised to 0
  // for the root.
  C3DCoord x{std::sqrt(std::max(o, 0.0)), f, sinSlope};
  C3DCoord y{0, std::cos(roll), std::sin(roll)};
  return BuildTransformFromColumns(x, y, Cross(x, y), GetZeroCoord());
}
