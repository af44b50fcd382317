#include "SharedLib/numeric/IntegerSpace.h"

#include <cmath>

namespace {

// The nearest integer unit of a value inside the 32-bit range; halves go away from zero, and
// the edge of the range stays inside it.
int32_t Nearest(double units) {
  const double rounded = std::round(units);
  if (rounded >= 2147483647.0) return 2147483647;
  if (rounded <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int32_t>(rounded);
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
  const double ix = (x - m_nOriginX) / kUnit, iy = (y - m_nOriginY) / kUnit;
  // The no-value 1e308 and points past the 32-bit range have no integer point; the cast of such
  // a value is undefined.
  if (!CIntegerPoint::IsInRange(ix) || !CIntegerPoint::IsInRange(iy)) return CIntegerPoint::NoValue();
  return {Nearest(ix), Nearest(iy)};
}

void CIntegerSpace::IntegerToWorld(const CIntegerPoint& point, double* x, double* y) const {
  *x = point.x * kUnit + m_nOriginX;
  *y = point.y * kUnit + m_nOriginY;
}

CIntegerPoint CIntegerSpace::WorldVectorToInteger(double dx, double dy) const {
  const double ix = dx / kUnit, iy = dy / kUnit;
  return {CIntegerPoint::IsInRange(ix) ? Nearest(ix) : 0, CIntegerPoint::IsInRange(iy) ? Nearest(iy) : 0};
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
