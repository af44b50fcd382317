#include "devices/framework/Debouncer.h"

#include <algorithm>

void CDigitalDebouncer::Update(bool input) {
  if (input == m_bRest) {
    m_nCount = 0;
    m_bState = m_bRest;
  } else {
    m_nCount = std::min(m_nCount + 1, m_nLimit);
    // Only a non-rest input counts towards leaving the rest value, so that a rest input keeps
    // taking effect at once even with a limit of 0.
    if (m_nCount == m_nLimit) m_bState = !m_bRest;
  }
}

void CAnalogueDebouncer::UpdateAnalogue(int value) {
  if (value > m_nLow && value < m_nHigh) return;
  CDigitalDebouncer::Update(value >= m_nHigh);
}

bool CAnalogueDebouncerWithToggle::Update(int value) {
  const bool before = m_bState;
  UpdateAnalogue(value);
  if (!before && m_bState) m_bToggle = !m_bToggle;
  return m_bState;
}

void CIntDebouncer::Update(int32_t input) {
  if (input == m_nRest) {
    m_nCount = 0;
    m_nState = m_nRest;
  } else {
    if (input != m_nCandidate) {
      m_nCandidate = input;
      m_nCount = 0;
    }
    m_nCount = std::min(m_nCount + 1, m_nLimit);
  }
  if (m_nCount == m_nLimit) m_nState = input;
}

void CTriStateAnalogueDebouncer::Update(int value) {
  const int32_t level = value >= m_nHigh ? 2 : (value > m_nLow ? 1 : 0);
  CIntDebouncer::Update(level);
}
