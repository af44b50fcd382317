#include "SharedLib/numeric/IntegerRect.h"

#include <algorithm>

namespace {

// Row: the region of r's (left, top) corner; column: the region of its (right, bottom) corner.
// For normalised rectangles: r.left <= right, r.right > left, r.top <= bottom, r.bottom > top.
constexpr bool kOverlapTable[9][9] = {
    {0, 0, 0, 0, 1, 1, 0, 1, 1},  // 0
    {0, 0, 0, 1, 1, 1, 1, 1, 1},  // 1
    {0, 0, 0, 1, 1, 0, 1, 1, 0},  // 2
    {0, 1, 1, 0, 1, 1, 0, 1, 1},  // 3
    {1, 1, 1, 1, 1, 1, 1, 1, 1},  // 4
    {1, 1, 0, 1, 1, 0, 1, 1, 0},  // 5
    {0, 1, 1, 0, 1, 1, 0, 0, 0},  // 6
    {1, 1, 1, 1, 1, 1, 0, 0, 0},  // 7
    {1, 1, 0, 1, 1, 0, 0, 0, 0},  // 8
};

}  // namespace

void CIntegerRect::AssignNonEmpty(const CIntegerRect& other) { Set(other.left, other.top, other.right, other.bottom); }

void CIntegerRect::Set(int32_t l, int32_t t, int32_t r, int32_t b) {
  left = l;
  top = t;
  right = r;
  bottom = b;
  empty = false;
}

CIntegerRect CIntegerRect::FromCorners(const CIntegerPoint& p, const CIntegerPoint& q) {
  CIntegerRect rect;
  rect.Set(std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y));
  return rect;
}

CIntegerRect CIntegerRect::FromCentre(const CIntegerPoint& centre, int32_t halfSize) {
  CIntegerRect rect;
  if (halfSize == 2147483647) {
    rect.Set(-2147483647, -2147483647, 2147483646, 2147483646);
    return rect;
  }
  const CIntegerPoint half(halfSize, halfSize);
  return FromCorners(centre - half, centre + half);
}

void CIntegerRect::Inflate(int32_t d) {
  if (empty) return;
  left = CIntegerPoint::Wrap(int64_t{left} - d);
  top = CIntegerPoint::Wrap(int64_t{top} - d);
  right = CIntegerPoint::Wrap(int64_t{right} + d);
  bottom = CIntegerPoint::Wrap(int64_t{bottom} + d);
}

void CIntegerRect::Offset(int32_t dx, int32_t dy) {
  if (empty) return;
  left = CIntegerPoint::Wrap(int64_t{left} + dx);
  right = CIntegerPoint::Wrap(int64_t{right} + dx);
  top = CIntegerPoint::Wrap(int64_t{top} + dy);
  bottom = CIntegerPoint::Wrap(int64_t{bottom} + dy);
}

void CIntegerRect::ScaleAboutCentre(double fx, double fy) {
  if (empty) return;
  const int32_t gx = CIntegerPoint::Truncate(GetWidth() * (fx - 1) * 0.5);
  const int32_t gy = CIntegerPoint::Truncate(GetHeight() * (fy - 1) * 0.5);
  left = CIntegerPoint::Wrap(int64_t{left} - gx);
  right = CIntegerPoint::Wrap(int64_t{right} + gx);
  top = CIntegerPoint::Wrap(int64_t{top} - gy);
  bottom = CIntegerPoint::Wrap(int64_t{bottom} + gy);
}

void CIntegerRect::IncludePoint(const CIntegerPoint& p) {
  if (empty) {
    Set(p.x, p.y, p.x, p.y);
    return;
  }
  left = std::min(left, p.x);
  top = std::min(top, p.y);
  right = std::max(right, p.x);
  bottom = std::max(bottom, p.y);
}

void CIntegerRect::IncludeRect(const CIntegerRect& r) {
  if (r.empty) return;
  if (empty) {
    AssignNonEmpty(r);
    return;
  }
  left = std::min(left, r.left);
  top = std::min(top, r.top);
  right = std::max(right, r.right);
  bottom = std::max(bottom, r.bottom);
}

bool CIntegerRect::Overlaps(const CIntegerRect& r) const {
  if (empty || r.empty) return false;
  return kOverlapTable[RegionOf({r.left, r.top})][RegionOf({r.right, r.bottom})];
}
