#pragma once
// The mapping of an integer drawing space onto screen pixels: a uniform scale (integer units per
// pixel, never below 1), a view origin (the integer point drawn at the screen's top-left pixel
// before rotation), the y flip (integer y grows north, screen y down) and a turn of the whole
// picture by quarter turns about the screen's centre. Every change ends with the visible
// rectangle, the part of the integer space the screen shows, recomputed. No lock: each thread
// works on its own copy.

#include <cstdint>
#include <utility>

#include "SharedLib/numeric/IntegerPoint.h"
#include "SharedLib/numeric/IntegerRect.h"
#include "host/gdi/GdiTypes.h"

class CViewportTransform {
 public:
  CViewportTransform();

  // Integer point to pixel: scaled (truncating toward zero), flipped, then RotateToScreen.
  CIntegerPoint IntegerToScreen(const CIntegerPoint& point) const;
  // A scaled and flipped pixel turned by the quadrant about the screen centre, in place.
  void RotateToScreen(CIntegerPoint& pixel) const;
  void TransformPoints(CIntegerPoint* points, int count) const;
  void CopyAndTransformPoints(CIntegerPoint* destination, const CIntegerPoint* source, int count) const;
  // An integer vector in pixels, turned without offsets.
  std::pair<float, float> VectorToScreen(const CIntegerPoint& vector) const;
  CIntegerPoint ScreenToInteger(const CIntegerPoint& pixel) const;
  // A pixel vector of the screen turned back by the quadrant, into the unturned screen.
  void UnrotateVector(int64_t& x, int64_t& y) const;

  void UpdateVisibleRect();
  void SetScreenRect(const RECT& rect);
  void SetRotationQuadrant(int quadrant);
  // Turns the picture to the quarter nearest the heading (radians, [0, 2 pi)) once the heading
  // has left the current quarter's direction by more than the hysteresis (degrees). True when it
  // turned.
  bool SetRotationForHeading(double heading, double hysteresisDegrees);
  // As SetRotationForHeading, keeping the pivot drawn at the pixel it had; a heading of 1e308
  // changes nothing.
  bool RotateForHeadingAbout(double heading, const CIntegerPoint& pivot, double hysteresisDegrees);
  // Scale and origin that show the rectangle (at least 1 m on each side) whole, centred along the
  // direction that has room to spare. A screen of no width or height keeps the scale.
  void FitRect(const CIntegerRect& rect);
  // Quadrant * pi / 2.
  double GetRotationAngle() const;

  // Scale and origin set directly (a view that pans by whole pixels); the visible rectangle
  // follows. The program's views scale with FitRect; only tests set the scale directly.
  void SetUnitsPerPixel(int32_t unitsPerPixel);
  void SetOrigin(const CIntegerPoint& origin);

  int GetRotationQuadrant() const { return m_nQuadrant; }
  int32_t GetUnitsPerPixel() const { return m_nUnitsPerPixel; }
  const CIntegerPoint& GetOrigin() const { return m_origin; }
  const CIntegerRect& GetVisibleRect() const { return m_visibleRect; }
  const RECT& GetScreenRect() const { return m_rcScreen; }
  const RECT& GetRotatedScreenRect() const { return m_rcRotatedScreen; }
  int32_t GetRotationOffsetX() const { return m_nOffsetX; }
  int32_t GetRotationOffsetY() const { return m_nOffsetY; }

 private:
  void SetMatrix(int quadrant);
  void UpdateRotationOffsets();

  int32_t m_nQuadrant = 0;
  // sin, cos, minus sin, cos of the quadrant angle.
  int32_t m_nSin = 0;
  int32_t m_nCos = 1;
  int32_t m_nMinusSin = 0;
  int32_t m_nCos2 = 1;
  int32_t m_nOffsetX = 0;
  int32_t m_nOffsetY = 0;
  CIntegerPoint m_origin;
  CIntegerRect m_visibleRect;
  int32_t m_nUnitsPerPixel = 1;
  RECT m_rcRotatedScreen{0, 1, 0, 1};
  RECT m_rcScreen{0, 1, 0, 1};
};
