#include <gtest/gtest.h>

#include <vector>

#include "Kelvor/runscreen/ProfileLabelPlacement.h"

namespace {

using namespace profile_labels;

TEST(ProfileLabelRulesTest, EveryCodeMovesItsWay) {
  struct Case {
    int code, dx, dy;
  } cases[] = {{0, 0, 0},  {1, 5, 0},  {2, 0, 5},  {3, 5, 5},  {4, -5, 0},   {5, 0, 0},   {6, -5, 5},  {7, 0, 5},
               {8, 0, -5}, {9, 5, -5}, {10, 0, 0}, {11, 5, 0}, {12, -5, -5}, {13, 0, -5}, {14, -5, 0}, {15, 0, 0}};
  for (const Case& c : cases) {
    CRect r(0, 0, 10, 10);
    MoveByCode(&r, c.code, 5);
    EXPECT_EQ(r, CRect(c.dx, c.dy, 10 + c.dx, 10 + c.dy)) << c.code;
  }
}

TEST(ProfileLabelRulesTest, TheOverlapZoneGivesTheWayOut) {
  // R is 30 by 30: thirds at 10 and 20, halves at 15. The occupied box is centred on (x, y).
  struct Case {
    int x, y, code;
  } cases[] = {
      {5, 5, 3},   {15, 5, 6},   {14, 5, 3}, {25, 5, 6},   {5, 15, 9},  {5, 14, 3},   {15, 15, 12},
      {14, 14, 3}, {25, 15, 12}, {5, 25, 9}, {15, 25, 12}, {14, 25, 9}, {25, 25, 12},
  };
  const CRect r(0, 0, 30, 30);
  for (const Case& c : cases) {
    const std::vector<CRect> occupied{CRect(100, 100, 110, 110), CRect(c.x - 1, c.y - 1, c.x + 1, c.y + 1)};
    EXPECT_EQ(OverlapDirection(r, occupied), c.code) << c.x << "," << c.y;
  }
  EXPECT_EQ(OverlapDirection(r, {CRect(40, 40, 50, 50)}), 0);
}

TEST(ProfileLabelRulesTest, CombineTable) {
  struct Case {
    int move, overlap, result;
  } cases[] = {{6, 9, 3},  {3, 12, 6}, {9, 6, 12}, {12, 3, 9}, {2, 9, 3}, {2, 12, 6}, {8, 3, 9},
               {8, 6, 12}, {6, 3, 3},  {1, 4, 4},  {1, 0, 1},  {0, 0, 0}, {0, 9, 9}};
  for (const Case& c : cases) EXPECT_EQ(Combine(c.move, c.overlap), c.result) << c.move << " " << c.overlap;
}

TEST(ProfileLabelRulesTest, SegmentConflictsPointAwayFromTheSegment) {
  const CRect r(10, 10, 40, 40);  // middles 25, 25; grown by 3 to 7..43
  struct Case {
    CPoint p1, p2;
    int code;
  } cases[] = {
      {{0, 25}, {50, 25}, 7},    // on the middle counts as above
      {{30, 0}, {30, 50}, 14},   // right of the middle: left
      {{20, 0}, {20, 20}, 2},    // in through the top
      {{30, 30}, {32, 36}, 12},  // inside, below and right of the middle
      {{20, 20}, {30, 30}, 3},   // inside, centred on the middle: by its direction
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SegmentConflict(r, c.p1, c.p2), c.code) << c.p1.x << "," << c.p1.y << " " << c.p2.x << "," << c.p2.y;
  }
  EXPECT_FALSE(SegmentsCross({0, 0}, {10, 0}, {5, 1}, {5, 10}));
}

TEST(ProfileLabelRulesTest, AnEndLabelStepsOffItsSegment) {
  // The first segment runs right from (100, 100); with the reverse sign the label starts left and
  // down, then steps left until the grown box clears the segment's start.
  CRect label(80, 95, 120, 105);
  EXPECT_EQ(PlaceAtEnd(&label, {100, 100}, {200, 100}, -1, {}), 5);
  EXPECT_EQ(label, CRect(55, 100, 95, 110));
}

}  // namespace
