#include <gtest/gtest.h>

#include <vector>

#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/stats/AveragingBuffers.h"
#include "SharedLib/stats/MovingWindowAverage.h"
#include "SharedLib/testing/TraceCapture.h"

TEST(MovingWindowAverage, KeepsTheLastNSamplesAndAnAbsentOneUntilItIsPushedOut) {
  CMovingWindowAverage window(10);
  for (int i = 1; i <= 11; ++i) window.AddSample(i);
  EXPECT_EQ(window.GetSampleCount(), 10u);
  EXPECT_DOUBLE_EQ(window.GetMean(), 6.5);  // 2..11: the first no longer counts
  EXPECT_NEAR(window.GetVariance(), 8.25, 1e-9);
  window.AddSample(kNoValue);
  for (int i = 0; i < 9; ++i) {
    window.AddSample(5);
    EXPECT_EQ(window.GetMean(), kNoValue) << i;
    EXPECT_EQ(window.GetVariance(), kNoValue) << i;
  }
  window.AddSample(5);
  EXPECT_DOUBLE_EQ(window.GetMean(), 5);
  EXPECT_NEAR(window.GetVariance(), 0, 1e-12);
}

TEST(AveragingBuffers, DoubleAnd3DBuffers) {
  CAveragingDoubleBuffer doubles;
  EXPECT_EQ(doubles.GetMean(), kNoValue);
  EXPECT_EQ(doubles.GetVariance(), kNoValue);
  for (double v : {2.0, 1.0, 3.0}) doubles.AddMeasurement(v);
  EXPECT_EQ(doubles.m_dwCount, 3u);
  EXPECT_EQ(doubles.m_dMinimum, 1);
  EXPECT_EQ(doubles.m_dMaximum, 3);
  EXPECT_DOUBLE_EQ(doubles.GetMean(), 2);
  EXPECT_DOUBLE_EQ(doubles.GetVariance(), 2.0 / 3);
  CTraceCapture trace;
  doubles.Log("noise");
  EXPECT_TRUE(trace.Contains("noise,3,2,0.66666667"));
  doubles.m_dwCount = 0xFFFFFFFFu;
  doubles.AddMeasurement(1);
  EXPECT_TRUE(trace.Contains("Averaging double buffer has too many measurements."));

  CAveraging3DCoordBuffer points;
  points.AddMeasurement({1000000.5, 2000000.25, 300.125});
  EXPECT_EQ(points.GetMean().x, 1000000.5);
  EXPECT_EQ(points.GetMean().z, 300.125);
  EXPECT_EQ(points.GetVariance().y, 0);
  points.AddMeasurement({1000001.5, 2000000.25, 299.125});
  EXPECT_DOUBLE_EQ(points.GetMean().x, 1000001.0);
  EXPECT_DOUBLE_EQ(points.GetVariance().x, 0.25);
  EXPECT_DOUBLE_EQ(points.GetVariance().z, 0.25);
  EXPECT_EQ(points.m_adMinimum[2], -1);
  EXPECT_EQ(points.m_adMaximum[0], 1);
}

TEST(AveragingBuffers, BinsGroupValuesAroundTheirMeans) {
  CBinnedAveragingBuffer bins;
  bins.m_dBinLimit = 0.5;
  for (double v : {1.0, 1.2, 3.0}) bins.AddMeasurement(v);
  ASSERT_EQ(bins.GetBinCount(), 2u);
  EXPECT_EQ(bins.m_vecKey[0], 1.0);
  EXPECT_EQ(bins.m_vecCount[0], 2u);
  EXPECT_DOUBLE_EQ(bins.GetBinMean(0), 1.1);
  EXPECT_EQ(bins.m_vecCount[1], 1u);
  EXPECT_EQ(bins.GetBinMean(2), kNoValue);
  size_t index = 9;
  double distance = -1;
  bins.FindNearestBinByMean(2.5, &index, &distance);
  EXPECT_EQ(index, 1u);
  EXPECT_DOUBLE_EQ(distance, 0.5);
  CTraceCapture trace;
  bins.Log("strikes");
  EXPECT_TRUE(trace.Contains("strikes,3,2,2,1.1,0.01,1,3,0"));

  // A value joins by its distance from the bin's mean, never from the value that opened the bin.
  struct Case {
    double limit;
    std::vector<double> values;
    size_t bins;
  } cases[] = {{0.01, {0.100, 0.109, 0.113}, 1},  // 0.013 from the key, 0.0085 from the mean
               {0.5, {1.0, 1.4, 0.6}, 2}};        // 0.4 from the key, 0.6 from the mean
  for (const Case& c : cases) {
    CBinnedAveragingBuffer spread;
    spread.m_dBinLimit = c.limit;
    for (double v : c.values) spread.AddMeasurement(v);
    EXPECT_EQ(spread.GetBinCount(), c.bins) << c.values.back();
    EXPECT_EQ(spread.m_vecKey[0], c.values[0]);
  }

  CBinnedAveragingBuffer unlimited;
  for (double v : {1.0, 100.0, -50.0}) unlimited.AddMeasurement(v);
  EXPECT_EQ(unlimited.GetBinCount(), 1u);
  unlimited.Reset();
  index = 7;
  distance = -1;
  unlimited.FindNearestBinByMean(1, &index, &distance);
  EXPECT_EQ(index, 0u);
  EXPECT_EQ(distance, -1);
}

TEST(AveragingBuffers, LogLinesAndLimitsOfThe3DAndBinnedBuffers) {
  CTraceCapture trace;
  CAveraging3DCoordBuffer points;
  points.AddMeasurement({10, 20, 30});
  points.AddMeasurement({12, 20, 31});
  points.Log("antenna");
  EXPECT_TRUE(trace.Contains("antenna,2,11,1,20,0,30.5,0.25"));
  points.m_dwCount = 0xFFFFFFFFu;
  points.AddMeasurement({10, 20, 30});
  EXPECT_TRUE(trace.Contains("Averaging 3DCoord buffer has too many measurements."));
  points.Reset();
  EXPECT_EQ(points.m_dwCount, 0u);
  EXPECT_EQ(points.GetMean().x, kNoValue);
  EXPECT_EQ(points.m_origin.x, 0.0);

  CBinnedAveragingBuffer bins;
  bins.m_dBinLimit = 0.001;
  for (int i = 0; i < 40; ++i) bins.AddMeasurement(i * 1.0);
  EXPECT_EQ(bins.GetBinVariance(40), kNoValue);
  EXPECT_EQ(bins.GetBinVariance(3), 0.0);
  trace.Clear();
  bins.Log("many");
  const std::vector<std::string> lines = trace.Matching("many,40,40,");
  ASSERT_EQ(lines.size(), 1u);
  const size_t at = lines[0].find("many,40,40,");
  std::string logged = lines[0].substr(at);
  while (!logged.empty() && (logged.back() == '\n' || logged.back() == '\r')) logged.pop_back();
  // The bins' part is cut to 255 characters.
  EXPECT_EQ(logged.size(), std::string("many,40,40").size() + 255u);
}
