#pragma once
// CProfileLocationHandle: what a 2D profile design keeps for one point: the profile segment last
// found under it, as (x1, z1) to (x2, z2) in the profile's own plane (distance across, height;
// metres, 1e308 while none is found). The design plane of the profile method slopes along it.

#include "NavigationEngineLib/guidance/DesignLocationHandle.h"
#include "SharedLib/numeric/Numeric.h"

class CProfileLocationHandle : public CDesignLocationHandle {
 public:
  double m_dX1 = kNoValue;
  double m_dZ1 = kNoValue;
  double m_dX2 = kNoValue;
  double m_dZ2 = kNoValue;
};
