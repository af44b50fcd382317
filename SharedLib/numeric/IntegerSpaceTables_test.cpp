#include <gtest/gtest.h>

#include <cstdint>

#include "SharedLib/numeric/IntegerClip.h"
#include "SharedLib/numeric/IntegerRect.h"

namespace {

// A coordinate of each column (or row) of a region code against the edges 10 and 20.
constexpr int32_t kBand[3] = {5, 15, 25};

CIntegerRect Raw(int32_t l, int32_t t, int32_t r, int32_t b) {
  CIntegerRect rect;
  rect.left = l;
  rect.top = t;
  rect.right = r;
  rect.bottom = b;
  rect.empty = false;
  return rect;
}

TEST(IntegerSpaceTablesTest, OverlapsAnswersFromTheTableOfTheCornerRegions) {
  // Row: region of r's (left, top) corner; column: region of r's (right, bottom) corner.
  // clang-format off
  const int table[9][9] = {
      {0, 0, 0, 0, 1, 1, 0, 1, 1},
      {0, 0, 0, 1, 1, 1, 1, 1, 1},
      {0, 0, 0, 1, 1, 0, 1, 1, 0},
      {0, 1, 1, 0, 1, 1, 0, 1, 1},
      {1, 1, 1, 1, 1, 1, 1, 1, 1},
      {1, 1, 0, 1, 1, 0, 1, 1, 0},
      {0, 1, 1, 0, 1, 1, 0, 0, 0},
      {1, 1, 1, 1, 1, 1, 0, 0, 0},
      {1, 1, 0, 1, 1, 0, 0, 0, 0},
  };
  // clang-format on
  const CIntegerRect receiver = Raw(10, 10, 20, 20);
  for (int row = 0; row < 9; ++row) {
    for (int column = 0; column < 9; ++column) {
      const CIntegerRect r = Raw(kBand[row % 3], kBand[row / 3], kBand[column % 3], kBand[column / 3]);
      ASSERT_EQ(receiver.RegionOf({r.left, r.top}), row);
      ASSERT_EQ(receiver.RegionOf({r.right, r.bottom}), column);
      EXPECT_EQ(receiver.Overlaps(r), table[row][column] != 0) << "row " << row << " column " << column;
    }
  }
  // Touching the receiver's left edge does not overlap; touching its right edge does.
  EXPECT_FALSE(receiver.Overlaps(Raw(0, 12, 10, 18)));
  EXPECT_TRUE(receiver.Overlaps(Raw(20, 12, 30, 18)));
  EXPECT_FALSE(receiver.Overlaps(CIntegerRect{}));
  EXPECT_FALSE(CIntegerRect{}.Overlaps(receiver));
}

TEST(IntegerSpaceTablesTest, ClipFlagsFollowTheTableOfTheEndRegions) {
  // Row: region of p2; column: region of p1.
  // clang-format off
  const uint8_t table[9][9] = {
      {0x00, 0x00, 0x00, 0x00, 0x90, 0x94, 0x00, 0x92, 0x96},
      {0x00, 0x00, 0x00, 0x81, 0x80, 0x84, 0x83, 0x82, 0x86},
      {0x00, 0x00, 0x00, 0xC1, 0xC0, 0x00, 0xC3, 0xC2, 0x00},
      {0x00, 0x18, 0x1C, 0x00, 0x10, 0x14, 0x00, 0x12, 0x16},
      {0x09, 0x08, 0x0C, 0x01, 0xFF, 0x04, 0x03, 0x02, 0x06},
      {0x49, 0x48, 0x00, 0x41, 0x40, 0x00, 0x43, 0x42, 0x00},
      {0x00, 0x38, 0x3C, 0x00, 0x30, 0x34, 0x00, 0x00, 0x00},
      {0x29, 0x28, 0x2C, 0x21, 0x20, 0x24, 0x00, 0x00, 0x00},
      {0x69, 0x68, 0x00, 0x61, 0x60, 0x00, 0x00, 0x00, 0x00},
  };
  // clang-format on
  for (int p2 = 0; p2 < 9; ++p2)
    for (int p1 = 0; p1 < 9; ++p1)
      EXPECT_EQ(IntegerClip::ClipFlags(p1, p2), table[p2][p1]) << "p1 region " << p1 << " p2 region " << p2;
}

TEST(IntegerSpaceTablesTest, ClipSegmentMovesTheEndsOntoTheEdges) {
  const CIntegerRect rect = Raw(10, 10, 20, 20);
  // Entering from the left: only p1 moves, onto the minimum-x edge.
  CIntegerPoint p1{0, 15}, p2{15, 15};
  EXPECT_EQ(IntegerClip::ClipSegment(IntegerClip::ClipFlags(p1, p2, rect), p1, p2, rect), IntegerClip::kFirstMoved);
  EXPECT_EQ(p1, CIntegerPoint(10, 15));
  EXPECT_EQ(p2, CIntegerPoint(15, 15));
  // A diagonal through the rectangle: both ends move onto the corners it passes.
  CIntegerPoint a{0, 0}, b{30, 30};
  EXPECT_EQ(IntegerClip::ClipSegment(IntegerClip::ClipFlags(a, b, rect), a, b, rect),
            IntegerClip::kFirstMoved | IntegerClip::kSecondMoved);
  EXPECT_EQ(a, CIntegerPoint(10, 10));
  EXPECT_EQ(b, CIntegerPoint(20, 20));
  // Leaving through the top (maximum y) edge of a vertical segment.
  CIntegerPoint c{12, 15}, d{12, 40};
  EXPECT_EQ(IntegerClip::ClipSegment(IntegerClip::ClipFlags(c, d, rect), c, d, rect), IntegerClip::kSecondMoved);
  EXPECT_EQ(d, CIntegerPoint(12, 20));
  // The crossing truncates toward zero: y = 0 + (10 - 0) * 7 / 30 = 2 (2.33).
  const CIntegerRect wide = Raw(10, -100, 40, 100);
  CIntegerPoint e{0, 0}, f{30, 7};
  IntegerClip::ClipSegment(IntegerClip::ClipFlags(e, f, wide), e, f, wide);
  EXPECT_EQ(e, CIntegerPoint(10, 2));
}

}  // namespace
