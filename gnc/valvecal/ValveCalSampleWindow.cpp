/*
 * Holds recent blade angle samples and tells from them whether the blade has moved or come to
 * rest. Add builds up the window and fixes the reference sample, which the movement and settling
 * tests then share; both answer false until the settling time has passed, and settling also needs
 * a full window.
 */
#include "gnc/valvecal/ValveCalSampleWindow.h"

#include <algorithm>
#include <cmath>

CValveCalSampleWindow::CValveCalSampleWindow(unsigned size, WORD minimumSettlingMs, double movementThreshold)
    : m_uSize(std::max(size, 2u)), m_wMinimumSettling(minimumSettlingMs), m_dThreshold(movementThreshold) {}

void CValveCalSampleWindow::Add(DWORD time, double position) {
  // Kept as a copy, so the reference still counts after its own sample has been dropped from the
  // window.
  if (m_samples.empty()) m_reference = CSample{time, position};
  m_samples.push_front(CSample{time, position});
  while (m_samples.size() > m_uSize) m_samples.pop_back();
}

bool CValveCalSampleWindow::SettlingTimePassed() const {
  // Unsigned subtraction keeps the age right when the tick count wraps.
  return !m_samples.empty() && m_samples.front().m_dwTime - m_reference.m_dwTime >= m_wMinimumSettling;
}

bool CValveCalSampleWindow::HasMoved() const {
  if (m_samples.size() < 2 || !SettlingTimePassed()) return false;
  return std::fabs(m_samples[0].m_dPosition - m_reference.m_dPosition) >= m_dThreshold &&
         std::fabs(m_samples[1].m_dPosition - m_reference.m_dPosition) >= m_dThreshold;
}

double CValveCalSampleWindow::GetStandardDeviation() const {
  if (!IsFull()) return kNoValue;
  double mean = 0;
  for (const CSample& sample : m_samples) mean += sample.m_dPosition;
  mean /= static_cast<double>(m_samples.size());
  double squares = 0;
  for (const CSample& sample : m_samples) squares += (sample.m_dPosition - mean) * (sample.m_dPosition - mean);
  return std::sqrt(squares / m_uSize);
}

bool CValveCalSampleWindow::HasSettled() const {
  if (!SettlingTimePassed()) return false;
  const double deviation = GetStandardDeviation();
  return deviation != kNoValue && deviation <= m_dSettleLimit;
}

double CValveCalSampleWindow::GetAverage() const {
  // Without this an empty window would divide by zero.
  if (m_samples.empty()) return 0;
  double sum = 0;
  for (const CSample& sample : m_samples) sum += sample.m_dPosition;
  return sum / static_cast<double>(m_samples.size());
}
