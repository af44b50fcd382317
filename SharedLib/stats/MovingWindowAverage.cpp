#include "SharedLib/stats/MovingWindowAverage.h"

#include "SharedLib/numeric/Numeric.h"

CMovingWindowAverage::CMovingWindowAverage(unsigned windowSize)
    : m_samples(static_cast<size_t>(windowSize) + 1), m_uWindowSize(windowSize) {}

void CMovingWindowAverage::Take(double value, int sign) {
  if (value == kNoValue) {
    m_iInvalidCount += sign;
  } else {
    m_dSum += sign * value;
    m_dSumOfSquares += sign * value * value;
  }
}

void CMovingWindowAverage::AddSample(double value) {
  m_samples.push_front(value);
  Take(value, 1);
  while (m_samples.size() > m_uWindowSize) {
    Take(m_samples.back(), -1);
    m_samples.pop_back();
  }
}

void CMovingWindowAverage::Clear() {
  m_samples.clear();
  m_iInvalidCount = 0;
  m_dSum = 0;
  m_dSumOfSquares = 0;
}

double CMovingWindowAverage::GetMean() const {
  if (m_iInvalidCount != 0 || m_samples.empty()) return kNoValue;
  return m_dSum / static_cast<double>(m_samples.size());
}

double CMovingWindowAverage::GetVariance() const {
  if (m_iInvalidCount != 0 || m_samples.empty()) return kNoValue;
  const double mean = GetMean();
  return m_dSumOfSquares / static_cast<double>(m_samples.size()) - mean * mean;
}
