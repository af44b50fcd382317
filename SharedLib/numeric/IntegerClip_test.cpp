#include "SharedLib/numeric/IntegerClip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <utility>

namespace {

using IntegerClip::ClipFlags;
using IntegerClip::ClipSegment;

// The oracle: the part of the segment inside the closed rectangle, by the parametric
// (Liang-Barsky) method in doubles; none when it is shorter than a unit.
std::optional<std::pair<CIntegerPoint, CIntegerPoint>> Oracle(CIntegerPoint a, CIntegerPoint b, const CIntegerRect& r) {
  double t0 = 0, t1 = 1;
  const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {double(a.x) - r.left, double(r.right) - a.x, double(a.y) - r.top, double(r.bottom) - a.y};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return std::nullopt;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
  }
  if (t0 >= t1 || (t1 - t0) * std::hypot(dx, dy) < 2) return std::nullopt;
  auto at = [&](double t) { return CIntegerPoint(int32_t(a.x + t * dx), int32_t(a.y + t * dy)); };
  return std::make_pair(at(t0), at(t1));
}

// What the clipping table and ClipSegment make of a segment: the visible part, or none.
std::optional<std::pair<CIntegerPoint, CIntegerPoint>> Clip(CIntegerPoint a, CIntegerPoint b, const CIntegerRect& r) {
  const uint8_t flags = ClipFlags(a, b, r);
  if (flags == IntegerClip::kOutside) return std::nullopt;
  if (flags == IntegerClip::kInside) return std::make_pair(a, b);
  const bool aInside = r.ContainsStrictly(a), bInside = r.ContainsStrictly(b);
  const int moved = ClipSegment(flags, a, b, r);
  if (!aInside && !(moved & IntegerClip::kFirstMoved)) return std::nullopt;
  if (!bInside && !(moved & IntegerClip::kSecondMoved)) return std::nullopt;
  return std::make_pair(a, b);
}

TEST(IntegerClipTest, TheTableAnswersAsItsRowsSay) {
  EXPECT_EQ(ClipFlags(4, 4), 0xFF);  // both inside
  EXPECT_EQ(ClipFlags(0, 4), 0x09);  // p1 above and left: its minimum-x and minimum-y edges
  EXPECT_EQ(ClipFlags(4, 8), 0x60);  // p2 below and right
  EXPECT_EQ(ClipFlags(0, 2), 0x00);  // both above
  EXPECT_EQ(ClipFlags(8, 0), 0x96);
}

TEST(IntegerClipTest, ClippedEndsLieOnTheEdgesTheyCross) {
  CIntegerRect r;
  r.Set(0, 0, 100, 100);
  CIntegerPoint a(-50, 50), b(50, 50);
  EXPECT_EQ(ClipSegment(ClipFlags(a, b, r), a, b, r), IntegerClip::kFirstMoved);
  EXPECT_EQ(a, CIntegerPoint(0, 50));
  EXPECT_EQ(b, CIntegerPoint(50, 50));

  // Through both edges; the edge used for p1 is not tried again for p2.
  CIntegerPoint c(-100, -50), d(200, 250);
  EXPECT_EQ(ClipSegment(ClipFlags(c, d, r), c, d, r), IntegerClip::kFirstMoved | IntegerClip::kSecondMoved);
  EXPECT_EQ(c, CIntegerPoint(0, 50));
  EXPECT_EQ(d, CIntegerPoint(50, 100));  // the right edge's crossing lies below: the bottom's

  // A segment past the corner: the table asks for clipping, no crossing lies on the rectangle.
  CIntegerPoint e(-30, 10), f(10, -30);
  EXPECT_EQ(ClipSegment(ClipFlags(e, f, r), e, f, r), 0);
}

// Random segments of all region pairs (coordinates even, edges odd, so that no end lies on an
// edge) against the oracle, up to the truncation of one unit; extreme coordinates included,
// where the crossing needs more than 64 bits.
TEST(IntegerClipTest, RandomSegmentsAgreeWithTheParametricOracle) {
  std::mt19937 random(64);
  CIntegerRect r;
  r.Set(-1001, -2001, 3001, 1999);
  const int32_t spans[] = {12000, 2000000000};
  int regionPairs[9][9] = {};
  for (const int32_t span : spans) {
    std::uniform_int_distribution<int32_t> coordinate(-span / 2, span / 2);
    for (int i = 0; i < 20000; ++i) {
      const CIntegerPoint a(coordinate(random) & ~1, coordinate(random) & ~1);
      const CIntegerPoint b(coordinate(random) & ~1, coordinate(random) & ~1);
      ++regionPairs[r.RegionOf(a)][r.RegionOf(b)];
      const auto expected = Oracle(a, b, r);
      const auto clipped = Clip(a, b, r);
      const double length = a.DistanceTo(b);
      if (!expected) {
        // A sliver of under two units may or may not survive the truncation.
        if (clipped) {
          EXPECT_LE(clipped->first.DistanceTo(clipped->second), 2 + length * 1e-9);
        }
        continue;
      }
      ASSERT_TRUE(clipped) << a.x << "," << a.y << " " << b.x << "," << b.y;
      // Each clipped end lies on the edge within a unit, on the segment's line, and where the
      // oracle's end is up to the truncation of one unit: along a shallow line that unit moves
      // the end by the slope's ratio.
      const double dx = std::abs(double(b.x) - a.x), dy = std::abs(double(b.y) - a.y);
      const double ratio = std::max({1.0, dx / std::max(dy, 1.0), dy / std::max(dx, 1.0)});
      const double tolerance = 2.5 * ratio + length * 1e-9;
      for (const CIntegerPoint& end : {clipped->first, clipped->second}) {
        EXPECT_TRUE(end.x >= r.left && end.x <= r.right && end.y >= r.top - 1 && end.y <= r.bottom + 1);
        const double offLine =
            std::abs((double(end.x) - a.x) * (double(b.y) - a.y) - (double(end.y) - a.y) * (double(b.x) - a.x)) /
            length;
        EXPECT_LE(offLine, 1.5) << a.x << "," << a.y << " " << b.x << "," << b.y;
      }
      EXPECT_LE(clipped->first.DistanceTo(expected->first), tolerance) << a.x << "," << a.y << " " << b.x << "," << b.y;
      EXPECT_LE(clipped->second.DistanceTo(expected->second), tolerance)
          << a.x << "," << a.y << " " << b.x << "," << b.y;
    }
  }
  for (int i = 0; i < 9; ++i) {
    for (int j = 0; j < 9; ++j) {
      EXPECT_GT(regionPairs[i][j], 0) << i << "," << j;
    }
  }
}

}  // namespace
