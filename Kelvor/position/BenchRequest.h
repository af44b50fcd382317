#pragma once
// The request that completes a 3D bench: the tip to bench ('3' left, '4' right, '5' centre) and,
// on a laser-augmented machine, the laser height the operator chose among several (1e308 none).

#include "devices/framework/Request.h"

class CBenchCompleteRequest : public CRequest {
 public:
  CBenchCompleteRequest(LONG kind, double laserHeight, DWORD timeoutMs = 10000)
      : CRequest(kind, 0, timeoutMs), m_dLaserHeight(laserHeight) {}
  const double m_dLaserHeight;
};
