#pragma once
// The answer to a laser bench request, which the excavator calculator (and every other
// calculator that benches against a laser) publishes as its CResponse.

#include <memory>
#include <vector>

#include "Kelvor/position/ExcavatorMachinePositionCalculator.h"
#include "devices/framework/Request.h"

class C3DLaserBenchResponse : public CResponse {
 public:
  C3DLaserBenchResponse(DWORD requestId, LONG resultCode,
                        std::vector<CMachinePositionCalculator::CBenchCluster> strikes, double laserHeight)
      : CResponse(requestId, resultCode), m_vecStrikes(std::move(strikes)), m_dLaserHeight(laserHeight) {}

  std::vector<CMachinePositionCalculator::CBenchCluster> m_vecStrikes;  // one per strike cluster the bench kept
  double m_dLaserHeight;                                                // metres; 1e308 none
};

// Builds the answer with a copy of the strikes and publishes it as CMessage<CResponse>.
void Publish3DLaserBenchResponse(const CRequest& request, LONG resultCode,
                                 const std::vector<CMachinePositionCalculator::CBenchCluster>& strikes,
                                 double laserHeight);
