#pragma once
// Tests only: a foreground artist that draws entities with plain device-context calls, at a fixed
// scale and origin, so that a store can be drawn headless into a bitmap and compared with a
// reference image. Arcs sweep clockwise as they do in the plane (the device context's sweep runs
// from the arc's end to its start); text is laid out line by line from its block's top left corner,
// not turned.

#include <vector>

#include "NavigationEngineLib/entities/ForegroundArtist.h"
#include "host/gdi/GdiObject.h"

class CDeviceContextArtist : public CForegroundArtist {
 public:
  CDeviceContextArtist(int32_t unitsPerPixel, const CIntegerPoint& origin, int rotation = 0)
      : m_nUnitsPerPixel(unitsPerPixel), m_origin(origin), m_nRotation(rotation) {}
  ~CDeviceContextArtist() override;

  void SelectPen(CDC* dc, int colour, int width) override;
  void RestorePen(CDC* dc) override;
  void SelectBrush(CDC* dc, int colour) override;
  void RestoreBrush(CDC* dc) override;
  // The label font (Tahoma, 11 pixels), kept selected until Finish.
  void SelectFont(CDC* dc, int font) override;

  void DrawLineEntity(CDC* dc, const CGraphicalEntity& entity) override;
  void DrawPolylineEntity(CDC* dc, const CGraphicalEntity& entity, const CIntegerRect& extent) override;
  void DrawSmoothedPolylineEntity(CDC* dc, const CGraphicalEntity& entity) override;
  void DrawPolygonEntity(CDC* dc, const CGraphicalEntity& entity) override;
  void DrawArcEntity(CDC* dc, const CGraphicalEntity& entity) override;
  void DrawPointEntity(CDC* dc, const CGraphicalEntity& entity) override;
  void DrawTextEntity(CDC* dc, const CGraphicalEntity& entity) override;

  int32_t GetUnitsPerPixel() const override { return m_nUnitsPerPixel; }
  CIntegerPoint GetViewOrigin() const override { return m_origin; }
  int GetViewRotation() const override { return m_nRotation; }

  // Puts back the font SelectFont replaced and frees the artist's objects.
  void Finish(CDC* dc);

 private:
  struct CSelected {
    HGDIOBJ m_hPrevious;
    HGDIOBJ m_hCreated;
  };

  void Polyline(CDC* dc, const std::vector<CIntegerPoint>& points);

  int32_t m_nUnitsPerPixel;
  CIntegerPoint m_origin;
  int m_nRotation;
  std::vector<CSelected> m_vecPens;
  std::vector<CSelected> m_vecBrushes;
  HFONT m_hLabelFont = nullptr;
  HGDIOBJ m_hFontBefore = nullptr;
};
