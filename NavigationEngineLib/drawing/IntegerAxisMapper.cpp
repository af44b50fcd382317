/*
 * SetScale splits a scale into a right shift and, unless it is a power of two, a multiplier with a
 * second shift, then runs Map both ways on the largest input to choose the path that later Map
 * calls take.
 */
#include "NavigationEngineLib/drawing/IntegerAxisMapper.h"

#include <cmath>
#include <cstdlib>

void CIntegerAxisMapper::SetScale(double scale) {
  m_dScale = scale;
  m_bNegative = scale < 0;
  m_nShift = m_nSecondShift = m_nMultiplier = 0;
  m_bExact = false;
  m_bUseFloat = true;
  // A zero or non-finite scale has no shift; the floating-point path maps it.
  if (scale == 0 || !std::isfinite(scale)) return;
  const double power = std::log2(std::fabs(scale));
  const int whole = static_cast<int>(power);  // toward zero
  m_nShift = std::abs(whole);
  m_bExact = whole == power;
  if (!m_bExact) {
    m_nSecondShift = m_nShift + (m_nShift - 1) >= 32 ? 32 - m_nShift : m_nShift - 1;
    const double multiplier = scale * std::ldexp(1.0, m_nShift + m_nSecondShift);
    m_nMultiplier = std::fabs(multiplier) < 2147483648.0 ? static_cast<int32_t>(multiplier) : 0;
  }
  // Map reads m_bUseFloat, which is still true for this call and false for the next. m_nShift has
  // lost the sign of the exponent, so a scale of 8 would shift down by 3; the comparison sends
  // such scales to floating point.
  const int32_t byFloat = Map(4294967295u);
  m_bUseFloat = false;
  const int32_t byShifts = Map(4294967295u);
  m_bUseFloat = std::llabs(int64_t{byFloat} - byShifts) > 1;
}

int32_t CIntegerAxisMapper::Map(uint32_t value) const {
  int64_t mapped;
  if (m_bUseFloat) {
    const double product = m_dScale * value;
    mapped = std::fabs(product) < 9.2e18 ? static_cast<int64_t>(product) : 0;
  } else {
    mapped = m_nShift < 32 ? int64_t{value >> m_nShift} : 0;
    if (m_bExact) {
      if (m_bNegative) mapped = -mapped;
    } else if (m_nSecondShift >= 0 && m_nSecondShift < 63) {
      mapped = (mapped * m_nMultiplier) >> m_nSecondShift;
    }
  }
  return static_cast<int32_t>(static_cast<uint32_t>(m_nOffset + mapped));
}
