/*
 * Sends four kinds of shared record to the message bus, with one template that wraps the pointer
 * in a new message and publishes it.
 */
#include "Kelvor/position/PositionPublishing.h"

#include "NavigationEngineLib/guidance/DesignPlaneParameters.h"
#include "NavigationEngineLib/guidance/VerticalGuidanceParameters.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"

namespace {

// Nothing here keeps or deletes the message after Publish. The payload is moved along as a pointer
// to const, so the record itself is not copied.
template <class T>
void PublishShared(std::shared_ptr<const T> payload) {
  (new CMessage<T>(std::move(payload)))->Publish();
}

}  // namespace

void PublishMachinePosition(std::shared_ptr<const CMachinePosition> position) { PublishShared(std::move(position)); }

void PublishVerticalGuidanceParameters(std::shared_ptr<const CVerticalGuidanceParameters> parameters) {
  PublishShared(std::move(parameters));
}

void PublishMachinePositionStatus(std::shared_ptr<const CMachinePositionStatus> status) {
  PublishShared(std::move(status));
}

void PublishDesignPlaneParameters(std::shared_ptr<const CDesignPlaneParameters> plane) {
  PublishShared(std::move(plane));
}
