#include "Kavren/kerb/CalibrationMeasureupSolver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Kavren/kerb/TargetCentre.h"
#include "SharedLib/testing/CoordNear.h"
#include "SharedLib/testing/ReferenceTable.h"
#include "SharedLib/testing/TraceCapture.h"

namespace {

C3DCoord At(const std::vector<double>& v, size_t i) { return {v[i], v[i + 1], v[i + 2]}; }

CCalibrationMeasureupSolver SolverFromRow(const std::vector<double>& v) {
  CCalibrationMeasureupSolver solver;
  CCalibrationMeasureupInput& in = solver.m_input;
  in.m_bHasSideshift = v[1] != 0;
  C3DCoord* const points[] = {&in.m_frontMastDirection,
                              &in.m_rearMastDirection,
                              &in.m_frontTarget,
                              &in.m_rearTopAtMinimum,
                              &in.m_rearTopAtMaximum,
                              &in.m_rearTargetAtMinimum,
                              &in.m_installationBodyPoint,
                              &in.m_moldPoint1,
                              &in.m_moldPoint2,
                              &in.m_moldPoint3,
                              &in.m_moldExit,
                              &in.m_moldBackPoint,
                              &in.m_dailyMoldPoint1,
                              &in.m_dailyMoldPoint2,
                              &in.m_dailyMoldPoint3,
                              &in.m_dailyFrontStrike,
                              &in.m_dailyBodyPoint,
                              &in.m_dailyRearStrike};
  for (size_t i = 0; i < std::size(points); ++i) *points[i] = At(v, 2 + 3 * i);
  return solver;
}

// testdata/kerb/measureup.csv: made-up machines measured with and without noise, against scipy's
// least-squares fit (installation) and orthogonal Procrustes (mould), tools/make_kerb_references.py.
TEST(CalibrationMeasureupSolver, MatchesTheScipyFitsOnNoisyMeasureups) {
  const std::vector<CReferenceRow> rows = ReadReferenceTable("kerb/measureup.csv");
  ASSERT_EQ(rows.size(), 12u);
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::vector<double>& v = rows[i].vecValues;
    ASSERT_EQ(v.size(), 2u + 54u + 16u);
    const double noise = v[0];
    // Exact measurements fit exactly; with noise a three-point fit and a least-squares fit
    // differ by a few times the noise, more for the front target, 6 m out along a machine frame
    // whose direction comes from mould points a metre apart.
    const double tolerance = noise == 0 ? 1e-9 : 12 * noise;
    const double farTolerance = noise == 0 ? 1e-9 : 40 * noise;
    const double directionTolerance = noise == 0 ? 1e-9 : 0.01;
    const std::string what = "case " + std::to_string(i + 1) + (v[1] != 0 ? " (sideshift)" : "");
    std::shared_ptr<CCalibrationMeasureupSolution> solution = SolverFromRow(v).Solve();
    ASSERT_TRUE(solution) << what;
    const size_t e = 56;
    EXPECT_NEAR(solution->m_dSideshift, v[e], tolerance) << what;
    ExpectNear(solution->m_frontTarget, At(v, e + 1), farTolerance, what + " front target");
    ExpectNear(solution->m_moldExit, At(v, e + 4), tolerance, what + " mould exit");
    ExpectNear(solution->m_moldBackPoint, At(v, e + 7), tolerance, what + " mould back");
    ExpectNear(solution->m_rearMastDirection, At(v, e + 10), directionTolerance, what + " rear mast");
    ExpectNear(solution->m_frontMastDirection, At(v, e + 13), directionTolerance, what + " front mast");
    EXPECT_NEAR(solution->m_dRearMastLength, Dot(solution->m_moldExit, solution->m_rearMastDirection), 1e-12);
    if (noise == 0) {
      EXPECT_LT(solution->m_dInstallationFitError, 1e-9) << what;
      EXPECT_LT(solution->m_dMoldFitError, 1e-9) << what;
    } else {
      EXPECT_LT(solution->m_dInstallationFitError, 10 * noise) << what;
      EXPECT_GT(solution->m_dInstallationFitError, 0.0) << what;
    }
    // The machine frame: X horizontal and to the right of the horizontal Y, Z up.
    const C3DCoord x{solution->m_adMachineFrame[0][0], solution->m_adMachineFrame[0][1],
                     solution->m_adMachineFrame[0][2]};
    const C3DCoord y{solution->m_adMachineFrame[1][0], solution->m_adMachineFrame[1][1],
                     solution->m_adMachineFrame[1][2]};
    const C3DCoord z{solution->m_adMachineFrame[2][0], solution->m_adMachineFrame[2][1],
                     solution->m_adMachineFrame[2][2]};
    EXPECT_EQ(x.z, 0.0);
    EXPECT_EQ(y.z, 0.0);
    EXPECT_NEAR(z.z, 1.0, 1e-12);
    ExpectNear(Cross(x, y), z, 1e-12, what + " frame");
    EXPECT_EQ(solution->m_adMachineFrame[3][3], 1.0);
    if (v[1] == 0) ExpectNear(solution->m_sideshiftDirection, {0, 0, 0}, 0.0, what + " no sideshift");
  }
}

TEST(CalibrationMeasureupSolver, LogsItsIterationsAndItsCompletion) {
  CTraceCapture trace;
  const std::vector<CReferenceRow> rows = ReadReferenceTable("kerb/measureup.csv");
  ASSERT_FALSE(rows.empty());
  ASSERT_TRUE(SolverFromRow(rows.back().vecValues).Solve());
  EXPECT_TRUE(trace.Contains("- Starting calibration measureup solver"));
  EXPECT_GE(trace.Count("- Iteration "), 2u);
  EXPECT_TRUE(trace.Contains("- Calculated sideshift = "));
  EXPECT_TRUE(trace.Contains("We have achieved normality"));
  EXPECT_TRUE(trace.Contains("- Calibration Measureup Solver : Completed in "));
}

TEST(CalibrationMeasureupSolver, BadMeasurementsGiveNoSolution) {
  const std::vector<CReferenceRow> rows = ReadReferenceTable("kerb/measureup.csv");
  ASSERT_EQ(rows.size(), 12u);
  const std::vector<double>& plain = rows[0].vecValues;    // exact, no sideshift
  const std::vector<double>& shifted = rows[6].vecValues;  // exact, with sideshift
  ASSERT_NE(shifted[1], 0.0);

  {  // A mast direction that is not a unit vector: nothing logged.
    CTraceCapture trace;
    CCalibrationMeasureupSolver solver = SolverFromRow(plain);
    solver.m_input.m_frontMastDirection = solver.m_input.m_frontMastDirection * 0.9999;
    EXPECT_FALSE(solver.Solve());
    EXPECT_TRUE(trace.Lines().empty());
  }
  {  // Strikes too far apart for any sideshift: the error block, once, as one entry.
    CTraceCapture trace;
    CCalibrationMeasureupSolver solver = SolverFromRow(shifted);
    solver.m_input.m_dailyFrontStrike = solver.m_input.m_dailyFrontStrike + C3DCoord{5, 5, 0};
    EXPECT_FALSE(solver.Solve());
    const std::vector<std::string> block = trace.Matching("Unable to solve for sideshift");
    ASSERT_EQ(block.size(), 1u);
    EXPECT_NE(block[0].find("Sideshift parameters were:"), std::string::npos);
    EXPECT_NE(block[0].find("    Iteration = initial guess"), std::string::npos);
    EXPECT_NE(block[0].find("ERROR -"), std::string::npos);
  }
  {  // Mould exit and back point at one place in plan: empty, no message.
    CTraceCapture trace;
    CCalibrationMeasureupSolver solver = SolverFromRow(plain);
    solver.m_input.m_moldBackPoint = solver.m_input.m_moldExit;
    EXPECT_FALSE(solver.Solve());
    EXPECT_EQ(trace.Count("ERROR -"), 0u);
  }
  {  // Daily points on one line leave the fit open.
    CTraceCapture trace;
    CCalibrationMeasureupSolver solver = SolverFromRow(plain);
    CCalibrationMeasureupInput& in = solver.m_input;
    in.m_dailyBodyPoint = in.m_dailyFrontStrike + (in.m_dailyRearStrike - in.m_dailyFrontStrike) * 0.5;
    EXPECT_FALSE(solver.Solve());
    EXPECT_EQ(trace.Count("Unable to find matching basis for initial iteration"), 1u);
  }
  {  // The mould's daily points on one spot.
    CTraceCapture trace;
    CCalibrationMeasureupSolver solver = SolverFromRow(plain);
    solver.m_input.m_dailyMoldPoint2 = solver.m_input.m_dailyMoldPoint1;
    EXPECT_FALSE(solver.Solve());
    EXPECT_EQ(trace.Count("Unable to find matching basis for mold to daily transformation"), 1u);
  }
}

TEST(CalibrationMeasureupGeometry, FitThreePointsPutsTheFirstPointExactlyAndAlignsThePlanes) {
  using namespace measureup;
  const Transform4 truth =
      MultiplyTransforms(RotationAboutAxis({0, 0, 1}, 0.7, false), RotationAboutAxis({1, 0, 0}, 0.1, false));
  const C3DCoord p[3] = {{1, 2, 3}, {4, 2, 3}, {1, 5, 4}};
  C3DCoord q[3];
  for (int i = 0; i < 3; ++i) q[i] = RotateByTransform(truth, p[i]) + C3DCoord{10, -5, 2};
  Transform4 fit;
  ASSERT_TRUE(FitThreePoints(q, p, &fit));
  ExpectNear(TransformPoint(fit, p[0]), q[0], 1e-12, "P0");
  EXPECT_LT(FitError(fit, q, p), 1e-12);
  EXPECT_EQ(TransformDifferenceSquared(fit, fit), 0.0);
  // The reverse flag turns the other way; an absent angle gives no rotation at all.
  ExpectNear(RotateByTransform(RotationAboutAxis({0, 0, 1}, kPi / 2, true), {1, 0, 0}), {0, -1, 0}, 1e-15, "reverse");
  EXPECT_TRUE(HasNoValueElement(RotationAboutAxis({0, 0, 1}, kNoValue, false)));
  EXPECT_EQ(AngleAboutAxis({0, 0, 1}, {1, 0, 0}, {0, 0, 2}), kNoValue);
}

TEST(TargetCentre, LiesBehindTheStrikeSquareToTheMast) {
  // Strike 10 m east of the instrument, mast vertical: the centre 0.0415 m further east.
  ExpectNear(TargetCentre({10, 0, 1}, {0, 0, 1}), {10.0415, 0, 1}, 1e-12, "vertical mast");
  // A tilted mast keeps the offset square to it.
  const C3DCoord mast{0.1, 0, 1};
  const C3DCoord centre = TargetCentre({0, 10, 2}, mast);
  EXPECT_NEAR(Distance(centre, {0, 10, 2}), kTargetCentreOffset, 1e-12);
  EXPECT_NEAR(Dot(centre - C3DCoord{0, 10, 2}, mast), 0.0, 1e-12);
  // On the mast's own line through the instrument there is no direction: the strike is the centre.
  ExpectNear(TargetCentre({0, 0, 5}, {0, 0, 1}), {0, 0, 5}, 0.0, "on the axis");
}

CCalibrationMeasureupSolver RigidlyMovedMeasureup() {
  CCalibrationMeasureupSolver s;
  CCalibrationMeasureupInput& in = s.m_input;
  in.m_frontMastDirection = {0, 0, 1};
  in.m_rearMastDirection = {0.6, 0, 0.8};
  in.m_frontTarget = {0.5, 4, 2.5};
  in.m_rearTopAtMinimum = {0.2, 0, 2.3};
  in.m_rearTopAtMaximum = {0.2, 0.3, 2.3};
  in.m_rearTargetAtMinimum = {0.2, 0, 2.4};
  in.m_installationBodyPoint = {1.5, 2, 1.0};
  in.m_moldPoint1 = {0, 0, 0};
  in.m_moldPoint2 = {1, 0, 0};
  in.m_moldPoint3 = {0, 1, 0.2};
  in.m_moldExit = {0.3, 0.2, 0.1};
  in.m_moldBackPoint = {0.3, 1.2, 0.1};
  in.m_dailyMoldPoint1 = {1000.4, 2001.1, 49.7};
  in.m_dailyMoldPoint2 = {1001.2572240479009, 2001.613068837112, 49.656098973989046};
  in.m_dailyMoldPoint3 = {999.8941224465245, 2001.9623983271367, 49.90089058275956};
  in.m_dailyFrontStrike = {998.3958807893412, 2003.5357023944127, 52.68489474895427};
  in.m_dailyBodyPoint = {1000.2942785777565, 2002.4207695696539, 51.14161062070705};
  in.m_dailyRearStrike = {1000.1359374173383, 1999.9276187505366, 52.420882010367116};
  return s;
}

// Daily measurements from an exact rigid motion of the installation and mould geometry, each
// strike 0.0415 m from its target centre towards the daily origin, perpendicular to its mast.
TEST(CalibrationMeasureupSolver, ARigidMotionGivesTheMachineFrameOfItsMould) {
  CTraceCapture trace;
  const auto solution = RigidlyMovedMeasureup().Solve();
  ASSERT_TRUE(solution);
  const double tol = 1e-6;
  ExpectNear(solution->m_frontTarget, {0.36761670549978187, 3.9855306264056276, 0.2835552570835844}, tol, "front");
  ExpectNear(solution->m_moldExit, {1.1057011087157556, 1.0439417500271473, -2.616695907455565}, tol, "exit");
  ExpectNear(solution->m_moldBackPoint, {1.1057011087157553, 2.043941163015662, -2.6156123842202064}, tol, "back");
  ExpectNear(solution->m_rearMastDirection, {0.568345967945712, -0.0456352483940452, 0.8215231492927424}, tol,
             "rear mast");
  ExpectNear(solution->m_frontMastDirection, {-0.038879607518201895, -0.04235156549943886, 0.9983459926393141}, tol,
             "front mast");
  EXPECT_NEAR(solution->m_dRearMastLength, -1.5688960368140263, tol);
  ExpectNear(solution->m_sideshiftDirection, {0, 0, 0}, 0, "sideshift");
  EXPECT_EQ(solution->m_dSideshift, 0);
  EXPECT_LT(solution->m_dInstallationFitError, 1e-6);
  EXPECT_LT(solution->m_dMoldFitError, 1e-9);
  const double frame[4][4] = {{0.8580757595826667, 0.5135231161463225, 0, 0},
                              {-0.5135231161463225, 0.8580757595826667, 0, 0},
                              {0, 0, 1, 0},
                              {1000.5582852820432, 2001.4276972379373, 49.786949926605885, 1}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(solution->m_adMachineFrame[r][c], frame[r][c], tol) << r << c;
  EXPECT_TRUE(trace.Contains("Starting calibration measureup solver"));
  EXPECT_TRUE(trace.Contains("Calculated sideshift = 0"));
  EXPECT_TRUE(
      trace.Contains("We have achieved normality, anything you still cannot deal with is therefore your own "
                     "problem."));
  EXPECT_TRUE(trace.Contains("Calibration Measureup Solver : Completed in "));
  EXPECT_TRUE(trace.Contains("Iteration 1, change magnitude = "));
}

// The rotation's sense and the angle that turns one plane about an axis into another.
TEST(CalibrationMeasureupGeometry, RotationAndAngleAboutAnAxis) {
  using namespace measureup;
  const Transform4 r = RotationAboutAxis({0, 0, 1}, M_PI / 2, false);
  // About z by 90 degrees: x -> y.
  EXPECT_NEAR(r.At(0, 0), 0, 1e-15);
  EXPECT_NEAR(r.At(0, 1), -1, 1e-15);
  EXPECT_NEAR(r.At(1, 0), 1, 1e-15);
  EXPECT_EQ(r.At(3, 3), 1);
  const Transform4 reversed = RotationAboutAxis({0, 0, 1}, M_PI / 2, true);
  EXPECT_NEAR(reversed.At(0, 1), 1, 1e-15);
  const Transform4 absent = RotationAboutAxis({0, 0, 1}, 1e308, false);
  for (double v : absent.m_ad) EXPECT_EQ(v, 1e308);
  // n = z, u = x, v = y: w = z x y = -x; f = w.u = -1; k = w x n = (-x) x z = y; g = k.u = 0;
  // atan2(-1, 0) = -pi/2.
  EXPECT_NEAR(AngleAboutAxis({0, 0, 1}, {1, 0, 0}, {0, 1, 0}), -M_PI / 2, 1e-12);
  EXPECT_EQ(AngleAboutAxis({0, 0, 1}, {1, 0, 0}, {0, 0, 5}), 1e308);
}

}  // namespace
