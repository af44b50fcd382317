#pragma once
// The virtual clock: a thread that advances the virtual tick from the system tick every 10 ms
// and leaves out any step of 100 ms or more (a debugger stop, a suspend and resume), logging
// "------> DEBUG BREAK (duration: %dms) <------" for each. The application starts it first thing
// and stops it in its exit processing.

#include <atomic>

#include "host/win/WinTypes.h"

class CVirtualClock {
 public:
  CVirtualClock() = default;
  ~CVirtualClock();
  CVirtualClock(const CVirtualClock&) = delete;
  CVirtualClock& operator=(const CVirtualClock&) = delete;

  void Start();
  // Stops the thread (waiting up to 1000 ms, then ending it), after which the program tick is the
  // system tick again.
  void Stop();

 private:
  static DWORD ThreadProc(LPVOID self);
  void Run();

  DWORD m_dwThreadId = 0;
  HANDLE m_hThread = nullptr;
  std::atomic<bool> m_bStop{false};
  HANDLE m_hStopEvent = nullptr;
};
