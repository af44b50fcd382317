#include "SharedLib/numeric/IntegerSpace.h"

#include <cfloat>
#include <cmath>

namespace {

// The whole units of a scaled value, toward zero. A world value of whole units is often stored a
// hair off them (the double nearest 0.0003 lies a little below it, and times 10000 gives
// 2.9999999999999996), so a value within a few rounding steps, at the magnitude it was computed
// from, of a whole unit is that unit; any other value drops its fraction, on either side of zero.
int32_t WholeUnits(double units, double magnitude) {
  const double nearest = std::round(units);
  if (std::fabs(units - nearest) <= 4 * DBL_EPSILON * magnitude && CIntegerPoint::IsInRange(nearest))
    return CIntegerPoint::Truncate(nearest);
  return CIntegerPoint::Truncate(units);
}

}  // namespace

CIntegerSpace::CIntegerSpace(int32_t originX, int32_t originY) : m_nOriginX(originX), m_nOriginY(originY) {
  UpdateWorldRect();
}

void CIntegerSpace::ShiftOrigin(const CIntegerPoint& offset) {
  m_nOriginX = CIntegerPoint::Wrap(int64_t{m_nOriginX} - offset.x);
  m_nOriginY = CIntegerPoint::Wrap(int64_t{m_nOriginY} - offset.y);
  UpdateWorldRect();
}

void CIntegerSpace::UpdateWorldRect() {
  m_worldRect =
      CWorldRect(m_nOriginX - kHalfSize, m_nOriginY - kHalfSize, m_nOriginX + kHalfSize, m_nOriginY + kHalfSize);
}

CIntegerPoint CIntegerSpace::WorldToInteger(double x, double y) const {
  // Scaled by the whole factor before the origin (a whole number of units, exact in a double) is
  // taken off, so the error left is that of x itself at its own scale.
  const double sx = x * kUnitsPerWorldUnit, ox = m_nOriginX * kUnitsPerWorldUnit;
  const double sy = y * kUnitsPerWorldUnit, oy = m_nOriginY * kUnitsPerWorldUnit;
  const double ix = sx - ox, iy = sy - oy;
  // The no-value 1e308 and points past the 32-bit range have no integer point; the cast of such
  // a value is undefined.
  if (!CIntegerPoint::IsInRange(ix) || !CIntegerPoint::IsInRange(iy)) return CIntegerPoint::NoValue();
  return {WholeUnits(ix, std::fabs(sx) + std::fabs(ox)), WholeUnits(iy, std::fabs(sy) + std::fabs(oy))};
}

void CIntegerSpace::IntegerToWorld(const CIntegerPoint& point, double* x, double* y) const {
  *x = point.x * kUnit + m_nOriginX;
  *y = point.y * kUnit + m_nOriginY;
}

CIntegerPoint CIntegerSpace::WorldVectorToInteger(double dx, double dy) const {
  const double ix = dx * kUnitsPerWorldUnit, iy = dy * kUnitsPerWorldUnit;
  return {WholeUnits(ix, std::fabs(ix)), WholeUnits(iy, std::fabs(iy))};
}

CWorldRect CIntegerSpace::IntegerRectToWorld(const CIntegerRect& rect) const {
  if (rect.empty) return CWorldRect();
  double x1, y1, x2, y2;
  IntegerToWorld({rect.left, rect.top}, &x1, &y1);
  IntegerToWorld({rect.right, rect.bottom}, &x2, &y2);
  return CWorldRect(x1, y1, x2, y2);
}

CIntegerRect CIntegerSpace::WorldRectToInteger(const CWorldRect& rect) const {
  if (rect.m_bEmpty) return CIntegerRect();
  return CIntegerRect::FromCorners(WorldToInteger(rect.m_dMinX, rect.m_dMinY),
                                   WorldToInteger(rect.m_dMaxX, rect.m_dMaxY));
}

bool CIntegerSpace::ContainsWorldRect(const CWorldRect& rect) const {
  return !rect.m_bEmpty && ContainsWorldPoint(rect.m_dMinX, rect.m_dMaxY) &&
         ContainsWorldPoint(rect.m_dMaxX, rect.m_dMinY);
}

bool CIntegerSpace::ContainsIntegerRect(const CIntegerRect& rect, const CIntegerSpace& other) const {
  return ContainsWorldRect(other.IntegerRectToWorld(rect));
}

bool CWorldRect::IntersectsIntegerRect(const CWorldRect& world, const CIntegerRect& rect, const CIntegerSpace& space) {
  return world.Intersects(space.IntegerRectToWorld(rect));
}
