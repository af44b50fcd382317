#pragma once
// Clipping of segments of an integer drawing space against a rectangle, through the table of the
// regions (CIntegerRect::RegionOf) of the segment's two ends. The table's byte says what to do:
// 0 the segment lies wholly outside, 0xFF both ends lie inside, otherwise the low four bits name
// the edges p1 must be clipped against and the high four bits those of p2.

#include <cstdint>

#include "SharedLib/numeric/IntegerPoint.h"
#include "SharedLib/numeric/IntegerRect.h"

namespace IntegerClip {

// Edge bits of the table.
constexpr uint8_t kMinXEdge = 1;
constexpr uint8_t kMaxYEdge = 2;
constexpr uint8_t kMaxXEdge = 4;
constexpr uint8_t kMinYEdge = 8;
constexpr uint8_t kOutside = 0;
constexpr uint8_t kInside = 0xFF;

// Bits of ClipSegment's answer.
constexpr int kFirstMoved = 1;
constexpr int kSecondMoved = 2;

// The table's byte for a segment whose p1 lies in region1 and p2 in region2 (0..8 each).
uint8_t ClipFlags(int region1, int region2);
// The byte for the segment p1 to p2 against the rectangle.
inline uint8_t ClipFlags(const CIntegerPoint& p1, const CIntegerPoint& p2, const CIntegerRect& rect) {
  return ClipFlags(rect.RegionOf(p1), rect.RegionOf(p2));
}

// Moves p1, then p2, onto the edges the flags name, where the segment crosses them within the
// rectangle; crossings are computed in 64 bits and truncate toward zero. Answers kFirstMoved and
// kSecondMoved for the ends it moved.
int ClipSegment(uint8_t flags, CIntegerPoint& p1, CIntegerPoint& p2, const CIntegerRect& rect);

}  // namespace IntegerClip
