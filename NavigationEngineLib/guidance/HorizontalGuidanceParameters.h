#pragma once
// The horizontal guidance of one position: where the blade is across the guided line. Published
// by the navigation processor; the grader's sideshift control steers by it.

#include "host/win/WinTypes.h"

class CHorizontalGuidanceParameters {
 public:
  static constexpr DWORD kValidGuidance = 64000;

  CHorizontalGuidanceParameters(DWORD timeStamp, double offset, DWORD state)
      : m_dwTimeStamp(timeStamp), m_dHorizontalOffset(offset), m_dwState(state) {}

  DWORD m_dwTimeStamp;         // ms, of the position
  double m_dHorizontalOffset;  // metres, 1e308 absent
  DWORD m_dwState;             // kValidGuidance, or why there is no guidance
};
