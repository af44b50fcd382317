#pragma once
// The program tick: all program time (time-outs, rate limits, periods, message ages) is read from
// one millisecond tick. While the virtual clock runs it is the virtual tick, which a dedicated
// thread advances from the system tick and which stands still across debugger stops and
// suspends; otherwise it is the system tick count. Ticks wrap after 49.7 days: compare them by
// unsigned subtraction.
//
// The tick can also be driven by hand (CDrivenTickClock): then it moves only when the driver
// advances it, and waits on the program tick (ProgramTickWait.h) follow it.

#include "host/win/WinTypes.h"

constexpr DWORD kInitialVirtualTick = 1000000;

DWORD GetCurrentTickCount();

namespace virtual_tick {

// Used by the clock thread and by the driven clock.
void SetRunning(bool running, bool driven);
bool IsRunning();
bool IsDriven();
void Set(DWORD tick);
// The virtual tick itself, whether or not the program reads it.
DWORD Get();
void Add(DWORD milliseconds);

// Driven mode: waiters register an event that Add sets, so that they re-read the tick.
void RegisterWaiter(HANDLE wakeEvent);
void UnregisterWaiter(HANDLE wakeEvent);

}  // namespace virtual_tick
