/*
 * Wraps a laser bench result in a response that carries the request's id, and publishes it.
 */
#include "Kelvor/position/ExcavatorMessages.h"

void Publish3DLaserBenchResponse(const CRequest& request, LONG resultCode,
                                 const std::vector<CMachinePositionCalculator::CBenchCluster>& strikes,
                                 double laserHeight) {
  PublishResponse(new C3DLaserBenchResponse(request.GetId(), resultCode, strikes, laserHeight));
}
