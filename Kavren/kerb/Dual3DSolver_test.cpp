/*
 * Checks the initial orientation solve and the two body basis solves against machines whose true
 * pose is known. A standing machine comes from a reference row or is built by hand, carries the
 * target strikes and tilt samples that belong to its pose, and the solved frame, heading and mould
 * points must match that pose. The fixture holds the solvers, filters and context that a solve
 * reads and changes, and its Solve sets the sideshift setting and geometry before calling the code
 * under test. Success and failure reports collect in one list, while log lines are caught by a
 * trace capture.
 */
#include "Kavren/kerb/Dual3DSolver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Kavren/kerb/OrientationKalmanFilter.h"
#include "Kavren/kerb/SideshiftSolver.h"
#include "Kavren/kerb/TargetCentre.h"
#include "Kavren/kerb/TrackHeadingEstimator.h"
#include "Kavren/settings/testing/PavingStoreTest.h"
#include "SharedLib/testing/CoordNear.h"
#include "SharedLib/testing/ReferenceTable.h"
#include "SharedLib/testing/TraceCapture.h"
#include "gnc/BladeBasisSolver.h"

namespace {

constexpr double kDegree = kPi / 180.0;

// Reads three neighbouring values without a bounds check, so the row's length has to be asserted
// before a machine is built from it.
C3DCoord At(const std::vector<double>& v, size_t i) { return {v[i], v[i + 1], v[i + 2]}; }

// Where the total station strikes a target whose centre is known: in front of the centre, square
// to the mast, towards the instrument at the origin.
C3DCoord StrikeOf(const C3DCoord& centre, const C3DCoord& mast) {
  // The mast must already be in grid coordinates, which is why Measure rotates it by the true
  // frame first.
  return centre + GetTargetCentreCorrection(centre, mast, {0, 0, 0}) * kTargetCentreOffset;
}

// A machine standing still: its measure-up geometry, the true body frame and what the sensors
// report of it.
struct CStandingMachine {
  CCalibrationMeasureupSolution measureup;
  double travel = 0;
  double sideshift = 0;
  CMachineFrame truth;
  CInitialOrientationMeasurements measured;

  // Strikes and tilt readings from the true frame.
  void Measure(double pitch, double crossSlope) {
    // The rear target's centre is the origin of the machine frame, so the true origin is used as
    // it stands.
    const C3DCoord rearCentre = truth.m_origin;
    // Sideshift moves the front target against the sideshift direction: with direction (1, 0, 0)
    // and 0.5 m, a target at (0.3, 6, 0.1) is found at (-0.2, 6, 0.1).
    const C3DCoord frontCentre =
        ApplyFrame(truth, measureup.m_frontTarget - measureup.m_sideshiftDirection * sideshift);
    // Both rear measurements get the same strike, which stands for a machine that did not move
    // between them.
    measured.m_rearMean = measured.m_rearAgainMean =
        StrikeOf(rearCentre, RotateByFrame(truth, measureup.m_rearMastDirection));
    measured.m_frontMean = StrikeOf(frontCentre, RotateByFrame(truth, measureup.m_frontMastDirection));
    for (int i = 0; i < 10; ++i) {
      measured.m_pitch.AddMeasurement(pitch);
      measured.m_crossSlope.AddMeasurement(crossSlope);
      // Cycles through 0, 0.001 and 0.002, giving a mean of 0.0009 over ten samples and a variance
      // above zero, so the filter test can tell a copied variance from a default of zero.
      measured.m_yawGyro.AddMeasurement(0.001 * (i % 3));
      measured.m_crossSlopeGyro.AddMeasurement(-0.002);
    }
  }
};

// The context holds plain pointers to the fixture's members and, after Solve, to the caller's
// measure-up, so the machine must outlive the solve. Each test gets a new fixture and with it a
// context that has seen no solve.
class Dual3DSolverTest : public kavren::testing::CPavingStoreTest {
 protected:
  // The machine of a line of testdata/kerb/dual3d.csv (scipy poses, tools/make_kerb_references.py).
  CStandingMachine FromRow(const std::vector<double>& v) {
    // The cross-slope gyro and compass buffers stay empty here. That is enough for a solve without
    // a cross-slope filter, and no compass offset can be learnt from such a machine.
    CStandingMachine m;
    m.travel = v[0];
    m.sideshift = v[1];
    m.measureup.m_frontTarget = At(v, 2);
    m.measureup.m_sideshiftDirection = At(v, 5);
    m.measureup.m_rearMastDirection = At(v, 8);
    m.measureup.m_frontMastDirection = At(v, 11);
    m.measureup.m_moldExit = At(v, 14);
    m.measureup.m_moldBackPoint = At(v, 17);
    // The length is the mould exit's signed distance along the mast: an exit at (0.3, -1, -2.5)
    // with an upright mast gives -2.5, negative because the mould lies below the target.
    m.measureup.m_dRearMastLength = Dot(m.measureup.m_moldExit, m.measureup.m_rearMastDirection);
    m.measured.m_rearMean = m.measured.m_rearAgainMean = At(v, 20);
    m.measured.m_frontMean = At(v, 23);
    for (int i = 0; i < 10; ++i) {
      m.measured.m_pitch.AddMeasurement(v[26]);
      m.measured.m_crossSlope.AddMeasurement(v[27]);
      m.measured.m_yawGyro.AddMeasurement(0.001);
    }
    // The frame takes its origin first and then the three axes, while the row stores the axes
    // before the origin; hence the jump from column 37 back to 28.
    m.truth = CMachineFrame{At(v, 37), At(v, 28), At(v, 31), At(v, 34)};
    return m;
  }

  // A machine facing west (X north, Y west, Z up) with the front target straight ahead.
  CStandingMachine FacingWest(C3DCoord frontTarget = {0.3, 6, 0.1}) {
    // With this frame a machine point (x, y, z) lands at (20 - y, 30 + x, 1 + z), so the default
    // front target's centre is at (14, 30.3, 1.1).
    CStandingMachine m;
    m.measureup.m_frontTarget = frontTarget;
    m.measureup.m_sideshiftDirection = {0, 0, 0};
    m.measureup.m_rearMastDirection = m.measureup.m_frontMastDirection = {0, 0, 1};
    m.measureup.m_moldExit = {0.3, -1, -2.5};
    m.measureup.m_moldBackPoint = {0.3, 0.5, -2.5};
    m.measureup.m_dRearMastLength = -2.5;
    m.truth = CMachineFrame{{20, 30, 1}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
    // Has to come after the measure-up and the true frame are filled in, because the strikes are
    // computed from both.
    m.Measure(0, 0);
    return m;
  }

  // The sideshift solver is given the target distance at zero and at full travel. For a front
  // target (0.3, 6, 0.1), direction (1, 0, 0) and travel 0.8 these are about 6.008 m and 6.022 m.
  bool Solve(CStandingMachine& m, C3DSolution* solution, bool hasSideshift) {
    Keys().KerbHasSideshift.SetValue(hasSideshift, nullptr);
    m_sideshift.SetUpSideshift(Length(m.measureup.m_frontTarget),
                               Distance(m.measureup.m_frontTarget, m.measureup.m_sideshiftDirection * m.travel),
                               m.travel);
    m_context.m_pMeasureup = &m.measureup;
    return SolveInitialOrientation(m.measured, m_context, solution, &m_dSideshift);
  }

  void SetUp() override {
    // The base set-up runs first. The cross-slope filter is left out of the context, so a test
    // that wants one adds it and must then supply cross-slope gyro samples as well.
    CPavingStoreTest::SetUp();
    m_context.m_pSideshift = &m_sideshift;
    m_context.m_pBasisSolver = &m_basisSolver;
    m_context.m_pTrackHeading = &m_track;
    m_context.m_pYawFilter = &m_yaw;
    m_context.m_report = [this](const char* event) { m_reports.push_back(event); };
  }

  CSideshiftSolver m_sideshift;
  CBladeBasisSolver m_basisSolver;
  CTrackHeadingEstimator m_track{1.0, 0.01, 0.4, 0.3, 1.0};
  C3x3OrientationKalmanFilter m_yaw{1e-6, 1e-5, 1e-8, 1e-4};
  C3x3OrientationKalmanFilter m_crossSlope{1e-6, 1e-5, 1e-8, 1e-4};
  CDual3DSolverContext m_context;
  std::vector<std::string> m_reports;
  double m_dSideshift = kNoValue;
};

TEST_F(Dual3DSolverTest, RecoversTheScipyPoses) {
  const std::vector<CReferenceRow> rows = ReadReferenceTable("kerb/dual3d.csv");
  // Without this count an empty table would let the loop below pass without checking a single
  // pose.
  ASSERT_EQ(rows.size(), 16u);
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::vector<double>& v = rows[i].vecValues;
    ASSERT_EQ(v.size(), 41u);
    const std::string what = "pose " + std::to_string(i + 1);
    CStandingMachine m = FromRow(v);
    C3DSolution solution;
    // Cleared for each pose, so that the count of one further down belongs to this solve alone.
    m_reports.clear();
    ASSERT_TRUE(Solve(m, &solution, m.travel > 0)) << what;
    ASSERT_EQ(solution.m_frames.size(), 1u);
    const CMachineFrame& f = solution.m_frames[0];
    ExpectNear(f.m_origin, m.truth.m_origin, 1e-9, what + " origin");
    ExpectNear(f.m_xAxis, m.truth.m_xAxis, 1e-9, what + " X");
    ExpectNear(f.m_yAxis, m.truth.m_yAxis, 1e-9, what + " Y");
    ExpectNear(f.m_zAxis, m.truth.m_zAxis, 1e-9, what + " Z");
    EXPECT_NEAR(solution.m_dHeading, v[40], 1e-9) << what;
    EXPECT_NEAR(m_dSideshift, m.sideshift, 1e-9) << what;
    EXPECT_EQ(solution.m_dSpeed, 0.0);
    EXPECT_FALSE(solution.m_bDirection);
    ExpectNear(solution.m_points[kKerbMoldExitPoint], ApplyFrame(m.truth, m.measureup.m_moldExit), 1e-9, what);
    // The tolerance is zero because the third point has to be the very same value as the first,
    // not a second computation of it.
    ExpectNear(solution.m_points[kKerbMoldExitPointCopy], solution.m_points[kKerbMoldExitPoint], 0.0, what);
    ExpectNear(solution.m_points[kKerbMoldBackPoint], ApplyFrame(m.truth, m.measureup.m_moldBackPoint), 1e-9, what);
    ASSERT_EQ(m_reports.size(), 1u);
    EXPECT_EQ(m_reports[0], "Got Dual 3D Solution +++SUCCESS+++");
  }
}

TEST_F(Dual3DSolverTest, TargetVectorAcrossOrAlongTheMachine) {
  // Along (0, 10, 0): turned, the cross slope constrains; across (3, 2, 0): plain, the pitch does.
  const CMachineFrame truth{{0, 0, 0}, {std::cos(0.02), 0, std::sin(0.02)}, {0, std::cos(0.03), std::sin(0.03)}, {}};
  for (const C3DCoord& m : {C3DCoord{0, 10, 0}, C3DCoord{3, 2, 0}, C3DCoord{-3, 2, 0.5}}) {
    // The true X and Y axes are not quite square: their dot product is sin 0.02 times sin 0.03,
    // about 0.0006. The double cross product takes that share of X out of Y, and normalising
    // restores unit length.
    CMachineFrame t = truth;
    t.m_yAxis = Cross(Cross(t.m_xAxis, t.m_yAxis), t.m_xAxis);  // square to X, keeping its pitch near
    t.m_yAxis.Normalise();
    t.m_zAxis = Cross(t.m_xAxis, t.m_yAxis);
    CBladeBasis basis;
    bool turned = false;
    // Pitch and cross slope are read back from the corrected axes, since the original 0.03 no
    // longer matches Y exactly and would miss the 1e-9 tolerance.
    ASSERT_TRUE(SolveFromTargetVector(m_basisSolver, RotateByFrame(t, m), m, C3DCoord::ElevationAngle(t.m_yAxis),
                                      C3DCoord::ElevationAngle(t.m_xAxis), &basis, &turned));
    // The choice goes by magnitude: (0, 10, 0) turns because 10 exceeds 0, while (-3, 2, 0.5) does
    // not because 2 is less than 3.
    EXPECT_EQ(turned, std::fabs(m.y) > std::fabs(m.x));
    ExpectNear(basis.m_x, t.m_xAxis, 1e-9, "X");
    ExpectNear(basis.m_y, t.m_yAxis, 1e-9, "Y");
  }
}

TEST_F(Dual3DSolverTest, RunsExactlyFiveIterationsAndLogsTheSolution) {
  CTraceCapture trace;
  CStandingMachine m = FacingWest();
  C3DSolution solution;
  ASSERT_TRUE(Solve(m, &solution, false));
  EXPECT_EQ(trace.Count("- World vector = "), 5u);
  // A change compares an iteration with the one before it, so five iterations give four changes.
  EXPECT_EQ(trace.Count("- Iteration change = "), 4u);
  EXPECT_EQ(trace.Count("- m/c vector = "), 1u);
  EXPECT_EQ(trace.Count("- Adjusting solution pitch by"), 5u);
  EXPECT_TRUE(trace.Contains("- Starting dual 3D iterative solver ---"));
  EXPECT_TRUE(trace.Contains("- Initial Orientation: 270"));
  // Facing west is three quarters of a turn.
  EXPECT_NEAR(solution.m_dHeading, 3 * kPi / 2, 1e-12);
  ExpectNear(solution.m_frames[0].m_origin, m.truth.m_origin, 1e-9, "origin");
}

TEST_F(Dual3DSolverTest, ASuccessfulSolveInitialisesTheFiltersAndTheProjectedRearTarget) {
  m_context.m_pCrossSlopeFilter = &m_crossSlope;
  for (unsigned char type : {0, 1, 2}) {
    m_context.m_byTargetProjectionType = type;
    // Set to a non-zero tick before each solve, otherwise the check for 0 below would hold even if
    // the solve left it alone.
    m_context.m_dwLastTotalStationTick = 1234;
    CStandingMachine m = FacingWest();
    C3DSolution solution;
    ASSERT_TRUE(Solve(m, &solution, false));
    EXPECT_NEAR(m_context.m_dLastYaw, 3 * kPi / 2, 1e-12);
    EXPECT_NEAR(m_yaw.GetAngle(), 3 * kPi / 2, 1e-12);
    EXPECT_NEAR(m_yaw.GetState()(2, 0), m.measured.m_yawGyro.GetMean(), 1e-15) << "the mean yaw-gyro rate is the bias";
    EXPECT_NEAR(m_yaw.GetCovariance()(2, 2), m.measured.m_yawGyro.GetVariance(), 1e-15);
    EXPECT_NEAR(m_crossSlope.GetState()(2, 0), -0.002, 1e-12);
    EXPECT_EQ(m_track.GetHeading(), solution.m_dHeading);
    EXPECT_TRUE(m_context.m_bInitialProjectedRearTargetInUse);
    EXPECT_EQ(m_context.m_dwLastTotalStationTick, 0u);
    // Worked out for this pose: type 0 gives (20, 30, 1), type 1 goes down the mast to (20, 30,
    // -1.5), and type 2 gives the mould exit at (21, 30.3, -1.5).
    const C3DCoord expected = type == 0   ? m.truth.m_origin
                              : type == 1 ? m.truth.m_origin + C3DCoord{0, 0, -2.5}
                                          : ApplyFrame(m.truth, m.measureup.m_moldExit);
    ExpectNear(m_context.m_initialProjectedRearTarget, expected, 1e-9, "projection " + std::to_string(type));
  }
}

TEST_F(Dual3DSolverTest, DegenerateInputFailsAndInitialisesNothing) {
  // Each row spoils one thing in an otherwise solvable machine. Missing samples end the solve with
  // a log line but no report; a geometry that does not work out gives a report too.
  struct CRow {
    const char* what;
    std::function<void(CStandingMachine&)> spoil;
    bool sideshift;
    const char* log;
    const char* report;  // nullptr: none
  };
  const CRow rows[] = {
      {"no pitch samples", [](CStandingMachine& m) { m.measured.m_pitch.Reset(); }, false,
       "ERROR - Insufficient sensor / gyro data to continue with iterative solver.", nullptr},
      {"no yaw-gyro samples", [](CStandingMachine& m) { m.measured.m_yawGyro.Reset(); }, false,
       "ERROR - Insufficient sensor / gyro data", nullptr},
      {"both targets in one place", [](CStandingMachine& m) { m.measured.m_frontMean = m.measured.m_rearMean; }, false,
       "WARNING - Unable to solve for machine space axes", "No Dual 3D Solution ***FAILED INIT STATE***"},
      {"front target 1 m off the measure-up", [](CStandingMachine& m) { m.measured.m_frontMean.x += 1.0; }, false,
       "ERROR - Dual 3D solution rejected", "No Dual 3D Solution ***FAILED INIT STATE***"},
      {"sideshift beyond its travel", [](CStandingMachine& m) { m.measured.m_frontMean.x -= 2.0; }, true,
       "SideShiftSolver : actual distance", "No Sideshift Solution ***FAILED INIT STATE***"},
  };
  for (const CRow& row : rows) {
    CTraceCapture trace;
    m_reports.clear();
    // A recognisable angle of 0.5 rad is planted so that a filter touched by a failed solve shows
    // up below.
    m_yaw.Reset(0.5, 0.0, 0.0, 1e-6);
    // The stored offset is cleared and a compass sample added further down, so a failed solve that
    // still learnt an offset would be caught.
    Keys().YawCompassOffsetAngle.SetValue(kNoValue, nullptr);
    CStandingMachine m = FacingWest();
    m.measured.m_compass.AddMeasurement(1.0);
    m.travel = 0.8;
    m.measureup.m_sideshiftDirection = {1, 0, 0};
    // Spoiling comes last, on top of consistent strikes. In the last row the front target moves
    // about 2 m further away, to a distance near 8 m, while the sideshift can only reach 6.008 to
    // 6.022 m.
    row.spoil(m);
    C3DSolution solution;
    EXPECT_FALSE(Solve(m, &solution, row.sideshift)) << row.what;
    EXPECT_TRUE(trace.Contains(row.log)) << row.what;
    if (row.report) {
      ASSERT_EQ(m_reports.size(), 1u) << row.what;
      EXPECT_EQ(m_reports[0], row.report) << row.what;
    } else {
      EXPECT_TRUE(m_reports.empty()) << row.what;
    }
    EXPECT_NEAR(m_yaw.GetAngle(), 0.5, 1e-12) << row.what << ": the yaw filter keeps its state";
    EXPECT_EQ(m_context.m_dLastYaw, kNoValue) << row.what;
    EXPECT_EQ(Keys().YawCompassOffsetAngle.GetValue(), kNoValue) << row.what << ": no compass offset stored";
  }
  // With a cross-slope filter the cross-slope gyro must have reported too.
  m_context.m_pCrossSlopeFilter = &m_crossSlope;
  CStandingMachine m = FacingWest();
  // The same empty buffer does no harm in the pose test, where the context has no cross-slope
  // filter.
  m.measured.m_crossSlopeGyro.Reset();
  C3DSolution solution;
  EXPECT_FALSE(Solve(m, &solution, false));
}

TEST_F(Dual3DSolverTest, LearnsTheCompassMountingOffset) {
  struct CRow {
    double stored;   // degrees; 1e308 none
    double compass;  // mean compass heading, degrees
    bool warned;
  };
  // The machine faces 270 degrees.
  const CRow rows[] = {{kNoValue, 275.0, false}, {4.5, 275.0, false}, {2.0, 275.0, true}, {359.6, 269.0, false}};
  for (const CRow& row : rows) {
    CTraceCapture trace;
    // The no-value marker is passed on unscaled, because multiplied by a degree it would no longer
    // equal the marker.
    Keys().YawCompassOffsetAngle.SetValue(row.stored == kNoValue ? kNoValue : row.stored * kDegree, nullptr);
    CStandingMachine m = FacingWest();
    m.measured.m_compass.AddMeasurement(row.compass * kDegree);
    C3DSolution solution;
    ASSERT_TRUE(Solve(m, &solution, false));
    const double offset = NormaliseAngle(row.compass * kDegree - 3 * kPi / 2);
    // The new offset replaces the stored one even where the change was large enough for the
    // warning.
    EXPECT_NEAR(Keys().YawCompassOffsetAngle.GetValue(), offset, 1e-9) << row.stored;
    EXPECT_EQ(trace.Contains("WARNING - Compass mounting has orientation has changed by"), row.warned) << row.stored;
  }
}

TEST_F(Dual3DSolverTest, SolveFromHeadingGivesTheFrameOfHeadingPitchAndCrossSlope) {
  CBladeBasis basis;
  const double heading = 1.1, pitch = 0.03, slope = -0.02;
  // Headings run clockwise from north, so the sine is the east part and the cosine the north part;
  // the atan2 below takes x before y for the same reason.
  ASSERT_TRUE(SolveFromHeading(m_basisSolver, {std::sin(heading), std::cos(heading), 0}, pitch, slope, &basis));
  EXPECT_NEAR(C3DCoord::ElevationAngle(basis.m_y), pitch, 1e-12);
  EXPECT_NEAR(C3DCoord::ElevationAngle(basis.m_x), slope, 1e-12);
  EXPECT_NEAR(std::atan2(basis.m_y.x, basis.m_y.y), heading, 1e-12);
  EXPECT_NEAR(Dot(basis.m_x, basis.m_y), 0.0, 1e-12);
  ExpectNear(Cross(basis.m_x, basis.m_y), basis.m_z, 1e-12, "Z");
  CTraceCapture trace;
  // A zero vector has no direction, so there is no heading to solve from and the call must fail
  // with a warning.
  EXPECT_FALSE(SolveFromHeading(m_basisSolver, {0, 0, 0}, pitch, slope, &basis));
  EXPECT_TRUE(trace.Contains("WARNING - Unable to solve for machine space axes"));
}

}  // namespace
