/*
 * Searches the handler list for the first position source of a kind that also accepts the role.
 */
#include "devices/iomanager/SerialPositionSource.h"

CSerialPositionSource* FindSerialPositionSource(const std::vector<std::unique_ptr<CDeviceHandlerBase>>& handlers,
                                                CSerialPositionSource::EKind kind) {
  for (const auto& handler : handlers) {
    // A handler that is no position source casts to null and is passed over; the returned pointer
    // stays owned by the list.
    auto* source = dynamic_cast<CSerialPositionSource*>(handler.get());
    if (source && source->GetPositionSourceKind() == kind && source->TakesPositioningRole()) return source;
  }
  return nullptr;
}
