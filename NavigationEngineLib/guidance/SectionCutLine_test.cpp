#include "NavigationEngineLib/guidance/SectionCutLine.h"

#include <gtest/gtest.h>

#include <cmath>

#include "SharedLib/numeric/Numeric.h"

namespace {

// A cut line through (0, 0) running north, 10 m either side: end 1 (0, -100000), end 2 (0, 100000).
CSectionCutLine North(int keepAll = 0) { return CSectionCutLine(0, 0, 0, 10, keepAll); }

std::vector<double> Ts(const CSectionCutLine& line) {
  std::vector<double> ts;
  for (const auto& i : line.GetIntersections()) ts.push_back(i.m_dT);
  return ts;
}

TEST(SectionCutLineTest, EndsFollowTheBearingClockwiseFromNorth) {
  const CSectionCutLine north = North();
  EXPECT_EQ(north.GetEnd1(), CIntegerPoint(0, -100000));
  EXPECT_EQ(north.GetEnd2(), CIntegerPoint(0, 100000));
  // East, given as a bearing a whole turn away: the ends lie along +x.
  const CSectionCutLine east(500, 700, kHalfPi + kTwoPi, 1, 0);
  EXPECT_EQ(east.GetEnd1(), CIntegerPoint(500 - 10000, 700));
  EXPECT_EQ(east.GetEnd2(), CIntegerPoint(500 + 10000, 700));
  EXPECT_EQ(east.GetExtents().left, -9500);
  EXPECT_EQ(east.GetExtents().right, 10500);
}

TEST(SectionCutLineTest, SegmentCrossingsByHand) {
  CSectionCutLine line = North();
  line.IntersectSegment(1, {-5000, 20000}, {5000, 20000});    // crosses y = 20000: t = 120000 / 200000
  line.IntersectSegment(2, {-5000, -90000}, {5000, -70000});  // crosses at (0, -80000): t = 0.1
  line.IntersectSegment(3, {1000, 0}, {5000, 0});             // stops short of the line
  line.IntersectSegment(4, {-5000, 200000}, {5000, 200000});  // beyond end 2
  line.IntersectSegment(5, {10, -50}, {10, 50});              // parallel: nothing
  line.IntersectSegment(6, {0, -50}, {0, 50});                // on the line, parallel: nothing
  ASSERT_EQ(line.GetIntersections().size(), 2u);
  EXPECT_DOUBLE_EQ(line.GetIntersections()[0].m_dT, 0.6);
  EXPECT_EQ(line.GetIntersections()[0].m_nIdentifier, 1);
  EXPECT_DOUBLE_EQ(line.GetIntersections()[1].m_dT, 0.1);
  EXPECT_EQ(line.GetIntersections()[1].m_nIdentifier, 2);
}

TEST(SectionCutLineTest, BelowIdentifier65000OnlyTheCrossingNearestTheCentreStays) {
  struct Case {
    int32_t identifier;
    int keepAll;
    std::vector<double> expected;
  } cases[] = {
      {7, 0, {0.45}},  // the crossing at 0.45 replaces the one at 0.8
      {64999, 0, {0.45}},
      {65000, 0, {0.8, 0.45, 0.05}},  // identifiers from 65000 keep every crossing
      {7, 1, {0.8, 0.45, 0.05}},      // and so does a line that keeps all
  };
  for (const Case& c : cases) {
    CSectionCutLine line = North(c.keepAll);
    line.IntersectSegment(c.identifier, {-10, 60000}, {10, 60000});    // t = 0.8
    line.IntersectSegment(c.identifier, {-10, -10000}, {10, -10000});  // t = 0.45
    line.IntersectSegment(c.identifier, {-10, -90000}, {10, -90000});  // t = 0.05
    const std::vector<double> ts = Ts(line);
    ASSERT_EQ(ts.size(), c.expected.size()) << c.identifier;
    for (size_t i = 0; i < ts.size(); ++i) EXPECT_NEAR(ts[i], c.expected[i], 1e-12) << c.identifier;
  }
}

TEST(SectionCutLineTest, CirclesAndArcs) {
  // A circle of radius 2 m about (0, 30000): crossings at y = 10000 and 50000, t = 0.55 and 0.75.
  CSectionCutLine circle = North();
  circle.IntersectCircle(9, {0, 30000}, 20000);
  EXPECT_EQ(Ts(circle).size(), 1u);
  EXPECT_NEAR(Ts(circle)[0], 0.55, 1e-12);
  CSectionCutLine both = North(1);
  both.IntersectCircle(9, {0, 30000}, 20000);
  ASSERT_EQ(Ts(both).size(), 2u);
  EXPECT_NEAR(Ts(both)[0], 0.55, 1e-12);
  EXPECT_NEAR(Ts(both)[1], 0.75, 1e-12);
  CSectionCutLine missed = North();
  missed.IntersectCircle(9, {50000, 0}, 20000);
  EXPECT_TRUE(Ts(missed).empty());

  // The arc gets the radius squared and finds the circle's crossings that lie within its angles:
  // the lower crossing (0, 10000) lies below the centre (pseudo-angle 6, atan2 -pi/2), the upper
  // one above it (2, pi/2).
  struct Case {
    double start, end;
    int mathematical;
    std::vector<double> expected;
  } cases[] = {
      {5, 7, 0, {0.55}},                       // around -y
      {1, 3, 0, {0.75}},                       // around +y
      {7, 1, 0, {}},                           // through zero, around +x: neither
      {5, 3, 0, {0.55, 0.75}},                 // through zero the long way: both
      {1, 7, 0, {0.55, 0.75}}, {2, 3, 0, {}},  // the upper crossing on the start: not strictly inside
      {-kPi, 0, 1, {0.55}},    {0, kPi, 1, {0.75}},
  };
  for (const Case& c : cases) {
    CSectionCutLine arc = North(1);
    arc.IntersectArc(9, {0, 30000}, 20000.0 * 20000.0, c.start, c.end, c.mathematical);
    const std::vector<double> ts = Ts(arc);
    ASSERT_EQ(ts.size(), c.expected.size()) << c.start << " " << c.end;
    for (size_t i = 0; i < ts.size(); ++i) EXPECT_NEAR(ts[i], c.expected[i], 1e-12);
  }
  // A line that touches the circle crosses it once.
  CSectionCutLine touch = North(1);
  touch.IntersectCircle(3, {20000, 0}, 20000);
  ASSERT_EQ(Ts(touch).size(), 1u);
  EXPECT_NEAR(Ts(touch)[0], 0.5, 1e-12);
}

}  // namespace
