#include "SharedLib/threads/WaitForAllHandles.h"

#include "SharedLib/time/VirtualTick.h"
#include "host/kernel/Wait.h"

namespace {
constexpr DWORD kPollIntervalMs = 50;
}  // namespace

DWORD WaitForAllHandles(DWORD count, const HANDLE* handles, DWORD timeout) {
  const DWORD start = GetCurrentTickCount();
  for (;;) {
    bool all = true;
    for (DWORD i = 0; i < count && all; ++i) all = WaitForSingleObject(handles[i], 0) == WAIT_OBJECT_0;
    if (all) return 0;
    if (timeout != INFINITE && GetCurrentTickCount() - start > timeout) return WAIT_TIMEOUT;
    Sleep(kPollIntervalMs);
  }
}

DWORD WaitForAllObjects(DWORD count, const HANDLE* handles, BOOL, DWORD timeout) {
  return WaitForAllHandles(count, handles, timeout);
}
