#include "SharedLib/time/ProgramTickWait.h"

#include "SharedLib/time/VirtualTick.h"
#include "host/kernel/Event.h"
#include "host/kernel/Tick.h"
#include "host/kernel/Wait.h"

namespace {

// The event that the driven clock sets when it advances, one for each driven wait. It lives only
// as long as the wait, so no thread keeps a handle of the clock's after its waits are over.
struct CWakeEvent {
  HANDLE handle = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  CWakeEvent() = default;
  CWakeEvent(const CWakeEvent&) = delete;
  CWakeEvent& operator=(const CWakeEvent&) = delete;
  ~CWakeEvent() {
    if (handle) CloseHandle(handle);
  }
};

// Real-time slices for a wait that has no room for the wake event in its handle array.
constexpr DWORD kPollSliceMs = 5;

DWORD ElapsedSince(DWORD startTick) { return GetCurrentTickCount() - startTick; }

DWORD DrivenWait(DWORD count, const HANDLE* handles, DWORD startTick, DWORD timeout) {
  CWakeEvent wake;
  const bool roomForWake = count < MAXIMUM_WAIT_OBJECTS && wake.handle;
  HANDLE all[MAXIMUM_WAIT_OBJECTS];
  for (DWORD i = 0; i < count; ++i) all[i] = handles[i];
  if (roomForWake) {
    all[count] = wake.handle;
    // Registered before the tick is read, so that no advance between the two is missed.
    virtual_tick::RegisterWaiter(wake.handle);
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
  if (roomForWake) virtual_tick::UnregisterWaiter(wake.handle);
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
