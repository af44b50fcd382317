#pragma once
// Registers a guidance handle with the best-element search: the handle's identifier, the
// identifier of the guidable line it belongs to, and the solved-position point to search for.

#include <cstdint>

class CBestElementSearch {
 public:
  CBestElementSearch(int32_t handle, int32_t line, int32_t point)
      : m_nHandleID(handle), m_nLineID(line), m_nPointIndex(point) {}

  int32_t m_nHandleID;
  int32_t m_nLineID;
  int32_t m_nPointIndex;
};
