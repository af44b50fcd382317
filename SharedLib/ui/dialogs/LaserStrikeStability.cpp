#include "SharedLib/ui/dialogs/LaserStrikeStability.h"

CLaserStrikeStability::CLaserStrikeStability(double centre, double width)
    : m_dLower(centre - width / 2), m_dUpper(centre + width / 2) {}

bool CLaserStrikeStability::AddStrike(double position, DWORD tick) {
  m_average.AddSample(position);
  m_bHasStrike = true;
  m_dwLastTick = tick;
  m_bWithinBand = position != kNoStrike && m_dLower < position && position < m_dUpper;
  // The variance is absent (1e308) while the window holds an absent strike.
  const bool full = m_average.GetSampleCount() >= kWindow;
  const bool stable = m_bWithinBand && full && m_average.GetVariance() < kVarianceThreshold;
  const bool changed = stable != m_bStable;
  m_bStable = stable;
  return changed;
}

bool CLaserStrikeStability::CheckAge(DWORD now) {
  if (!m_bStable || IsStable(now)) return false;
  m_bStable = false;
  return true;
}

bool CLaserStrikeStability::IsStable(DWORD now) const {
  // Ticks wrap: the age is taken modulo 2^32.
  return m_bStable && m_bHasStrike && now - m_dwLastTick < kStaleMs;
}
