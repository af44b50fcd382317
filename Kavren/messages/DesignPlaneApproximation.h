#pragma once
// CDesignPlaneApproximation: the two planes that approximate the design surface beside the
// machine (A on the left, B on the right), each a reference point and a unit normal, published by
// the paving navigation processor for the cross-section view and the publish counters. Grid
// coordinates, metres; 1e308 absent.

#include "Kavren/messages/NoValue.h"
#include "SharedLib/numeric/Coord.h"
#include "host/win/WinTypes.h"

struct CApproximatePlane {
  C3DCoord m_reference{kNoValue, kNoValue, kNoValue};
  C3DCoord m_normal{kNoValue, kNoValue, kNoValue};
};

class CDesignPlaneApproximation {
 public:
  DWORD m_dwTimeStamp = 0;  // program milliseconds
  BYTE m_bValid = 0;        // 1: valid
  CApproximatePlane m_planeA;
  CApproximatePlane m_planeB;
};
