#include "SharedLib/numeric/CORSolver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The true swing: centre of rotation, radius, and a slightly tilted plane of rotation.
const C3DCoord kCentre{1000, 2000, 50};
constexpr double kRadius = 5.0;
constexpr double kTiltA = 0.02;   // dz/dx of the swing plane
constexpr double kTiltB = -0.01;  // dz/dy

// A point of the swing: on the circle about the centre in the tilted plane.
C3DCoord OnCircle(double degrees, double radialOffset = 0) {
  C3DCoord u{1, 0, kTiltA};
  u = u * (1 / Length(u));
  C3DCoord normal{-kTiltA, -kTiltB, 1};
  C3DCoord v = Cross(normal, u);
  v = v * (1 / Length(v));
  double a = degrees * kPi / 180, r = kRadius + radialOffset;
  return kCentre + u * (r * std::cos(a)) + v * (r * std::sin(a));
}

class CTestSolver : public CCORSolver {
 public:
  CTestSolver() : CCORSolver(kRadius) {
    m_dNoGuidanceSpacing = 0.1;
    m_dConvergingSpacing = 0.1;
    m_dGuidanceSpacing = 0.1;
    m_dRadiusTolerance = 0.3;
    m_dRadiusAccuracyLimit = 0.05;
    m_dFilteredErrorLimit = 0.1;
    m_nMinimumFitCount = 10;
    m_nMinimumGuidanceCount = 30;
    m_dRequiredCoverage = 150 * kPi / 180;
    m_nMaximumPoints = 200;
    m_pRadiusErrorFilter = std::make_unique<LowPassFilter>();
    InitialiseLowPassFilter(m_pRadiusErrorFilter.get(), 1.0, 10.0);
  }

  void ReportProgress(double fraction) override { m_progress.push_back(fraction); }
  void SetState(int state) override {
    CCORSolver::SetState(state);
    m_states.push_back(state);
  }

  using CCORSolver::SetState;
  std::vector<double> m_progress;
  std::vector<int> m_states;
};

// Feeds a swing from one angle to another in 2 degree steps (0.17 m apart at 5 m).
void Swing(CTestSolver* solver, double from, double to, double radialOffset = 0) {
  double step = to >= from ? 2 : -2;
  for (double a = from; step > 0 ? a <= to : a >= to; a += step) solver->AddPosition(OnCircle(a, radialOffset));
}

TEST(CORSolverTest, SwingGoesFromNoGuidanceThroughConvergingToGuidance) {
  CTestSolver solver;
  EXPECT_STREQ(solver.GetStateName(), "NoGuidance");
  EXPECT_EQ(solver.GetCentre(), GetInvalidCoord());

  // Ten stored positions are not yet fitted; the eleventh drops the oldest and fits.
  Swing(&solver, 0, 18);
  EXPECT_EQ(solver.GetPoints().size(), 10u);
  EXPECT_EQ(solver.GetState(), CCORSolver::eNoGuidance);
  solver.AddPosition(OnCircle(20));
  EXPECT_EQ(solver.GetPoints().size(), 10u);
  EXPECT_EQ(solver.GetPoints().front(), OnCircle(2));
  EXPECT_EQ(solver.GetState(), CCORSolver::eConverging);
  EXPECT_NEAR(solver.GetRadiusError(), 0, 1e-6);
  EXPECT_NEAR(Distance(solver.GetCentre(), kCentre), 0, 1e-6);

  // Coverage grows with the swing; progress is coverage / required, held below 1.
  Swing(&solver, 22, 150);
  EXPECT_EQ(solver.GetState(), CCORSolver::eConverging);
  ASSERT_FALSE(solver.m_progress.empty());
  for (size_t i = 1; i < solver.m_progress.size(); ++i) EXPECT_GE(solver.m_progress[i], solver.m_progress[i - 1]);
  EXPECT_LE(solver.m_progress.back(), 0.95);
  EXPECT_NEAR(solver.GetCoverage(), 148 * kPi / 180, 1e-6);

  Swing(&solver, 152, 160);
  EXPECT_EQ(solver.GetState(), CCORSolver::eGuidance);
  EXPECT_STREQ(solver.GetStateName(), "Guidance");
  EXPECT_EQ(solver.m_progress.back(), 1);
  EXPECT_NEAR(Distance(solver.GetCentre(), kCentre), 0, 1e-6);
  EXPECT_NEAR(solver.GetFittedRadius(), kRadius, 1e-6);
  EXPECT_NEAR(solver.GetResidual(), 0, 1e-6);
  EXPECT_NEAR(solver.GetPlane().m_dA, kTiltA, 1e-9);
  EXPECT_EQ(solver.m_states, (std::vector<int>{CCORSolver::eConverging, CCORSolver::eGuidance}));

  // Guiding on: swinging back over the circle keeps Guidance.
  Swing(&solver, 160, 60);
  EXPECT_EQ(solver.GetState(), CCORSolver::eGuidance);
  EXPECT_LT(solver.GetFilteredRadiusError(), 1e-6);

  solver.SetHeightOffset(1.5);
  EXPECT_NEAR(solver.GetCentreWithOffset().z, kCentre.z + 1.5, 1e-6);
}

// A solver whose own last check refuses Guidance, as the total-station solver's does when its
// corrected points no longer fit; it records what a state change sees of the fit.
class CRefusingSolver : public CTestSolver {
 public:
  void SetState(int state) override {
    if (state == eGuidance && !m_bAllow) {
      Reset();
      return;
    }
    m_residualsSeen.push_back(GetResidual());
    CTestSolver::SetState(state);
  }
  bool m_bAllow = false;
  std::vector<double> m_residualsSeen;
};

TEST(CORSolverTest, ARefusedGuidanceShowsNoFinishedFitAndAResetLogsTheClearedFit) {
  CRefusingSolver solver;
  Swing(&solver, 0, 200);
  EXPECT_NE(solver.GetState(), CCORSolver::eGuidance);
  EXPECT_FALSE(solver.m_progress.empty());
  for (double p : solver.m_progress) EXPECT_LT(p, 1.0);
  // Every change to NoGuidance came from a reset, and saw the fit already cleared.
  for (size_t i = 0; i < solver.m_states.size(); ++i) {
    if (solver.m_states[i] == CCORSolver::eNoGuidance) {
      EXPECT_EQ(solver.m_residualsSeen[i], kNoValue) << i;
    }
  }
}

TEST(CORSolverTest, StandingStillChangesNothing) {
  CTestSolver solver;
  for (int i = 0; i < 50; ++i) solver.AddPosition(OnCircle(10 + 0.1 * (i % 2)));  // 9 mm of jitter
  EXPECT_EQ(solver.GetPoints().size(), 1u);
  EXPECT_EQ(solver.GetState(), CCORSolver::eNoGuidance);
  EXPECT_TRUE(solver.m_states.empty());
}

TEST(CORSolverTest, PositionOffTheCircleWhileConvergingResetsEverything) {
  CTestSolver solver;
  Swing(&solver, 0, 60);
  ASSERT_EQ(solver.GetState(), CCORSolver::eConverging);
  solver.AddPosition(OnCircle(62, 0.5));
  EXPECT_EQ(solver.GetState(), CCORSolver::eNoGuidance);
  EXPECT_EQ(solver.m_progress.back(), 0);
  EXPECT_FALSE(solver.HasPoints());
  EXPECT_EQ(solver.GetCentre(), GetInvalidCoord());
  EXPECT_EQ(solver.GetCoverage(), kNoValue);
  EXPECT_EQ(solver.GetRadiusError(), kNoValue);
  EXPECT_EQ(solver.GetPlane().m_dA, kNoValue);
  // And it starts collecting again from there.
  Swing(&solver, 64, 110);
  EXPECT_EQ(solver.GetState(), CCORSolver::eConverging);
}

TEST(CORSolverTest, GrowingRadiusErrorEndsGuidance) {
  CTestSolver solver;
  Swing(&solver, 0, 160);
  ASSERT_EQ(solver.GetState(), CCORSolver::eGuidance);
  // The sensor now reads 0.3 m outside the circle: the filtered error climbs to the limit.
  int steps = 0;
  for (double a = 158; solver.GetState() == CCORSolver::eGuidance && steps < 50; a -= 2, ++steps)
    solver.AddPosition(OnCircle(a, 0.3));
  EXPECT_EQ(solver.GetState(), CCORSolver::eNoGuidance);
  EXPECT_GT(steps, 1);  // filtered, not at the first reading
  EXPECT_EQ(solver.m_progress.back(), 0);
}

TEST(CORSolverTest, RadiusThatDoesNotMatchTheMachineNeverGuides) {
  CTestSolver solver;
  // A swing of 5.2 m: the first fit lies within the tolerance, but the fitted radius misses
  // the accuracy limit, so Converging never becomes Guidance.
  Swing(&solver, 0, 200, 0.2);
  EXPECT_EQ(solver.GetState(), CCORSolver::eConverging);
  EXPECT_NEAR(solver.GetRadiusError(), 0.2, 1e-6);
  EXPECT_LE(solver.m_progress.back(), 0.95);
}

TEST(CORSolverTest, CentreStaysInThePlaneWhenTheOldestPointIsOffIt) {
  CTestSolver solver;
  // The first reading is 3 cm high; the plane's height at that point is no slope.
  std::vector<C3DCoord> points;
  for (double a = 0; a <= 180; a += 4) points.push_back(OnCircle(a));
  points[0].z += 0.03;
  solver.LoadPoints(points);
  EXPECT_EQ(solver.GetState(), CCORSolver::eGuidance);
  EXPECT_NEAR(solver.GetCentre().z, kCentre.z, 0.005);
  EXPECT_NEAR(solver.GetCentre().x, kCentre.x, 0.005);
  EXPECT_NEAR(solver.GetCentre().y, kCentre.y, 0.005);
}

TEST(CORSolverTest, PlaneNormalReplacesThePlaneFit) {
  CTestSolver solver;
  // Without points a normal changes nothing yet.
  solver.SetPlaneNormal({-kTiltA, -kTiltB, 1});
  EXPECT_EQ(solver.GetPlane().m_dA, kNoValue);
  std::vector<C3DCoord> points;
  for (double a = 0; a <= 180; a += 4) points.push_back(OnCircle(a));
  solver.LoadPoints(points);
  solver.SetPlaneNormal({-kTiltA, -kTiltB, 1});
  EXPECT_NEAR(solver.GetPlane().m_dA, kTiltA, 1e-15);
  EXPECT_NEAR(solver.GetPlane().m_dB, kTiltB, 1e-15);
  EXPECT_EQ(solver.GetPlane().m_origin, points.back());
  // A normal that is unknown (or horizontal) switches back to fitting.
  solver.SetPlaneNormal({kNoValue, 0, 1});
  solver.SetPlaneNormal({1, 0, 0});
  solver.LoadPoints(points);
  EXPECT_NEAR(solver.GetPlane().m_dA, kTiltA, 1e-9);
  EXPECT_NEAR(Distance(solver.GetCentre(), kCentre), 0, 1e-6);
}

TEST(CORSolverTest, CollinearPositionsGiveNoCircle) {
  CTestSolver solver;
  std::vector<C3DCoord> swing;
  for (double a = 0; a <= 180; a += 4) swing.push_back(OnCircle(a));
  solver.LoadPoints(swing);
  ASSERT_NEAR(solver.GetFittedRadius(), kRadius, 1e-9);
  // No plane through a line: the earlier circle and coverage must not stand in for the fit.
  solver.LoadPoints({{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {3, 3, 0}});
  EXPECT_EQ(solver.GetFittedRadius(), kNoValue);
  EXPECT_EQ(solver.GetCentre(), GetInvalidCoord());
  EXPECT_EQ(solver.GetResidual(), kNoValue);
  EXPECT_EQ(solver.GetCoverage(), kNoValue);
  // Guidance with no centre ends at the next position.
  solver.AddPosition({10, 0, 0});
  EXPECT_EQ(solver.GetState(), CCORSolver::eNoGuidance);
}

TEST(CORSolverTest, CollinearPositionsFarFromTheOriginGiveNoPlaneAndNoCircle) {
  // Positions along a line near the swing's centre, as when the machine drives instead of swinging.
  std::vector<C3DCoord> line;
  for (int i = 0; i < 4; ++i) line.push_back(kCentre + C3DCoord{0.8 * i, 1.1 * i, 0.01 * i});
  CORPointBuffer buffer(line.size());
  buffer.assign(line.begin(), line.end());
  EXPECT_EQ(FitPlaneToPoints(buffer).m_dA, kNoValue);

  // With the plane given by a normal through a point 5 m away, the line is a line in the plane.
  CTestSolver solver;
  std::vector<C3DCoord> swing;
  for (double a = 0; a <= 180; a += 4) swing.push_back(OnCircle(a));
  solver.LoadPoints(swing);
  solver.SetPlaneNormal({-kTiltA, -kTiltB, 1});
  solver.LoadPoints(line);
  EXPECT_EQ(solver.GetFittedRadius(), kNoValue);
  EXPECT_EQ(solver.GetCentre(), GetInvalidCoord());
}

TEST(CORSolverTest, StateNames) {
  CTestSolver solver;
  solver.SetState(1);
  EXPECT_STREQ(solver.GetStateName(), "Converging");
  solver.SetState(5);
  EXPECT_STREQ(solver.GetStateName(), "UNKNOWN STATE!");
  // An unknown state ignores positions.
  solver.AddPosition(OnCircle(0));
  EXPECT_FALSE(solver.HasPoints());
  EXPECT_EQ(solver.GetLastPosition(), OnCircle(0));
}

}  // namespace
