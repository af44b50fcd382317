#pragma once
// The publishing helpers of the position records, shared by the position calculators and the
// blade control managers of machine-control mode: each wraps the shared record in a pooled
// message and publishes it asynchronously.

#include <memory>

class CMachinePosition;
class CMachinePositionStatus;
class CVerticalGuidanceParameters;
class CDesignPlaneParameters;

void PublishMachinePosition(std::shared_ptr<const CMachinePosition> position);
void PublishVerticalGuidanceParameters(std::shared_ptr<const CVerticalGuidanceParameters> parameters);
void PublishMachinePositionStatus(std::shared_ptr<const CMachinePositionStatus> status);
void PublishDesignPlaneParameters(std::shared_ptr<const CDesignPlaneParameters> plane);
