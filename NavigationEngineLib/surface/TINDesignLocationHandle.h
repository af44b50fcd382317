#pragma once
// Where the walk on a triangulated surface stands between location queries.

#include <cstdint>

#include "NavigationEngineLib/guidance/DesignLocationHandle.h"
#include "SharedLib/numeric/Coord.h"
#include "SharedLib/numeric/Numeric.h"

class CTINTriangle;

class CTINDesignLocationHandle : public CDesignLocationHandle {
 public:
  // Forgets the triangle as well (its page went): the next query searches afresh.
  void Reset() {
    ClearPosition();
    m_pCurrent = nullptr;
    m_bNormalValid = false;
    m_nTriangleIndex = UINT32_MAX;
    m_bValid = false;
  }
  // Forgets the last position; the next walk starts from inside the current triangle.
  void ClearPosition() {
    m_dLastX = kNoValue;
    m_dLastY = kNoValue;
    m_bInside = false;
  }

  bool m_bValid = false;       // set by the engine that seeded the handle
  double m_dLastX = kNoValue;  // the last located position, local
  double m_dLastY = kNoValue;
  CTINTriangle* m_pCurrent = nullptr;  // paged tiles: the triangle object
  bool m_bInside = false;              // the last position lies in the current triangle
  C3DCoord m_normal;
  bool m_bNormalValid = false;  // the normal belongs to the current triangle
  // A whole model: the number of the current triangle (UINT32_MAX: none).
  uint32_t m_nTriangleIndex = UINT32_MAX;
};
