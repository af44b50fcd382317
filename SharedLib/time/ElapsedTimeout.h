#pragma once
// A one-shot timer of the program tick. Elapsed time is taken unsigned, so the tick's wrap needs
// no care; a difference of 2^31 - 1 ms or more counts as not yet expired (a start in the future).

#include "host/win/WinTypes.h"

struct CElapsedTimeout {
  bool m_bArmed = false;
  DWORD m_dwStart = 0;
  DWORD m_dwDuration = 0;

  void Start(DWORD now, DWORD duration) {
    m_bArmed = true;
    m_dwStart = now;
    m_dwDuration = duration;
  }
  void Stop() { m_bArmed = false; }
  bool IsRunning() const { return m_bArmed; }
  bool HasExpired(DWORD now) const {
    const DWORD elapsed = now - m_dwStart;
    return m_bArmed && elapsed < 2147483647u && elapsed >= m_dwDuration;
  }
};
