#pragma once
// 2D extents (design extents, view windows), integer cell rectangles and oriented rectangles
// (avoidance zones, machine footprints). Coordinates in metres, bearings in radians.

#include <cstdint>

#include "SharedLib/numeric/Numeric.h"

struct Extent2D {
  double m_dMinX = kNoValue;
  double m_dMinY = kNoValue;
  double m_dMaxX = kNoValue;
  double m_dMaxY = kNoValue;
  bool m_bEmpty = true;  // an empty extent has all four bounds 1e308
};

// Empty: bounds 1e308 and the flag set; otherwise bounds 0 and the flag clear.
void InitialiseExtent(Extent2D* extent, bool empty);
void SetExtent(Extent2D* extent, double minX, double minY, double maxX, double maxY);
// Corner kinds: x ascends for 0 and 3, descends for 1 and 2; y ascends for 0 and 1, descends
// for 2 and 3. The bounds are swapped to match; an empty extent is left alone.
void OrderExtentCorners(Extent2D* extent, int kind);
// Each side moves outwards by (factor - 1) * size / 2.
void ScaleExtentAboutCentre(Extent2D* extent, double factor);
void ExtendExtentByPoint(Extent2D* extent, double x, double y);
void ExtendExtentByExtent(Extent2D* extent, const Extent2D& other);
// Bounds inclusive; an empty extent contains nothing.
bool ExtentContainsPoint(const Extent2D& extent, double x, double y);
void GetExtentCentre(const Extent2D& extent, double* x, double* y);

// Cells of a grid; the maxima are exclusive and all four 0 means empty.
struct IntegerCellRect {
  int32_t m_nMinX = 0;
  int32_t m_nMinY = 0;
  int32_t m_nMaxX = 0;
  int32_t m_nMaxY = 0;
};

void ExtendIntegerRect(IntegerCellRect* rect, int32_t x, int32_t y);

// A rectangle turned by a bearing about its origin corner. The corners are the origin,
// origin + width * (cos, sin), that point + length * (-sin, cos), and origin + length * (-sin, cos).
class OrientedRectangle {
 public:
  // With fromCentre the point is the rectangle's centre, otherwise its origin corner.
  OrientedRectangle(double x, double y, double width, double length, double bearing, bool fromCentre);

  void SetRectangleCentre(double x, double y);
  // For tests: the program gives the bearing at construction.
  void SetBearing(double bearing);

  double GetOriginX() const { return m_dX; }
  double GetOriginY() const { return m_dY; }
  double GetWidth() const { return m_dWidth; }
  double GetLength() const { return m_dLength; }
  double GetBearing() const { return m_dBearing; }
  // The cosine and sine of the bearing, computed on first use and kept.
  double GetCos() const;
  double GetSin() const;
  // Corners in the order above.
  void GetCorners(double xs[4], double ys[4]) const;

 private:
  double m_dX;
  double m_dY;
  double m_dWidth;
  double m_dLength;
  double m_dBearing;
  mutable double m_dCos = 1;
  mutable bool m_bCosValid = false;
  mutable double m_dSin = 0;
  mutable bool m_bSinValid = false;
};

// Any of the five values is 1e308 / all five are 0.
bool IsRectangleInvalid(const OrientedRectangle& rect);
bool IsRectangleZero(const OrientedRectangle& rect);
// The extent of the four corners, ordered by OrderExtentCorners unless the kind is 0; an invalid
// rectangle gives an empty extent.
Extent2D GetBearingSegmentExtent(const OrientedRectangle& rect, int cornerKind);
