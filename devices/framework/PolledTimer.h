#pragma once
// A one-shot time-out on the program tick that the caller passes in: started with a duration,
// it reports its expiry once and is then disarmed until started again. A duration of 0 never
// arms it. Differences are unsigned, so the tick's wrap needs no care; a `now` that lies before
// the start (a difference of 2^31 - 1 or more) counts as not yet expired.

#include "host/win/WinTypes.h"

class CPolledTimer {
 public:
  CPolledTimer() = default;
  CPolledTimer(DWORD start, DWORD duration) { Start(start, duration); }

  void Start(DWORD now, DWORD duration) {
    m_dwStart = now;
    m_dwDuration = duration;
    m_bArmed = duration != 0;
  }
  void Restart(DWORD now) { Start(now, m_dwDuration); }
  // Start and duration are kept, for a later Restart.
  void Disarm() { m_bArmed = false; }
  bool IsArmed() const { return m_bArmed; }

  bool HasExpired(DWORD now) {
    if (!m_bArmed) return false;
    const DWORD elapsed = now - m_dwStart;
    if (elapsed >= 0x7FFFFFFF || elapsed < m_dwDuration) return false;
    m_bArmed = false;
    return true;
  }

 private:
  bool m_bArmed = false;
  DWORD m_dwStart = 0;
  DWORD m_dwDuration = 0;
};
