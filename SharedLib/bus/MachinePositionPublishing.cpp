#include "SharedLib/bus/MachinePositionPublishing.h"

#include <mutex>

#include "SharedLib/bus/Message.h"

void SuspendMachinePositionPublishing() {
  // Under the type's lock, so that no publication is half way through when this returns.
  std::lock_guard<CCriticalSection> guard(CMessage<CMachinePosition>::GetTypeLock());
  CMessage<CMachinePosition>::SetPublishingSuspended(true);
}

void ResumeMachinePositionPublishing() { CMessage<CMachinePosition>::SetPublishingSuspended(false); }
