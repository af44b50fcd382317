#pragma once
// The artist framework of the run screen's graphical windows. CNonThreadedArtist is a layer of a
// canvas union (CArtist) drawn on its window's own drawing thread, and the renderer that the
// graphical entities draw themselves through (the entity model's CForegroundArtist). It holds
// the integer space and viewport transform its window hands it, the palette pen and brush it has
// selected, and the pixel area its drawing touched: the drawing operations below record what they
// draw (when TracksDirtyArea answers true) so that the canvas restores and copies only that.
//
// The three family bases fix where an artist usually goes and what it reports:
// CNonThreadedBackgroundArtist (background layer: redrawn whole on each rebuild, no dirty area),
// CBackMostArtist (its own bitmap under the background) and CNonThreadedForegroundArtist (drawn
// over the composite every frame). The foreground base is not called CForegroundArtist, which is
// the entity model's renderer interface that every artist implements.
//
// Pixel points are CIntegerPoints in screen pixels; rectangles are pixel RECTs with exclusive
// right and bottom edges, all zero meaning empty. Every call comes from the window's drawing
// thread; the renderers hold the process-wide scratch points (ScratchPoints.h) while they draw.

#include <cstdint>

#include "NavigationEngineLib/canvas/Artist.h"
#include "NavigationEngineLib/entities/ForegroundArtist.h"
#include "SharedLib/numeric/IntegerSpace.h"
#include "SharedLib/numeric/ViewportTransform.h"
#include "SharedLib/ui/MultiRect.h"
#include "host/mfc/DC.h"

class CCanvasUnion;
struct TraceCategory;

class CNonThreadedArtist : public CArtist, public CForegroundArtist {
 public:
  // Texts whose font would be taller than this many pixels are not drawn: heights come from
  // design files, and a font of that size shows nothing readable on any screen.
  static constexpr int kMaximumTextPixels = 1024;

  CNonThreadedArtist(CCanvasUnion* canvas, TraceCategory* trace);
  ~CNonThreadedArtist() override;
  CNonThreadedArtist(const CNonThreadedArtist&) = delete;
  CNonThreadedArtist& operator=(const CNonThreadedArtist&) = delete;

  // Copies the transform and calls OnViewChanged.
  void SetView(const CViewportTransform& view);
  const CViewportTransform& GetView() const { return m_view; }
  const CIntegerSpace& GetIntegerSpace() const { return m_space; }
  // The integer bounds in world units through the artist's own space.
  virtual CWorldRect GetWorldBounds();
  CCanvasUnion* GetCanvas() const { return m_pCanvas; }
  TraceCategory* GetTraceCategory() const { return m_pTrace; }

  // Dirty bookkeeping (CArtist).
  void CollectDirtyRects(CQM_MultiRect& target) override;
  void CommitDirtyRect() override;
  void ClearDirtyRects() override;
  // Whether the drawing operations record what they draw.
  virtual bool TracksDirtyArea() const { return false; }
  const RECT& GetCurrentDirtyRect() const { return m_rcDirty; }
  const CQM_MultiRect& GetCommittedDirtyRects() const { return m_committed; }

  // Pens, brushes and fonts: the palette's objects by index, the previous ones put back by the
  // restore operations.
  void SelectPen(CDC* dc, int colour, int width) override;
  void RestorePen(CDC* dc) override;
  void SelectBrush(CDC* dc, int colour) override;
  void RestoreBrush(CDC* dc) override;
  // A font of the program's font table (SharedLib/bitmap/Fonts.h) by slot.
  void SelectFont(CDC* dc, int font) override;
  void SelectFont(CDC& dc, HFONT font);
  void RestoreFont(CDC& dc);
  void SelectPenAndBrush(CDC& dc, int penColour, int brushColour, int width);
  void RestorePenAndBrush(CDC& dc);

  // Drawing operations that record their area (pixels).
  void DrawRectangle(CDC& dc, const RECT& rect);
  virtual void DrawPolygon(CDC& dc, const CIntegerPoint* pixels, int count);
  virtual void DrawPolyline(CDC& dc, const CIntegerPoint* pixels, int count);
  virtual void DrawText(CDC& dc, const CString& text, const RECT& rect, UINT format);
  void DrawEdge(CDC& dc, const RECT& rect, UINT edge, UINT flags);
  // Unions the rectangle into the current dirty rectangle, clipped to the canvas.
  void AddDirtyRect(const RECT& rect);
  // The same with the bounding box of the pixels, inflated by half a pen wider than one pixel.
  void AddDirtyPoints(const CIntegerPoint* pixels, int count, int penWidth);

  // The polyline primitives of the renderers (integer points in, pixels drawn). The clipped form
  // draws the parts inside the clip rectangle, each a run of its own.
  void DrawClippedPolyline(CDC& dc, const CIntegerPoint* points, int count, const CIntegerRect& clip);
  void DrawPoints(CDC& dc, const CIntegerPoint* points, int count, const CIntegerRect& bounds);

  // The entity renderers.
  void DrawLineEntity(CDC* dc, const CGraphicalEntity& entity) override;
  void DrawPolylineEntity(CDC* dc, const CGraphicalEntity& entity, const CIntegerRect& extent) override;
  void DrawSmoothedPolylineEntity(CDC* dc, const CGraphicalEntity& entity) override;
  void DrawPolygonEntity(CDC* dc, const CGraphicalEntity& entity) override;
  void DrawArcEntity(CDC* dc, const CGraphicalEntity& entity) override;
  void DrawPointEntity(CDC* dc, const CGraphicalEntity& entity) override;
  void DrawTextEntity(CDC* dc, const CGraphicalEntity& entity) override;

  int32_t GetUnitsPerPixel() const override { return m_view.GetUnitsPerPixel(); }
  CIntegerPoint GetViewOrigin() const override { return m_view.GetOrigin(); }
  int GetViewRotation() const override { return m_view.GetRotationQuadrant(); }

 protected:
  // For SetIntegerSpace implementations: stores the space and calls OnViewChanged.
  void StoreIntegerSpace(const CIntegerSpace& space);
  // The canvas's pixel rectangle; an artist without a canvas clips to nothing.
  RECT GetCanvasRect() const;

 private:
  void IncludeDirtyPoint(int32_t x, int32_t y);
  void ClipDirtyToCanvas();
  // Transforms the run in place and draws it.
  void DrawRun(CDC& dc, CIntegerPoint* run, int count);
  void DrawArcInterval(CDC& dc, const CGraphicalEntity& arc, double a1, double a2, double start, double end,
                       double step);

  CIntegerSpace m_space;
  CViewportTransform m_view;
  CCanvasUnion* m_pCanvas;
  TraceCategory* m_pTrace;
  HGDIOBJ m_hSavedPen = nullptr;
  HGDIOBJ m_hSavedBrush = nullptr;
  HGDIOBJ m_hSavedFont = nullptr;
  RECT m_rcDirty{0, 0, 0, 0};
  CQM_MultiRect m_committed{0};
};

class CNonThreadedBackgroundArtist : public CNonThreadedArtist {
 public:
  using CNonThreadedArtist::CNonThreadedArtist;
  bool ContributesToExtents() const override { return true; }
  bool TracksDirtyArea() const override { return false; }
};

class CBackMostArtist : public CNonThreadedArtist {
 public:
  using CNonThreadedArtist::CNonThreadedArtist;
  bool ContributesToExtents() const override { return true; }
  bool TracksDirtyArea() const override { return true; }
};

class CNonThreadedForegroundArtist : public CNonThreadedArtist {
 public:
  using CNonThreadedArtist::CNonThreadedArtist;
  bool ContributesToExtents() const override { return false; }
  bool TracksDirtyArea() const override { return true; }
};
