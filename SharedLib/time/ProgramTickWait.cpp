#include "SharedLib/time/ProgramTickWait.h"

#include "SharedLib/time/VirtualTick.h"
#include "host/kernel/Event.h"
#include "host/kernel/Tick.h"
#include "host/kernel/Wait.h"

namespace {

// One auto-reset event per thread that the driven clock sets when it advances.
struct ThreadWakeEvent {
  HANDLE handle = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  ~ThreadWakeEvent() {
    if (handle) CloseHandle(handle);
  }
};
thread_local ThreadWakeEvent t_wake;

// Real-time slices for a wait that has no room for the wake event in its handle array.
constexpr DWORD kPollSliceMs = 5;

DWORD ElapsedSince(DWORD startTick) { return GetCurrentTickCount() - startTick; }

DWORD DrivenWait(DWORD count, const HANDLE* handles, DWORD startTick, DWORD timeout) {
  const bool roomForWake = count < MAXIMUM_WAIT_OBJECTS && t_wake.handle;
  HANDLE all[MAXIMUM_WAIT_OBJECTS];
  for (DWORD i = 0; i < count; ++i) all[i] = handles[i];
  if (roomForWake) {
    all[count] = t_wake.handle;
    // Registered before the tick is read, so that no advance between the two is missed.
    virtual_tick::RegisterWaiter(t_wake.handle);
  }
  DWORD result;
  for (;;) {
    if (ElapsedSince(startTick) >= timeout) {
      result = WaitForMultipleObjects(count, handles, FALSE, 0);
      break;
    }
    result = roomForWake ? WaitForMultipleObjects(count + 1, all, FALSE, INFINITE)
                         : WaitForMultipleObjects(count, handles, FALSE, kPollSliceMs);
    if (roomForWake ? result != WAIT_OBJECT_0 + count : result != WAIT_TIMEOUT) break;
  }
  if (roomForWake) virtual_tick::UnregisterWaiter(t_wake.handle);
  return result;
}

}  // namespace

DWORD WaitForObjectsOnProgramTickSince(DWORD count, const HANDLE* handles, DWORD startTick, DWORD timeout) {
  if (timeout != INFINITE && virtual_tick::IsDriven()) return DrivenWait(count, handles, startTick, timeout);
  if (timeout == INFINITE) return WaitForMultipleObjects(count, handles, FALSE, INFINITE);
  const DWORD elapsed = ElapsedSince(startTick);
  return WaitForMultipleObjects(count, handles, FALSE, elapsed >= timeout ? 0 : timeout - elapsed);
}

DWORD WaitForObjectsOnProgramTick(DWORD count, const HANDLE* handles, DWORD timeout) {
  return WaitForObjectsOnProgramTickSince(count, handles, GetCurrentTickCount(), timeout);
}
