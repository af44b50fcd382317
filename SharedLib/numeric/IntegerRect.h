#pragma once
// A rectangle of an integer drawing space: minimum x (left), minimum y (top), maximum x (right)
// and maximum y (bottom), and an empty flag. A default rectangle is empty and its bounds mean
// nothing; operations that combine rectangles ignore empty operands, and an empty rectangle
// becomes the first point or rectangle included into it.

#include <cstdint>

#include "SharedLib/numeric/IntegerPoint.h"

struct CIntegerRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  bool empty = true;

  // Copies the four bounds and clears the empty flag.
  void AssignNonEmpty(const CIntegerRect& other);
  void Set(int32_t l, int32_t t, int32_t r, int32_t b);

  // Normalised, not empty.
  static CIntegerRect FromCorners(const CIntegerPoint& p, const CIntegerPoint& q);
  // The square point +- halfSize; a half size of 2147483647 gives the whole space.
  static CIntegerRect FromCentre(const CIntegerPoint& centre, int32_t halfSize);

  // Each coordinate halved before adding, so that the sum cannot overflow.
  CIntegerPoint GetCentre() const { return {left / 2 + right / 2, top / 2 + bottom / 2}; }
  int32_t GetWidth() const { return CIntegerPoint::Wrap(int64_t{right} - left); }
  int32_t GetHeight() const { return CIntegerPoint::Wrap(int64_t{bottom} - top); }
  CIntegerPoint GetUpperLeft() const { return {left, bottom}; }
  CIntegerPoint GetLowerRight() const { return {right, top}; }

  // These three leave an empty rectangle alone.
  void Inflate(int32_t d);
  void Offset(int32_t dx, int32_t dy);
  void ScaleAboutCentre(double fx, double fy);

  void IncludePoint(const CIntegerPoint& p);
  void IncludeRect(const CIntegerRect& r);

  bool ContainsStrictly(const CIntegerPoint& p) const { return left < p.x && p.x < right && top < p.y && p.y < bottom; }
  bool ContainsRectStrictly(const CIntegerRect& r) const {
    return left < r.left && r.right < right && top < r.top && r.bottom < bottom;
  }
  // 0..8: column + 3 * row, the column 0 on or left of the left edge, 1 inside, 2 beyond the
  // right edge, the row likewise with top and bottom.
  int RegionOf(const CIntegerPoint& p) const {
    return (p.x > left) + (p.x > right) + 3 * ((p.y > top) + (p.y > bottom));
  }
  // False when either is empty; otherwise through the table of the zones of r's two corners.
  bool Overlaps(const CIntegerRect& r) const;
};
