#include "gnc/TurnAroundCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "SharedLib/testing/TraceCapture.h"

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

TEST(TurnAroundCheckTest, TheHeadingChangeMustReachHalfATurnLessTheTolerance) {
  struct Row {
    double changeDegrees;
    unsigned tolerance;
    bool turned;
  };
  const Row rows[] = {
      {180.0, 0, true},
      {179.9, 0, false},
      {170.0, 10, true},
      {169.9, 10, false},
      {0.0, 180, true},
      {45.0, 255, true},
      // The smaller angle counts: 200 degrees is a turn of 160, 350 one of 10.
      {200.0, 0, false},
      {189.9, 10, true},
      {350.0, 0, false},
      {-180.0, 0, true},
      {540.0, 0, true},
  };
  for (const Row& row : rows) {
    const CTurnAroundCheck check{0.3, row.changeDegrees * kDegree};
    EXPECT_EQ(row.turned, check.IsTurnedAround(row.tolerance)) << row.changeDegrees << " " << row.tolerance;
  }
}

TEST(TurnAroundCheckTest, AnUnknownHeadingChangeIsNotATurnAndIsLogged) {
  CTraceCapture capture;
  const CTurnAroundCheck check{0.3, 1e308};
  EXPECT_FALSE(check.IsTurnedAround(180));
  EXPECT_TRUE(capture.Contains("ERROR - Heading information was not available!"));
}

TEST(LinkageRemainingAngleTest, ClosesTheLinkageFromItsThreeTriangles) {
  // Three equilateral triangles (60 degrees each) and an offset of 0.5 rad.
  EXPECT_NEAR(2.0 * std::numbers::pi - (std::numbers::pi + 0.5), LinkageRemainingAngle(1, 1, 2, 2, 2, 2, 1, 2, 0.5),
              1e-12);
  // A right triangle (3, 4, 5) opposite g = 5 with the others equilateral.
  EXPECT_NEAR(2.0 * std::numbers::pi - (std::numbers::pi / 2 + 2.0 * std::numbers::pi / 3),
              LinkageRemainingAngle(3, 4, 1, 1, 1, 1, 5, 1, 0.0), 1e-12);
}

TEST(LinkageRemainingAngleTest, AnImpossibleTriangleGivesNoAngle) {
  EXPECT_EQ(1e308, LinkageRemainingAngle(1, 1, 1, 1, 1, 1, 2.5, 1, 0.0));  // g > a + b
  EXPECT_EQ(1e308, LinkageRemainingAngle(1, 1, 1, 1, 3, 1, 1, 1, 0.0));    // e > c + h
  EXPECT_EQ(1e308, LinkageRemainingAngle(1, 1, 1, 1, 1, 3, 1, 1, 0.0));    // f > h + d
}

}  // namespace
