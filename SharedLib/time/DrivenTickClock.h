#pragma once
// Drives the program tick by hand, for tests and simulations: while an object of this class
// exists the program tick moves only by Advance, and every wait on the program tick
// (WaitForObjectsOnProgramTick) times out by it. Not for use while the virtual clock thread runs.
// The virtual tick is put back as it was when the object goes.

#include "SharedLib/time/VirtualTick.h"

class CDrivenTickClock {
 public:
  explicit CDrivenTickClock(DWORD start = kInitialVirtualTick);
  ~CDrivenTickClock();
  CDrivenTickClock(const CDrivenTickClock&) = delete;
  CDrivenTickClock& operator=(const CDrivenTickClock&) = delete;

  // Moves the tick on and wakes every wait on the program tick to look at it.
  void Advance(DWORD milliseconds);
  DWORD Now() const { return GetCurrentTickCount(); }

 private:
  const DWORD m_dwSaved;
};
