#pragma once
// An integer drawing space: an origin in whole world units and the world rectangle the space
// can represent, origin +- 200000 in both axes (the 32-bit range of 0.0001 units would reach
// 214748; the margin keeps sums of nearby points inside it). World to integer (points and
// vectors) scales to units of 0.0001 and truncates toward zero, so an offset of 1.9 units is 1 and
// one of -0.9 units is 0, while a value of whole units (0.3, 0.0003) stays on its unit though its
// double lies a hair below it; integer to world multiplies by 0.0001 and adds the origin.

#include <cstdint>

#include "SharedLib/numeric/IntegerPoint.h"
#include "SharedLib/numeric/IntegerRect.h"
#include "SharedLib/numeric/WorldRect.h"

class CIntegerSpace {
 public:
  static constexpr double kUnit = 0.0001;              // world units per integer unit
  static constexpr double kUnitsPerWorldUnit = 10000;  // its inverse, exact in a double
  static constexpr double kHalfSize = 200000;          // world units either side of the origin

  CIntegerSpace() : CIntegerSpace(0, 0) {}
  CIntegerSpace(int32_t originX, int32_t originY);

  int32_t GetOriginX() const { return m_nOriginX; }
  int32_t GetOriginY() const { return m_nOriginY; }
  const CWorldRect& GetWorldRect() const { return m_worldRect; }

  // The origin less the point (whole world units).
  void ShiftOrigin(const CIntegerPoint& offset);

  // A point whose integer coordinates would leave the 32-bit range (the no-value 1e308 among
  // them) gives the no-value point; callers test ContainsWorldPoint first where it matters.
  CIntegerPoint WorldToInteger(double x, double y) const;
  void IntegerToWorld(const CIntegerPoint& point, double* x, double* y) const;
  CIntegerPoint WorldVectorToInteger(double dx, double dy) const;
  // Empty gives empty, both ways.
  CWorldRect IntegerRectToWorld(const CIntegerRect& rect) const;
  CIntegerRect WorldRectToInteger(const CWorldRect& rect) const;

  // Edges included.
  bool ContainsWorldPoint(double x, double y) const { return m_worldRect.Contains(x, y); }
  bool ContainsWorldRect(const CWorldRect& rect) const;
  // The rectangle, converted to world coordinates through `other`, lies inside this space.
  bool ContainsIntegerRect(const CIntegerRect& rect, const CIntegerSpace& other) const;

  bool operator==(const CIntegerSpace& other) const {
    return m_nOriginX == other.m_nOriginX && m_nOriginY == other.m_nOriginY;
  }

 private:
  void UpdateWorldRect();

  int32_t m_nOriginX;
  int32_t m_nOriginY;
  CWorldRect m_worldRect;
};
