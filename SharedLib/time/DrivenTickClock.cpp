#include "SharedLib/time/DrivenTickClock.h"

CDrivenTickClock::CDrivenTickClock(DWORD start) {
  virtual_tick::Set(start);
  virtual_tick::SetRunning(true, true);
}

CDrivenTickClock::~CDrivenTickClock() { virtual_tick::SetRunning(false, false); }

void CDrivenTickClock::Advance(DWORD milliseconds) { virtual_tick::Add(milliseconds); }
