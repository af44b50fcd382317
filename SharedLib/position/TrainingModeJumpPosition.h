#pragma once
// A jump of the simulated machine in training mode: a position that places it (metres; a
// component of 1e308 has no value) and the slot, 0 to 3, saying which kind of jump it is. The
// navigation side publishes it; the control-box link passes the merged position on over CAN.

#include <cstdint>

#include "SharedLib/numeric/Coord.h"

class CTrainingModeJumpPosition {
 public:
  CTrainingModeJumpPosition() = default;
  CTrainingModeJumpPosition(const C3DCoord& position, int32_t index) : m_position(position), m_nIndex(index) {}

  C3DCoord m_position;
  int32_t m_nIndex = 0;
};
