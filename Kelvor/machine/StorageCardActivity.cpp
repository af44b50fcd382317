/*
 * Publishes a hardware event saying that storage card activity has started or ended, with the
 * source number as the second part of its payload.
 */
#include "Kelvor/machine/StorageCardActivity.h"

#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/PoolAllocator.h"

void AnnounceStorageCardActivity(unsigned int source, bool active) {
  using Payload = CSimpleMessage<EHardwareEvent, unsigned int>;
  const EHardwareEvent event = active ? eStorageCardActivityStarted : eStorageCardActivityEnded;
  (new CMessage<Payload>(std::shared_ptr<const Payload>(MakePooled<Payload>(Payload{event, source}))))->Publish();
}
