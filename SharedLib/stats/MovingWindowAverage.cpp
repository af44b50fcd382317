#include "SharedLib/stats/MovingWindowAverage.h"

#include "SharedLib/numeric/Numeric.h"

CMovingWindowAverage::CMovingWindowAverage(unsigned windowSize) : m_ring(windowSize), m_uWindowSize(windowSize) {}

void CMovingWindowAverage::Take(double value, int sign) {
  if (value == kNoValue) {
    m_iInvalidCount += sign;
  } else {
    m_dSum += sign * value;
    m_dSumOfSquares += sign * value * value;
  }
}

void CMovingWindowAverage::AddSample(double value) {
  Take(value, 1);
  if (m_uWindowSize == 0) {
    Take(value, -1);
    return;
  }
  // The oldest sample leaves after the new one came in, as a window one longer would drop it.
  if (m_nCount == m_uWindowSize) {
    Take(m_ring[m_nNext], -1);
  } else {
    ++m_nCount;
  }
  m_ring[m_nNext] = value;
  m_nNext = (m_nNext + 1) % m_uWindowSize;
}

double CMovingWindowAverage::GetMean() const {
  if (m_iInvalidCount != 0 || m_nCount == 0) return kNoValue;
  return m_dSum / static_cast<double>(m_nCount);
}

double CMovingWindowAverage::GetVariance() const {
  if (m_iInvalidCount != 0 || m_nCount == 0) return kNoValue;
  const double mean = GetMean();
  return m_dSumOfSquares / static_cast<double>(m_nCount) - mean * mean;
}
