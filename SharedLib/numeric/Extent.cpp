#include "SharedLib/numeric/Extent.h"

#include <algorithm>
#include <cmath>
#include <utility>

void InitialiseExtent(Extent2D* extent, bool empty) {
  double bound = empty ? kNoValue : 0.0;
  extent->m_dMinX = extent->m_dMinY = extent->m_dMaxX = extent->m_dMaxY = bound;
  extent->m_bEmpty = empty;
}

void SetExtent(Extent2D* extent, double minX, double minY, double maxX, double maxY) {
  extent->m_dMinX = minX;
  extent->m_dMinY = minY;
  extent->m_dMaxX = maxX;
  extent->m_dMaxY = maxY;
  extent->m_bEmpty = false;
}

void OrderExtentCorners(Extent2D* extent, int kind) {
  if (extent->m_bEmpty) return;
  bool xAscending = kind == 0 || kind == 3;
  bool yAscending = kind == 0 || kind == 1;
  if ((extent->m_dMinX > extent->m_dMaxX) == xAscending) std::swap(extent->m_dMinX, extent->m_dMaxX);
  if ((extent->m_dMinY > extent->m_dMaxY) == yAscending) std::swap(extent->m_dMinY, extent->m_dMaxY);
}

void ScaleExtentAboutCentre(Extent2D* extent, double factor) {
  if (extent->m_bEmpty) return;
  double growX = (factor - 1.0) * (extent->m_dMaxX - extent->m_dMinX) / 2.0;
  double growY = (factor - 1.0) * (extent->m_dMaxY - extent->m_dMinY) / 2.0;
  extent->m_dMinX -= growX;
  extent->m_dMaxX += growX;
  extent->m_dMinY -= growY;
  extent->m_dMaxY += growY;
}

void ExtendExtentByPoint(Extent2D* extent, double x, double y) {
  if (extent->m_bEmpty) {
    SetExtent(extent, x, y, x, y);
    return;
  }
  extent->m_dMinX = std::min(extent->m_dMinX, x);
  extent->m_dMinY = std::min(extent->m_dMinY, y);
  extent->m_dMaxX = std::max(extent->m_dMaxX, x);
  extent->m_dMaxY = std::max(extent->m_dMaxY, y);
}

void ExtendExtentByExtent(Extent2D* extent, const Extent2D& other) {
  if (other.m_bEmpty) return;
  if (extent->m_bEmpty) {
    *extent = other;
    return;
  }
  extent->m_dMinX = std::min(extent->m_dMinX, other.m_dMinX);
  extent->m_dMinY = std::min(extent->m_dMinY, other.m_dMinY);
  extent->m_dMaxX = std::max(extent->m_dMaxX, other.m_dMaxX);
  extent->m_dMaxY = std::max(extent->m_dMaxY, other.m_dMaxY);
}

bool ExtentContainsPoint(const Extent2D& extent, double x, double y) {
  if (extent.m_bEmpty) return false;
  return x >= extent.m_dMinX && x <= extent.m_dMaxX && y >= extent.m_dMinY && y <= extent.m_dMaxY;
}

void GetExtentCentre(const Extent2D& extent, double* x, double* y) {
  *x = (extent.m_dMinX + extent.m_dMaxX) / 2.0;
  *y = (extent.m_dMinY + extent.m_dMaxY) / 2.0;
}

void ExtendIntegerRect(IntegerCellRect* rect, int32_t x, int32_t y) {
  if (rect->m_nMinX == 0 && rect->m_nMinY == 0 && rect->m_nMaxX == 0 && rect->m_nMaxY == 0) {
    *rect = {x, y, x + 1, y + 1};
    return;
  }
  rect->m_nMinX = std::min(rect->m_nMinX, x);
  rect->m_nMinY = std::min(rect->m_nMinY, y);
  rect->m_nMaxX = std::max(rect->m_nMaxX, x + 1);
  rect->m_nMaxY = std::max(rect->m_nMaxY, y + 1);
}

OrientedRectangle::OrientedRectangle(double x, double y, double width, double length, double bearing,
                                     bool fromCentre)
    : m_dX(x), m_dY(y), m_dWidth(width), m_dLength(length), m_dBearing(bearing) {
  if (bearing == 0) {
    m_dCos = 1;
    m_bCosValid = true;
    m_dSin = 0;
    m_bSinValid = true;
  }
  if (fromCentre) SetRectangleCentre(x, y);
}

void OrientedRectangle::SetRectangleCentre(double x, double y) {
  double c = GetCos(), s = GetSin();
  m_dX = x - (c * m_dWidth / 2.0 - s * m_dLength / 2.0);
  m_dY = y - (s * m_dWidth / 2.0 + c * m_dLength / 2.0);
}

void OrientedRectangle::SetBearing(double bearing) {
  m_dBearing = bearing;
  m_bCosValid = m_bSinValid = false;
}

double OrientedRectangle::GetCos() const {
  if (!m_bCosValid) {
    m_dCos = std::cos(m_dBearing);
    m_bCosValid = true;
  }
  return m_dCos;
}

double OrientedRectangle::GetSin() const {
  if (!m_bSinValid) {
    m_dSin = std::sin(m_dBearing);
    m_bSinValid = true;
  }
  return m_dSin;
}

void OrientedRectangle::GetCorners(double xs[4], double ys[4]) const {
  double c = GetCos(), s = GetSin();
  xs[0] = m_dX;
  ys[0] = m_dY;
  xs[1] = m_dX + m_dWidth * c;
  ys[1] = m_dY + m_dWidth * s;
  xs[2] = xs[1] - m_dLength * s;
  ys[2] = ys[1] + m_dLength * c;
  xs[3] = m_dX - m_dLength * s;
  ys[3] = m_dY + m_dLength * c;
}

bool IsRectangleInvalid(const OrientedRectangle& rect) {
  return rect.GetOriginX() == kNoValue || rect.GetOriginY() == kNoValue || rect.GetWidth() == kNoValue ||
         rect.GetLength() == kNoValue || rect.GetBearing() == kNoValue;
}

bool IsRectangleZero(const OrientedRectangle& rect) {
  return rect.GetOriginX() == 0 && rect.GetOriginY() == 0 && rect.GetWidth() == 0 && rect.GetLength() == 0 &&
         rect.GetBearing() == 0;
}

Extent2D GetBearingSegmentExtent(const OrientedRectangle& rect, int cornerKind) {
  Extent2D extent;
  InitialiseExtent(&extent, true);
  if (IsRectangleInvalid(rect)) return extent;
  double xs[4], ys[4];
  rect.GetCorners(xs, ys);
  for (int i = 0; i < 4; ++i) ExtendExtentByPoint(&extent, xs[i], ys[i]);
  if (cornerKind != 0) OrderExtentCorners(&extent, cornerKind);
  return extent;
}
