// The 2D state estimators inside a real engine: samples published on the sensor data hub start
// the cycles, and a recording application data calculator keeps each cycle's estimates.

#include "gnc/SE_2D_System.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "gnc/MachineDescription.h"
#include "gnc/testing/PipelineHarness.h"

namespace GNC {
namespace {

using testing::PublishAngle;
using testing::PublishDeviation;

// Each case feeds evenly spaced times and checks the period after the last one. The rate is
// rounded to a multiple of 5 Hz first: 9.7 Hz becomes 10 Hz and 0.1 s, while 2 Hz becomes 0 Hz,
// which has no period, so the default 0.1 s stands. The 15 samples at 40 Hz span only 14 / 40 =
// 0.35 s, too short to replace the default.
TEST(SampleRateEstimatorTest, PeriodsFromRates) {
  struct CCase {
    const char* m_szName;
    double m_dRate;  // Hz
    int m_nSamples;
    double m_dPeriod;
  } const cases[] = {
      {"9.7 Hz rounds to 10 Hz", 9.7, 30, 0.1},
      {"19 Hz rounds to 20 Hz", 19.0, 60, 0.05},
      {"twenty samples 0.05 s apart", 20.0, 20, 0.05},
      {"2 Hz rounds to 0 Hz: the default", 2.0, 10, 0.1},
      {"less than half a window: the default", 40.0, 15, 0.1},
      {"a single sample: the default", 40.0, 1, 0.1},
  };
  for (const CCase& c : cases) {
    CSampleRateEstimator rate;
    double period = 0.0;
    for (int i = 0; i < c.m_nSamples; ++i) period = rate.AddSampleTime(10.0 + i / c.m_dRate);
    EXPECT_DOUBLE_EQ(period, c.m_dPeriod) << c.m_szName;
    EXPECT_DOUBLE_EQ(rate.GetSamplePeriod(), c.m_dPeriod) << c.m_szName;
  }
}

// Twenty good samples settle the period at 0.05 s, and a bad time must hand it back unchanged. The
// infinity follows the NaN, so it also shows that the NaN left nothing behind.
TEST(SampleRateEstimatorTest, NonFiniteTimesAreNotKept) {
  CSampleRateEstimator rate;
  for (int i = 0; i < 20; ++i) rate.AddSampleTime(10.0 + i * 0.05);
  EXPECT_DOUBLE_EQ(rate.AddSampleTime(std::numeric_limits<double>::quiet_NaN()), 0.05);
  EXPECT_DOUBLE_EQ(rate.AddSampleTime(std::numeric_limits<double>::infinity()), 0.05);
}

// Gives each test its own engine around the estimator it picks. Tests call Build first, then
// publish samples by identifier; each cycle adds one entry to m_vecCycles, so its size counts the
// cycles run.
class StateEstimatorTest : public ::testing::Test {
 protected:
  using SEMaker = std::function<std::unique_ptr<CStateEstimatorBase>(CEngine*)>;
  void Build(SEMaker make) {
    m_pEngine = std::make_unique<CEngine>(0.1, 50.0, m_pTime, nullptr);
    testing::CFunctionDefinition definition([this, make](CEngine& engine, CPipeline& p) {
      p.m_pSE = make(&engine);
      p.m_pEstimates = std::make_shared<CEstimates2D>(2);
      p.m_pEstimates3D = std::make_shared<CEstimates3D>();
      p.m_pADC = std::make_unique<testing::CRecordingADC>(&engine, &m_vecCycles);
      return true;
    });
    ASSERT_TRUE(m_pEngine->Initialise(definition, {}));
  }
  // The vector must not be empty here, so the tests assert its size before they call this.
  const CEstimates2D& Last() const { return m_vecCycles.back(); }

  std::shared_ptr<testing::CTestTime> m_pTime = std::make_shared<testing::CTestTime>();
  std::unique_ptr<CEngine> m_pEngine;
  std::vector<CEstimates2D> m_vecCycles;
  const int m_nA = NextIdentifier();
  const int m_nB = NextIdentifier();
  const int m_nC = NextIdentifier();
  const int m_nD = NextIdentifier();
};

TEST_F(StateEstimatorTest, MatchedPairsRunOneCycleEach) {
  Build([this](CEngine* e) { return std::make_unique<CSE_LiftLift_LiftTilt_Matched>(e, m_nA, m_nB, 2.0, -1.0); });
  PublishDeviation(m_nA, 1.00, 0.10);
  EXPECT_EQ(m_vecCycles.size(), 0u) << "no right sample yet";
  PublishDeviation(m_nB, 1.02, 0.30);
  ASSERT_EQ(m_vecCycles.size(), 1u) << "the second sample of the pair runs the cycle";
  // The tilt is the rise over the spacing, atan((0.30 - 0.10) / 2.0) = atan(0.1), and the lift of
  // 0.20 lies midway between the two samples. The pair takes the time of its later sample, 1.02.
  EXPECT_DOUBLE_EQ(Last().m_vecChannels[0].m_dValue, 0.20);
  EXPECT_DOUBLE_EQ(Last().m_vecChannels[1].m_dValue, std::atan(0.1));
  EXPECT_DOUBLE_EQ(Last().m_vecChannels[1].m_dMeasurementTime, 1.02);
  EXPECT_DOUBLE_EQ(Last().m_vecChannels[1].m_dMeasurementPeriod, 0.1);
  EXPECT_TRUE(Last().IsValid(0) && Last().IsValid(1));
  // Half of the 0.1 s period is 0.05 s. This sample is 0.08 s after the one at 1.02 and pairs with
  // nothing; the next, at 1.11, is 0.01 s after it and completes a pair.
  PublishDeviation(m_nA, 1.10, 0.10);
  EXPECT_EQ(m_vecCycles.size(), 1u) << "0.08 s from its partner is not below half a period";
  PublishDeviation(m_nB, 1.11, 0.30);
  EXPECT_EQ(m_vecCycles.size(), 2u);
}

// A spacing of zero would make the slope 0.20 / 0. The cycle still runs, but neither channel may
// become valid.
TEST_F(StateEstimatorTest, MatchedWithZeroSpacingEstimatesNothing) {
  Build([this](CEngine* e) { return std::make_unique<CSE_LiftLift_LiftTilt_Matched>(e, m_nA, m_nB, 0.0, 0.0); });
  PublishDeviation(m_nA, 1.00, 0.10);
  PublishDeviation(m_nB, 1.00, 0.30);
  ASSERT_EQ(m_vecCycles.size(), 1u);
  EXPECT_FALSE(Last().HasValidEstimate());
}

// Either side starts a cycle by itself. Channel 0, valid in the first cycle, must not be carried
// over into the second.
TEST_F(StateEstimatorTest, LiftLiftWritesTheSideThatArrivedLast) {
  Build([this](CEngine* e) { return std::make_unique<CSE_LiftLift_LiftLift>(e, m_nA, m_nB); });
  PublishDeviation(m_nA, 1.00, 0.10);
  ASSERT_EQ(m_vecCycles.size(), 1u);
  EXPECT_TRUE(Last().IsValid(0));
  EXPECT_FALSE(Last().IsValid(1));
  PublishDeviation(m_nB, 1.01, -0.20);
  ASSERT_EQ(m_vecCycles.size(), 2u);
  EXPECT_FALSE(Last().IsValid(0));
  EXPECT_DOUBLE_EQ(Last().m_vecChannels[1].m_dValue, -0.20);
}

// Bad samples still start their cycles here, so two records exist; what they must lack is a valid
// channel.
TEST_F(StateEstimatorTest, NonFiniteSamplesGiveNoEstimate) {
  Build([this](CEngine* e) { return std::make_unique<CSE_LiftTilt_LiftTilt>(e, m_nA, m_nB); });
  PublishDeviation(m_nA, 1.00, std::numeric_limits<double>::quiet_NaN());
  PublishAngle(m_nB, 1.01, std::numeric_limits<double>::infinity());
  ASSERT_EQ(m_vecCycles.size(), 2u);
  EXPECT_FALSE(m_vecCycles[0].HasValidEstimate());
  EXPECT_FALSE(m_vecCycles[1].HasValidEstimate());
}

TEST_F(StateEstimatorTest, LiftTiltConsumesEachSample) {
  Build([this](CEngine* e) { return std::make_unique<CSE_LiftTilt_LiftTilt>(e, m_nA, m_nB); });
  PublishDeviation(m_nA, 1.00, 0.05);
  ASSERT_EQ(m_vecCycles.size(), 1u);
  EXPECT_TRUE(Last().IsValid(0));
  EXPECT_FALSE(Last().IsValid(1)) << "no blade angle yet";
  PublishAngle(m_nB, 1.02, 0.01);
  ASSERT_EQ(m_vecCycles.size(), 2u);
  EXPECT_FALSE(Last().IsValid(0)) << "the lift sample counted once";
  EXPECT_DOUBLE_EQ(Last().m_vecChannels[1].m_dValue, 0.01);
  // No new sample precedes this cycle. Last() must now be a new record: the one before it has a
  // valid channel 1 and would fail the check.
  m_pEngine->RunCycle();
  EXPECT_FALSE(Last().HasValidEstimate()) << "a cycle started by anything else finds nothing new";
}

TEST_F(StateEstimatorTest, CrossSlopeNeedsFreshCompanionsForEveryCycle) {
  Build([this](CEngine* e) { return std::make_unique<CSE_CrossSlopeOnly_TiltOnly>(e, m_nA, m_nB, m_nC); });
  PublishAngle(m_nA, 1.00, 0.02);
  EXPECT_EQ(m_vecCycles.size(), 0u) << "companions missing";
  PublishAngle(m_nB, 1.05, 0.03);
  PublishAngle(m_nC, 0.80, 0.0);
  // The m_nC sample is now 0.30 s old, over the limit of 1.5 * 0.1 = 0.15 s.
  PublishAngle(m_nA, 1.10, 0.02);
  EXPECT_EQ(m_vecCycles.size(), 0u) << "the rotation is older than 1.5 periods";
  PublishAngle(m_nC, 1.08, 0.0);
  // Now m_nC is 0.12 s old. The m_nB sample of 1.05 still serves, because the refused attempt at
  // 1.10 did not use it up.
  PublishAngle(m_nA, 1.20, 0.02);
  ASSERT_EQ(m_vecCycles.size(), 1u);
  EXPECT_DOUBLE_EQ(Last().m_vecChannels[1].m_dValue, CSE_CrossSlopeOnly_TiltOnly::CrossSlopeTilt(0.02, 0.03, 0.0));
  EXPECT_DOUBLE_EQ(Last().m_vecChannels[1].m_dMeasurementTime, 1.20);
  PublishAngle(m_nA, 1.30, 0.02);
  EXPECT_EQ(m_vecCycles.size(), 1u) << "both companions must come again";
}

TEST(CrossSlopeTiltTest, LevelAndInconsistentInputs) {
  EXPECT_NEAR(CSE_CrossSlopeOnly_TiltOnly::CrossSlopeTilt(0.0, 0.0, 0.0), 0.0, 1e-12);
  // With no body pitch and no rotation the blade's cross slope is its own angle.
  EXPECT_NEAR(CSE_CrossSlopeOnly_TiltOnly::CrossSlopeTilt(0.05, 0.0, 0.0), 0.05, 1e-12);
  // |g| > 1: lambda = A still gives a tilt.
  EXPECT_TRUE(std::isfinite(CSE_CrossSlopeOnly_TiltOnly::CrossSlopeTilt(1.0, 1.2, -1.0)));
}

TEST_F(StateEstimatorTest, LiftCrossSlopeLiftCycleWritesOnlyTheLift) {
  Build([this](CEngine* e) { return std::make_unique<CSE_LiftCrossSlope_LiftTilt>(e, m_nA, m_nB, m_nC, m_nD); });
  PublishAngle(m_nB, 1.00, 0.0);
  PublishAngle(m_nC, 1.00, 0.0);
  PublishAngle(m_nA, 1.00, 0.02);
  ASSERT_EQ(m_vecCycles.size(), 1u);
  EXPECT_TRUE(Last().IsValid(1));
  // The lift sample starts a cycle of its own, and the tilt of the cycle before must not reappear
  // in it.
  PublishDeviation(m_nD, 1.03, 0.04);
  ASSERT_EQ(m_vecCycles.size(), 2u);
  EXPECT_TRUE(Last().IsValid(0));
  EXPECT_FALSE(Last().IsValid(1));
  EXPECT_DOUBLE_EQ(Last().m_vecChannels[0].m_dValue, 0.04);
}

TEST_F(StateEstimatorTest, AReplacedEstimatorHearsNoMoreSamples) {
  Build([this](CEngine* e) { return std::make_unique<CSE_LiftOnly_LiftOnly>(e, m_nA); });
  PublishDeviation(m_nA, 1.00, 0.05);
  ASSERT_EQ(m_vecCycles.size(), 1u);
  EXPECT_DOUBLE_EQ(Last().m_vecChannels[0].m_dValue, 0.05);
  // The count staying at 1 shows that neither Reset nor the sample after it records a cycle.
  m_pEngine->Reset();
  PublishDeviation(m_nA, 1.10, 0.05);
  EXPECT_EQ(m_vecCycles.size(), 1u);
}

}  // namespace
}  // namespace GNC
