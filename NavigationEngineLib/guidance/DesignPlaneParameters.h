#pragma once
// CDesignPlaneParameters: the navigation processor's answer for vertical guidance at one machine
// position, the plane the blade is guided to. The machine position calculation and the lightbar
// compute cut and fill against it at their own rate; the tick (ms) it was made at serves their
// staleness test.
//
// Result: 0 no plane; 1 and 4 a plane from the design engine; 2 a fixed or processor-built plane
// (the excavator's 2D planes, a valve-test plane). A usable plane has a unit normal with z > 0.
// The design point and normal are the engine's plane before offsets, lifts and over-cut
// adjustment (null for a layered-lift working surface and for planes the engine did not make).
// The clearances say how far the design lies above the plane ahead of each tip (over-cut
// protection): 0 when it does not, 1e308 until computed. Site grid coordinates, 1e308 absent.

#include "SharedLib/numeric/Coord.h"
#include "host/win/WinTypes.h"

class CDesignPlaneParameters {
 public:
  explicit CDesignPlaneParameters(DWORD timeStamp) : m_dwTimeStamp(timeStamp) {}

  DWORD m_dwTimeStamp;
  int m_nResult = 0;
  C3DCoord m_point{0, 0, 0};
  C3DCoord m_normal{kNoValue, kNoValue, kNoValue};
  C3DCoord m_designPoint{kNoValue, kNoValue, kNoValue};
  C3DCoord m_designNormal{kNoValue, kNoValue, kNoValue};
  double m_dLeftClearance = kNoValue;
  double m_dRightClearance = kNoValue;

  bool IsUsable() const { return m_nResult == 1 || m_nResult == 2 || m_nResult == 4; }
};
