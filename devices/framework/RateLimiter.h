#pragma once
// Acts at most once per interval of the program tick that the caller passes in, for rate-limited
// publishing and periodic work. The interval is the period less a tolerance, so that a caller
// asked on a coarser beat (every 100 ms heartbeat) is not pushed a whole beat late by jitter.
// Differences are taken as unsigned, so the tick's wrap needs no care.

#include "host/win/WinTypes.h"

class CRateLimiter {
 public:
  CRateLimiter(DWORD period, DWORD tolerance, DWORD now) { Start(period, tolerance, now); }

  void Start(DWORD now) {
    m_dwLast = now;
    m_bEnabled = true;
  }
  void Start(DWORD period, DWORD tolerance, DWORD now) {
    m_dwInterval = period - tolerance;
    Start(now);
  }

  // True, and counting starts again from `now`, once the interval has passed since the last time.
  bool IsDue(DWORD now) {
    if (!m_bEnabled || now - m_dwLast < m_dwInterval) return false;
    m_dwLast = now;
    return true;
  }

 private:
  DWORD m_dwLast = 0;
  DWORD m_dwInterval = 0;
  bool m_bEnabled = false;
};
