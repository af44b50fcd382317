#pragma once
// CStationingAndOffset: the station and offset of a point along the design's guidance line, as
// an engine answers it for one point the processor asks about (the point id) and the processor
// publishes it with the position's tick.

#include <cstdint>

#include "SharedLib/numeric/Numeric.h"

class CStationingAndOffset {
 public:
  int32_t m_nKind = 0;  // the point id of the query
  double m_dStation = kNoValue;
  double m_dOffset = kNoValue;  // positive to the right of the line
  double m_dThird = kNoValue;   // the engine's third result (a road's alignment azimuth)
  int32_t m_nTimeStamp = 0;
};
