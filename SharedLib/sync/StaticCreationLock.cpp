#include "SharedLib/sync/StaticCreationLock.h"

#include "host/kernel/Sync.h"

namespace {

// Never destroyed, so that it can be used from static initialisers and at exit alike.
CCriticalSection& CreationLock() {
  static CCriticalSection* lock = new CCriticalSection;
  return *lock;
}

}  // namespace

void LockStaticCreation() { CreationLock().Lock(); }
void UnlockStaticCreation() { CreationLock().Unlock(); }
