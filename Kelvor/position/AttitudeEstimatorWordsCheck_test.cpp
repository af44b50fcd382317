// The orientation estimator's positions that are not marked accurate: the spacing they need and
// the low-accuracy index that follows them through the buffer.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Kelvor/position/AttitudeEstimator.h"

namespace {

constexpr double kNo = 1e308;

struct OrientationFixture {
  explicit OrientationFixture(int maximumCount = 10, int allowedConflicts = 2) {
    CAttitudeEstimatorSettings settings;
    settings.m_nMaximumCount = maximumCount;
    settings.m_dIntervalLength = 1.0;
    settings.m_dLowAccuracyIntervalLength = 2.0;
    settings.m_dMaximumIntervalLength = 20.0;
    COrientationEstimatorOptions options;
    options.m_bEnabled = true;
    options.m_bHas3DSensor = true;
    options.m_bOneReceiverOrTotalStation = true;
    options.m_nAllowedConflicts = allowedConflicts;
    options.m_publish = [this](unsigned event) { events.push_back(event); };
    estimator = std::make_unique<COrientationEstimator>(settings, std::move(options));
    events.clear();
  }
  void Add(double x, double y, double z = 0, double rotation = kNo, bool accurate = true) {
    estimator->AddPosition({x, y, z}, kNo, kNo, rotation, accurate);
  }
  size_t Count() const { return estimator->GetBuffer().size(); }
  std::vector<unsigned> events;
  std::unique_ptr<COrientationEstimator> estimator;
};

TEST(AttitudeEstimatorWordsCheck, LowAccuracyPositionsNeedTheLowAccuracySpacing) {
  OrientationFixture f;
  f.Add(0, 0);
  f.Add(0, 1.5, 0, kNo, false);  // 1.5 m is enough when accurate, not for the 2 m low-accuracy spacing
  EXPECT_EQ(f.Count(), 1u);
  f.Add(0, 2.1, 0, kNo, false);
  EXPECT_EQ(f.Count(), 2u);
  EXPECT_EQ(f.estimator->GetLowAccuracyIndex(), 2);
  f.Add(0, 3.2);  // accurate: the interval length alone
  EXPECT_EQ(f.Count(), 3u);
}

TEST(AttitudeEstimatorWordsCheck, MaximumCountDropsTheOldestAndMovesTheLowAccuracyIndex) {
  OrientationFixture f(3);
  f.Add(0, 0);
  f.Add(0, 2.5, 0, kNo, false);
  EXPECT_EQ(f.estimator->GetLowAccuracyIndex(), 2);
  f.Add(0, 4.0);
  f.Add(0, 5.5);
  EXPECT_EQ(f.Count(), 3u);
  EXPECT_EQ(f.estimator->GetBuffer().front().y, 2.5);
  EXPECT_EQ(f.estimator->GetLowAccuracyIndex(), 1);
}

}  // namespace
