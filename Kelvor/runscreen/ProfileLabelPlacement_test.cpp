#include "Kelvor/runscreen/ProfileLabelPlacement.h"

#include <gtest/gtest.h>

namespace {

using namespace profile_labels;

// Vertices at pixel positions with their incoming segments worked out in pixels, y up.
std::vector<SVertex> Vertices(std::initializer_list<CPoint> points) {
  std::vector<SVertex> vertices;
  for (const CPoint& p : points) {
    SVertex v;
    v.m_ptPixel = p;
    if (!vertices.empty()) {
      v.m_dIncomingX = p.x - vertices.back().m_ptPixel.x;
      v.m_dIncomingY = vertices.back().m_ptPixel.y - p.y;
    }
    vertices.push_back(v);
  }
  return vertices;
}

CRect Around(const CPoint& p, int half) { return CRect(p.x - half, p.y - half, p.x + half, p.y + half); }

TEST(ProfileLabelPlacementTest, AClearLabelStopsAfterOnePassAtTheEndAndTwoAtACorner) {
  const auto straight = Vertices({{0, 100}, {100, 100}, {200, 100}});
  std::vector<CRect> occupied;
  // Vertex 0 leans away from the first segment: left and down, once.
  CRect first = Around(straight[0].m_ptPixel, 1);
  EXPECT_EQ(PlaceLabel(&first, straight, 0, &occupied), 1);
  EXPECT_EQ(first, CRect(-6, 104, -4, 106));
  // A straight run has no outside of a bend (w = 0): left and down, twice in the first pass.
  CRect middle = Around(straight[1].m_ptPixel, 1);
  EXPECT_EQ(PlaceLabel(&middle, straight, 1, &occupied), 2);
  EXPECT_EQ(middle, CRect(89, 109, 91, 111));
  EXPECT_EQ(occupied.size(), 2u);
  // The last vertex is placed from its end but reports no steps.
  CRect last = Around(straight[2].m_ptPixel, 1);
  EXPECT_EQ(PlaceLabel(&last, straight, 2, &occupied), 0);
  EXPECT_NE(last, Around(straight[2].m_ptPixel, 1));
}

TEST(ProfileLabelPlacementTest, ASegmentThatDoublesBackIsPlacedAsAStraightRun) {
  const auto reversal = Vertices({{0, 100}, {100, 100}, {0, 100}});
  std::vector<CRect> occupied;
  CRect label = Around(reversal[1].m_ptPixel, 1);
  EXPECT_EQ(PlaceLabel(&label, reversal, 1, &occupied), 2);
  EXPECT_EQ(label, CRect(89, 109, 91, 111));
}

TEST(ProfileLabelPlacementTest, AStraightRunOffTheAxesIsAStraightRunWithinRounding) {
  // Incoming and outgoing segments (metres) that are parallel: w is 0 but for rounding, so the
  // label goes left and down as on the level run above, whatever the segments' lengths.
  const struct {
    double ax, ay, bx, by;
  } kRuns[] = {
      {1, 1, 1, 1},
      {1, 1, 2, 2},
      {2, 2, 1, 1},
      {0.3, 0.7, 0.9, 2.1},
      {1, -3, 2.5, -7.5},
      {-0.1, 0.2, -0.7, 1.4},
      {1e-3, 3e-3, 5e3, 15e3},
  };
  for (const auto& run : kRuns) {
    SCOPED_TRACE(testing::Message() << "a (" << run.ax << ", " << run.ay << "), b (" << run.bx << ", " << run.by
                                    << ")");
    auto vertices = Vertices({{0, 100}, {100, 100}, {200, 100}});
    vertices[1].m_dIncomingX = run.ax;
    vertices[1].m_dIncomingY = run.ay;
    vertices[2].m_dIncomingX = run.bx;
    vertices[2].m_dIncomingY = run.by;
    std::vector<CRect> occupied;
    CRect label = Around(vertices[1].m_ptPixel, 1);
    EXPECT_EQ(PlaceLabel(&label, vertices, 1, &occupied), 2);
    EXPECT_EQ(label, CRect(89, 109, 91, 111));
  }
  // A bend, however slight, keeps its side.
  auto bend = Vertices({{0, 100}, {100, 100}, {200, 100}});
  bend[1].m_dIncomingX = 1;
  bend[1].m_dIncomingY = 1;
  bend[2].m_dIncomingX = 1;
  bend[2].m_dIncomingY = 0.999999;
  std::vector<CRect> occupied;
  CRect label = Around(bend[1].m_ptPixel, 1);
  PlaceLabel(&label, bend, 1, &occupied);
  EXPECT_NE(label, CRect(89, 109, 91, 111));
}

TEST(ProfileLabelPlacementTest, AConflictThatNeverClearsStopsAfterFifteenPasses) {
  // A single vertex inside a label far taller than 15 steps: the label keeps moving up.
  const auto single = Vertices({{100, 100}});
  std::vector<CRect> occupied;
  CRect label(0, 0, 400, 400);
  EXPECT_EQ(PlaceLabel(&label, single, 0, &occupied), kMaxPasses);
  EXPECT_EQ(label, CRect(-5, -65, 395, 335));  // one step left and down, then 14 up
}

TEST(ProfileLabelPlacementTest, OverlapsAndSegmentsPushTheLabelAway) {
  const CRect rect(0, 0, 30, 30);
  struct Case {
    CRect m_occupied;
    int m_nExpected;
  };
  const Case cases[] = {
      {CRect(40, 40, 60, 60), 0},   // apart
      {CRect(25, 25, 60, 60), 12},  // bottom right corner: up and left
      {CRect(-10, 12, 5, 18), 9},   // left middle: right, and up from the middle row
      {CRect(10, 10, 20, 20), 12},  // the centre: both bits toggled on
      {CRect(12, -10, 18, 4), 6},   // top middle: down, and left from the middle column
  };
  for (const Case& each : cases) {
    EXPECT_EQ(OverlapDirection(rect, {each.m_occupied}), each.m_nExpected);
  }
  // Grown by 3 the rectangle is (-3, -3, 33, 33).
  EXPECT_EQ(SegmentConflict(rect, {-20, 10}, {50, 10}), 7);        // through left and right, above middle
  EXPECT_EQ(SegmentConflict(rect, {-20, 25}, {50, 25}), 13);       // below the middle
  EXPECT_EQ(SegmentConflict(rect, {10, -20}, {10, 50}), 11);       // through top and bottom
  EXPECT_EQ(SegmentConflict(rect, {50, 50}, {60, 60}), 0);         // away
  EXPECT_EQ(SegmentConflict(rect, {15, 15}, {15, 15}), 8);         // a point inside
  EXPECT_FALSE(SegmentsCross({0, 0}, {10, 0}, {20, 0}, {30, 0}));  // collinear
  EXPECT_TRUE(SegmentsCross({0, 0}, {10, 0}, {5, 0}, {5, 10}));    // an end point on the line
}

TEST(ProfileLabelPlacementTest, AChordIsExtendedOnlyAlongTheAxesItSpans) {
  const CRect rect(0, 0, 40, 40);
  CPoint q1(50, 0), q2(50, 30);  // vertical: no slope to follow sideways
  ExtendChord(rect, &q1, &q2);
  EXPECT_EQ(q1, CPoint(50, -11));
  EXPECT_EQ(q2, CPoint(50, 41));
  CPoint r1(0, 10), r2(20, 10);  // horizontal
  ExtendChord(rect, &r1, &r2);
  EXPECT_EQ(r1, CPoint(-16, 10));
  EXPECT_EQ(r2, CPoint(36, 10));
  CPoint p1(7, 7), p2(7, 7);  // a point stays a point
  ExtendChord(rect, &p1, &p2);
  EXPECT_EQ(p1, CPoint(7, 7));
}

TEST(ProfileLabelPlacementTest, NineLabelsShowEveryThirdPlusVertexZeroAndTheActiveOne) {
  EXPECT_EQ(LabelStride(5), 1);
  EXPECT_EQ(LabelStride(9), 3);
  EXPECT_EQ(LabelStride(15), 3);
  std::vector<size_t> drawn;
  const int steps[9] = {9, 0, 0, 0, 0, 0, 7, 8, 0};
  for (size_t i = 0; i < 9; ++i) {
    if (IsLabelDrawn(i, LabelStride(9), steps[i], i == 0, i == 7)) drawn.push_back(i);
  }
  // 6 used 7 steps and is left out; 7 is active; 0 is always drawn.
  EXPECT_EQ(drawn, (std::vector<size_t>{0, 3, 7}));
}

// At a bend the label starts towards the outside of the bend: right then up puts it right and
// below the corner, right then down right and above it.
TEST(ProfileLabelPlacementTest, ACornerLabelGoesToTheOutsideOfTheBend) {
  std::vector<CRect> occupied;
  const auto up = Vertices({{0, 100}, {100, 100}, {100, 0}});
  CRect label = Around(up[1].m_ptPixel, 1);
  EXPECT_EQ(PlaceLabel(&label, up, 1, &occupied), 2);
  EXPECT_EQ(label, CRect(109, 109, 111, 111));
  occupied.clear();
  const auto down = Vertices({{0, 100}, {100, 100}, {100, 200}});
  label = Around(down[1].m_ptPixel, 1);
  EXPECT_EQ(PlaceLabel(&label, down, 1, &occupied), 2);
  EXPECT_EQ(label, CRect(109, 89, 111, 91));
}

}  // namespace
