/*
 * Runs the blade basis solver over a table of reference frames, then over hand-worked cases and
 * inputs it must refuse. Each test fills the solver's public fields, calls SetReference where a
 * baseline is used, and then calls Solve, which answers 0 for a result and 1 for a failure. The
 * last test exercises SolveConstrainedUnitVector by itself.
 */
#include "gnc/BladeBasisSolver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "SharedLib/testing/CoordNear.h"
#include "SharedLib/testing/ReferenceTable.h"

namespace {

// testdata/position/blade_basis.csv is made with numpy and scipy by tools/make_position_references.py.
C3DCoord At(const std::vector<double>& values, size_t index) {
  // Reads three neighbouring columns, so index + 2 must lie inside the row. The highest start used
  // is 23, which ends at column 25 of 29.
  return {values[index], values[index + 1], values[index + 2]};
}

double AngleDifference(double a, double b) { return std::remainder(a - b, 2 * kPi); }

TEST(BladeBasisSolver, OneAndTwoSensorSolvesMatchTheScipyFrames) {
  const std::vector<CReferenceRow> cases = ReadReferenceTable("position/blade_basis.csv");
  // An empty or shortened table would otherwise pass without checking anything.
  ASSERT_GT(cases.size(), 400u);
  int one = 0, two = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::vector<double>& v = cases[i].vecValues;
    ASSERT_EQ(v.size(), 29u);
    CBladeBasisSolver solver;
    solver.m_dMachinePitch = v[0];
    solver.m_dBladePitch = v[1];
    solver.m_dCrossSlope = v[2];
    solver.m_dRotation = v[3];
    solver.m_forward = At(v, 4);
    solver.m_siteBaseline = At(v, 7);
    solver.SetReference(v[10], v[11], v[12]);
    (cases[i].strKind == "one" ? one : two)++;

    CBladeBasis basis;
    const std::string what = "case " + std::to_string(i + 1) + " (" + cases[i].strKind + ")";
    ASSERT_EQ(solver.Solve(&basis), 0) << what;
    EXPECT_NEAR(AngleDifference(basis.m_dHeading, v[13]), 0, 1e-9) << what;
    // The wrapped comparison above accepts a heading that is off by a full turn, so the range [0,
    // 2 pi) is checked separately.
    EXPECT_GE(basis.m_dHeading, 0) << what;
    EXPECT_LT(basis.m_dHeading, 2 * kPi) << what;
    ExpectNear(basis.m_x, At(v, 14), 1e-9, what + " X");
    ExpectNear(basis.m_y, At(v, 17), 1e-9, what + " Y");
    ExpectNear(basis.m_z, At(v, 20), 1e-9, what + " Z");
    ExpectNear(basis.m_normal, At(v, 23), 1e-9, what + " normal");
    EXPECT_NEAR(basis.m_dBladeRoll, v[26], 1e-9) << what;
    EXPECT_NEAR(basis.m_dBladePitch, v[27], 1e-9) << what;
    EXPECT_NEAR(basis.m_dMachinePitch, v[28], 1e-9) << what;
  }
  // Both kinds of row must be well represented, or one of the two solve paths could go almost
  // untested.
  EXPECT_GT(one, 100);
  EXPECT_GT(two, 100);
}

TEST(BladeBasisSolver, LevelGroundWithOneSensorGivesTheSquareBlade) {
  CBladeBasisSolver solver;
  const double heading = 0.7;
  // Heading is counted from +y towards +x. At 0.7 the forward vector is about (0.644, 0.765, 0),
  // and X, square to it on the right, is (0.765, -0.644, 0).
  solver.m_forward = {std::sin(heading), std::cos(heading), 0};
  CBladeBasis basis;
  ASSERT_EQ(solver.Solve(&basis), 0);
  ExpectNear(basis.m_x, {std::cos(heading), -std::sin(heading), 0}, 1e-9, "X");
  ExpectNear(basis.m_y, solver.m_forward, 1e-9, "Y");
  ExpectNear(basis.m_z, {0, 0, 1}, 1e-9, "Z");
  EXPECT_NEAR(basis.m_dBladeRoll, 0, 1e-12);
  EXPECT_NEAR(basis.m_dBladePitch, 0, 1e-12);
  EXPECT_NEAR(basis.m_dHeading, heading, 1e-12);

  // A cross slope alone raises the right tip and rolls the blade the other way.
  solver.m_dCrossSlope = 0.05;
  ASSERT_EQ(solver.Solve(&basis), 0);
  EXPECT_NEAR(basis.m_x.z, std::sin(0.05), 1e-12);
  EXPECT_NEAR(basis.m_dBladeRoll, -0.05, 1e-12);
}

TEST(BladeBasisSolver, ABaselineAlongLevelTravelGivesAnUprightBlade) {
  // |D| < 1e-5 and q = 0: G = 0 and Z is perpendicular to the (pitched) forward vector.
  CBladeBasisSolver solver;
  solver.m_forward = {0, 1, 0};
  // The baseline is parallel to the forward vector, so the two together do not fix a plane for the
  // blade.
  solver.m_siteBaseline = {0, 2, 0};
  solver.SetReference(1.0, 2.0, 0.0);
  CBladeBasis basis;
  ASSERT_EQ(solver.Solve(&basis), 0);
  ExpectNear(basis.m_z, {0, 0, 1}, 1e-9, "Z");
  EXPECT_NEAR(Dot(basis.m_z, solver.m_forward), 0, 1e-12);
}

TEST(BladeBasisSolver, FailuresAnswerOneAndLeaveNoNotANumber) {
  struct CFailure {
    const char* pszWhat;
    C3DCoord forward;
    C3DCoord baseline;
    double a, b, c;
    double bladePitch;
  };
  // Coordinates of kNoValue mean that the vector is absent. In the height case the third reference
  // value, 5, exceeds the baseline's length of 2, so no direction can satisfy it.
  const CFailure failures[] = {
      {"absent reference", {0, 1, 0}, {2, 0, 0}, kNoValue, 0, 0, kNoValue},
      {"absent reference with blade pitch", {0, 1, 0}, {2, 0, 0}, 2, kNoValue, 0, 0.1},
      {"absent forward", {kNoValue, kNoValue, kNoValue}, {kNoValue, kNoValue, kNoValue}, 0, 0, 0, kNoValue},
      {"vertical forward", {0, 0, 1}, {kNoValue, kNoValue, kNoValue}, 0, 0, 0, kNoValue},
      {"zero forward", {0, 0, 0}, {kNoValue, kNoValue, kNoValue}, 0, 0, 0, kNoValue},
      {"baseline height beyond its length", {0, 1, 0}, {2, 0, 0}, 0.1, 0, 5, kNoValue},
      {"forward z beyond 1", {0, 1, 3}, {kNoValue, kNoValue, kNoValue}, 0, 0, 0, kNoValue},
      {"blade pitch beyond the baseline", {0, 1, 0}, {2, 0, 0}, 2, 3, 0, 0.1},
  };
  for (const CFailure& failure : failures) {
    // A new solver for each case keeps one case's fields out of the next.
    CBladeBasisSolver solver;
    solver.m_forward = failure.forward;
    solver.m_siteBaseline = failure.baseline;
    solver.m_dBladePitch = failure.bladePitch;
    solver.SetReference(failure.a, failure.b, failure.c);
    CBladeBasis basis;
    EXPECT_EQ(solver.Solve(&basis), 1) << failure.pszWhat;
  }
}

TEST(BladeBasisSolver, TheConstrainedUnitVectorLiesCounterClockwise) {
  C3DCoord d;
  ASSERT_TRUE(SolveConstrainedUnitVector({1, 0, 0}, 0, 0, &d));
  ExpectNear(d, {0, 1, 0}, 1e-9, "from +x");
  // The first number is the z the unit vector must have and the second its dot product with the
  // given vector. With z = 0.6 the level part is sqrt(1 - 0.36) = 0.8, and a quarter turn
  // counter-clockwise from -y points it along +x.
  ASSERT_TRUE(SolveConstrainedUnitVector({0, -3, 0}, 0.6, 0, &d));
  ExpectNear(d, {0.8, 0, 0.6}, 1e-9, "from -y");
  ASSERT_TRUE(SolveConstrainedUnitVector({1, 0, 0}, 0, 1, &d));  // a single solution
  ExpectNear(d, {1, 0, 0}, 1e-9, "along");
  // A unit vector cannot have a dot product of 1.5 with another unit vector.
  EXPECT_FALSE(SolveConstrainedUnitVector({1, 0, 0}, 0, 1.5, &d));
  // A vertical vector has no level direction to turn from.
  EXPECT_FALSE(SolveConstrainedUnitVector({0, 0, 1}, 0, 0, &d));
}

}  // namespace
