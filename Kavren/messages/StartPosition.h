#pragma once
// CStartPosition: the design's start position (grid metres), which guidance publishes for the
// devices that pass it on (the radio ECU). A coordinate of 1e308 is absent.

#include "Kavren/messages/NoValue.h"
#include "SharedLib/numeric/Coord.h"

class CStartPosition {
 public:
  CStartPosition() = default;
  explicit CStartPosition(const C3DCoord& position) : m_position(position) {}

  C3DCoord m_position{kNoValue, kNoValue, kNoValue};
};
