/*
 * Adjusts vectors, rectangles and beep patterns in place, and maps polar coordinates and polygons
 * through output pointers. The polygon mapping stays in whole numbers, and a beep pattern is
 * treated as one long bit string running through its step bytes, high bit first. The functions do
 * not call one another.
 */
#include "SharedLib/numeric/SharedFunctions.h"

#include <cmath>

#include "SharedLib/numeric/Numeric.h"

CPolarCoord::CPolarCoord(double bearing, double distance)
    : m_dBearing(bearing == kNoValue ? kNoValue : WrapAngle(bearing, -kPi)), m_dDistance(distance) {}

void CPolarCoord::ToVector(double* x, double* y) const {
  *x = std::sin(m_dBearing) * m_dDistance;
  *y = std::cos(m_dBearing) * m_dDistance;
}

void NormaliseVector2D(double* x, double* y) {
  const double length = std::hypot(*x, *y);
  if (length < kSmallValue) return;
  *x /= length;
  *y /= length;
}

void ClearRect(RECT* rect) { *rect = RECT{0, 0, 0, 0}; }

void MoveRect(RECT* rect, const POINT& vector) {
  rect->left += vector.x;
  rect->right += vector.x;
  rect->top += vector.y;
  rect->bottom += vector.y;
}

void TransformPolygon(LONG a, LONG b, LONG c, LONG d, int count, const POINT* points, POINT* output, LONG unit) {
  const int64_t dx = int64_t{c} - a;
  const int64_t dy = int64_t{d} - b;
  for (int i = 0; i < count; ++i) {
    // Both coordinates are read before either is written, so output may be the same array as
    // points. unit must not be 0.
    const int64_t x = points[i].x;
    const int64_t y = points[i].y;
    output[i].x = static_cast<LONG>(a + (x * dx + dy * y) / unit);
    output[i].y = static_cast<LONG>(b + (x * dy - y * dx) / unit);
  }
}

bool IsRawCompactionValueValid(uint16_t value) { return value != 0xFFFF && value != 0xFFFE; }

int StretchPatternBits(int periodMs, CBeepPatternRecord* pattern) {
  const int unchanged = periodMs / 25 * 25;
  if (periodMs < 25 || periodMs > 200 || periodMs % 25 != 0 || pattern->m_bLocked || pattern->m_bCount > 8)
    return unchanged;
  // A full pattern cannot grow: its last step is dropped, so it must be silent.
  if (pattern->m_bCount == 8 && pattern->m_abSteps[7] != 0) return unchanged;
  if (pattern->m_bCount < 8) pattern->m_abSteps[pattern->m_bCount++] = 0;
  const int s = periodMs / 25;
  BYTE* steps = pattern->m_abSteps;
  const int last = pattern->m_bCount - 1;
  // left carries a byte's low s bits to the top of the next byte, and right makes room for them.
  // At 50 ms s is 2, so a lone 0xFF becomes 0x3F, 0xC0 and the answer is 6.
  auto left = [s](BYTE b) { return static_cast<BYTE>((b << (8 - s)) & 0xFF); };
  auto right = [s](BYTE b) { return static_cast<BYTE>(s >= 8 ? 0 : b >> s); };
  if (last >= 1) steps[last] = left(steps[last - 1]);
  // Runs from the end so that steps[i - 1] still has its old bits when they are carried over.
  for (int i = last - 1; i >= 1; --i) steps[i] = static_cast<BYTE>(left(steps[i - 1]) | right(steps[i]));
  steps[0] = right(steps[0]);
  return 8 - s;
}
