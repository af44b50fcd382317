#pragma once
// CDesignPlaneParameters: the plane the blade is guided to, with the tick it was made at (ms) for
// the staleness test: a result code (1 a design plane, 2 a plane built from the machine's own
// position, 0 none), a point and a normal in site grid coordinates (1e308 absent).

#include "SharedLib/numeric/Coord.h"
#include "host/win/WinTypes.h"

class CDesignPlaneParameters {
 public:
  explicit CDesignPlaneParameters(DWORD timeStamp) : m_dwTimeStamp(timeStamp) {}

  DWORD m_dwTimeStamp;
  int m_nResult = 0;
  C3DCoord m_point{0, 0, 0};
  C3DCoord m_normal{kNoValue, kNoValue, kNoValue};
};
