#include "SharedLib/time/DrivenTickClock.h"

CDrivenTickClock::CDrivenTickClock(DWORD start) : m_dwSaved(virtual_tick::Get()) {
  virtual_tick::Set(start);
  virtual_tick::SetRunning(true, true);
}

CDrivenTickClock::~CDrivenTickClock() {
  virtual_tick::SetRunning(false, false);
  virtual_tick::Set(m_dwSaved);
}

void CDrivenTickClock::Advance(DWORD milliseconds) { virtual_tick::Add(milliseconds); }
