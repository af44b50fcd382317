/*
 * Checks the excavator solvers against reference fits computed with numpy and against exact
 * synthetic swings whose centre and radius are known. The fixture declares the circle-fit store
 * keys and collects the published progress, and its helpers feed level points into a GNSS solver.
 * Many expectations rest on the default thresholds: 7 points for a fit, more than 18 for Guidance,
 * 90 degrees of rotation and a tolerance of 0.04. The store is shared between tests, so a test
 * that changes a key has to put it back.
 */
#include "Kelvor/position/HexCORSolver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/position/CircleFitProgress.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/ReferenceTable.h"
#include "SharedLib/testing/TraceCapture.h"
#include "devices/j1939/J1939Message.h"
#include "devices/sensors/QYJSensorData.h"
#include "settings/AppSettings.h"
#include "settings/KeyID.h"
#include "settings/schema/StoreKeyGroups.h"

namespace {

// The swings of testdata/position/cor_swings.csv (made by make_cor_swings.py with numpy).
struct CSwing {
  double radius = 0;
  C3DCoord centre, station;
  // The points are loaded in one go with LoadPoints, while the epochs are fed one at a time like
  // live positions.
  std::vector<C3DCoord> points, epochs;
  // fit is the expectation for the points as they are, corrected the one after the reflector
  // offset has been turned into the plane.
  std::vector<double> fit, corrected;  // a, b, c, COR x, y, z, radius, RMS, rotation
};

// The first number of a row is the swing it belongs to, and the rest depends on the row's kind.
// The map creates a swing at its first row, so the rows of one swing may come in any order. A row
// of another kind adds no data.
std::map<int, CSwing> LoadSwings() {
  std::map<int, CSwing> swings;
  for (const CReferenceRow& row : ReadReferenceTable("position/cor_swings.csv")) {
    const std::vector<double>& v = row.vecValues;
    CSwing& s = swings[static_cast<int>(v[0])];
    const std::vector<double> rest(v.begin() + 1, v.end());
    if (row.strKind == "case") {
      s.radius = rest[0];
      s.centre = {rest[1], rest[2], rest[3]};
    } else if (row.strKind == "point") {
      s.points.push_back({rest[0], rest[1], rest[2]});
    } else if (row.strKind == "epoch") {
      s.epochs.push_back({rest[0], rest[1], rest[2]});
    } else if (row.strKind == "station") {
      s.station = {rest[0], rest[1], rest[2]};
    } else if (row.strKind == "fit") {
      s.fit = rest;
    } else if (row.strKind == "corrected") {
      s.corrected = rest;
    }
  }
  return swings;
}

void ExpectFit(const CCORSolver& solver, const std::vector<double>& expected, const char* what) {
  SCOPED_TRACE(what);
  // The size check guards the indexing below. A failed ASSERT leaves only this helper, and the
  // calling test carries on.
  ASSERT_EQ(expected.size(), 9u);
  EXPECT_NEAR(solver.GetPlane().m_dA, expected[0], 1e-9);
  EXPECT_NEAR(solver.GetPlane().m_dB, expected[1], 1e-9);
  EXPECT_NEAR(solver.GetPlane().m_dC, expected[2], 1e-8);
  EXPECT_NEAR(solver.GetCentre().x, expected[3], 1e-6);
  EXPECT_NEAR(solver.GetCentre().y, expected[4], 1e-6);
  EXPECT_NEAR(solver.GetCentre().z, expected[5], 1e-6);
  EXPECT_NEAR(solver.GetFittedRadius(), expected[6], 1e-6);
  EXPECT_NEAR(solver.GetResidual(), expected[7], 1e-6);
  EXPECT_NEAR(solver.GetCoverage(), expected[8], 1e-9);
}

// A point of a level swing of radius r about c at the angle (degrees), radially off by dr.
C3DCoord Level(const C3DCoord& c, double r, double degrees, double dr = 0) {
  const double a = degrees * kPi / 180;
  return {c.x + (r + dr) * std::cos(a), c.y + (r + dr) * std::sin(a), c.z};
}

// The fractions published so far.
std::vector<double> Fractions(const CPublishedMessages<CCircleFitProgress>& published) {
  std::vector<double> fractions;
  for (const CCircleFitProgress& p : published.Messages()) fractions.push_back(p.GetFraction());
  return fractions;
}

// The level test swings share this centre and radius, so expected angles, distances and errors can
// be worked out by hand.
const C3DCoord kCentre{500, 800, 30};
constexpr double kRadius = 4.0;

class HexCORSolverTest : public ::testing::Test {
 protected:
  HexCORSolverTest() { DeclareCircleFitStoreKeys(); }

  static void SetStoreInt(const char* name, int value) {
    store::CKeyID<int> key;
    ASSERT_TRUE(key.Find(store::GetAppSettings(), name));
    // The value goes straight into the shared store and is still there after the test unless the
    // caller restores it.
    key.SetValue(value, nullptr);
  }
  static std::string StoredBuffer() {
    store::CKeyID<std::string> key;
    return key.Find(store::GetAppSettings(), CHexCORSolver::kBufferKey) ? key.GetValue() : std::string();
  }
  // A solver that expects the test swing's radius, fresh from its reset.
  static std::unique_ptr<CGPSHexCORSolver> MakeGNSS() {
    auto solver = std::make_unique<CGPSHexCORSolver>();
    solver->SetMeasuredRadius(kRadius);
    // This reset also publishes progress 0 and writes a state line, which tests that count either
    // have to allow for.
    solver->Reset();
    return solver;
  }
  // Exact level points 10 degrees (0.70 m) apart from `from`, good quality.
  static void Swing(CGPSHexCORSolver& solver, double from, int count) {
    // The chord between neighbours is 2 x 4 x sin(5 degrees) = 0.70, above both the 0.25 spacing
    // of NoGuidance and the 0.035 of the later states, so no point is rejected for being too
    // close.
    for (int i = 0; i < count; ++i) solver.AddPosition(Level(kCentre, kRadius, from + 10.0 * i), false);
  }

  // The progress published since the test started, or since the last restart.
  std::vector<double> Progress() const { return Fractions(*m_progress); }
  // Replaces the collector with a new one, so the fractions published before this call are gone.
  void RestartProgress() { m_progress.emplace(); }

  std::optional<CPublishedMessages<CCircleFitProgress>> m_progress{std::in_place};
};

// ---- Fits against numpy ----

TEST_F(HexCORSolverTest, FitsOfNoisyTiltedAndPartialSwingsMatchNumpyLeastSquares) {
  const std::map<int, CSwing> swings = LoadSwings();
  ASSERT_EQ(swings.size(), 6u);
  // Swings 4 and 5 have tests of their own: the tilted reflector correction and the epoch stream.
  for (int id : {0, 1, 2, 3}) {
    const CSwing& s = swings.at(id);
    CGPSHexCORSolver solver;
    solver.SetMeasuredRadius(s.radius);
    // All points arrive at once, so the fit covers the whole swing and can be compared with
    // numpy's fit of the same points.
    solver.LoadPoints(s.points);
    ExpectFit(solver, s.fit, ("swing " + std::to_string(id)).c_str());
    // The noisy fits still find the true centre: within 4 cm on the 70 degree arc, 1 cm elsewhere.
    EXPECT_LT(Distance(solver.GetCentre(), s.centre), id == 2 ? 0.04 : 0.01) << id;
  }
}

TEST_F(HexCORSolverTest, TheReflectorOffsetIsTurnedIntoATiltedPlaneWhenGuidanceStarts) {
  const CSwing s = LoadSwings().at(4);
  CQYJHexCORSolver solver;
  solver.SetMeasuredRadius(s.radius);
  CQYJSensorData reading;
  // Any vector would do here: the solver uses the difference between site and relative, which is
  // the swing's station.
  reading.m_relative = {1, 1, 1};
  reading.m_site = s.station + reading.m_relative;
  reading.m_sensor = reading.m_site + C3DCoord{0, 0, 0.2};
  solver.AddTrackingReading(reading, false);  // the first station resets and is remembered
  ASSERT_TRUE(solver.GetStation() == s.station);

  // The fit of the raw points (numpy's "fit") is made first; its plane turns the offsets.
  solver.LoadPoints(s.points);
  EXPECT_EQ(solver.GetState(), CCORSolver::eGuidance);
  ExpectFit(solver, s.corrected, "corrected");
  // The raw and the corrected centre differ in height by more than 1 mm, so the test would notice
  // if the correction were skipped.
  EXPECT_GT(std::fabs(solver.GetCentre().z - s.fit[5]), 1e-3);
  // The 0.2 comes from the single reading above, sensor height minus site height. It is stored
  // before the station check and outlasts the reset that the reading causes.
  EXPECT_NEAR(solver.GetCentreWithOffset().z, solver.GetCentre().z + 0.2, 1e-12);
}

TEST_F(HexCORSolverTest, OnALevelPlaneTheTwoReflectorMovesCancel) {
  CQYJHexCORSolver solver;
  solver.SetMeasuredRadius(kRadius);
  CQYJSensorData reading;
  reading.m_relative = {5, 0, 0};
  // The station comes out at the site minus 5 in x, which is 15 from the centre and well outside
  // the circle of radius 4. No point therefore lies below the station, where the move would have
  // no direction.
  reading.m_site = kCentre + C3DCoord{20, 0, 0};
  solver.AddTrackingReading(reading, false);
  std::vector<C3DCoord> points;
  for (int i = 0; i < 20; ++i) points.push_back(Level(kCentre, kRadius, 8.0 * i));
  solver.LoadPoints(points);
  ASSERT_EQ(solver.GetPoints().size(), points.size());
  for (size_t i = 0; i < points.size(); ++i) EXPECT_LT(Distance(solver.GetPoints()[i], points[i]), 1e-12) << i;
}

// ---- The state machine ----

TEST_F(HexCORSolverTest, AMachineThatDoesNotSwingNeverLeavesNoGuidance) {
  auto solver = MakeGNSS();
  // The 200 positions cover 1.99 degrees, an arc of about 0.14. That stays below the 0.25 spacing
  // from the first point, so no second point is stored.
  for (int i = 0; i < 200; ++i) solver->AddPosition(Level(kCentre, kRadius, 0.01 * i), false);
  EXPECT_EQ(solver->GetState(), CCORSolver::eNoGuidance);
  EXPECT_EQ(solver->GetPoints().size(), 1u);
  EXPECT_EQ(solver->GetFittedRadius(), kNoValue);
}

TEST_F(HexCORSolverTest, TheFirstFitUsesASlidingWindowOfSevenPoints) {
  auto solver = MakeGNSS();
  // 7 points far off the measured radius: no fit yet, then the 8th drops the oldest and fits 7.
  for (int i = 0; i < 7; ++i) solver->AddPosition(Level(kCentre, kRadius + 3, 10.0 * i), false);
  EXPECT_EQ(solver->GetPoints().size(), 7u);
  EXPECT_EQ(solver->GetFittedRadius(), kNoValue);
  // The points lie on an exact circle of radius 7, so any 7 of them give that radius and an error
  // of 3 against the measured 4.
  solver->AddPosition(Level(kCentre, kRadius + 3, 70), false);
  EXPECT_EQ(solver->GetPoints().size(), 7u);
  EXPECT_NEAR(solver->GetFittedRadius(), kRadius + 3, 1e-9);
  EXPECT_NEAR(solver->GetRadiusError(), 3.0, 1e-9);
  EXPECT_EQ(solver->GetState(), CCORSolver::eNoGuidance);  // 3 m is beyond the 0.4 m converge tolerance
}

TEST_F(HexCORSolverTest, GuidanceNeedsMoreThanEighteenPointsAndProgressStopsAt95Percent) {
  auto solver = MakeGNSS();
  // The 8th point pushes out the one at 0 degrees, which leaves 7 points from 10 to 70 degrees.
  Swing(*solver, 0, 8);  // the 8th point's window fit matches the radius
  ASSERT_EQ(solver->GetState(), CCORSolver::eConverging);
  RestartProgress();
  Swing(*solver, 80, 11);  // 18 points spanning 170 degrees, far beyond the 90 needed
  EXPECT_EQ(solver->GetPoints().size(), 18u);
  EXPECT_EQ(solver->GetState(), CCORSolver::eConverging);
  // One fraction is published for each of the 11 added points.
  ASSERT_EQ(Progress().size(), 11u);
  // The first of them, at 80 degrees, extends the arc that starts at 10 degrees to 70 of the 90
  // degrees needed.
  EXPECT_NEAR(Progress().front(), 70.0 / 90.0, 1e-9);
  // The rotation was complete long before, but with 18 points the count is still one short, so the
  // progress is held at 0.95 until Guidance begins.
  EXPECT_DOUBLE_EQ(Progress().back(), 0.95);
  solver->AddPosition(Level(kCentre, kRadius, 190), false);
  EXPECT_EQ(solver->GetState(), CCORSolver::eGuidance);
  EXPECT_DOUBLE_EQ(Progress().back(), 1.0);
  EXPECT_LT(Distance(solver->GetCentre(), kCentre), 1e-9);
  // Entering Guidance saved the buffer, 24 bytes a point.
  std::vector<C3DCoord> saved;
  std::string reason;
  ASSERT_EQ(StoredBuffer().compare(0, 4, "hex:"), 0);
  ASSERT_TRUE(DecodePositionBuffer(StoredBuffer(), 512, &saved, &reason)) << reason;
  // 20 points were added and one was pushed out by the first fit, which leaves 19.
  ASSERT_EQ(saved.size(), 19u);
  EXPECT_TRUE(saved.front() == solver->GetPoints().front());
  EXPECT_TRUE(saved.back() == solver->GetPoints().back());
}

TEST_F(HexCORSolverTest, OneOutlierInGuidanceMovesTheFilteredErrorOnlyByTheFiltersShare) {
  auto solver = MakeGNSS();
  // Twenty is the smallest count that reaches Guidance: one point is lost to the sliding window,
  // and 19 is the first number above 18.
  Swing(*solver, 0, 20);
  ASSERT_EQ(solver->GetState(), CCORSolver::eGuidance);
  EXPECT_NEAR(solver->GetGuidanceRadiusTolerance(), 0.065, 1e-12);
  solver->AddPosition(Level(kCentre, kRadius, 200, 0.1), false);  // 0.1 m out, the tolerance is 0.065
  EXPECT_EQ(solver->GetState(), CCORSolver::eGuidance);
  EXPECT_NEAR(solver->GetRadiusError(), 0.1, 1e-9);
  // The raw error of 0.1 is above the tolerance, but the state follows the filtered error, to
  // which a single outlier adds less than a tenth of its size.
  EXPECT_LT(solver->GetFilteredRadiusError(), 0.01);
  Swing(*solver, 210, 3);
  EXPECT_EQ(solver->GetState(), CCORSolver::eGuidance);
  // A lasting offset does reach the tolerance.
  for (int i = 0; i < 100 && solver->GetState() == CCORSolver::eGuidance; ++i)
    solver->AddPosition(Level(kCentre, kRadius, 240, 0.1), false);
  EXPECT_EQ(solver->GetState(), CCORSolver::eNoGuidance);
  EXPECT_TRUE(solver->GetPoints().empty());
  EXPECT_DOUBLE_EQ(Progress().back(), 0.0);
}

TEST_F(HexCORSolverTest, MostlyBadGNSSEpochsOutsideGuidanceResetAStartedSwing) {
  auto solver = MakeGNSS();
  Swing(*solver, 0, 3);
  // 11 epochs in the window: 5 bad ones leave the swing alone ...
  for (int i = 0; i < 6; ++i) solver->AddPosition(Level(kCentre, kRadius, 20), false);
  // The window now holds the last 11 of 14 flags, 6 good and 5 bad, so the median is still good.
  for (int i = 0; i < 5; ++i) solver->AddPosition(Level(kCentre, kRadius, 90), true);
  // The six repeated positions at 20 degrees were not stored either, as they lie no distance from
  // the last point.
  EXPECT_EQ(solver->GetPoints().size(), 3u);  // and a bad position is never added
  // ... the 6th (dropping a good one out of the window) resets it.
  solver->AddPosition(Level(kCentre, kRadius, 90), true);
  EXPECT_TRUE(solver->GetPoints().empty());

  // A window of only two flags: one bad is enough.
  auto fresh = MakeGNSS();
  fresh->AddPosition(Level(kCentre, kRadius, 0), false);
  ASSERT_EQ(fresh->GetPoints().size(), 1u);
  fresh->AddPosition(Level(kCentre, kRadius, 30), true);
  EXPECT_TRUE(fresh->GetPoints().empty());
}

TEST_F(HexCORSolverTest, BadEpochsInGuidanceAreSkippedWithoutAReset) {
  auto solver = MakeGNSS();
  Swing(*solver, 0, 20);
  ASSERT_EQ(solver->GetState(), CCORSolver::eGuidance);
  // Eleven bad flags fill the whole window, so the gate does report bad and it is the Guidance
  // state that prevents the reset. The positions are 5 off the circle and would disturb the fit if
  // they were added.
  for (int i = 0; i < 11; ++i) solver->AddPosition(Level(kCentre, kRadius + 5, 300), true);
  EXPECT_EQ(solver->GetState(), CCORSolver::eGuidance);
  EXPECT_EQ(solver->GetPoints().size(), 19u);
}

TEST_F(HexCORSolverTest, ANewInstrumentStationOnlyResetsAndItsNextReadingStartsTheBuffer) {
  CQYJHexCORSolver solver;
  solver.SetMeasuredRadius(kRadius);
  // Builds a reading whose site minus relative vector gives back the station. The sensor sits 0.15
  // above the site, so storing the wrong one of the two would show in the last check.
  auto reading = [](const C3DCoord& station, const C3DCoord& site) {
    CQYJSensorData r;
    r.m_site = site;
    r.m_relative = site - station;
    r.m_sensor = site + C3DCoord{0, 0, 0.15};
    return r;
  };
  const C3DCoord a{100, 100, 10}, b{140, 90, 11};
  // The remembered station starts at 0, 0, 0: the first reading always resets.
  solver.AddTrackingReading(reading(a, Level(kCentre, kRadius, 0)), false);
  EXPECT_TRUE(solver.GetPoints().empty());
  solver.AddTrackingReading(reading(a, Level(kCentre, kRadius, 0)), false);
  solver.AddTrackingReading(reading(a, Level(kCentre, kRadius, 10)), false);
  solver.AddTrackingReading(reading(a, Level(kCentre, kRadius, 20)), true);  // bad: ignored
  EXPECT_EQ(solver.GetPoints().size(), 2u);
  RestartProgress();
  solver.AddTrackingReading(reading(b, Level(kCentre, kRadius, 30)), false);
  EXPECT_TRUE(solver.GetPoints().empty());
  // Exactly one fraction, the 0 of the reset: the reading that revealed the new station was not
  // added as a point.
  EXPECT_EQ(Progress(), std::vector<double>{0.0});
  EXPECT_TRUE(solver.GetStation() == b);
  solver.AddTrackingReading(reading(b, Level(kCentre, kRadius, 40)), false);
  ASSERT_EQ(solver.GetPoints().size(), 1u);
  EXPECT_TRUE(solver.GetPoints().front() == Level(kCentre, kRadius, 40));  // the site point, not the sensor
}

TEST_F(HexCORSolverTest, ASwingStreamReachesGuidanceOnTheTrueCentre) {
  const CSwing s = LoadSwings().at(5);
  auto solver = std::make_unique<CGPSHexCORSolver>();
  solver->SetMeasuredRadius(s.radius);
  solver->Reset();
  // 0 doubles as "not reached yet", so only the first epoch in Guidance is recorded.
  size_t guidanceAt = 0;
  for (size_t i = 0; i < s.epochs.size(); ++i) {
    solver->AddPosition(s.epochs[i], false);
    if (!guidanceAt && solver->GetState() == CCORSolver::eGuidance) guidanceAt = i;
  }
  EXPECT_GT(guidanceAt, 20u + 60u);  // not before a 90 degree swing
  EXPECT_EQ(solver->GetState(), CCORSolver::eGuidance);
  // The centre is compared in the horizontal plane only; its height is not checked here.
  EXPECT_LT(std::hypot(solver->GetCentre().x - s.centre.x, solver->GetCentre().y - s.centre.y), 0.02);
  EXPECT_LT(std::fabs(solver->GetFittedRadius() - s.radius), solver->GetSolutionRadiusTolerance());
}

// ---- Settings ----

TEST_F(HexCORSolverTest, TolerancesFollowTheAccuracyModes) {
  CMachineTestRegistry registry(25);
  struct Case {
    int mode;
    double solution, rotationDegrees;
  } cases[] = {
      {1, 0.04, 90},  // medium 0.05 m x 0.8, raised to 0.04
      {2, 0.08, 60},  // coarse 0.1 m x 0.8
      {0, 0.04, 90},  // fine 0.03 m x 0.8 = 0.024, raised
  };
  for (const Case& c : cases) {
    // The mode has to be set before the solver is built, because the constructor reads it.
    registry.SetByte(ESection::eGPS, regid::GPS::GPSAccuracyCurrentMode, c.mode);
    CGPSHexCORSolver solver;
    EXPECT_NEAR(solver.GetSolutionRadiusTolerance(), c.solution, 1e-12) << c.mode;
    // The converge and guidance tolerances are multiples of the solution tolerance after it was
    // raised to the minimum. In mode 0 this gives 0.4 and 0.065, not 0.24 and 0.039.
    EXPECT_NEAR(solver.GetConvergeRadiusTolerance(), 10 * c.solution, 1e-12) << c.mode;
    EXPECT_NEAR(solver.GetGuidanceRadiusTolerance(), 1.625 * c.solution, 1e-12) << c.mode;
    EXPECT_NEAR(solver.GetSolutionMinRotation(), c.rotationDegrees * kPi / 180, 1e-12) << c.mode;
  }
  // A mode that names no limit leaves only the absolute minimum.
  registry.SetByte(ESection::eGPS, regid::GPS::GPSAccuracyCurrentMode, 3);
  CGPSHexCORSolver unknownMode;
  EXPECT_NEAR(unknownMode.GetSolutionRadiusTolerance(), 0.04, 1e-12);
  EXPECT_NEAR(unknownMode.GetConvergeRadiusTolerance(), 0.4, 1e-12);
  EXPECT_NEAR(unknownMode.GetGuidanceRadiusTolerance(), 0.065, 1e-12);

  registry.SetByte(ESection::eQYJ, regid::QYJ::QYJAccuracyMode, 2);
  CQYJHexCORSolver station;
  // The total-station tolerance is used as stored, without the ratio and the minimum of the GNSS
  // solver.
  EXPECT_NEAR(station.GetSolutionRadiusTolerance(), 0.1, 1e-12);
  EXPECT_NEAR(station.GetSolutionMinRotation(), kPi / 3, 1e-12);
  // The store's values are read again at every reset.
  store::CKeyID<int> limit;
  ASSERT_TRUE(limit.Find(store::GetAppSettings(), "Machine.Hex.CircleFit.CORMaxPointCount"));
  const int before = limit.GetValue();
  SetStoreInt("Machine.Hex.CircleFit.CORMaxPointCount", 40);
  // The solver was built before the setting changed, so the new maximum can only have come in
  // through this reset.
  station.Reset();
  EXPECT_EQ(station.GetMaximumPointCount(), 40);
  limit.SetValue(before, nullptr);  // the store outlives the test
}

// ---- Saved buffer, log line, report and status fields ----

TEST_F(HexCORSolverTest, StateChangesWriteTheLogLine) {
  // Has to exist before the solver is made, as the first expected line is written by the reset in
  // MakeGNSS.
  CTraceCapture log;
  auto solver = MakeGNSS();
  EXPECT_EQ(log.Count("HEX CircleFit - State = NoGuidance BufferSize = 0 RMSError = NULL CircleFit.Radius = NULL "
                      "CircleError = NULL Rotation = NULL COR = NULL"),
            1u);
  // The eighth point brings the change to Converging. The window then holds 10 to 70 degrees,
  // which explains the 7 points and the rotation of 60.
  Swing(*solver, 0, 8);
  EXPECT_EQ(log.Count("HEX CircleFit - State = Converging BufferSize = 7 RMSError = 0.00000 CircleFit.Radius = "
                      "4.00000 CircleError = 0.00000 Rotation = 60.00000 COR = x=500.000, y=800.000, z=30.000"),
            1u);
}

TEST_F(HexCORSolverTest, TheReportListsTheParametersTheFitAndTheBuffer) {
  auto solver = MakeGNSS();
  // Two points are too few for a fit, so the fit values read NULL. The second point lies at 10
  // degrees: 500 + 4 cos 10 = 503.939 and 800 + 4 sin 10 = 800.695.
  Swing(*solver, 0, 2);
  const std::string expected =
      "------------------------------------\r\n"
      "|  HEX Circle Fit Parameters       |\r\n"
      "------------------------------------\r\n"
      "\r\n\r\n"
      "m_AddPointThreshold = 0.25000\r\n"
      "m_ConvergeRadiusTolerance = 0.40000\r\n"
      "m_SolutionRadiusTolerance = 0.04000\r\n"
      "m_GuidanceRadiusTolerance = 0.06500\r\n"
      "m_ConvergeMinPointCount = 7\r\n"
      "m_SolutionMinPointCount = 18\r\n"
      "m_SolutionMinRotation = 90.00000\r\n"
      "m_MeasuredRadius = 4.00000\r\n"
      "\r\n\r\n"
      "------------------------------------\r\n"
      "|  HEX Circle Fit Data             |\r\n"
      "------------------------------------\r\n"
      "\r\n\r\n"
      "m_State = NoGuidance\r\n"
      "m_PositionBuffer.size() = 2\r\n"
      "m_RMSError = NULL\r\n"
      "m_CircleFit.m_Radius = NULL\r\n"
      "m_CircleError = NULL\r\n"
      "m_Rotation = NULL\r\n"
      "m_COR = NULL\r\n"
      "\r\n\r\n"
      "m_PositionBuffer content follows...\r\n"
      "x=504.000, y=800.000, z=30.000\r\n"
      "x=503.939, y=800.695, z=30.000\r\n";
  EXPECT_EQ(solver->BuildReport(), expected);
}

float FloatAt(const uint8_t* data) {
  // The top byte is widened before the shift because as an int it would overflow from 0x80
  // upwards, which happens with negative floats.
  uint32_t bits = data[0] | data[1] << 8 | data[2] << 16 | static_cast<uint32_t>(data[3]) << 24;
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}
double DoubleAt(const uint8_t* data) {
  uint64_t bits = 0;
  // Without the cast the shift would be done in int, which is too narrow for the upper bytes.
  for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(data[i]) << (8 * i);
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

TEST_F(HexCORSolverTest, TheStatusFieldsCarryTheFitLittleEndian) {
  auto solver = MakeGNSS();
  CJ1939Message empty;
  solver->AppendStatus(empty);
  // 1 + 2 + 6 x 4 + 3 x 8 bytes: the length is the same without a centre, because missing values
  // are written as zeros.
  ASSERT_EQ(empty.GetLength(), 51u);
  for (uint32_t i = 0; i < 51; ++i) EXPECT_EQ(empty.GetData()[i], 0) << i;  // absent values are 0

  Swing(*solver, 0, 20);
  // The last position is 0.5 higher and 0.1 farther out than the swing, so the height and radius
  // fields have something other than zero to carry.
  solver->AddPosition(Level(kCentre + C3DCoord{0, 0, 0.5}, kRadius, 200, 0.1), false);
  ASSERT_EQ(solver->GetState(), CCORSolver::eGuidance);
  CJ1939Message message;
  solver->AppendStatus(message);
  ASSERT_EQ(message.GetLength(), 51u);
  const uint8_t* d = message.GetData();
  EXPECT_EQ(d[0], 2);               // state
  // 19 points when Guidance began, plus the one added after it.
  EXPECT_EQ(d[1] | d[2] << 8, 20);  // buffer size
  EXPECT_FLOAT_EQ(FloatAt(d + 3), static_cast<float>(solver->GetRadiusError()));
  EXPECT_FLOAT_EQ(FloatAt(d + 7), static_cast<float>(solver->GetFilteredRadiusError()));
  const C3DCoord cor = solver->GetCentre(), last = solver->GetLastPosition();
  EXPECT_FLOAT_EQ(FloatAt(d + 11), static_cast<float>(std::fabs(cor.z - last.z)));
  EXPECT_FLOAT_EQ(FloatAt(d + 15), static_cast<float>(std::fabs(std::hypot(cor.x - last.x, cor.y - last.y) - 4.0)));
  EXPECT_FLOAT_EQ(FloatAt(d + 19), static_cast<float>(solver->GetCoverage()));
  EXPECT_FLOAT_EQ(FloatAt(d + 23), static_cast<float>(solver->GetResidual()));
  // The three doubles start behind 1 + 2 + 24 bytes and end at byte 51.
  EXPECT_DOUBLE_EQ(DoubleAt(d + 27), cor.x);
  EXPECT_DOUBLE_EQ(DoubleAt(d + 35), cor.y);
  EXPECT_DOUBLE_EQ(DoubleAt(d + 43), cor.z);

  // A field that would pass the transport limit is left out whole.
  CJ1939Message full;
  // 1780 bytes leave room for 5. State and count take 3 of them and bring the length to 1783; a
  // float would make it 1787, so that field and the larger ones after it are dropped.
  std::vector<uint8_t> filler(1785 - 5, 0xAA);
  full.Append(filler.data(), static_cast<uint32_t>(filler.size()));
  solver->AppendStatus(full);
  EXPECT_EQ(full.GetLength(), 1785u - 5 + 1 + 2);
}

}  // namespace
