#pragma once
// CStationingAndOffset: the station and offset of a point along the design's line (metres, 1e308
// absent) with a third value the engine gives beside them, for the position of that tick. The
// engines build it for GetStationingAndOffset; published read-only.

#include <cstdint>

#include "SharedLib/numeric/Numeric.h"
#include "host/win/WinTypes.h"

class CStationingAndOffset {
 public:
  CStationingAndOffset() = default;
  CStationingAndOffset(double station, double offset, double third, DWORD timeStamp)
      : m_dStation(station), m_dOffset(offset), m_dThird(third), m_nTimeStamp(timeStamp) {}

  int32_t m_nKind = 0;
  double m_dStation = kNoValue;
  double m_dOffset = kNoValue;
  double m_dThird = kNoValue;
  DWORD m_nTimeStamp = 0;
};
