#pragma once
// The mean and variance of the last N samples in constant time. A sample may be absent (1e308);
// while the window holds one, it has no mean and no variance (1e308). The window keeps its storage:
// adding a sample never allocates.

#include <cstddef>

#include <boost/circular_buffer.hpp>

class CMovingWindowAverage {
 public:
  explicit CMovingWindowAverage(unsigned windowSize);

  void AddSample(double value);
  // Empties the window; its storage stays.
  void Clear();
  // Meaningful once the window holds a sample.
  double GetMean() const;
  // Population variance; may come out a few ulps below 0.
  double GetVariance() const;
  size_t GetSampleCount() const { return m_samples.size(); }

 private:
  void Take(double value, int sign);

  boost::circular_buffer<double> m_samples;  // newest at the front; room for one more than the window
  unsigned m_uWindowSize;
  int m_iInvalidCount = 0;
  double m_dSum = 0;
  double m_dSumOfSquares = 0;
};
