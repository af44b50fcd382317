#pragma once
// The I/O manager's beat: published synchronously once per epoch or control cycle on the I/O
// manager thread, so that every proxied subscriber does its periodic work inside the
// publication.

#include "host/win/WinTypes.h"

class CIOManagerHeartbeat {
 public:
  explicit CIOManagerHeartbeat(DWORD tick = 0) : m_dwTick(tick) {}
  DWORD m_dwTick;  // the epoch's program tick
};
