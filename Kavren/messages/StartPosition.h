#pragma once
// The start position of a loaded design (metres), for the training start of a device handler.

#include "SharedLib/numeric/Coord.h"

class CStartPosition {
 public:
  explicit CStartPosition(const C3DCoord& point) : m_point(point) {}

  C3DCoord m_point;
};
