#pragma once
// CStationingAndOffset: the station and offset of a point along the design's guidance line, as
// an engine answers it for one point the processor asks about (the point id) and the processor
// publishes it with the position's tick. Metres, 1e308 absent; published read-only.

#include <cstdint>

#include "SharedLib/numeric/Numeric.h"
#include "host/win/WinTypes.h"

class CStationingAndOffset {
 public:
  CStationingAndOffset() = default;
  CStationingAndOffset(double station, double offset, double third, DWORD timeStamp)
      : m_dStation(station), m_dOffset(offset), m_dThird(third), m_nTimeStamp(timeStamp) {}

  int32_t m_nKind = 0;  // the point id of the query
  double m_dStation = kNoValue;
  double m_dOffset = kNoValue;  // positive to the right of the line
  double m_dThird = kNoValue;   // the engine's third result (a road's alignment azimuth)
  DWORD m_nTimeStamp = 0;
};
