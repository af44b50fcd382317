/*
 * Draws graphical entities on a device context and records which pixels they touched. The entity
 * renderers turn integer-space points into pixels through m_view, leave out or clip what falls
 * outside its visible rectangle, and hand the result to the small drawing operations. Those call
 * GDI and, when TracksDirtyArea says so, grow m_rcDirty, which CommitDirtyRect moves to the
 * committed list and CollectDirtyRects reports together with that list. Pens, brushes and fonts
 * are selected before drawing and restored afterwards on the same device context. SetView must
 * have supplied the current view before entities are drawn.
 */
#include "ShellLib/runscreen/NonThreadedArtist.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "NavigationEngineLib/canvas/CanvasUnion.h"
#include "NavigationEngineLib/entities/ArcEntity.h"
#include "NavigationEngineLib/entities/GraphicalEntity.h"
#include "NavigationEngineLib/entities/SmoothedPolylineEntity.h"
#include "NavigationEngineLib/entities/TextEntity.h"
#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/numeric/IntegerClip.h"
#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/trace/Trace.h"
#include "ShellLib/runscreen/ScratchPoints.h"
#include "host/gdi/Gdi.h"
#include "host/text/Utf.h"

static_assert(sizeof(CIntegerPoint) == sizeof(POINT) && offsetof(CIntegerPoint, y) == offsetof(POINT, y),
              "pixel points are handed to the device context as POINTs");

namespace {

// The cast relies on the assertion above: with another size or member order GDI would read wrong
// coordinates.
const POINT* AsPoints(const CIntegerPoint* pixels) { return reinterpret_cast<const POINT*>(pixels); }

// Inverted rectangles count as empty too. The all-zero rectangle is how m_rcDirty says that
// nothing has been touched.
bool IsEmpty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

// The width of the pen selected in the device context; 0 counts as 1.
int SelectedPenWidth(HDC hdc) {
  LOGPEN pen{};
  HGDIOBJ handle = GetCurrentObject(hdc, OBJ_PEN);
  if (handle == nullptr || GetObject(handle, sizeof(pen), &pen) == 0) return 1;
  return std::max<int>(1, pen.lopnWidth.x);
}

// In tenths of a degree, so 900 is text running upwards; 0 when the font cannot be read.
int SelectedFontEscapement(HDC hdc) {
  LOGFONT font{};
  HGDIOBJ handle = GetCurrentObject(hdc, OBJ_FONT);
  if (handle == nullptr || GetObject(handle, sizeof(font), &font) == 0) return 0;
  return font.lfEscapement;
}

}  // namespace

CNonThreadedArtist::CNonThreadedArtist(CCanvasUnion* canvas, TraceCategory* trace)
    : CArtist(true), m_pCanvas(canvas), m_pTrace(trace) {}

CNonThreadedArtist::~CNonThreadedArtist() = default;

// OnViewChanged runs after the new view is stored, so an override already reads the new one.
void CNonThreadedArtist::SetView(const CViewportTransform& view) {
  m_view = view;
  OnViewChanged();
}

CWorldRect CNonThreadedArtist::GetWorldBounds() {
  CIntegerRect bounds;
  return m_space.IntegerRectToWorld(GetIntegerBounds(bounds));
}

void CNonThreadedArtist::StoreIntegerSpace(const CIntegerSpace& space) {
  m_space = space;
  OnViewChanged();
}

// Without a canvas the rectangle is empty, and clipping to it leaves nothing dirty.
RECT CNonThreadedArtist::GetCanvasRect() const {
  return m_pCanvas != nullptr ? static_cast<const RECT&>(m_pCanvas->GetCanvasRect()) : RECT{0, 0, 0, 0};
}

// ---- Dirty bookkeeping

void CNonThreadedArtist::CollectDirtyRects(CQM_MultiRect& target) {
  for (const CRect& rect : m_committed.m_vecRects) target.AddRect(rect);
  if (!IsEmpty(m_rcDirty)) target.AddRect(CRect(m_rcDirty));
}

// Closes the growing rectangle, so that what is drawn next starts one of its own instead of
// stretching this one across the gap.
void CNonThreadedArtist::CommitDirtyRect() {
  if (!IsEmpty(m_rcDirty)) m_committed.AddRect(CRect(m_rcDirty));
  m_rcDirty = RECT{0, 0, 0, 0};
}

void CNonThreadedArtist::ClearDirtyRects() {
  m_committed.Clear();
  m_rcDirty = RECT{0, 0, 0, 0};
}

// Rectangles are half-open, so the point (10, 20) alone becomes 10, 20, 11, 21. Nothing is clipped
// here; the caller does that once its points are in.
void CNonThreadedArtist::IncludeDirtyPoint(int32_t x, int32_t y) {
  const int32_t x1 = CIntegerPoint::Wrap(int64_t{x} + 1), y1 = CIntegerPoint::Wrap(int64_t{y} + 1);
  if (IsEmpty(m_rcDirty)) {
    m_rcDirty = RECT{x, y, x1, y1};
    return;
  }
  m_rcDirty.left = std::min(m_rcDirty.left, x);
  m_rcDirty.top = std::min(m_rcDirty.top, y);
  m_rcDirty.right = std::max(m_rcDirty.right, x1);
  m_rcDirty.bottom = std::max(m_rcDirty.bottom, y1);
}

void CNonThreadedArtist::ClipDirtyToCanvas() {
  const RECT canvas = GetCanvasRect();
  RECT clipped{std::max(m_rcDirty.left, canvas.left), std::max(m_rcDirty.top, canvas.top),
               std::min(m_rcDirty.right, canvas.right), std::min(m_rcDirty.bottom, canvas.bottom)};
  m_rcDirty = IsEmpty(clipped) ? RECT{0, 0, 0, 0} : clipped;
}

void CNonThreadedArtist::AddDirtyRect(const RECT& rect) {
  if (IsEmpty(rect)) return;
  // The first rectangle is taken as it is: a union with the all-zero one would stretch the area to
  // the origin.
  if (IsEmpty(m_rcDirty)) {
    m_rcDirty = rect;
  } else {
    m_rcDirty.left = std::min(m_rcDirty.left, rect.left);
    m_rcDirty.top = std::min(m_rcDirty.top, rect.top);
    m_rcDirty.right = std::max(m_rcDirty.right, rect.right);
    m_rcDirty.bottom = std::max(m_rcDirty.bottom, rect.bottom);
  }
  // Clipping after each union keeps m_rcDirty within the canvas, and a rectangle wholly outside
  // leaves it empty.
  ClipDirtyToCanvas();
}

// Bounds the points, adds half the pen width on each side and one more pixel right and below for
// the half-open edge. The points (10, 10) and (20, 15) with a pen of 3 give 9, 9, 22, 17.
void CNonThreadedArtist::AddDirtyPoints(const CIntegerPoint* pixels, int count, int penWidth) {
  if (count < 1) return;
  int32_t left = pixels[0].x, right = pixels[0].x, top = pixels[0].y, bottom = pixels[0].y;
  for (int i = 1; i < count; ++i) {
    left = std::min(left, pixels[i].x);
    right = std::max(right, pixels[i].x);
    top = std::min(top, pixels[i].y);
    bottom = std::max(bottom, pixels[i].y);
  }
  const int64_t grow = penWidth > 1 ? penWidth / 2 : 0;
  // The sums are made in 64 bits and limited afterwards, so points near the ends of the 32-bit
  // range do not overflow.
  auto clamp = [](int64_t v) { return static_cast<LONG>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  AddDirtyRect(
      RECT{clamp(left - grow), clamp(top - grow), clamp(int64_t{right} + 1 + grow), clamp(int64_t{bottom} + 1 + grow)});
}

// ---- Pens, brushes, fonts

void CNonThreadedArtist::SelectPen(CDC* dc, int colour, int width) {
  HPEN pen = m_pCanvas != nullptr ? m_pCanvas->GetStylist().GetPen(colour, width) : nullptr;
  // Without a pen the stock null pen is selected, so outlines are not drawn rather than drawn with
  // whatever pen was there.
  HGDIOBJ previous = ::SelectObject(dc->GetSafeHdc(), pen != nullptr ? pen : GetStockObject(NULL_PEN));
  // Only the first selection saves the previous pen. Several selections in a row are therefore
  // undone by one RestorePen, which brings back the device context's own pen; brushes and fonts
  // work the same way.
  if (m_hSavedPen == nullptr) m_hSavedPen = previous;
}

void CNonThreadedArtist::RestorePen(CDC* dc) {
  if (m_hSavedPen == nullptr) return;
  ::SelectObject(dc->GetSafeHdc(), m_hSavedPen);
  m_hSavedPen = nullptr;
}

void CNonThreadedArtist::SelectBrush(CDC* dc, int colour) {
  HBRUSH brush = m_pCanvas != nullptr ? m_pCanvas->GetStylist().GetBrush(colour) : nullptr;
  // The null brush leaves shapes unfilled when the canvas has no brush to give.
  HGDIOBJ previous = ::SelectObject(dc->GetSafeHdc(), brush != nullptr ? brush : GetStockObject(NULL_BRUSH));
  if (m_hSavedBrush == nullptr) m_hSavedBrush = previous;
}

void CNonThreadedArtist::RestoreBrush(CDC* dc) {
  if (m_hSavedBrush == nullptr) return;
  ::SelectObject(dc->GetSafeHdc(), m_hSavedBrush);
  m_hSavedBrush = nullptr;
}

void CNonThreadedArtist::SelectFont(CDC* dc, int font) { SelectFont(*dc, GetFontSlot(font)); }

void CNonThreadedArtist::SelectFont(CDC& dc, HFONT font) {
  // A null font leaves the current font selected and nothing to restore.
  if (font == nullptr) return;
  HGDIOBJ previous = ::SelectObject(dc.GetSafeHdc(), font);
  if (m_hSavedFont == nullptr) m_hSavedFont = previous;
}

void CNonThreadedArtist::RestoreFont(CDC& dc) {
  if (m_hSavedFont == nullptr) return;
  ::SelectObject(dc.GetSafeHdc(), m_hSavedFont);
  m_hSavedFont = nullptr;
}

void CNonThreadedArtist::SelectPenAndBrush(CDC& dc, int penColour, int brushColour, int width) {
  SelectPen(&dc, penColour, width);
  SelectBrush(&dc, brushColour);
}

void CNonThreadedArtist::RestorePenAndBrush(CDC& dc) {
  RestorePen(&dc);
  RestoreBrush(&dc);
}

// ---- Drawing operations

void CNonThreadedArtist::DrawRectangle(CDC& dc, const RECT& rect) {
  ::Rectangle(dc.GetSafeHdc(), rect.left, rect.top, rect.right, rect.bottom);
  if (TracksDirtyArea()) AddDirtyRect(rect);
}

void CNonThreadedArtist::DrawPolygon(CDC& dc, const CIntegerPoint* pixels, int count) {
  if (count < 1) return;
  ::Polygon(dc.GetSafeHdc(), AsPoints(pixels), count);
  // The pen width is read back from the device context, so the pen that drew the shape must still
  // be selected here.
  if (TracksDirtyArea()) AddDirtyPoints(pixels, count, SelectedPenWidth(dc.GetSafeHdc()));
}

void CNonThreadedArtist::DrawPolyline(CDC& dc, const CIntegerPoint* pixels, int count) {
  if (count < 1) return;
  ::Polyline(dc.GetSafeHdc(), AsPoints(pixels), count);
  if (TracksDirtyArea()) AddDirtyPoints(pixels, count, SelectedPenWidth(dc.GetSafeHdc()));
}

void CNonThreadedArtist::DrawText(CDC& dc, const CString& text, const RECT& rect, UINT format) {
  if (TracksDirtyArea()) {
    // DT_CALCRECT measures without drawing and writes into the box, hence the copy. The measured
    // box is marked dirty, not the rectangle passed in. For upward text, a box of 100, 200, 140,
    // 212 becomes 100, 160, 112, 200.
    RECT box = rect;
    ::DrawText(dc.GetSafeHdc(), text, text.GetLength(), &box, format | DT_CALCRECT);
    // Text running upwards: the measured box turned about its top-left corner.
    if (SelectedFontEscapement(dc.GetSafeHdc()) == 900)
      box = RECT{box.left, box.top - (box.right - box.left), box.left + (box.bottom - box.top), box.top};
    AddDirtyRect(box);
  }
  RECT target = rect;
  ::DrawText(dc.GetSafeHdc(), text, text.GetLength(), &target, format);
}

void CNonThreadedArtist::DrawEdge(CDC& dc, const RECT& rect, UINT edge, UINT flags) {
  RECT target = rect;
  ::DrawEdge(dc.GetSafeHdc(), &target, edge, flags);
  if (!TracksDirtyArea()) return;
  const RECT canvas = GetCanvasRect();
  for (const POINT corner : {POINT{rect.left, rect.top}, POINT{rect.right, rect.bottom}}) {
    if (corner.x >= canvas.left && corner.x < canvas.right && corner.y >= canvas.top && corner.y < canvas.bottom)
      IncludeDirtyPoint(corner.x, corner.y);
  }
  // Needed because IncludeDirtyPoint, unlike AddDirtyRect, does not clip.
  ClipDirtyToCanvas();
}

// ---- Polyline primitives

void CNonThreadedArtist::DrawRun(CDC& dc, CIntegerPoint* run, int count) {
  m_view.TransformPoints(run, count);
  // Neighbours that land on one pixel add nothing to the line: dropped, so that dense linework
  // draws once per pixel. A run that shrinks to one pixel keeps its zero-length segment.
  int kept = 1;
  for (int i = 1; i < count; ++i) {
    if (run[i] != run[kept - 1]) run[kept++] = run[i];
  }
  // The second entry equals the first here, since every point fell on the same pixel.
  if (kept == 1 && count > 1) kept = 2;
  DrawPolyline(dc, run, kept);
}

// Collects the visible stretches of a polyline into runs, still in integer units, and draws each
// as it ends. With a clip from 0 to 100 and the points (-50, 50), (50, 50), (150, 50), the first
// segment starts a run at (0, 50), the second ends it at (100, 50), and the three points are drawn
// together.
void CNonThreadedArtist::DrawClippedPolyline(CDC& dc, const CIntegerPoint* points, int count,
                                             const CIntegerRect& clip) {
  if (count < 1 || clip.empty) return;
  CScratchPoints scratch;
  const size_t capacity = scratch.Reserve(static_cast<size_t>(count) + 1);
  if (capacity < 2) return;
  CIntegerPoint* run = scratch.Data();
  size_t n = 0;
  auto append = [&](const CIntegerPoint& p) {
    if (n == capacity) {
      // A run longer than the scratch array is drawn in pieces that share their end points.
      const CIntegerPoint last = run[n - 1];
      DrawRun(dc, run, static_cast<int>(n));
      run[0] = last;
      n = 1;
    }
    run[n++] = p;
  };
  // Inside as the clipping table counts it: a point on the maximum-x or maximum-y edge is inside.
  auto inside = [&clip](const CIntegerPoint& p) { return clip.RegionOf(p) == 4; };
  if (inside(points[0])) run[n++] = points[0];
  for (int i = 1; i < count; ++i) {
    // Copies, because ClipSegment moves the end points to the crossings.
    CIntegerPoint p1 = points[i - 1], p2 = points[i];
    const uint8_t flags = IntegerClip::ClipFlags(p1, p2, clip);
    if (flags == IntegerClip::kOutside) continue;
    if (flags == IntegerClip::kInside) {
      append(p2);
      continue;
    }
    // Asked before clipping: once moved to the edge, an outside point would count as inside and
    // the run would not be closed.
    const bool p2Inside = inside(p2);
    const int moved = IntegerClip::ClipSegment(flags, p1, p2, clip);
    if (moved & IntegerClip::kFirstMoved) {
      // The segment enters: its crossing replaces the run's last point or, when the run is
      // empty (it began outside or the polyline left before), starts it.
      if (n > 0)
        run[n - 1] = p1;
      else
        run[n++] = p1;
    }
    if ((moved & IntegerClip::kSecondMoved) || p2Inside) append(p2);
    if (p2Inside) continue;
    // The segment leaves: what the run holds is drawn, and the next entering segment starts anew.
    if (n >= 2) DrawRun(dc, run, static_cast<int>(n));
    n = 0;
  }
  if (n > 1) DrawRun(dc, run, static_cast<int>(n));
}

void CNonThreadedArtist::DrawPoints(CDC& dc, const CIntegerPoint* points, int count, const CIntegerRect& bounds) {
  if (count < 1) return;
  const CIntegerRect& visible = m_view.GetVisibleRect();
  // Clipping is skipped when the bounds lie strictly inside the visible rectangle, and also when
  // they are empty, which callers use for points they have already sorted out.
  if (!bounds.empty && !visible.ContainsRectStrictly(bounds)) {
    DrawClippedPolyline(dc, points, count, visible);
    return;
  }
  CScratchPoints scratch;
  const size_t capacity = scratch.Reserve(static_cast<size_t>(count));
  if (capacity < 2) return;
  CIntegerPoint* run = scratch.Data();
  size_t n = 0;
  CIntegerPoint last = CIntegerPoint::NoValue();
  for (int i = 0; i < count; ++i) {
    const CIntegerPoint pixel = m_view.IntegerToScreen(points[i]);
    if (pixel == last) continue;
    if (n == capacity) {
      DrawPolyline(dc, run, static_cast<int>(n));
      // The next piece starts at the last pixel, so no gap opens between pieces. The array already
      // holds pixels here and DrawPolyline leaves them unchanged.
      run[0] = run[n - 1];
      n = 1;
    }
    run[n++] = pixel;
    last = pixel;
  }
  DrawPolyline(dc, run, static_cast<int>(n));
}

// ---- Entity renderers

void CNonThreadedArtist::DrawLineEntity(CDC* dc, const CGraphicalEntity& entity) {
  const std::vector<CIntegerPoint>& points = entity.GetPoints();
  if (points.size() < 2) return;
  int32_t width = entity.GetLineWidth();
  if (width == CGraphicalEntity::kNoWidth || width < 1) width = 1;
  CIntegerRect inflated = m_view.GetVisibleRect();
  // A wide line shows even when its centre runs just outside the view, so the clip grows by half
  // its width. A width of 6 pixels at 10 units per pixel adds 30 units on each side.
  inflated.Inflate(CIntegerPoint::Wrap(int64_t{width / 2} * m_view.GetUnitsPerPixel()));
  const CIntegerPoint line[2] = {points[0], points[1]};
  if (inflated.ContainsRectStrictly(CIntegerRect::FromCorners(line[0], line[1]))) {
    CIntegerPoint pixels[2];
    m_view.CopyAndTransformPoints(pixels, line, 2);
    DrawPolyline(*dc, pixels, 2);
    return;
  }
  DrawClippedPolyline(*dc, line, 2, inflated);
}

void CNonThreadedArtist::DrawPolylineEntity(CDC* dc, const CGraphicalEntity& entity, const CIntegerRect& extent) {
  const std::vector<CIntegerPoint>& points = entity.GetPoints();
  if (points.empty()) return;
  // The extent must enclose all the points, since DrawPoints decides by it whether to clip.
  DrawPoints(*dc, points.data(), static_cast<int>(points.size()), extent);
}

void CNonThreadedArtist::DrawPolygonEntity(CDC* dc, const CGraphicalEntity& entity) {
  const std::vector<CIntegerPoint>& points = entity.GetPoints();
  if (points.empty()) return;
  CScratchPoints scratch;
  // Repeated pixels are dropped only later, so the array must have room for the full number of
  // points.
  if (scratch.Reserve(points.size()) < points.size()) {
    // A polygon cannot be drawn in pieces.
    WriteCategoryTrace(m_pTrace, eTraceWarning, "Artist: polygon of %zu points not drawn: too many points",
                       points.size());
    return;
  }
  CIntegerPoint* pixels = scratch.Data();
  size_t n = 0;
  CIntegerPoint last = CIntegerPoint::NoValue();
  for (const CIntegerPoint& p : points) {
    const CIntegerPoint pixel = m_view.IntegerToScreen(p);
    if (pixel == last) continue;
    pixels[n++] = pixel;
    last = pixel;
  }
  // The outline is not clipped here; Polygon receives it whole and closes it from the last pixel
  // to the first.
  DrawPolygon(*dc, pixels, static_cast<int>(n));
}

void CNonThreadedArtist::DrawPointEntity(CDC* dc, const CGraphicalEntity& entity) {
  if (entity.GetPoints().empty()) return;
  const CIntegerPoint p = m_view.IntegerToScreen(entity.GetPoints()[0]);
  // Two diagonal strokes form a cross of 5 by 5 pixels with a thin pen. Polyline does not paint
  // its last pixel, so the strokes end at 3 instead of 2: for (10, 10) the first paints (12, 12)
  // to (8, 8) and stops before (7, 7).
  const CIntegerPoint first[2] = {{p.x + 2, p.y + 2}, {p.x - 3, p.y - 3}};
  const CIntegerPoint second[2] = {{p.x + 2, p.y - 2}, {p.x - 3, p.y + 3}};
  DrawPolyline(*dc, first, 2);
  DrawPolyline(*dc, second, 2);
}

void CNonThreadedArtist::DrawSmoothedPolylineEntity(CDC* dc, const CGraphicalEntity& entity) {
  const auto* smoothed = dynamic_cast<const CSmoothedPolylineEntity*>(&entity);
  const std::vector<CIntegerPoint>& points = entity.GetPoints();
  if (smoothed == nullptr || points.size() < 2) return;
  const EntitySmoothingList& smoothing = smoothed->GetSmoothing();
  const CIntegerRect& visible = m_view.GetVisibleRect();
  const int64_t piece = int64_t{5} * m_view.GetUnitsPerPixel();  // 5 pixels in integer units
  constexpr size_t kRunLimit = 90;
  constexpr int kMostPieces = 20;
  // Room enough without a check inside the loop: a run enters a segment with at most 89 points and
  // gains at most 19 intermediate ones and the end point, which makes 109 of 111.
  std::array<CIntegerPoint, kRunLimit + kMostPieces + 1> run;
  size_t n = 0;
  const CIntegerRect none;
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    const CIntegerPoint& a = points[i];
    const CIntegerPoint& b = points[i + 1];
    if (IntegerClip::ClipFlags(a, b, visible) == IntegerClip::kOutside) {
      if (n >= 2) DrawPoints(*dc, run.data(), static_cast<int>(n), none);
      // The run is broken at a segment outside the view, so the next visible segment begins with
      // its own start point.
      n = 0;
      continue;
    }
    if (n == 0) run[n++] = a;
    // Segments beyond the end of the smoothing list are drawn straight.
    const EntitySmoothingPair pair = i < smoothing.size() ? smoothing[i] : EntitySmoothingPair{0.0f, 0.0f};
    const int64_t squared = a.SquaredDistanceTo(b);
    if (squared > piece * piece && (pair.first != 0 || pair.second != 0)) {
      // One piece for about every 5 pixels, up to 20. At 4 units per pixel a piece is 20 units, so
      // a segment of 130 units gets 6 pieces and 5 intermediate points.
      const int pieces =
          static_cast<int>(std::clamp<double>(std::sqrt(double(squared)) / double(piece), 1, kMostPieces));
      const double dx = double(b.x) - a.x, dy = double(b.y) - a.y, sa = pair.first, sb = pair.second;
      for (int k = 1; k < pieces; ++k) {
        const double t = double(k) / pieces;
        // A cubic that is 0 at both ends, with slope sa at the start and sb at the end. It shifts
        // the point at right angles to the segment, in proportion to its length: for slopes 1 and
        // -1 the middle gives 0.25, which moves the midpoint of a segment of 100 units by 25.
        const double o = t * t * t * (sa + sb) - t * t * (2 * sa + sb) + t * sa;
        run[n++] = {CIntegerPoint::Truncate(a.x + t * dx - o * dy), CIntegerPoint::Truncate(a.y + t * dy + o * dx)};
      }
    }
    run[n++] = b;
    if (n >= kRunLimit) {
      DrawPoints(*dc, run.data(), static_cast<int>(n), none);
      run[0] = run[n - 1];
      n = 1;
    }
  }
  if (n >= 2) DrawPoints(*dc, run.data(), static_cast<int>(n), none);
}

// Draws the arc between a1 and a2 as short chords, a1 being the smaller angle. The cast is
// unchecked, so the caller must already know that the entity is an arc.
void CNonThreadedArtist::DrawArcInterval(CDC& dc, const CGraphicalEntity& arc, double a1, double a2, double start,
                                         double end, double step) {
  const auto& entity = static_cast<const CArcEntity&>(arc);
  const CIntegerPoint& centre = entity.GetCentre();
  const double radius = entity.GetRadius();
  CScratchPoints scratch;
  // Limited to 1e9 before the conversion, which would be undefined for a value too large for
  // size_t.
  const size_t capacity = scratch.Reserve(static_cast<size_t>(std::clamp((a2 - a1) / step, 0.0, 1e9)) + 4);
  if (capacity < 4) return;
  // A huge arc in pixels takes coarser steps rather than more points than the scratch array holds.
  if ((a2 - a1) / step + 4 > double(capacity)) step = (a2 - a1) / double(capacity - 4);
  auto pointAt = [&](double angle) {
    // Exact comparison works because the caller passes the same doubles as interval ends. The
    // stored end points are then used unchanged, so the arc meets its neighbours without a
    // rounding error.
    if (angle == end) return arc.GetPoints()[1];
    if (angle == start) return arc.GetPoints()[0];
    return CIntegerPoint(CIntegerPoint::Truncate(centre.x + radius * std::cos(angle)),
                         CIntegerPoint::Truncate(centre.y + radius * std::sin(angle)));
  };
  CIntegerPoint* pixels = scratch.Data();
  size_t n = 0;
  // Stops while there is still room for the point at a2 and the extra pixel. The point at a2 is
  // added separately because repeated steps seldom land on it exactly.
  for (double a = a1; a < a2 && n + 3 < capacity; a += step) pixels[n++] = pointAt(a);
  pixels[n++] = pointAt(a2);
  m_view.TransformPoints(pixels, static_cast<int>(n));
  // One pixel further, so that the last pixel of the line is painted.
  pixels[n] = {pixels[n - 1].x + 1, pixels[n - 1].y};
  ++n;
  DrawPolyline(dc, pixels, static_cast<int>(n));
}

// Takes the arc from the end angle h upwards to the start angle g, draws it whole if its extent is
// visible, and otherwise cuts it at the edges of the view and draws the visible intervals.
void CNonThreadedArtist::DrawArcEntity(CDC* dc, const CGraphicalEntity& entity) {
  const auto* arc = dynamic_cast<const CArcEntity*>(&entity);
  if (arc == nullptr || entity.GetPoints().size() < 3) return;
  const CIntegerPoint& centre = arc->GetCentre();
  const CIntegerPoint& startPoint = entity.GetPoints()[0];
  const CIntegerPoint& endPoint = entity.GetPoints()[1];
  const double radius = arc->GetRadius();
  if (radius <= 0) return;
  double g = std::atan2(double(startPoint.y) - centre.y, double(startPoint.x) - centre.x);
  const double h = std::atan2(double(endPoint.y) - centre.y, double(endPoint.x) - centre.x);
  const CIntegerPoint startPixel = m_view.IntegerToScreen(startPoint);
  bool full = entity.GetType() == CGraphicalEntity::eCircle;
  // End points on one pixel mean either a tiny arc, drawn as a single pixel, or one that goes all
  // the way round, treated as a full circle.
  if (startPixel == m_view.IntegerToScreen(endPoint)) {
    if (!full && arc->IsSmallSweep()) {
      const CIntegerPoint dot[2] = {startPixel, {startPixel.x + 1, startPixel.y}};
      DrawPolyline(*dc, dot, 2);
      return;
    }
    full = true;
  }
  const bool raised = full || h > g;
  // Keeps g above h. With the start at 0 degrees and the end at 90, g becomes 360 and the 270
  // degrees from 90 to 360 are drawn.
  if (raised) g += kTwoPi;
  const double pixelRadius = radius / m_view.GetUnitsPerPixel();
  // Chords of this angle stray from the arc by about a quarter of a pixel whatever the radius. A
  // radius of 200 pixels gives 0.1 radians, about 63 chords for a full circle.
  const double step = 1 / std::sqrt(std::max(pixelRadius * 0.5, 1e-6));

  const CIntegerRect& visible = m_view.GetVisibleRect();
  if (visible.ContainsRectStrictly(arc->GetExtent())) {
    DrawArcInterval(*dc, entity, h, g, g, h, step);
    return;
  }
  // Where the circle crosses the visible rectangle's edges, moved one unit inwards.
  const double left = double(visible.left) + 1, right = double(visible.right) - 1;
  const double top = double(visible.top) + 1, bottom = double(visible.bottom) - 1;
  std::vector<double> angles;
  auto keep = [&](double x, double y) {
    double a = std::atan2(y - centre.y, x - centre.x);
    // atan2 answers between minus and plus pi, so when g was raised, an angle below h belongs to
    // the next turn.
    if (raised && a < h) a += kTwoPi;
    if (a > h && a < g) angles.push_back(a);
  };
  for (const double x : {left, right}) {
    const double d = x - centre.x;
    // A circle that misses the edge line or only touches it has no crossing there.
    if (std::abs(d) >= radius) continue;
    const double half = std::sqrt(radius * radius - d * d);
    for (const double y : {centre.y - half, centre.y + half})
      if (y >= top && y <= bottom) keep(x, y);
  }
  for (const double y : {top, bottom}) {
    const double d = y - centre.y;
    if (std::abs(d) >= radius) continue;
    const double half = std::sqrt(radius * radius - d * d);
    for (const double x : {centre.x - half, centre.x + half})
      if (x >= left && x <= right) keep(x, y);
  }
  // The visible ends join the crossings so that the sorted angles pair up into visible intervals.
  // With both ends visible and crossings c1 and c2, the list is h, c1, c2, g: drawn from h to c1
  // and from c2 to g. The end angle h is not tested but inferred from the odd count.
  if (visible.ContainsStrictly(startPoint)) angles.push_back(g);
  if (angles.size() % 2 == 1) angles.push_back(h);
  std::sort(angles.begin(), angles.end());
  for (size_t i = 0; i + 1 < angles.size(); i += 2) DrawArcInterval(*dc, entity, angles[i], angles[i + 1], g, h, step);
}

void CNonThreadedArtist::DrawTextEntity(CDC* dc, const CGraphicalEntity& entity) {
  const auto* text = dynamic_cast<const CTextEntity*>(&entity);
  if (text == nullptr || entity.GetPoints().empty()) return;
  const CIntegerPoint anchor = m_view.IntegerToScreen(entity.GetPoints()[0]);
  LOGFONT font = text->GetFont();
  // Each quadrant of view rotation adds 90 degrees: 2700 with 3 quadrants makes 5400, which is
  // 1800. A negative remainder is lifted into 0 to 3599 below.
  int escapement = (font.lfEscapement + m_view.GetRotationQuadrant() * 900) % 3600;
  if (escapement < 0) escapement += 3600;
  font.lfEscapement = font.lfOrientation = escapement;
  font.lfHeight = font.lfHeight / m_view.GetUnitsPerPixel();
  const int pixels = std::abs(font.lfHeight);
  // Text that would be a pixel high or less, or beyond the limit, is left out before any font is
  // created.
  if (pixels <= 1 || pixels > kMaximumTextPixels) return;

  HDC hdc = dc->GetSafeHdc();
  SetBkMode(hdc, TRANSPARENT);
  HFONT handle = CreateFontIndirect(&font);
  HGDIOBJ previous = ::SelectObject(hdc, handle);
  TEXTMETRIC metrics{};
  GetTextMetrics(hdc, &metrics);
  const int lineHeight = metrics.tmHeight + metrics.tmExternalLeading;
  const TextLineList& lines = text->GetLines();
  const int count = static_cast<int>(lines.size());
  const int alignment = text->GetAlignment();
  const double angle = escapement * kPi / 1800;
  const int boxWidth = text->GetBoxWidth() / m_view.GetUnitsPerPixel();
  for (int i = 0; i < count; ++i) {
    const auto& [first, length] = lines[static_cast<size_t>(i)];
    const std::u16string& whole = text->GetText();
    // A line whose start lies outside the text is skipped, since substr would throw. A length that
    // is too long is cut by substr, and a negative one counts as 0.
    if (first < 0 || static_cast<size_t>(first) > whole.size()) continue;
    const CString line(host::Utf16ToUtf8(std::u16string_view(whole).substr(static_cast<size_t>(first),
                                                                           static_cast<size_t>(std::max(length, 0))))
                           .c_str());
    RECT measured{0, 0, 0, 0};
    ::DrawText(hdc, line, line.GetLength(), &measured, DT_CALCRECT | DT_NOPREFIX);
    const int w = measured.right - measured.left;
    // The offset of the line's top-left corner from the anchor, before rotation: u along the text,
    // v upwards.
    int u = 0, v = 0;
    const int column = alignment % 3;
    // Starts at the anchor, is centred on it or ends there.
    const int byColumn[3] = {0, -w / 2, -w};
    const int baseline = metrics.tmAscent + metrics.tmExternalLeading + lineHeight * (count - 1 - i);
    // Alignments go in threes. 0 to 2 stand on the last line's baseline, 3 to 5 on its bottom, 6
    // to 8 are centred vertically and 9 to 11 hang from the top. With 3 lines of 20 pixels,
    // alignment 3 puts the line tops 60, 40 and 20 above the anchor, and alignment 9 puts them 0,
    // 20 and 40 below.
    if (alignment <= 2) {
      u = byColumn[column];
      v = baseline;
    } else if (alignment <= 5) {
      u = byColumn[column];
      v = lineHeight * (count - i);
    } else if (alignment <= 8) {
      u = byColumn[column];
      v = lineHeight * (count / 2 - i) + (count % 2 ? metrics.tmAscent / 2 + metrics.tmExternalLeading : 0);
    } else if (alignment <= 11) {
      u = byColumn[column];
      v = -lineHeight * i;
    } else if (alignment <= 14) {
      u = alignment == 13 ? -w / 2 : (boxWidth - w) / 2;
      v = lineHeight * (count / 2 - i) + (count % 2 ? lineHeight / 2 : 0);
    } else if (alignment == 15) {
      v = baseline;
    }
    double du = u, dv = v;
    // Turns the offset with the text. At 900, a u of -10 becomes a dv of -10, so the line starts
    // 10 pixels below the anchor and runs upwards.
    if (escapement != 0) {
      du = u * std::cos(angle) - v * std::sin(angle);
      dv = v * std::cos(angle) + u * std::sin(angle);
    }
    const int x = anchor.x + static_cast<int>(du), y = anchor.y - static_cast<int>(dv);
    // Goes through the member function, so the text also reaches the dirty area. DT_NOCLIP is
    // needed because turned text leaves the unturned rectangle.
    DrawText(*dc, line, RECT{x, y, x + w, y + (measured.bottom - measured.top)}, DT_NOCLIP | DT_NOPREFIX);
  }
  SetBkMode(hdc, OPAQUE);
  ::SelectObject(hdc, previous);
  // Only after the previous font is back, as a font must not be deleted while selected.
  DeleteObject(handle);
}
