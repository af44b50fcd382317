#pragma once
// CPlanViewMapIntegerSpace: the integer drawing space of the run screen's plan view map, published
// by the map whenever it moves its origin. Its world rectangle is the part of the world the map can
// draw; a machine outside it is off the map.

#include "SharedLib/numeric/IntegerSpace.h"

class CPlanViewMapIntegerSpace {
 public:
  CPlanViewMapIntegerSpace() = default;
  explicit CPlanViewMapIntegerSpace(const CIntegerSpace& space) : m_space(space) {}

  CIntegerSpace m_space;
};
