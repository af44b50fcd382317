#include "Kelvor/runscreen/LightbarPattern.h"

#include <cmath>

namespace {

// One row per band: the factor of the scale and the LEDs of the low and high side.
struct SBand {
  double m_dFactor;
  DWORD m_dwLow;
  DWORD m_dwHigh;
};
const SBand kBands[] = {
    {0.0, 0x1800, 0x1800},  // always
    {0.5, 0x600, 0x6000},  {1.0, 0x100, 0x8000}, {1.5, 0x1C0, 0x38000}, {2.0, 0x38, 0x1C0000}, {4.0, 0x7, 0xE00000},
};

}  // namespace

DWORD ComputeLedPattern(double value, const CLightbarUnit& unit, bool* flash) {
  *flash = false;
  if (value == 1e308) {
    *flash = true;
    return unit.m_bExternal ? 0xE00007 : 0xFC003F;
  }
  const bool high = (value >= 0) != unit.m_bInverted;
  const double a = std::fabs(value);
  const double s = unit.m_dScale;
  DWORD mask = 0;
  for (const SBand& band : kBands)
    if (a >= band.m_dFactor * s) mask |= high ? band.m_dwHigh : band.m_dwLow;
  if (a >= 8 * s) {
    if (unit.m_bFlashBeyondRange)
      *flash = true;
    else
      mask = high ? unit.m_dwBeyondHigh : unit.m_dwBeyondLow;
  }
  return mask;
}
