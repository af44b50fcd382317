#include "SharedLib/numeric/IntegerClip.h"

namespace IntegerClip {

namespace {

// Row: the region of p2; column: the region of p1.
constexpr uint8_t kClipTable[9][9] = {
    {0x00, 0x00, 0x00, 0x00, 0x90, 0x94, 0x00, 0x92, 0x96},  // 0
    {0x00, 0x00, 0x00, 0x81, 0x80, 0x84, 0x83, 0x82, 0x86},  // 1
    {0x00, 0x00, 0x00, 0xC1, 0xC0, 0x00, 0xC3, 0xC2, 0x00},  // 2
    {0x00, 0x18, 0x1C, 0x00, 0x10, 0x14, 0x00, 0x12, 0x16},  // 3
    {0x09, 0x08, 0x0C, 0x01, 0xFF, 0x04, 0x03, 0x02, 0x06},  // 4
    {0x49, 0x48, 0x00, 0x41, 0x40, 0x00, 0x43, 0x42, 0x00},  // 5
    {0x00, 0x38, 0x3C, 0x00, 0x30, 0x34, 0x00, 0x00, 0x00},  // 6
    {0x29, 0x28, 0x2C, 0x21, 0x20, 0x24, 0x00, 0x00, 0x00},  // 7
    {0x69, 0x68, 0x00, 0x61, 0x60, 0x00, 0x00, 0x00, 0x00},  // 8
};

// along * across / over, truncating toward zero. The product of two 33-bit differences needs
// more than 64 bits, and so may the quotient of a steep segment, so both are formed in 128.
__int128 CrossingOffset(int64_t along, int64_t across, int64_t over) {
  return static_cast<__int128>(along) * across / over;
}

// Moves `end` to where the line through a and b crosses one of the edges the bits name, when
// that crossing lies within the rectangle. A vertical edge is tried first, then a horizontal one.
// Answers the edge used, or 0.
uint8_t ClipEnd(uint8_t bits, const CIntegerPoint& a, const CIntegerPoint& b, CIntegerPoint& end,
                const CIntegerRect& rect) {
  const int64_t dx = int64_t{b.x} - a.x, dy = int64_t{b.y} - a.y;
  const uint8_t vertical = bits & (kMinXEdge | kMaxXEdge);
  if (vertical != 0 && dx != 0) {
    const int64_t edge = (vertical & kMinXEdge) ? rect.left : rect.right;
    const __int128 y = a.y + CrossingOffset(edge - a.x, dy, dx);
    if (y >= rect.top && y <= rect.bottom) {
      end = {static_cast<int32_t>(edge), static_cast<int32_t>(y)};
      return vertical & (kMinXEdge | kMaxXEdge);
    }
  }
  const uint8_t horizontal = bits & (kMinYEdge | kMaxYEdge);
  if (horizontal != 0 && dy != 0) {
    const int64_t edge = (horizontal & kMinYEdge) ? rect.top : rect.bottom;
    const __int128 x = a.x + CrossingOffset(edge - a.y, dx, dy);
    if (x >= rect.left && x <= rect.right) {
      end = {static_cast<int32_t>(x), static_cast<int32_t>(edge)};
      return horizontal;
    }
  }
  return 0;
}

}  // namespace

uint8_t ClipFlags(int region1, int region2) { return kClipTable[region2][region1]; }

int ClipSegment(uint8_t flags, CIntegerPoint& p1, CIntegerPoint& p2, const CIntegerRect& rect) {
  // Both crossings are computed on the original segment, so that the truncation of the first
  // does not tilt the second.
  const CIntegerPoint a = p1, b = p2;
  int moved = 0;
  uint8_t second = flags >> 4;
  if (const uint8_t used = ClipEnd(flags & 0x0F, a, b, p1, rect); used != 0) {
    moved |= kFirstMoved;
    second &= static_cast<uint8_t>(~used);
  }
  if (ClipEnd(second, a, b, p2, rect) != 0) moved |= kSecondMoved;
  return moved;
}

}  // namespace IntegerClip
