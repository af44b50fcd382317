#pragma once
// CTrainingModeJumpPosition: where the simulated machine of training mode is to jump, published
// as CMessage<CTrainingModeJumpPosition> by the design side (avoidance zones read, a backdrop or
// linework opened, a design loaded or unloaded) and read by the training-mode position generator
// and the control-box link's handler. A coordinate of 1e308 means "no value": the machine keeps
// that coordinate.

#include <cstdint>

#include "SharedLib/numeric/Coord.h"

class CTrainingModeJumpPosition {
 public:
  CTrainingModeJumpPosition() = default;
  CTrainingModeJumpPosition(const C3DCoord& position, int32_t index) : m_position(position), m_nIndex(index) {}

  C3DCoord m_position{1e308, 1e308, 1e308};
  // The slot, by what caused the jump: 0 avoidance zones, 1 a site-wide backdrop, 2 linework,
  // 3 a design loaded or unloaded.
  int32_t m_nIndex = 0;
};
