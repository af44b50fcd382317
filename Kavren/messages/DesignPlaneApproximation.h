#pragma once
// The design planes under the two sides of a paver's screed: for each side a point with its
// design elevation and the plane's unit normal (metres). The first side is the side of the
// selected mast. Only a record of status 1 carries planes the elevation control may follow.

#include <cstdint>

#include "SharedLib/numeric/Coord.h"

class CDesignPlaneApproximation {
 public:
  enum EStatus : uint32_t { eNoPlane = 0, eBothPlanes = 1, ePageMissing = 3, eNotComputed = 4 };

  uint32_t m_nTick = 0;  // program tick at which it was computed
  uint32_t m_nStatus = eNotComputed;
  C3DCoord m_firstPoint{0, 0, 0};
  C3DCoord m_firstNormal{0, 0, 0};
  C3DCoord m_secondPoint{0, 0, 0};
  C3DCoord m_secondNormal{0, 0, 0};

  bool HasPlanes() const { return m_nStatus == eBothPlanes; }
};
