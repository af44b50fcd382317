#pragma once
// An extent of integer bounds (avoidance zones, the entity store's grid) and its conversion into
// the double extent of the geometric code.

#include "SharedLib/numeric/Extent.h"
#include "host/win/WinTypes.h"

struct IntExtent {
  LONG m_lMinX = 0;
  LONG m_lMinY = 0;
  LONG m_lMaxX = 0;
  LONG m_lMaxY = 0;
  bool m_bEmpty = true;
};

// An empty integer extent gives an empty extent whatever its bounds hold.
Extent2D ToDoubleExtent(const IntExtent& extent);
