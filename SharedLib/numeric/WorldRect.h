#pragma once
// A rectangle of world coordinates (doubles, world units): the extents the spatial containers
// file items under and the bounds of surfaces. An empty one has all four bounds 1e308 (the
// extent helpers of Extent.h do the arithmetic).

#include "SharedLib/numeric/Extent.h"

struct CIntegerRect;
class CIntegerSpace;

struct CWorldRect : Extent2D {
  CWorldRect() = default;
  CWorldRect(double minX, double minY, double maxX, double maxY) { SetExtent(this, minX, minY, maxX, maxY); }
  // Normalised, not empty.
  static CWorldRect FromCorners(double x1, double y1, double x2, double y2);

  void MakeEmpty() { InitialiseExtent(this, true); }
  double GetCentreX() const { return (m_dMinX + m_dMaxX) / 2; }
  double GetCentreY() const { return (m_dMinY + m_dMaxY) / 2; }
  double GetWidth() const { return m_dMaxX - m_dMinX; }
  double GetHeight() const { return m_dMaxY - m_dMinY; }
  // Each side moves outwards by (factor - 1) * size / 2.
  void ScaleAboutCentre(double factor) { ScaleExtentAboutCentre(this, factor); }
  // Edges included; an empty rectangle contains nothing.
  bool Contains(double x, double y) const { return ExtentContainsPoint(*this, x, y); }
  // Both non-empty and sharing at least a point, edges included.
  bool Intersects(const CWorldRect& other) const;

  // Whether the integer rectangle, converted to world coordinates through the space, meets the
  // world rectangle. Defined with the space's conversions (IntegerSpace.cpp), which it uses.
  static bool IntersectsIntegerRect(const CWorldRect& world, const CIntegerRect& rect, const CIntegerSpace& space);
};
