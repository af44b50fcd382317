#pragma once
// The mean and variance of the last N samples in constant time. A sample may be absent (1e308);
// while the window holds one, it has no mean and no variance (1e308). The samples sit in a ring
// sized at construction, so adding one never allocates (it runs in every position cycle).

#include <cstddef>
#include <vector>

class CMovingWindowAverage {
 public:
  explicit CMovingWindowAverage(unsigned windowSize);

  void AddSample(double value);
  // Meaningful once the window holds a sample.
  double GetMean() const;
  // Population variance; may come out a few ulps below 0.
  double GetVariance() const;
  size_t GetSampleCount() const { return m_nCount; }

 private:
  void Take(double value, int sign);

  std::vector<double> m_ring;  // the window's samples; m_nNext is where the next one goes
  size_t m_nNext = 0;
  size_t m_nCount = 0;
  unsigned m_uWindowSize;
  int m_iInvalidCount = 0;
  double m_dSum = 0;
  double m_dSumOfSquares = 0;
};
