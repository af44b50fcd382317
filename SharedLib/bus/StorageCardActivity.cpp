#include "SharedLib/bus/StorageCardActivity.h"

#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/PoolAllocator.h"

namespace {

void PublishHardwareEvent(EHardwareEvent event, unsigned int parameter) {
  using Payload = CSimpleMessage<EHardwareEvent, unsigned int>;
  (new CMessage<Payload>(std::shared_ptr<const Payload>(MakePooled<Payload>(Payload{event, parameter}))))->Publish();
}

}  // namespace

void AnnounceStorageCardActivity(unsigned int source, bool active) {
  PublishHardwareEvent(active ? eStorageCardActivityStarted : eStorageCardActivityEnded, source);
}

void AnnounceStorageCardPresence(bool present) {
  PublishHardwareEvent(present ? eStorageCardInserted : eStorageCardRemoved, 0);
}
