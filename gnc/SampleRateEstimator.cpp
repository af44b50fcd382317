/*
 * Adding a time trims the ring by capacity, then by window, and returns the period of what
 * remains.
 */
#include "gnc/SampleRateEstimator.h"

#include <cmath>

namespace GNC {

double CSampleRateEstimator::AddSampleTime(double time) {
  if (!std::isfinite(time)) return GetSamplePeriod();
  if (m_nCount == kCapacity) {
    m_nFirst = (m_nFirst + 1) % kCapacity;
    --m_nCount;
  }
  m_dTimes[(m_nFirst + m_nCount) % kCapacity] = time;
  ++m_nCount;
  while (m_nCount > 1 && time - Oldest() > m_dWindow) {
    m_nFirst = (m_nFirst + 1) % kCapacity;
    --m_nCount;
  }
  return GetSamplePeriod();
}

double CSampleRateEstimator::GetSamplePeriod() const {
  if (m_nCount < 2) return m_dDefaultPeriod;
  const double span = Newest() - Oldest();
  if (m_dWindow / 2.0 > span) return m_dDefaultPeriod;
  // Count less one is the number of intervals: 11 times over 1 s give 10 Hz, a period of 0.1 s.
  const double rate = static_cast<double>(m_nCount - 1) / span;
  const double rounded = std::round(rate / m_dRateQuantum) * m_dRateQuantum;
  // At the default quantum, 2 Hz rounds to 0, which has no period.
  return rounded > 0.0 ? 1.0 / rounded : m_dDefaultPeriod;
}

}  // namespace GNC
