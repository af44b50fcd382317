// The progress the centre-of-rotation solver reports over a swing on a known circle, and the
// end of guidance when the machine leaves that circle.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "SharedLib/numeric/CORSolver.h"
#include "SharedLib/numeric/Numeric.h"

namespace {

constexpr double kRadius = 5;
constexpr double kStep = 5 * kPi / 180;  // 0.436 m apart on the circle, far above the spacing

class CTestSolver : public CCORSolver {
 public:
  CTestSolver() : CCORSolver(kRadius) {
    m_dNoGuidanceSpacing = m_dConvergingSpacing = m_dGuidanceSpacing = 0.1;
    m_dRadiusTolerance = 0.2;
    m_dRadiusAccuracyLimit = 0.05;
    m_dFilteredErrorLimit = 0.1;
    m_nMinimumFitCount = 10;
    m_nMinimumGuidanceCount = 20;
    m_dRequiredCoverage = kPi - 0.01;
    m_nMaximumPoints = 100;
    m_pRadiusErrorFilter = std::make_unique<LowPassFilter>();
    InitialiseLowPassFilter(m_pRadiusErrorFilter.get(), 1, 10);
  }
  void ReportProgress(double fraction) override { m_progress.push_back(fraction); }
  void SetState(int state) override {
    m_states.push_back(state);
    CCORSolver::SetState(state);
  }

  std::vector<double> m_progress;
  std::vector<int> m_states;
};

C3DCoord OnCircle(int i, double radius = kRadius) {
  return C3DCoord{10 + radius * std::cos(i * kStep), 20 + radius * std::sin(i * kStep), 100};
}

TEST(CORSolverStates, ProgressIsCoverageOverRequiredCappedUntilGuidance) {
  CTestSolver solver;
  int i = 0;
  for (; solver.GetState() != CCORSolver::eConverging; ++i) solver.AddPosition(OnCircle(i));
  solver.m_progress.clear();
  solver.AddPosition(OnCircle(i++));  // 11 stored, 50 degrees
  ASSERT_EQ(solver.m_progress.size(), 1u);
  EXPECT_NEAR(solver.m_progress[0], 10 * kStep / (kPi - 0.01), 1e-6);
  while (solver.GetState() == CCORSolver::eConverging && i < 100) solver.AddPosition(OnCircle(i++));
  EXPECT_EQ(solver.GetState(), CCORSolver::eGuidance);
  EXPECT_EQ(solver.GetPoints().size(), 37u);  // 180 degrees in 5 degree steps
  ASSERT_GE(solver.m_progress.size(), 2u);
  EXPECT_EQ(solver.m_progress.back(), 1.0);
  EXPECT_EQ(solver.m_progress[solver.m_progress.size() - 2], 0.95);
  for (double p : solver.m_progress) EXPECT_LE(p, 1.0);

  // Guiding on the circle stays in Guidance; a run of positions 1 m outside ends it.
  for (int k = 0; k < 5; ++k) solver.AddPosition(OnCircle(i++));
  EXPECT_EQ(solver.GetState(), CCORSolver::eGuidance);
  for (int k = 0; k < 20 && solver.GetState() == CCORSolver::eGuidance; ++k) solver.AddPosition(OnCircle(i++, 6));
  EXPECT_EQ(solver.GetState(), CCORSolver::eNoGuidance);
  EXPECT_FALSE(solver.HasPoints());
  EXPECT_EQ(solver.m_progress.back(), 0.0);
}

}  // namespace
