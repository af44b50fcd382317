#pragma once
// Drives the program tick by hand, for tests and simulations: while an object of this class
// exists the program tick moves only by Advance, and every wait on the program tick
// (WaitForObjectsOnProgramTick) times out by it. Not for use while the virtual clock thread runs.
// The virtual tick is put back as it was when the object goes.

#include <functional>

#include "SharedLib/time/VirtualTick.h"

class CDrivenTickClock {
 public:
  explicit CDrivenTickClock(DWORD start = kInitialVirtualTick);
  ~CDrivenTickClock();
  CDrivenTickClock(const CDrivenTickClock&) = delete;
  CDrivenTickClock& operator=(const CDrivenTickClock&) = delete;

  // Lets every settler take what was sent to it, then moves the tick on and wakes every wait on
  // the program tick to look at it.
  void Advance(DWORD milliseconds);
  DWORD Now() const { return GetCurrentTickCount(); }

 private:
  const DWORD m_dwSaved;
};

// A settler: something that counts from the tick at which it takes what was sent to it (the
// timeout thread's registrations), so that a driven tick must not move between the sending and
// the taking. Advance calls every settler first; a settler returns once it has taken what was
// sent before the call, or at once when it cannot take anything until the tick moves. Removing a
// settler waits for a call of it under way to return. Any thread.
void AddDrivenTickSettler(const void* owner, std::function<void()> settle);
void RemoveDrivenTickSettler(const void* owner);
