/*
 * Sorts two opposite corners into lower and upper bounds, and tests two rectangles for overlap on
 * both axes.
 */
#include "SharedLib/numeric/WorldRect.h"

#include <algorithm>

CWorldRect CWorldRect::FromCorners(double x1, double y1, double x2, double y2) {
  return CWorldRect(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
}

bool CWorldRect::Intersects(const CWorldRect& other) const {
  // Two empty rectangles have equal bounds and would pass the comparisons, so the empty flags are
  // tested first.
  return !m_bEmpty && !other.m_bEmpty && m_dMinX <= other.m_dMaxX && other.m_dMinX <= m_dMaxX &&
         m_dMinY <= other.m_dMaxY && other.m_dMinY <= m_dMaxY;
}
