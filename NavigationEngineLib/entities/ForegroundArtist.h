#pragma once
// What an entity needs from the view that draws it: pen, brush and font selection on a device
// context, one drawing operation per entity kind, and the view's scale, origin and rotation. The
// plan view's artist implements it; entities only select a pen (and brush) and hand themselves
// over. Every call runs on the drawing thread, inside the entity drawing lock (GraphicalEntity.h).

#include <cstdint>
#include <string>

#include "SharedLib/numeric/IntegerPoint.h"
#include "SharedLib/numeric/IntegerRect.h"

class CDC;
class CGraphicalEntity;

class CForegroundArtist {
 public:
  // The font index of the plan view's labels (SelectFont); text entities bring their own font.
  static constexpr int kLabelFont = -1;

  virtual ~CForegroundArtist() = default;

  // A solid pen of a palette colour and width (pixels); the previous pen is remembered and put
  // back by RestorePen. Brushes likewise.
  virtual void SelectPen(CDC* dc, int colour, int width) = 0;
  virtual void RestorePen(CDC* dc) = 0;
  virtual void SelectBrush(CDC* dc, int colour) = 0;
  virtual void RestoreBrush(CDC* dc) = 0;
  virtual void SelectFont(CDC* dc, int font) = 0;

  // Each draws the entity with the pen (and brush) already selected.
  virtual void DrawLineEntity(CDC* dc, const CGraphicalEntity& entity) = 0;
  virtual void DrawPolylineEntity(CDC* dc, const CGraphicalEntity& entity, const CIntegerRect& extent) = 0;
  virtual void DrawSmoothedPolylineEntity(CDC* dc, const CGraphicalEntity& entity) = 0;
  virtual void DrawPolygonEntity(CDC* dc, const CGraphicalEntity& entity) = 0;
  virtual void DrawArcEntity(CDC* dc, const CGraphicalEntity& entity) = 0;
  virtual void DrawPointEntity(CDC* dc, const CGraphicalEntity& entity) = 0;
  virtual void DrawTextEntity(CDC* dc, const CGraphicalEntity& entity) = 0;

  // Integer units per screen pixel, the integer point at the view's origin, and the view's
  // rotation in quarter turns (its angle is the value times pi / 2).
  virtual int32_t GetUnitsPerPixel() const = 0;
  virtual CIntegerPoint GetViewOrigin() const = 0;
  virtual int GetViewRotation() const = 0;
  // Set while a drawing pass should stop (the view was invalidated again).
  virtual bool IsDrawingAborted() const { return false; }

  // The pixel of an integer point: x to the right and y down from the view origin at the top
  // left, turned clockwise on screen by the view rotation.
  CIntegerPoint ToScreen(const CIntegerPoint& p) const;
  // A pixel offset along a direction (radians, counter-clockwise from +x in the plane) turned by
  // the view rotation, each component truncated.
  CIntegerPoint ScreenOffset(double angle, double pixels) const;
};
