#pragma once
// The small fixed-size matrices of the orientation filter: row-major doubles on the stack, no
// allocation. Sums and products keep the no-value marker: a result element is 1e308 as soon as
// an operand element it is made from is 1e308 (for a product, one factor of its sum), so an
// absent input never turns into an overflowed number.

#include "SharedLib/numeric/Numeric.h"

template <int Rows, int Columns>
struct COrientationMatrix {
  double m_ad[Rows][Columns];

  double& operator()(int row, int column) { return m_ad[row][column]; }
  double operator()(int row, int column) const { return m_ad[row][column]; }

  static COrientationMatrix Zero() {
    COrientationMatrix m;
    for (int r = 0; r < Rows; ++r)
      for (int c = 0; c < Columns; ++c) m.m_ad[r][c] = 0.0;
    return m;
  }
  static COrientationMatrix Identity() {
    static_assert(Rows == Columns, "only a square matrix has an identity");
    COrientationMatrix m = Zero();
    for (int i = 0; i < Rows; ++i) m.m_ad[i][i] = 1.0;
    return m;
  }
};

using CMatrix3x3 = COrientationMatrix<3, 3>;
using CMatrix2x2 = COrientationMatrix<2, 2>;
using CMatrix3x2 = COrientationMatrix<3, 2>;
using CMatrix2x3 = COrientationMatrix<2, 3>;
using CVector3 = COrientationMatrix<3, 1>;
using CVector2 = COrientationMatrix<2, 1>;

namespace orientation_matrix {

inline double AddElements(double a, double b) { return a == kNoValue || b == kNoValue ? kNoValue : a + b; }
inline double SubtractElements(double a, double b) { return a == kNoValue || b == kNoValue ? kNoValue : a - b; }

}  // namespace orientation_matrix

// a += b, in place.
template <int R, int C>
void AddInPlace(COrientationMatrix<R, C>* a, const COrientationMatrix<R, C>& b) {
  for (int r = 0; r < R; ++r)
    for (int c = 0; c < C; ++c) a->m_ad[r][c] = orientation_matrix::AddElements(a->m_ad[r][c], b.m_ad[r][c]);
}

// a -= b, in place.
template <int R, int C>
void SubtractInPlace(COrientationMatrix<R, C>* a, const COrientationMatrix<R, C>& b) {
  for (int r = 0; r < R; ++r)
    for (int c = 0; c < C; ++c) a->m_ad[r][c] = orientation_matrix::SubtractElements(a->m_ad[r][c], b.m_ad[r][c]);
}

template <int R, int C>
COrientationMatrix<R, C> operator+(COrientationMatrix<R, C> a, const COrientationMatrix<R, C>& b) {
  AddInPlace(&a, b);
  return a;
}

template <int R, int C>
COrientationMatrix<R, C> operator-(COrientationMatrix<R, C> a, const COrientationMatrix<R, C>& b) {
  SubtractInPlace(&a, b);
  return a;
}

template <int R, int K, int C>
COrientationMatrix<R, C> operator*(const COrientationMatrix<R, K>& a, const COrientationMatrix<K, C>& b) {
  COrientationMatrix<R, C> out;
  for (int r = 0; r < R; ++r) {
    for (int c = 0; c < C; ++c) {
      double sum = 0.0;
      for (int k = 0; k < K; ++k) {
        if (a.m_ad[r][k] == kNoValue || b.m_ad[k][c] == kNoValue) {
          sum = kNoValue;
          break;
        }
        sum += a.m_ad[r][k] * b.m_ad[k][c];
      }
      out.m_ad[r][c] = sum;
    }
  }
  return out;
}

template <int R, int C>
COrientationMatrix<C, R> Transpose(const COrientationMatrix<R, C>& a) {
  COrientationMatrix<C, R> out;
  for (int r = 0; r < R; ++r)
    for (int c = 0; c < C; ++c) out.m_ad[c][r] = a.m_ad[r][c];
  return out;
}

// Below this determinant a 2 x 2 matrix has no inverse.
constexpr double kSmallestInvertibleDeterminant = 5e-43;

// The inverse (the transposed adjugate over the determinant); false, and *inverse untouched,
// when |det| < 5e-43 or an element is absent.
bool InvertMatrix2x2(const CMatrix2x2& a, CMatrix2x2* inverse);

// R(theta) = [[cos, -sin], [sin, cos]]; an absent angle gives an absent matrix.
CMatrix2x2 RotationMatrix2x2(double theta);
// R(theta) times (x, y).
CVector2 Rotate2(double theta, const CVector2& v);
