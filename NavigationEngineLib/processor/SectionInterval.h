#pragma once
// The interval between section and profile generations: twice what the last generation took,
// at most 2000 ms, starting at 500 ms. Generation follows the machine, so a slow design is
// sectioned less often rather than holding up guidance.

#include "host/win/WinTypes.h"

class CSectionInterval {
 public:
  static constexpr DWORD kInitialMs = 500;
  static constexpr DWORD kMaximumMs = 2000;

  // True when a generation is due at tick `now` (ms, wrapping).
  bool IsDue(DWORD now) const { return now - m_dwLastTick >= m_dwIntervalMs; }
  // A generation started at `started` took `elapsed` ms.
  void OnGenerated(DWORD started, DWORD elapsed) {
    m_dwLastTick = started;
    m_dwIntervalMs = elapsed >= kMaximumMs / 2 ? kMaximumMs : 2 * elapsed;
  }
  DWORD GetIntervalMs() const { return m_dwIntervalMs; }

 private:
  DWORD m_dwIntervalMs = kInitialMs;
  DWORD m_dwLastTick = 0;
};
