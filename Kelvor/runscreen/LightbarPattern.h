#pragma once
// The LED pattern of one lightbar for a guidance value: bit n lights LED n + 1 of the 24. The
// centre pair (bits 11-12) always shows; more LEDs light toward the high or low end as the value
// grows in bands of the unit's scale, and beyond 8 bands the pattern flashes or a fixed
// beyond-range pattern shows.

#include "host/win/WinTypes.h"

struct CLightbarUnit {
  bool m_bExternal = false;  // selects the no-value pattern
  BYTE m_byAddress = 33;     // 33 left vertical, 34 horizontal, 35 forward/back or right vertical
  BYTE m_byIntensity = 15;
  bool m_bInverted = false;
  double m_dScale = 0.01;  // metres, one band
  bool m_bFlashBeyondRange = true;
  DWORD m_dwBeyondHigh = 0;
  DWORD m_dwBeyondLow = 0;
};

// The pattern for v (metres; 1e308 no value) on the unit; *flash says whether it flashes.
DWORD ComputeLedPattern(double value, const CLightbarUnit& unit, bool* flash);
