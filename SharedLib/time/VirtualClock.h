#pragma once
// The virtual clock: a thread that advances the virtual tick from the system tick every 10 ms
// and leaves out any step of 100 ms or more (a debugger stop, a suspend and resume), logging
// "------> DEBUG BREAK (duration: %dms) <------" for each. The application starts it first thing
// and stops it in its exit processing.
//
// The program tick reads the virtual tick only from the moment the clock thread runs until Stop;
// a clock whose thread could not be created leaves the program on the system tick.

#include <atomic>

#include "host/win/WinTypes.h"

class CVirtualClock {
 public:
  using HostTick = DWORD (*)();

  // hostTick is the time source the clock follows (the system tick; tests give their own).
  explicit CVirtualClock(HostTick hostTick = nullptr);
  ~CVirtualClock();
  CVirtualClock(const CVirtualClock&) = delete;
  CVirtualClock& operator=(const CVirtualClock&) = delete;

  // Starts the thread and returns once it runs. False when the thread could not be started. While
  // the tick is driven by hand (CDrivenTickClock) it starts nothing and leaves the tick to its
  // driver.
  bool Start();
  // Stops the thread (waiting up to 1000 ms, then ending it), after which the program tick is the
  // system tick again.
  void Stop();

  // One step of the thread: takes the host tick now, adds the time since the previous step to the
  // virtual tick when it is under 100 ms and logs it as a break otherwise. Returns the milliseconds
  // added. The thread calls it every 10 ms; tests call it to drive the clock without waiting.
  DWORD Step();
  // Sets the reference for the next Step to the host tick now.
  void ResetReference();
  // The clock thread's identifier; 0 before Start.
  DWORD GetThreadId() const { return m_dwThreadId; }

 private:
  static DWORD ThreadProc(LPVOID self);
  void Run();

  HostTick m_pfnHostTick;
  DWORD m_dwLast = 0;
  DWORD m_dwThreadId = 0;
  HANDLE m_hThread = nullptr;
  std::atomic<bool> m_bStop{false};
  HANDLE m_hStopEvent = nullptr;
  HANDLE m_hRunningEvent = nullptr;
};
