#pragma once
// The request that starts an automatic valve calibration: kind 8, target 0, a 10 s time-out.

#include "devices/framework/Request.h"

class CCANCalibrateValveRequest : public CRequest {
 public:
  static constexpr LONG kKind = 8;

  CCANCalibrateValveRequest(BYTE valveMask, int unused, double range, double leverLength)
      : CRequest(kKind, 0, 10000),
        m_bValveMask(valveMask),
        m_nUnused(unused),
        m_dRange(range),
        m_dLeverLength(leverLength) {}

  BYTE m_bValveMask;  // 1 right, 2 auxiliary, 4 left
  int m_nUnused;
  double m_dRange;        // travel to calibrate over, radians
  double m_dLeverLength;  // metres
};
