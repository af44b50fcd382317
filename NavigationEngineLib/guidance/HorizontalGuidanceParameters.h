#pragma once
// The horizontal guidance of one position: where the blade is across the guided line. Published
// by the navigation processor; the grader's sideshift control steers by it.

#include <memory>

#include "host/win/WinTypes.h"

class CMachinePosition;

class CHorizontalGuidanceParameters {
 public:
  static constexpr DWORD kValidGuidance = 64000;

  CHorizontalGuidanceParameters(DWORD timeStamp, double offset, DWORD state)
      : m_dwTimeStamp(timeStamp), m_dHorizontalOffset(offset), m_dwState(state) {}

  DWORD m_dwTimeStamp;         // ms, of the position
  double m_dHorizontalOffset;  // metres, 1e308 absent
  DWORD m_dwState;             // the sideshift status: kValidGuidance, or why there is no guidance

  bool IsValid() const { return m_dwState == kValidGuidance && m_dHorizontalOffset != 1e308; }
  // The side the guided line lies on: 0 ahead, 1 behind, 2 left, 3 right.
  int m_nOfflineSide = 3;
  // The distances of the blade tips to the nearest features on their sides and to the outermost
  // ones (metres, 1e308 none).
  double m_dLeftCorrection = 1e308;
  double m_dRightCorrection = 1e308;
  double m_dLeftMostCorrection = 1e308;
  double m_dRightMostCorrection = 1e308;
  // Horizontal guidance was computed for the position.
  bool m_bValid = false;
  // The line direction turned a quarter to the right points against the blade.
  bool m_bLeftOfLine = false;
  // The heading hysteresis: the machine travels along the line.
  bool m_bOnLine = true;
  // The blade points against the line's direction; the offset is then negated.
  bool m_bReversed = false;
  std::shared_ptr<const CMachinePosition> m_pPosition;
};
