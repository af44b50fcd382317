#include "Kavren/kerb/TrackHeadingEstimator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "SharedLib/testing/ReferenceTable.h"

namespace {

constexpr double kDegree = kPi / 180.0;

// Cutoff 1 Hz, minimum speed 0.01, maximum step 0.4 m, the target 1 m right of and 2 m behind the
// followed point.
CTrackHeadingEstimator MakeEstimator() { return CTrackHeadingEstimator(1.0, 0.01, 0.4, 1.0, -2.0); }

// testdata/kerb/track.csv: a track that runs straight, curves right and left, jumps once and
// stops, through the numpy estimator of tools/make_kerb_references.py.
TEST(TrackHeadingEstimator, MatchesTheNumpyEstimatorAlongACurvingTrack) {
  const std::vector<CReferenceRow> rows = ReadReferenceTable("kerb/track.csv");
  ASSERT_GT(rows.size(), 40u);
  ASSERT_EQ(rows[0].strKind, "estimator");
  const std::vector<double>& c = rows[0].vecValues;
  CTrackHeadingEstimator estimator(c[0], c[1], c[2], c[3], c[4]);
  int headings = 0, corrected = 0;
  for (size_t i = 1; i < rows.size(); ++i) {
    const std::vector<double>& v = rows[i].vecValues;
    const std::string what = "line " + std::to_string(i + 1);
    if (rows[i].strKind == "reset") {
      estimator.Reset(v[0]);
      continue;
    }
    ASSERT_EQ(v.size(), 10u);
    const double heading = estimator.Estimate(v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
    if (v[7] == kNoValue) {
      EXPECT_EQ(heading, kNoValue) << what;
    } else {
      EXPECT_NEAR(heading, v[7], 1e-12) << what;
      ++headings;
      corrected += v[9] != 0;
    }
    EXPECT_NEAR(estimator.GetSpeed(), v[8], 1e-12) << what;
    EXPECT_NEAR(estimator.GetCurvatureCorrection(), v[9], 1e-12) << what;
  }
  EXPECT_GT(headings, 20);
  EXPECT_GT(corrected, 10);
}

TEST(TrackHeadingEstimator, AStraightTrackGivesItsAzimuthOnceTheMachineMoves) {
  for (double azimuth : {0.0, 30 * kDegree, 135 * kDegree, 260 * kDegree}) {
    CTrackHeadingEstimator estimator = MakeEstimator();
    estimator.Reset(azimuth);
    const double step = 0.1;  // 1 m/s at 10 Hz
    double heading = kNoValue;
    for (int i = 0; i < 30; ++i) {
      heading = estimator.Estimate(10 + i * step * std::sin(azimuth), 20 + i * step * std::cos(azimuth), 0.1, azimuth,
                                   0.0, 1.5, 1.0);
      if (i == 0) {
        EXPECT_EQ(heading, kNoValue) << "the first position after a reset only starts the path";
      }
    }
    EXPECT_NEAR(std::remainder(heading - azimuth, kTwoPi), 0, 1e-9) << azimuth;
    EXPECT_EQ(estimator.GetCurvatureCorrection(), 0.0);
    EXPECT_NEAR(estimator.GetSpeed(), 1.0, 0.01);
  }
}

TEST(TrackHeadingEstimator, ACurvedTrackIsCorrectedTowardsTheFollowedPoint) {
  // A right-hand curve of radius 20 m, 1 m/s.
  const double radius = 20.0, curvature = 1.0 / radius, speed = 1.0, dt = 0.1;
  CTrackHeadingEstimator estimator = MakeEstimator();
  estimator.Reset(0.0);
  double heading = kNoValue, azimuth = 0;
  for (int i = 0; i < 40; ++i) {
    const double angle = i * speed * dt / radius;  // turned so far
    const double x = radius - radius * std::cos(angle), y = radius * std::sin(angle);
    heading = estimator.Estimate(x, y, dt, angle, curvature, 1.5, speed);
    if (i > 0) {
      const double prevAngle = (i - 1) * speed * dt / radius;
      azimuth = std::atan2(x - (radius - radius * std::cos(prevAngle)), y - radius * std::sin(prevAngle));
    }
  }
  ASSERT_NE(heading, kNoValue);
  EXPECT_NE(estimator.GetCurvatureCorrection(), 0.0);
  EXPECT_TRUE(std::isfinite(estimator.GetCurvatureCorrection()));
  EXPECT_NEAR(heading, azimuth + estimator.GetCurvatureCorrection(), 1e-12);
  // The correction is small against the turn over the machine's length.
  EXPECT_LT(std::fabs(estimator.GetCurvatureCorrection()), 20 * kDegree);
}

TEST(TrackHeadingEstimator, ReversingGivesTheStepsOwnAzimuth) {
  // Backing north-to-south with the heading still north: the step points south.
  CTrackHeadingEstimator estimator = MakeEstimator();
  estimator.Reset(0.0);
  double heading = kNoValue;
  for (int i = 0; i < 30; ++i) heading = estimator.Estimate(0, 50 - i * 0.1, 0.1, 0.0, 0.0, 1.5, 1.0);
  EXPECT_NEAR(std::fabs(heading), kPi, 1e-9);
}

TEST(TrackHeadingEstimator, NoHeadingWithoutAUsableStep) {
  // A step longer than the maximum distance: none, and the new position starts the path.
  CTrackHeadingEstimator estimator = MakeEstimator();
  estimator.Reset(0.0);
  estimator.Estimate(0, 0, 0.1, 0.0, 0.0, 1.5, 1.0);
  EXPECT_EQ(estimator.Estimate(0, 0.5, 0.1, 0.0, 0.0, 1.5, 1.0), kNoValue);
  estimator.Estimate(0, 0.8, 0.1, 0.0, 0.0, 1.5, 1.0);
  EXPECT_GT(estimator.GetSpeed(), 0.0) << "0.3 m from the last position is a sample";

  // Standing still: too slow.
  CTrackHeadingEstimator still = MakeEstimator();
  still.Reset(0.0);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(still.Estimate(5, 5, 0.1, 0.0, 0.0, 1.5, 1.0), kNoValue);

  // A step over no time gives no velocity.
  CTrackHeadingEstimator instant = MakeEstimator();
  instant.Reset(0.0);
  instant.Estimate(0, 0, 0.1, 0.0, 0.0, 1.5, 1.0);
  EXPECT_EQ(instant.Estimate(0, 0.1, 0.0, 0.0, 0.0, 1.5, 1.0), kNoValue);
  EXPECT_EQ(instant.GetSpeed(), 0.0);

  // A step longer than the diameter of the path's circle has no corrected heading.
  CTrackHeadingEstimator tight = MakeEstimator();
  tight.Reset(0.0);
  for (int i = 0; i < 20; ++i) tight.Estimate(0, i * 0.1, 0.1, 0.0, 0.0, 1.5, 1.0);
  EXPECT_EQ(tight.Estimate(0, 2.0, 0.1, 0.0, 5.0, 1.5, 30.0), kNoValue);
}

TEST(TrackHeadingEstimator, ANewEstimatorStartsItsPathAtTheOrigin) {
  CTrackHeadingEstimator estimator = MakeEstimator();
  estimator.Estimate(0.1, 0.2, 0.1, 0.0, 0.0, 1.5, 1.0);
  EXPECT_GT(estimator.GetSpeed(), 0.0);
}

}  // namespace
