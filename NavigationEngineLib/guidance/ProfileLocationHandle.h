#pragma once
// CProfileLocationHandle: what a 2D profile design keeps for one point: the profile segment last
// found under it, as (x1, z1) to (x2, z2) in the profile's own plane (distance across, height;
// metres, 1e308 while none is found), the side of the profile it applies to (0 before the first
// vertex, 1 within, 2 after the last), and the placement it was found on (the anchor position
// and the engine's placement count). The design plane of the profile method slopes along it.

#include <cstdint>

#include "NavigationEngineLib/guidance/DesignLocationHandle.h"
#include "SharedLib/numeric/Numeric.h"

class CProfileLocationHandle : public CDesignLocationHandle {
 public:
  double m_dX1 = kNoValue;
  double m_dZ1 = kNoValue;
  double m_dX2 = kNoValue;
  double m_dZ2 = kNoValue;
  int m_nSide = 1;
  double m_dAnchorX = kNoValue;
  double m_dAnchorZ = kNoValue;
  uint32_t m_nPlacement = 0;
};
