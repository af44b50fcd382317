#include "SharedLib/numeric/IntExtent.h"

Extent2D ToDoubleExtent(const IntExtent& extent) {
  if (extent.m_bEmpty) return Extent2D{};
  return Extent2D{static_cast<double>(extent.m_lMinX), static_cast<double>(extent.m_lMinY),
                  static_cast<double>(extent.m_lMaxX), static_cast<double>(extent.m_lMaxY), false};
}
