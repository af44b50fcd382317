/*
 * Drives C3x3OrientationKalmanFilter through Reset, Update and UpdateWithAngle and checks its
 * state (angle, rate, gyro bias) and its covariance. Two tests lean on reference tables, one step
 * by step and one through the statistics of many random runs. The others are small cases that can
 * be worked by hand: wrapped or reversed angles, absent or zero variances, and a state that is no
 * longer finite. One test covers the matrix helpers alone. Angles are radians, and kNoValue marks
 * an absent number.
 */
#include "Kavren/kerb/OrientationKalmanFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/ReferenceTable.h"
#include "SharedLib/testing/TraceCapture.h"

namespace {

constexpr double kDegree = kPi / 180.0;

// testdata/kerb/kalman.csv is made with numpy by tools/make_kerb_references.py.
TEST(OrientationKalmanFilter, StateAndCovarianceMatchTheNumpyFilter) {
  // Row 0 holds the four constructor arguments; each later row is one call. Its 17 values are the
  // call's arguments (0 to 3), the expected state (4 to 6), the covariance row by row (7 to 15)
  // and the returned angle (16), which is compared for angle rows only.
  const std::vector<CReferenceRow> rows = ReadReferenceTable("kerb/kalman.csv");
  ASSERT_GT(rows.size(), 40u);
  ASSERT_EQ(rows[0].strKind, "filter");
  const std::vector<double>& q = rows[0].vecValues;
  C3x3OrientationKalmanFilter filter(q[0], q[1], q[2], q[3]);
  for (size_t i = 1; i < rows.size(); ++i) {
    const std::vector<double>& v = rows[i].vecValues;
    ASSERT_EQ(v.size(), 17u);
    double returned = kNoValue;
    if (rows[i].strKind == "reset") {
      filter.Reset(v[0], v[1], v[2], v[3]);
    } else if (rows[i].strKind == "update") {
      filter.Update(v[0], v[1], v[2], v[3]);
    } else {
      returned = filter.UpdateWithAngle(v[0], v[1], v[2], v[3]);
    }
    const std::string what = "line " + std::to_string(i + 1) + " (" + rows[i].strKind + ")";
    for (int r = 0; r < 3; ++r) EXPECT_NEAR(filter.GetState()(r, 0), v[4 + r], 1e-12) << what << " x" << r;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(filter.GetCovariance()(r, c), v[7 + 3 * r + c], 1e-12) << what;
    if (rows[i].strKind == "angle") {
      EXPECT_NEAR(returned, v[16], 1e-12) << what;
      EXPECT_GE(returned, 0) << what;
      EXPECT_LT(returned, kTwoPi) << what;
    }
  }
}

// The error squared, weighted by the inverse covariance, so P must be invertible. With P = diag(4,
// 1, 1) and e = (2, 0, 0) the determinant is 4, inv[0][0] is 1/4 and the result is 2 * 1/4 * 2 =
// 1: an error of one standard deviation.
double Nees(const double e[3], const CMatrix3x3& P) {
  // e' P^-1 e through the adjugate.
  const double a = P(0, 0), b = P(0, 1), c = P(0, 2), d = P(1, 0), f = P(1, 1), g = P(1, 2), h = P(2, 0), k = P(2, 1),
               l = P(2, 2);
  const double det = a * (f * l - g * k) - b * (d * l - g * h) + c * (d * k - f * h);
  const double inv[3][3] = {{(f * l - g * k) / det, (c * k - b * l) / det, (b * g - c * f) / det},
                            {(g * h - d * l) / det, (a * l - c * h) / det, (c * d - a * g) / det},
                            {(d * k - f * h) / det, (b * h - a * k) / det, (a * f - b * d) / det}};
  double sum = 0;
  for (int r = 0; r < 3; ++r)
    for (int col = 0; col < 3; ++col) sum += e[r] * inv[r][col] * e[col];
  return sum;
}

// A filter consistent with the truth it tracks: averaged over 100 runs, the normalised error
// squared lies in its chi-square 95 % band (testdata/kerb/nees.csv, scipy) at nearly every step.
TEST(OrientationKalmanFilter, NormalisedErrorOverManyRunsStaysInItsBand) {
  const std::vector<CReferenceRow> band = ReadReferenceTable("kerb/nees.csv");
  ASSERT_EQ(band.size(), 1u);
  const int runs = static_cast<int>(band[0].vecValues[0]);
  const double lower = band[0].vecValues[1], upper = band[0].vecValues[2];
  const double qAngle = 1e-6, qRate = 1e-5, qBias = 1e-8, rRate = 4e-4, rAngle = 1e-4, dt = 0.1;
  const int steps = 200;
  std::vector<double> sum(steps, 0.0);
  // The fixed seed repeats the same runs, but the order of the draws below is part of the
  // sequence: moving one changes the later samples.
  std::mt19937_64 random(30134);
  std::normal_distribution<double> unit(0.0, 1.0);
  for (int run = 0; run < runs; ++run) {
    C3x3OrientationKalmanFilter filter(qAngle, qRate, qBias, rRate);
    const double angleVariance0 = 1e-4, biasVariance0 = 1e-6;
    // The truth is scattered around the Reset values with the same variances that Reset is given,
    // so the filter's first covariance fits its real error.
    double truth[3] = {1.0 + std::sqrt(angleVariance0) * unit(random), 0.0,
                       0.01 + std::sqrt(biasVariance0) * unit(random)};
    filter.Reset(1.0, angleVariance0, 0.01, biasVariance0);
    for (int k = 0; k < steps; ++k) {
      // The angle advances with the old rate before the rate takes its own noise. The q values are
      // variances for one step, not one second, so dt does not scale them.
      truth[0] += dt * truth[1] + std::sqrt(qAngle) * unit(random);
      truth[1] += std::sqrt(qRate) * unit(random);
      truth[2] += std::sqrt(qBias) * unit(random);
      const double angle = truth[0] + std::sqrt(rAngle) * unit(random);
      const double gyro = truth[1] + truth[2] + std::sqrt(rRate) * unit(random);
      filter.Update(angle, rAngle, gyro, dt);
      const double e[3] = {truth[0] - filter.GetState()(0, 0), truth[1] - filter.GetState()(1, 0),
                           truth[2] - filter.GetState()(2, 0)};
      sum[k] += Nees(e, filter.GetCovariance());
    }
  }
  int inside = 0;
  // Each comparison adds 0 or 1. At least 180 of the 200 steps must lie inside; a 95 % band would
  // give about 190, which leaves room for scatter between correlated steps.
  for (int k = 0; k < steps; ++k) inside += sum[k] / runs >= lower && sum[k] / runs <= upper;
  EXPECT_GE(inside, steps * 90 / 100) << "steps inside [" << lower << ", " << upper << "]";
}

TEST(OrientationKalmanFilter, MeasurementsAreBroughtToTheEstimatesTurn) {
  C3x3OrientationKalmanFilter filter(1e-6, 1e-5, 1e-8, 1e-4);
  // Estimate 350 degrees, measurement 10: the estimate moves to -10, so the angle grows.
  filter.Reset(350 * kDegree, 1e-2, 0.0, 1e-6);
  // The gain is about 0.01 / 0.0101 = 0.99, so -10 plus 0.99 * 20 lands near 9.8. Without the
  // change of turn the innovation would be -340 and the result near 13.4, beyond the upper bound.
  const double angle = filter.UpdateWithAngle(10 * kDegree, 1e-4, 0.0, 0.1);
  EXPECT_GT(angle, 5 * kDegree);
  EXPECT_LT(angle, 10 * kDegree);
  EXPECT_NEAR(filter.GetLastData()->m_dMeasuredAngle, 10 * kDegree, 1e-12);
  EXPECT_NEAR(filter.GetLastData()->m_dAngle, angle, 1e-12);
}

TEST(OrientationKalmanFilter, AStreamOfBackwardMeasurementsMeansReverse) {
  C3x3OrientationKalmanFilter filter(1e-6, 1e-5, 1e-8, 1e-4);
  filter.Reset(0.0, 1e-2, 0.0, 1e-6);
  EXPECT_FALSE(filter.IsReversed());
  filter.UpdateWithAngle(150 * kDegree, 1e-2, 0.0, 0.1);
  // Used as 330 degrees: the innovation is -30, not +150.
  EXPECT_NEAR(filter.GetLastData()->m_dMeasuredAngle, 330 * kDegree, 1e-12);
  // Equal variances give a gain near 0.5, so the innovation of -30 moves the estimate to about
  // -15, reported as 345.
  EXPECT_GT(filter.GetAngle(), 300 * kDegree);
  // The test does not fix how many backward measurements it takes, only that 21 in a row are
  // enough and that Reset forgets them.
  for (int i = 0; i < 20; ++i) filter.UpdateWithAngle(150 * kDegree, 1e-2, 0.0, 0.1);
  EXPECT_TRUE(filter.IsReversed());
  filter.Reset(0.0, 1e-2, 0.0, 1e-6);
  EXPECT_FALSE(filter.IsReversed());
}

TEST(OrientationKalmanFilter, AnAngleBeyondFiveHalfTurnsIsLoggedAndStillUsed) {
  CTraceCapture trace;
  C3x3OrientationKalmanFilter filter(1e-6, 1e-5, 1e-8, 1e-4);
  filter.Reset(0.0, 1e-2, 0.0, 1e-6);
  // 20 rad is 1145.9 degrees, past five half turns (900), and the trace gives degrees. Less three
  // full turns it is 1.15 rad, so using it moves the estimate off 0.
  const double angle = filter.UpdateWithAngle(20.0, 1e-2, 0.0, 0.1);
  EXPECT_EQ(trace.Count("ERROR - Invalid data recieved in the COrientationKalmanFilterBase. YawMeasured = "
                        "1145.91559026165, Yaw = 0"),
            1u);
  EXPECT_NE(angle, kNoValue);
  EXPECT_NE(filter.GetState()(0, 0), 0.0);
}

TEST(OrientationMatrix, AbsentElementsAndTheSmallestInvertibleDeterminant) {
  CMatrix2x3 a = CMatrix2x3::Zero();
  a(0, 0) = 1;
  a(0, 1) = kNoValue;
  a(1, 2) = 2;
  CMatrix3x2 b = CMatrix3x2::Zero();
  b(0, 0) = 3;
  b(2, 1) = 4;
  // The sum for (0, 0) meets kNoValue * 0: an absent factor wins even against a zero. The one for
  // (1, 1) is 2 * 4.
  const CMatrix2x2 product = a * b;
  EXPECT_EQ(product(0, 0), kNoValue) << "one absent factor in the sum";
  EXPECT_EQ(product(1, 1), 8.0);
  EXPECT_EQ((a + a)(0, 1), kNoValue);
  EXPECT_EQ((a - a)(1, 2), 0.0);

  CMatrix2x2 m = CMatrix2x2::Identity(), inverse = CMatrix2x2::Zero();
  m(0, 0) = 4e-43;  // determinant below 5e-43
  // A refused matrix leaves *inverse alone, so the zero set above is still there.
  EXPECT_FALSE(InvertMatrix2x2(m, &inverse));
  EXPECT_EQ(inverse(0, 0), 0.0);
  m(0, 0) = 2;
  m(0, 1) = 1;
  ASSERT_TRUE(InvertMatrix2x2(m, &inverse));
  const CMatrix2x2 identity = m * inverse;
  EXPECT_DOUBLE_EQ(identity(0, 0), 1.0);
  EXPECT_DOUBLE_EQ(identity(0, 1), 0.0);
  CVector2 v;
  v(0, 0) = 1;
  v(1, 0) = 0;
  const CVector2 turned = Rotate2(kPi / 2, v);
  EXPECT_NEAR(turned(0, 0), 0.0, 1e-15);
  EXPECT_NEAR(turned(1, 0), 1.0, 1e-15);
  EXPECT_EQ(Rotate2(kNoValue, v)(0, 0), kNoValue);
}

TEST(OrientationKalmanFilter, ResetRecordAndUnknownBias) {
  CPublishedMessages<COrientationFilterData> published;
  C3x3OrientationKalmanFilter filter(1e-6, 1e-5, 1e-8, 1e-4);
  // The message collector exists before Reset, so it catches the record. An absent bias starts at
  // 0 with a default variance, while the record still shows it as absent.
  filter.Reset(1.5, 0.0, kNoValue, kNoValue);
  ASSERT_EQ(published.Count(), 1u);
  EXPECT_EQ(published.WaitFor(1), filter.GetLastData());
  EXPECT_NEAR(filter.GetCovariance()(2, 2), 0.0304617419786709, 1e-15);
  EXPECT_EQ(filter.GetState()(2, 0), 0.0);
  const COrientationFilterData& reset = *filter.GetLastData();
  EXPECT_EQ(reset.m_dAngle, 1.5);
  EXPECT_EQ(reset.m_dBias, kNoValue);
  EXPECT_EQ(reset.m_dMeasuredAngle, 0.0);
  EXPECT_EQ(reset.m_dRate, 0.0);
  EXPECT_EQ(reset.m_dP00, 0.0);
  EXPECT_EQ(reset.m_dP11, 0.0);
}

// Without an angle (absent, or the fallback's variance 0) the gyro still corrects rate and bias,
// and the angle's variance keeps growing instead of collapsing to the prediction.
TEST(OrientationKalmanFilter, NoAngleMeasurementMakesTheAngleNoMoreCertain) {
  for (double variance : {0.0, -1.0, 1e-4}) {
    for (double angle : {kNoValue, std::nan("")}) {
      if (variance == 1e-4 && angle == kNoValue) continue;
      C3x3OrientationKalmanFilter filter(1e-6, 1e-5, 1e-8, 1e-4);
      filter.Reset(1.0, 1e-4, 0.0, 1e-6);
      filter.Update(1.0, 1e-4, 0.0, 0.1);
      const double before = filter.GetCovariance()(0, 0);
      filter.Update(angle, variance, 0.05, 0.1);
      EXPECT_GT(filter.GetCovariance()(0, 0), before) << variance;
      // The gyro reads 0.05 against a predicted rate plus bias of 0, so their sum must rise even
      // without an angle.
      EXPECT_GT(filter.GetState()(1, 0) + filter.GetState()(2, 0), 0.0) << variance;
      EXPECT_TRUE(filter.IsValid());
    }
  }
  // A measured angle with variance 0 is left out too.
  C3x3OrientationKalmanFilter filter(1e-6, 1e-5, 1e-8, 1e-4);
  filter.Reset(1.0, 1e-4, 0.0, 1e-6);
  filter.UpdateWithAngle(1.2, 0.0, 0.0, 0.1);
  // Taken as exact, the measurement would have pulled the angle to 1.2.
  EXPECT_NEAR(filter.GetAngle(), 1.0, 1e-9);
}

// A gyro variance of 0 says the gyro reading is exact: rate plus bias take it whole, shared in the
// ratio of their variances.
TEST(OrientationKalmanFilter, AGyroVarianceOfZeroTrustsTheGyroFully) {
  C3x3OrientationKalmanFilter filter(1e-6, 1e-5, 1e-8, 0.0);
  filter.Reset(1.0, 1e-4, 0.0, 1e-6);
  filter.Update(1.0, 1e-4, 0.02, 0.1);
  // Before the gyro is used, the rate's variance is 1e-5 (one step's noise) and the bias's is
  // 1.01e-6. The rate therefore takes about 0.01817 of the 0.02 and the bias 0.00183.
  EXPECT_NEAR(filter.GetState()(1, 0), 0.02 * 1e-5 / (1e-5 + 1e-6 + 1e-8), 1e-9);
  EXPECT_NEAR(filter.GetState()(2, 0), 0.02 * (1e-6 + 1e-8) / (1e-5 + 1e-6 + 1e-8), 1e-9);
  EXPECT_TRUE(filter.IsValid());
}

TEST(OrientationKalmanFilter, ANonFiniteStateResetsTheFilterAndStopsItsOutput) {
  CTraceCapture trace;
  CPublishedMessages<COrientationFilterData> published;
  C3x3OrientationKalmanFilter filter(1e-6, 1e-5, 1e-8, 1e-4);
  filter.Reset(1.0, 1e-4, 0.0, 1e-6);
  filter.Update(1.0, 1e-4, std::numeric_limits<double>::infinity(), 0.1);  // not usable: left out
  EXPECT_TRUE(filter.IsValid());
  ASSERT_EQ(published.Count(), 2u);
  // A NaN time step spoils the prediction itself, which leaving out a measurement cannot mend, so
  // the filter zeroes its state and gives no angle until the next Reset.
  filter.Update(1.0, 1e-4, 0.0, std::nan(""));
  EXPECT_FALSE(filter.IsValid());
  EXPECT_EQ(published.Count(), 2u) << "no record of a state that is not finite";
  EXPECT_EQ(trace.Count("Orientation Kalman filter state is not finite"), 1u);
  EXPECT_EQ(filter.GetAngle(), kNoValue);
  EXPECT_EQ(filter.UpdateWithAngle(1.0, 1e-4, 0.0, 0.1), kNoValue);
  EXPECT_EQ(filter.GetState()(0, 0), 0.0);
  filter.Reset(2.0, 1e-4, 0.0, 1e-6);
  EXPECT_TRUE(filter.IsValid());
  EXPECT_NEAR(filter.UpdateWithAngle(2.0, 1e-4, 0.0, 0.1), 2.0, 1e-9);
}

}  // namespace
