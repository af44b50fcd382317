#pragma once
// The message of a cursor on a view: a world point, a flag byte and three values, kept as given.

#include <cstdint>

class CCursorPosition {
 public:
  CCursorPosition(double x, double y, uint8_t flag, int32_t first, int32_t second, int32_t third)
      : m_dX(x), m_dY(y), m_nFlag(flag), m_anValues{first, second, third} {}

  double m_dX;
  double m_dY;
  uint8_t m_nFlag;
  int32_t m_anValues[3];
};
