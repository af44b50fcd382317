#pragma once
// CNearestAvoidZoneDistance: what the avoidance-zone module publishes about the zone nearest the
// machine, about five times a second: its plan distance (metres, negative inside), the bearing to
// it relative to the blade (radians, [0, 2 pi)), its warning state (0 clear .. 4 inside) and the
// tick at which the record was made. Distance and direction are 1e308 when not known (no usable
// position, no zones, or an accuracy too low to trust the numbers).

#include "host/win/WinTypes.h"

class CNearestAvoidZoneDistance {
 public:
  CNearestAvoidZoneDistance(double distance, double direction, int state, DWORD timeStamp)
      : m_dDistance(distance), m_dDirection(direction), m_nState(state), m_dwTimeStamp(timeStamp) {}

  double m_dDistance;
  double m_dDirection;
  int m_nState;
  DWORD m_dwTimeStamp;
};
