#pragma once
// CPaver2DControlSystemOffsets: the elevation offsets a paver's 2D control system applies on each
// side, published by its control-system interface whenever the operator changes one. The
// selected side is the index of the side the operator adjusts now.

#include <cstdint>

#include "Kavren/messages/NoValue.h"

class CPaver2DControlSystemOffsets {
 public:
  static constexpr int32_t kLeft = 0;
  static constexpr int32_t kRight = 1;

  int32_t m_nSelectedSide = kLeft;
  double m_adOffset[2] = {kNoValue, kNoValue};  // metres, by side
};
