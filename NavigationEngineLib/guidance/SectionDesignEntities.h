#pragma once
// CSectionDesignEntities: what the cross-section and profile records share. The section runs
// along m_dDirection (an azimuth in radians, clockwise from +y; 1e308 until set);
// m_dOriginalDirection keeps the direction before the last change so that a section built along
// the blade can be turned back to the machine's own direction.

#include "SharedLib/numeric/Numeric.h"

class CSectionDesignEntities {
 public:
  virtual ~CSectionDesignEntities() = default;

  double m_dDirection = kNoValue;
  double m_dOriginalDirection = kNoValue;
};
