#pragma once
// Which machine target the total station has been switched to track: 1 the front target, 0 the
// rear target.

#include <cstdint>

class CSwitchedTarget {
 public:
  explicit CSwitchedTarget(uint8_t front = 0) : m_bFront(front) {}
  uint8_t m_bFront;
};
