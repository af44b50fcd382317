// Lines, shapes, pixels and the 3-D edges.

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "host/gdi/DcObject.h"
#include "host/gdi/DeviceContext.h"
#include "host/gdi/Region.h"
#include "host/gdi/RegionObject.h"
#include "host/gdi/SysColor.h"
#include "host/win/WinError.h"

namespace host {
namespace {

// Cosmetic (one-pixel) styled pens: on and off runs in pixels.
struct CDashPattern {
  // Number of entries of m_runs in use. Each count in kDashes is even, so the pattern wraps from a
  // gap back to a dash and the parity of the run index stays meaningful.
  int m_nCount;
  // Even indices are drawn runs, odd ones are gaps; CosmeticLine tells them apart by m_nRun % 2.
  int m_runs[6];
};
// Indexed by pen style minus PS_DASH, so the rows must stay in the order of the PS_ constants.
// With PS_DOT, a 12-pixel line comes out as three on, three off, three on, three off.
constexpr CDashPattern kDashes[4] = {
    {2, {18, 6}},                // PS_DASH
    {2, {3, 3}},                 // PS_DOT
    {4, {9, 6, 3, 6}},           // PS_DASHDOT
    {6, {9, 3, 3, 3, 3, 3}},     // PS_DASHDOTDOT
};

// Writes single pixels through the clip, each one once.
class CPixelWriter {
 public:
  // The rectangle that Touch returns limits every later write, so bounds must cover all the pixels
  // the caller means to plot; anything outside is dropped silently.
  CPixelWriter(CDrawScope& scope, const RECT& bounds) : m_scope(scope) {
    m_rect = scope.Touch(bounds);
    m_boxes = scope.ClipBoxes(&m_nBoxes);
    scope.BeginPixels();
  }
  // Ends the pixel access begun in the constructor, with the same rectangle. The writer must
  // therefore not outlive its scope, and it should stay alive until the last Plot or Span.
  ~CPixelWriter() { m_scope.EndPixels(m_rect); }
  bool Empty() const { return IsRectEmpty(&m_rect); }

  void Plot(int x, int y, uint32_t colour, int rop2) {
    if (x < m_rect.left || x >= m_rect.right || y < m_rect.top || y >= m_rect.bottom) return;
    // With several clip boxes m_rect may also span the gaps between them, so each pixel is tested.
    // With at most one box the rectangle test above is enough. The test comes before Row(y), which
    // is only asked for rows inside m_rect.
    if (m_nBoxes > 1 && !m_scope.InClip(x, y)) return;
    uint32_t* p = m_scope.Row(y) + x;
    *p = ApplyRop2(rop2, colour, *p);
  }
  // Pixels x1 to x2 - 1 of row y in one colour.
  void Span(int x1, int x2, int y, uint32_t colour, int rop2) {
    if (y < m_rect.top || y >= m_rect.bottom) return;
    x1 = std::max(x1, static_cast<int>(m_rect.left));
    x2 = std::min(x2, static_cast<int>(m_rect.right));
    if (x1 >= x2) return;
    // The fast fill below overwrites whole runs without looking at the clip or at the old pixels.
    // That is right only for a single clip box and R2_COPYPEN; otherwise the run goes through Plot
    // pixel by pixel.
    if (m_nBoxes > 1 || rop2 != R2_COPYPEN) {
      for (int x = x1; x < x2; ++x) Plot(x, y, colour, rop2);
      return;
    }
    // x1 and x2 were cut to m_rect above, so the fill stays within the row.
    std::fill(m_scope.Row(y) + x1, m_scope.Row(y) + x2, colour);
  }

 private:
  CDrawScope& m_scope;
  RECT m_rect;
  const pixman_box32_t* m_boxes = nullptr;
  // Only "more than one" matters to Plot and Span.
  int m_nBoxes = 0;
};

// The selected pen, resolved once per drawing call. The defaults describe a null pen, so GetPen
// can return the struct as it is when there is nothing to draw with.
struct CPenInfo {
  bool m_bNull = true;
  bool m_bWide = false;
  int m_nWidth = 1;
  int m_nStyle = PS_SOLID;
  // Already a pixel value of the target from TargetPixel, not a COLORREF.
  uint32_t m_colour = 0;
};

CPenInfo GetPen(CDrawScope& scope) {
  CPenInfo info;
  CDcState& s = scope.State();
  if (!s.m_pen || s.m_pen->m_nStyle == PS_NULL) return info;
  info.m_bNull = false;
  info.m_nStyle = s.m_pen->m_nStyle;
  // A width of 0 counts as one pixel and so takes the thin, Bresenham path.
  info.m_nWidth = std::max(1, s.m_pen->m_nWidth);
  info.m_bWide = info.m_nWidth > 1;
  // The stock DC_PEN has its colour in the DC's state, not in the pen object, so it is recognised
  // by its handle.
  COLORREF colour = s.m_hPen == GetStockHandle(DC_PEN) ? s.m_dcPenColour : s.m_pen->m_colour;
  info.m_colour = TargetPixel(scope, colour);
  return info;
}

std::shared_ptr<CBrushObject> GetBrush(CDrawScope& scope) {
  CDcState& s = scope.State();
  // As with DC_PEN, the colour of DC_BRUSH belongs to the DC. A fresh brush object carries it, so
  // that the shared stock object is not changed.
  if (s.m_hBrush == GetStockHandle(DC_BRUSH)) {
    auto brush = std::make_shared<CBrushObject>();
    brush->m_colour = s.m_dcBrushColour;
    return brush;
  }
  // May be null; callers check before they use it.
  return s.m_brush;
}

// Dash state carried along a polyline.
struct CDashState {
  // Index into the m_runs of the pen's pattern. OutlinePoints keeps one state for a whole outline,
  // so a dash goes on round a corner instead of starting again at each vertex.
  int m_nRun = 0;
  int m_nLeft = -1;  // pixels left in the run; -1: not started
};

// The Bresenham walk from (x1, y1) to (x2, y2), without the last pixel, as Windows draws it.
void CosmeticLine(CDrawScope& scope, CPixelWriter& writer, const CPenInfo& pen, int x1, int y1, int x2, int y2,
                  CDashState& dash) {
  // Walks one pixel per step along the longer axis. From (0, 1) to (4, 4): dx is 4, dy is 3, err
  // starts at 2, and the pixels are (0, 1), (1, 2), (2, 2) and (3, 3). The end point is left to
  // the next segment, so a shared vertex is mixed only once under modes such as R2_XORPEN.
  int rop2 = scope.State().m_nRop2;
  bool styled = pen.m_nStyle >= PS_DASH && pen.m_nStyle <= PS_DASHDOTDOT;
  const CDashPattern* pattern = styled ? &kDashes[pen.m_nStyle - PS_DASH] : nullptr;
  bool opaqueGaps = scope.State().m_nBkMode == OPAQUE;
  uint32_t gap = TargetPixel(scope, scope.State().m_bkColour);
  int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
  int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  // Zero when both ends coincide, in which case nothing is drawn.
  int steps = std::max(dx, dy);
  int x = x1, y = y1;
  int err = (dx > dy ? dx : -dy) / 2;
  for (int i = 0; i < steps; ++i) {
    if (pattern) {
      if (dash.m_nLeft <= 0) {
        // 0 means a run was used up, so the next one begins; -1 means the line has just started
        // and run 0 must not be skipped.
        if (dash.m_nLeft == 0) dash.m_nRun = (dash.m_nRun + 1) % pattern->m_nCount;
        dash.m_nLeft = pattern->m_runs[dash.m_nRun];
      }
      bool on = (dash.m_nRun % 2) == 0;
      if (on) writer.Plot(x, y, pen.m_colour, rop2);
      else if (opaqueGaps) writer.Plot(x, y, gap, rop2);
      // Counts pixels, not distance: a diagonal step uses up as much of a run as a horizontal one.
      --dash.m_nLeft;
    } else {
      writer.Plot(x, y, pen.m_colour, rop2);
    }
    // Both tests below must see the error from before this step. Reading err directly would let
    // the x step influence the y decision.
    int e2 = err;
    if (e2 > -dx) {
      err -= dy;
      x += sx;
    }
    if (e2 < dy) {
      err += dx;
      y += sy;
    }
  }
}

// Half-open box round the points, widened by grow on each side. It needs n >= 1, since pts[0] is
// read at once. For (7, 0), (7, 3), (5, 3) and grow 0 the result is {5, 0, 8, 4}: the + 1 keeps
// the last column and row inside.
RECT BoundsOf(const POINT* pts, int n, int grow) {
  RECT r{pts[0].x, pts[0].y, pts[0].x + 1, pts[0].y + 1};
  for (int i = 1; i < n; ++i) {
    r.left = std::min(r.left, pts[i].x);
    r.top = std::min(r.top, pts[i].y);
    r.right = std::max(r.right, pts[i].x + 1);
    r.bottom = std::max(r.bottom, pts[i].y + 1);
  }
  InflateRect(&r, grow, grow);
  return r;
}

// p holds red in bits 16 to 23, green in 8 to 15 and blue in the low byte; Cairo wants each as 0
// to 1.
void SetSourcePixel(cairo_t* cr, uint32_t p) {
  cairo_set_source_rgb(cr, ((p >> 16) & 0xFF) / 255.0, ((p >> 8) & 0xFF) / 255.0, (p & 0xFF) / 255.0);
}

// Paints a cairo path (built by makePath in surface coordinates) filled or stroked. Copy-pen
// drawing goes straight to the surface; other mixes render a coverage mask first and combine
// each covered pixel with the pen or brush colour. The path maker is taken as it is, not wrapped
// in a std::function, so that a frame of shapes allocates nothing for it.
template <class MakePath>
void PaintShape(CDrawScope& scope, const RECT& bounds, const MakePath& makePath, bool fill, const CBrushObject* brush,
                const CPenInfo* pen, bool winding) {
  // When fill is true brush must be set, and when it is false pen must be; the other pointer is
  // null at the call sites. The bounds have to include the pen's width, as they also size the mask
  // further down.
  RECT r = scope.Touch(bounds);
  if (IsRectEmpty(&r)) return;
  int rop2 = scope.State().m_nRop2;
  auto setup = [&](cairo_t* cr) {
    makePath(cr);
    if (fill) {
      cairo_set_fill_rule(cr, winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    } else {
      cairo_set_line_width(cr, pen->m_nWidth);
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    }
  };
  if (rop2 == R2_COPYPEN) {
    cairo_t* cr = scope.CreateCairo();
    setup(cr);
    // When SetBrushSource reports false nothing is painted, but the context is still destroyed
    // below.
    bool ok = fill ? SetBrushSource(scope, cr, *brush) : true;
    if (!fill) SetSourcePixel(cr, pen->m_colour);
    if (ok) {
      if (fill) cairo_fill(cr);
      else cairo_stroke(cr);
    }
    cairo_destroy(cr);
    return;
  }
  // The mask is only as large as the part Touch left over, not the whole shape.
  int w = r.right - r.left, h = r.bottom - r.top;
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  cairo_t* cr = cairo_create(mask);
  // Without antialiasing a pixel is either covered or not, so the threshold of 128 below is a
  // plain yes or no, and no half-covered edge pixel has to be mixed.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  // Moves surface coordinates to the mask's origin: with r starting at (10, 20), surface pixel
  // (10, 20) lands on mask pixel (0, 0). The loop below adds r.left and r.top back.
  cairo_translate(cr, -r.left, -r.top);
  setup(cr);
  // An A8 surface stores alpha alone, so the colour does not matter, only that it is opaque.
  cairo_set_source_rgb(cr, 0, 0, 0);
  if (fill) cairo_fill(cr);
  else cairo_stroke(cr);
  cairo_destroy(cr);
  cairo_surface_flush(mask);
  const unsigned char* m = cairo_image_surface_get_data(mask);
  // Rows may be padded, so the stride, not w, leads from one row to the next.
  int mstride = cairo_image_surface_get_stride(mask);
  CPixelWriter writer(scope, r);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (m[y * mstride + x] < 128) continue;
      // A stroke passes its pen and a fill passes null, which sends it to the brush. The brush is
      // asked with surface coordinates, so a pattern does not shift with the mask.
      uint32_t colour = pen ? pen->m_colour : BrushPixelAt(scope, *brush, r.left + x, r.top + y);
      if (colour == 0xFFFFFFFF) continue;  // hatch gap, transparent
      writer.Plot(r.left + x, r.top + y, colour, rop2);
    }
  cairo_surface_destroy(mask);
}

// The fill of closed polygons (surface coordinates), pixel for pixel as Cairo's no-antialias
// rasteriser fills the same path, without its allocations. In 1/256 pixel units: each row samples
// the edges 127/256 below its top, an edge's crossing is floored there, and a crossing x covers
// pixels from floor((x + 127) / 256) on; where the inside ends and the next crossing begins at
// most one pixel further, the span runs on. Rows run from each edge's upper end to its lower, and
// a crossing beyond the clip lies on the clip's side.
// fillSpan(writer, x1, x2, y) writes pixels x1 to x2 - 1 of a row through the clip. The buffers are kept per thread, so
// a frame of shapes allocates nothing once they have grown.
template <class FillSpan>
void FillPolygons(CDrawScope& scope, const POINT* pts, const INT* counts, int polygons, bool winding,
                  const FillSpan& fillSpan) {
  // All polygons go into one edge list and share the fill rule. With ALTERNATE, a polygon inside
  // another one therefore cuts a hole.
  int total = 0;
  for (int i = 0; i < polygons; ++i) total += counts[i];
  const RECT rows = BoundsOf(pts, total, 0);
  CPixelWriter writer(scope, rows);
  if (writer.Empty()) return;
  struct CEdge {
    int64_t m_nTopX, m_nTopY, m_nDX, m_nDY;  // 1/256 pixel; m_nDY > 0
    int m_nDirection;
  };
  struct CCrossing {
    int64_t m_nX;  // 1/256 pixel
    int m_nDirection;
  };
  // Both vectors keep their capacity between calls and must be cleared before use. fillSpan must
  // not start another fill of the same kind on this thread, as it would overwrite the edges being
  // walked.
  thread_local std::vector<CEdge> edges;
  thread_local std::vector<CCrossing> crossings;
  edges.clear();
  int first = 0;
  for (int p = 0; p < polygons; ++p) {
    for (int i = 0; i < counts[p]; ++i) {
      const POINT& a = pts[first + i];
      // The modulo joins the last point to the first, so callers pass polygons without repeating
      // the start.
      const POINT& b = pts[first + (i + 1) % counts[p]];
      // A horizontal edge crosses no sample line, and its zero height would be a divisor further
      // down.
      if (a.y == b.y) continue;
      const POINT& top = a.y < b.y ? a : b;
      const POINT& bottom = a.y < b.y ? b : a;
      // Widened to 64 bits before scaling, so the factor 256 and the later product of height and
      // width do not overflow int. The direction is 1 for an edge running down and -1 for one
      // running up, which the winding count needs.
      edges.push_back({int64_t{top.x} * 256, int64_t{top.y} * 256, (int64_t{bottom.x} - top.x) * 256,
                       (int64_t{bottom.y} - top.y) * 256, a.y < b.y ? 1 : -1});
    }
    first += counts[p];
  }
  // Beyond the clip the rasteriser runs an edge down the clip's side instead.
  int boxes = 0;
  const pixman_box32_t* clip = scope.ClipBoxes(&boxes);
  // Outer left and right of all clip boxes together; gaps between the boxes are left to the
  // writer.
  int64_t clipLeft = INT64_MAX, clipRight = INT64_MIN;
  for (int i = 0; i < boxes; ++i) {
    clipLeft = std::min<int64_t>(clipLeft, int64_t{clip[i].x1} * 256);
    clipRight = std::max<int64_t>(clipRight, int64_t{clip[i].x2} * 256);
  }
  // C++ division rounds towards zero, which would push negative crossings one unit to the right:
  // -1 / 256 gives 0, while the floor is -1. Edges leaning left and points left of the surface
  // need the floor.
  auto floorDiv = [](int64_t n, int64_t d) { return n / d - ((n % d != 0) && ((n < 0) != (d < 0))); };
  // Gives a crossing up to and including the middle of a pixel to that pixel. x = 1152 is 4.5
  // pixels, and (1152 + 127) / 256 floors to 4; x = 1153 already gives 5.
  auto pixel = [&](int64_t x) { return static_cast<int>(floorDiv(x + 127, 256)); };
  // Tests inside for both rules. -1 keeps all bits, so any non-zero winding is inside; 1 keeps the
  // parity. In the middle of a five-pointed star the count is 2 or -2: inside for WINDING, outside
  // for ALTERNATE.
  const int mask = winding ? -1 : 1;
  for (int y = rows.top; y < rows.bottom; ++y) {
    const int64_t sample = int64_t{y} * 256 + 127;
    crossings.clear();
    for (const CEdge& e : edges) {
      // Vertices lie on multiples of 256 and samples 127 beyond one, so a sample never hits a
      // vertex and no corner counts twice. An edge from y 4 to 9 covers 1024 to 2304: row 4
      // samples at 1151 and row 8 at 2175, both inside, while row 9 at 2431 is out.
      if (sample < e.m_nTopY || sample >= e.m_nTopY + e.m_nDY) continue;
      // Multiplies before dividing, so that the slope loses nothing to rounding before the floor.
      const int64_t x = e.m_nTopX + floorDiv((sample - e.m_nTopY) * e.m_nDX, e.m_nDY);
      // Without clip boxes the limits are still reversed (INT64_MAX, INT64_MIN), and std::clamp
      // requires low <= high. Clamping keeps the crossing and its direction, so the count to the
      // right of it stays correct.
      crossings.push_back({boxes > 0 ? std::clamp(x, clipLeft, clipRight) : x, e.m_nDirection});
    }
    std::sort(crossings.begin(), crossings.end(),
              [](const CCrossing& l, const CCrossing& r) { return l.m_nX < r.m_nX; });
    int inside = 0;
    int start = 0;
    bool open = false;
    for (size_t i = 0; i < crossings.size(); ++i) {
      const int at = pixel(crossings[i].m_nX);
      inside += crossings[i].m_nDirection;
      if ((inside & mask) == 0) {
        // Leaves the span open when the next crossing falls on the same pixel or the one after it.
        // A span ending at 10 and another starting at 11 thus become one, and pixel 10 is filled
        // too.
        if (i + 1 < crossings.size() && pixel(crossings[i + 1].m_nX) <= at + 1) continue;
        if (open) fillSpan(writer, start, at, y);
        open = false;
      } else if (!open) {
        start = at;
        open = true;
      }
    }
  }
}

// Outline of a closed or open point list with the selected pen (surface coordinates).
void OutlinePoints(CDrawScope& scope, const POINT* pts, int n, bool closed) {
  // Thin pens are walked pixel by pixel and honour the dash styles; wide ones are stroked by Cairo
  // as solid lines.
  CPenInfo pen = GetPen(scope);
  if (pen.m_bNull || n < 2) return;
  if (!pen.m_bWide) {
    CPixelWriter writer(scope, BoundsOf(pts, n, 1));
    if (writer.Empty()) return;
    // Declared outside the loop so that the pattern runs on from segment to segment and into the
    // closing one.
    CDashState dash;
    for (int i = 0; i + 1 < n; ++i) CosmeticLine(scope, writer, pen, pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y, dash);
    // Each segment omits its end, which the next one draws as its start. An open line therefore
    // lacks its last point, while a closed one is complete.
    if (closed) CosmeticLine(scope, writer, pen, pts[n - 1].x, pts[n - 1].y, pts[0].x, pts[0].y, dash);
    return;
  }
  PaintShape(
      scope, BoundsOf(pts, n, pen.m_nWidth),
      [&](cairo_t* cr) {
        // Integer coordinates are pixel corners to Cairo; half a pixel more puts the line through
        // pixel centres.
        cairo_move_to(cr, pts[0].x + 0.5, pts[0].y + 0.5);
        for (int i = 1; i < n; ++i) cairo_line_to(cr, pts[i].x + 0.5, pts[i].y + 0.5);
        if (closed) cairo_close_path(cr);
      },
      false, nullptr, &pen, false);
}

void ToSurface(CDrawScope& scope, const POINT* pts, int n, std::vector<POINT>& out) {
  out.resize(static_cast<size_t>(n));
  // The sum of the DC's shifts from logical to surface coordinates, so everything after this works
  // in surface pixels.
  int ox = scope.Dc().OffsetX(), oy = scope.Dc().OffsetY();
  for (int i = 0; i < n; ++i) out[static_cast<size_t>(i)] = POINT{pts[i].x + ox, pts[i].y + oy};
}

std::vector<POINT> ToSurface(CDrawScope& scope, const POINT* pts, int n) {
  std::vector<POINT> out;
  ToSurface(scope, pts, n, out);
  return out;
}

// Lets callers give the corners in any order.
RECT Normalised(int left, int top, int right, int bottom) {
  return RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

// An arc, pie or chord of the ellipse in the box, from the radial through (x3, y3) counter-
// clockwise to the one through (x4, y4) (surface coordinates). kind: 0 arc, 1 pie, 2 chord.
BOOL ArcShape(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int kind) {
  CDrawScope scope(hdc);
  if (!scope.IsValid()) return FALSE;
  int ox = scope.Dc().OffsetX(), oy = scope.Dc().OffsetY();
  RECT box = Normalised(x1 + ox, y1 + oy, x2 + ox, y2 + oy);
  // A box under two pixels wide or high draws nothing and still counts as success. It also keeps
  // both radii at 0.5 or more, so the scale below is not zero.
  if (box.right - box.left < 2 || box.bottom - box.top < 2) return TRUE;
  double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
  // One pixel less than the box, so the curve runs through the centres of the outermost pixels.
  // For a box from 0 to 10 the centre is 5, the radius 4.5, and the curve reaches from 0.5 to 9.5.
  double rx = (box.right - box.left - 1) / 2.0, ry = (box.bottom - box.top - 1) / 2.0;
  // Angles measured in screen space (y down); counter-clockwise on screen is decreasing angle.
  double a1 = std::atan2((y3 + oy) - cy, (x3 + ox) - cx);
  double a2 = std::atan2((y4 + oy) - cy, (x4 + ox) - cx);
  auto path = [&](cairo_t* cr) {
    // The scale turns a unit circle into the ellipse. It is undone before the stroke, or the pen
    // would be stretched along with the circle; the path itself survives the restore.
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    // Starting at the centre makes Cairo add the first radius, and closing the path adds the
    // second. A chord has no such start, so closing it joins the two ends of the arc.
    if (kind == 1) cairo_move_to(cr, 0, 0);
    cairo_arc_negative(cr, 0, 0, 1, a1, a2);
    if (kind != 0) cairo_close_path(cr);
    cairo_restore(cr);
  };
  auto brush = GetBrush(scope);
  // An arc is open and gets an outline only.
  if (kind != 0 && brush && brush->m_nStyle != BS_NULL)
    PaintShape(scope, box, path, true, brush.get(), nullptr, false);
  CPenInfo pen = GetPen(scope);
  if (!pen.m_bNull) {
    RECT grown = box;
    InflateRect(&grown, pen.m_nWidth, pen.m_nWidth);
    PaintShape(scope, grown, path, false, nullptr, &pen, false);
  }
  return TRUE;
}

}  // namespace
}  // namespace host

using namespace host;

// The position is kept in logical coordinates. Functions that draw from it add the offsets when
// they draw, so a viewport change between MoveToEx and LineTo affects the start point as well.
BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT lppt) {
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  std::lock_guard<std::recursive_mutex> guard(dc->m_lock);
  // The old position has to be handed out before it is replaced.
  if (lppt) *lppt = dc->m_state.m_position;
  dc->m_state.m_position = POINT{x, y};
  return TRUE;
}

BOOL GetCurrentPositionEx(HDC hdc, LPPOINT lppt) {
  auto dc = LookupDc(hdc);
  if (!dc || !lppt) return FALSE;
  std::lock_guard<std::recursive_mutex> guard(dc->m_lock);
  *lppt = dc->m_state.m_position;
  return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
  CDrawScope scope(hdc);
  // A DC that exists but offers nothing to draw on reports success, and only an unknown handle
  // fails. The other drawing calls here that test LookupDc do the same. The position stays
  // unchanged on this path.
  if (!scope.IsValid()) return LookupDc(hdc) ? TRUE : FALSE;
  // On the stack: legends and markers draw their lines every frame.
  const int ox = scope.Dc().OffsetX(), oy = scope.Dc().OffsetY();
  const POINT s[2] = {{scope.State().m_position.x + ox, scope.State().m_position.y + oy}, {x + ox, y + oy}};
  OutlinePoints(scope, s, 2, false);
  // Moves even when the pen is null and nothing was drawn.
  scope.State().m_position = POINT{x, y};
  return TRUE;
}

// Neither reads nor moves the current position, unlike LineTo and PolylineTo.
BOOL Polyline(HDC hdc, const POINT* apt, int cpt) {
  if (!apt || cpt < 2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  CDrawScope scope(hdc);
  if (!scope.IsValid()) return LookupDc(hdc) ? TRUE : FALSE;
  // One buffer per thread, kept: views draw long polylines in many runs every frame.
  thread_local std::vector<POINT> surface;
  ToSurface(scope, apt, cpt, surface);
  OutlinePoints(scope, surface.data(), cpt, false);
  return TRUE;
}

BOOL PolylineTo(HDC hdc, const POINT* apt, int cpt) {
  // One point is enough, since the current position supplies the start.
  if (!apt || cpt < 1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  CDrawScope scope(hdc);
  if (!scope.IsValid()) return LookupDc(hdc) ? TRUE : FALSE;
  std::vector<POINT> pts;
  pts.push_back(scope.State().m_position);
  pts.insert(pts.end(), apt, apt + cpt);
  auto s = ToSurface(scope, pts.data(), static_cast<int>(pts.size()));
  OutlinePoints(scope, s.data(), static_cast<int>(s.size()), false);
  // Stored as the caller's logical point, not the shifted one.
  scope.State().m_position = apt[cpt - 1];
  return TRUE;
}

BOOL PolyPolyline(HDC hdc, const POINT* apt, const DWORD* asz, DWORD csz) {
  if (!apt || !asz) return FALSE;
  for (DWORD i = 0; i < csz; ++i) {
    // Each run is a separate Polyline, so dashes start afresh. A count below 2 stops the loop with
    // FALSE, and the runs before it stay drawn.
    if (!Polyline(hdc, apt, static_cast<int>(asz[i]))) return FALSE;
    apt += asz[i];
  }
  return TRUE;
}

BOOL PolyPolygon(HDC hdc, const POINT* apt, const INT* asz, int csz) {
  if (!apt || !asz || csz < 1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  CDrawScope scope(hdc);
  if (!scope.IsValid()) return LookupDc(hdc) ? TRUE : FALSE;
  int total = 0;
  for (int i = 0; i < csz; ++i) {
    // All counts are checked before the first pixel is written, so a bad one leaves the picture
    // unchanged. It also ensures that FillPolygons has points to read.
    if (asz[i] < 2) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    total += asz[i];
  }
  // One buffer per thread, kept, as for polylines: symbols fill several polygons every frame.
  thread_local std::vector<POINT> s;
  ToSurface(scope, apt, total, s);
  auto brush = GetBrush(scope);
  if (brush && brush->m_nStyle != BS_NULL) {
    const bool winding = scope.State().m_nPolyFillMode == WINDING;
    const int rop2 = scope.State().m_nRop2;
    // One colour lets Span fill whole runs. Other brushes may differ from pixel to pixel and go
    // through Plot.
    if (brush->m_nStyle == BS_SOLID) {
      const uint32_t colour = TargetPixel(scope, brush->m_colour);
      FillPolygons(scope, s.data(), asz, csz, winding,
                   [&](CPixelWriter& writer, int x1, int x2, int y) { writer.Span(x1, x2, y, colour, rop2); });
    } else {
      const CBrushObject& pattern = *brush;
      FillPolygons(scope, s.data(), asz, csz, winding, [&](CPixelWriter& writer, int x1, int x2, int y) {
        for (int x = x1; x < x2; ++x) {
          const uint32_t colour = BrushPixelAt(scope, pattern, x, y);
          if (colour != 0xFFFFFFFF) writer.Plot(x, y, colour, rop2);  // a hatch's gap stays
        }
      });
    }
  }
  // Outlines follow all the fills, so the pen lies on top where a polygon's edge overlaps a
  // neighbour's inside.
  int k = 0;
  for (int i = 0; i < csz; ++i) {
    OutlinePoints(scope, s.data() + k, asz[i], true);
    k += asz[i];
  }
  return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* apt, int cpt) {
  INT count = cpt;
  return PolyPolygon(hdc, apt, &count, 1);
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  CDrawScope scope(hdc);
  if (!scope.IsValid()) return LookupDc(hdc) ? TRUE : FALSE;
  int ox = scope.Dc().OffsetX(), oy = scope.Dc().OffsetY();
  RECT r = Normalised(left + ox, top + oy, right + ox, bottom + oy);
  CPenInfo pen = GetPen(scope);
  auto brush = GetBrush(scope);
  int rop2 = scope.State().m_nRop2;
  if (pen.m_bNull) {
    // Without a pen Windows fills one pixel less on the right and bottom.
    if (brush) FillRectWithBrush(scope, RECT{r.left, r.top, r.right - 1, r.bottom - 1}, *brush, rop2);
    return TRUE;
  }
  if (r.right - r.left < 1 || r.bottom - r.top < 1) return TRUE;
  if (!pen.m_bWide) {
    // Leaves the frame's pixels out, so under a mixing mode each pixel is combined once.
    // Rectangle(1, 1, 6, 5) fills x 2 to 4 and y 2 to 3, six pixels, inside a frame at x 1 to 5
    // and y 1 to 4.
    if (brush) FillRectWithBrush(scope, RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, *brush, rop2);
    POINT pts[4] = {{r.left, r.top}, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1}};
    // On a rectangle one pixel thick, a closed outline would run there and back over the same
    // pixels, and R2_XORPEN or R2_NOT would cancel itself. They are plotted once here instead.
    if (r.right - r.left == 1 || r.bottom - r.top == 1) {
      CPixelWriter writer(scope, r);
      for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) writer.Plot(x, y, pen.m_colour, rop2);
      return TRUE;
    }
    OutlinePoints(scope, pts, 4, true);
    return TRUE;
  }
  int w = pen.m_nWidth;
  // Reaches under the inner half of the pen, so the stroke drawn afterwards hides the seam.
  if (brush) FillRectWithBrush(scope, RECT{r.left + w / 2, r.top + w / 2, r.right - w / 2, r.bottom - w / 2}, *brush, rop2);
  RECT grown = r;
  InflateRect(&grown, w, w);
  PaintShape(
      scope, grown,
      [&](cairo_t* cr) {
        // From the centre of the first pixel to the centre of the last, hence the - 1 in both
        // sizes.
        cairo_rectangle(cr, r.left + 0.5, r.top + 0.5, r.right - r.left - 1, r.bottom - r.top - 1);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
      },
      false, nullptr, &pen, false);
  return TRUE;
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
  CDrawScope scope(hdc);
  if (!scope.IsValid()) return LookupDc(hdc) ? TRUE : FALSE;
  int ox = scope.Dc().OffsetX(), oy = scope.Dc().OffsetY();
  RECT r = Normalised(left + ox, top + oy, right + ox, bottom + oy);
  // width and height are the full axes of the corner ellipse. They are capped at the rectangle's
  // size, so that opposite corners meet at most and do not overlap.
  double rx = std::min(std::abs(width), static_cast<int>(r.right - r.left)) / 2.0;
  double ry = std::min(std::abs(height), static_cast<int>(r.bottom - r.top)) / 2.0;
  auto path = [&](cairo_t* cr, double inset) {
    double l = r.left + inset, t = r.top + inset, rr = r.right - inset, b = r.bottom - inset;
    cairo_new_path(cr);
    // Corners this small are drawn square, which also avoids scaling by zero.
    if (rx < 0.5 || ry < 0.5) {
      cairo_rectangle(cr, l, t, rr - l, b - t);
      return;
    }
    auto corner = [&](double cx, double cy, double a1, double a2) {
      cairo_save(cr);
      cairo_translate(cr, cx, cy);
      cairo_scale(cr, rx, ry);
      cairo_arc(cr, 0, 0, 1, a1, a2);
      cairo_restore(cr);
    };
    // Clockwise on screen from the top right. Cairo joins each arc to the end of the one before
    // with a straight line, and these lines form the sides.
    corner(rr - rx, t + ry, -M_PI / 2, 0);
    corner(rr - rx, b - ry, 0, M_PI / 2);
    corner(l + rx, b - ry, M_PI / 2, M_PI);
    corner(l + rx, t + ry, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
  };
  auto brush = GetBrush(scope);
  if (brush && brush->m_nStyle != BS_NULL)
    PaintShape(scope, r, [&](cairo_t* cr) { path(cr, 0); }, true, brush.get(), nullptr, false);
  CPenInfo pen = GetPen(scope);
  if (!pen.m_bNull) {
    RECT grown = r;
    InflateRect(&grown, pen.m_nWidth, pen.m_nWidth);
    // Half a pixel inwards puts the outline through the centres of the edge pixels, while the fill
    // uses the full rectangle.
    PaintShape(scope, grown, [&](cairo_t* cr) { path(cr, 0.5); }, false, nullptr, &pen, false);
  }
  return TRUE;
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  CDrawScope scope(hdc);
  if (!scope.IsValid()) return LookupDc(hdc) ? TRUE : FALSE;
  int ox = scope.Dc().OffsetX(), oy = scope.Dc().OffsetY();
  RECT r = Normalised(left + ox, top + oy, right + ox, bottom + oy);
  if (r.right - r.left < 1 || r.bottom - r.top < 1) return TRUE;
  double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
  auto ellipse = [&](cairo_t* cr, double rx, double ry) {
    // A pen wider than the shape makes the inset radii zero or negative. The path then stays empty
    // and the stroke draws nothing.
    if (rx <= 0 || ry <= 0) return;
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
  };
  auto brush = GetBrush(scope);
  if (brush && brush->m_nStyle != BS_NULL)
    PaintShape(scope, r, [&](cairo_t* cr) { ellipse(cr, (r.right - r.left) / 2.0, (r.bottom - r.top) / 2.0); }, true,
               brush.get(), nullptr, false);
  CPenInfo pen = GetPen(scope);
  if (!pen.m_bNull) {
    RECT grown = r;
    InflateRect(&grown, pen.m_nWidth, pen.m_nWidth);
    // Keeps the whole stroke inside the box: 10 pixels wide with a pen of 2 gives a radius of 4,
    // and the outer edge of the stroke lies at 5.
    double inset = pen.m_nWidth / 2.0;
    PaintShape(
        scope, grown,
        [&](cairo_t* cr) { ellipse(cr, (r.right - r.left) / 2.0 - inset, (r.bottom - r.top) / 2.0 - inset); }, false,
        nullptr, &pen, false);
  }
  return TRUE;
}

BOOL Arc(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  return ArcShape(hdc, x1, y1, x2, y2, x3, y3, x4, y4, 0);
}
BOOL Pie(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  return ArcShape(hdc, x1, y1, x2, y2, x3, y3, x4, y4, 1);
}
BOOL Chord(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  return ArcShape(hdc, x1, y1, x2, y2, x3, y3, x4, y4, 2);
}

int FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
  if (!lprc) return 0;
  // Resolved before the scope is opened, so a bad brush fails without touching the target.
  auto brush = ResolveBrush(hbr);
  if (!brush) return 0;
  CDrawScope scope(hDC);
  if (!scope.IsValid()) return LookupDc(hDC) ? 1 : 0;
  RECT r = *lprc;
  OffsetRect(&r, scope.Dc().OffsetX(), scope.Dc().OffsetY());
  // Uses R2_COPYPEN whatever mix mode is set in the DC; Rectangle passes the DC's own mode.
  FillRectWithBrush(scope, r, *brush, R2_COPYPEN);
  return 1;
}

int FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
  if (!lprc) return 0;
  auto brush = ResolveBrush(hbr);
  if (!brush) return 0;
  CDrawScope scope(hDC);
  if (!scope.IsValid()) return LookupDc(hDC) ? 1 : 0;
  RECT r = *lprc;
  OffsetRect(&r, scope.Dc().OffsetX(), scope.Dc().OffsetY());
  if (IsRectEmpty(&r)) return 1;
  FillRectWithBrush(scope, RECT{r.left, r.top, r.right, r.top + 1}, *brush, R2_COPYPEN);
  FillRectWithBrush(scope, RECT{r.left, r.bottom - 1, r.right, r.bottom}, *brush, R2_COPYPEN);
  // The sides leave out the corner rows, which the strips above have filled. {0, 0, 4, 3} gives
  // full rows at y 0 and 2, and only x 0 and 3 at y 1.
  FillRectWithBrush(scope, RECT{r.left, r.top + 1, r.left + 1, r.bottom - 1}, *brush, R2_COPYPEN);
  FillRectWithBrush(scope, RECT{r.right - 1, r.top + 1, r.right, r.bottom - 1}, *brush, R2_COPYPEN);
  return 1;
}

BOOL InvertRect(HDC hDC, const RECT* lprc) {
  if (!lprc) return FALSE;
  CDrawScope scope(hDC);
  if (!scope.IsValid()) return LookupDc(hDC) ? TRUE : FALSE;
  RECT r = *lprc;
  OffsetRect(&r, scope.Dc().OffsetX(), scope.Dc().OffsetY());
  // R2_NOT inverts the destination and ignores the brush, so the colour is of no importance. A
  // second call restores the picture.
  CBrushObject black;
  FillRectWithBrush(scope, r, black, R2_NOT);
  return TRUE;
}

namespace {

// Runs f on every rectangle of the region moved to surface coordinates.
BOOL ForRegionRects(HDC hdc, HRGN hrgn, const std::function<void(CDrawScope&, const RECT&)>& f) {
  std::vector<RECT> rects = GetRegionRects(hrgn);
  // An empty list could also come from a valid but empty region, so the handle is checked on its
  // own.
  if (!LookupRegion(hrgn)) return FALSE;
  CDrawScope scope(hdc);
  if (!scope.IsValid()) return LookupDc(hdc) ? TRUE : FALSE;
  // A copy of each rectangle, because OffsetRect changes it in place.
  for (RECT r : rects) {
    OffsetRect(&r, scope.Dc().OffsetX(), scope.Dc().OffsetY());
    f(scope, r);
  }
  return TRUE;
}

}  // namespace

BOOL FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr) {
  auto brush = ResolveBrush(hbr);
  if (!brush) return FALSE;
  return ForRegionRects(hdc, hrgn, [&](CDrawScope& scope, const RECT& r) { FillRectWithBrush(scope, r, *brush, R2_COPYPEN); });
}

BOOL PaintRgn(HDC hdc, HRGN hrgn) {
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  std::shared_ptr<CBrushObject> brush;
  {
    std::lock_guard<std::recursive_mutex> guard(dc->m_lock);
    // Holding the shared pointer keeps the brush alive after the lock is released, even if another
    // one is selected meanwhile.
    brush = dc->m_state.m_brush;
  }
  if (!brush) return FALSE;
  return ForRegionRects(hdc, hrgn, [&](CDrawScope& scope, const RECT& r) {
    FillRectWithBrush(scope, r, *brush, scope.State().m_nRop2);
  });
}

BOOL InvertRgn(HDC hdc, HRGN hrgn) {
  CBrushObject black;
  // Inverting works only if the region's rectangles do not overlap, since a pixel met twice would
  // return to its old value.
  return ForRegionRects(hdc, hrgn, [&](CDrawScope& scope, const RECT& r) { FillRectWithBrush(scope, r, black, R2_NOT); });
}

BOOL FrameRgn(HDC hdc, HRGN hrgn, HBRUSH hbr, int w, int h) {
  auto brush = ResolveBrush(hbr);
  if (!brush || w < 0 || h < 0) return FALSE;
  pixman_region32_t all, inner, moved, frame;
  pixman_region32_init(&all);
  if (!SnapshotRegion(hrgn, &all)) {
    pixman_region32_fini(&all);
    return FALSE;
  }
  // The frame is what a move by (±w, ±h) uncovers.
  pixman_region32_init(&inner);
  pixman_region32_init(&moved);
  pixman_region32_init(&frame);
  pixman_region32_copy(&inner, &all);
  const int shifts[4][2] = {{w, 0}, {-w, 0}, {0, h}, {0, -h}};
  for (const auto& s : shifts) {
    pixman_region32_copy(&moved, &all);
    pixman_region32_translate(&moved, s[0], s[1]);
    // inner keeps only the points that lie in all four shifted copies. For {0, 0, 10, 10} with w =
    // h = 1 that is {1, 1, 9, 9}, and subtracting it leaves a ring one pixel wide. With w and h
    // both 0 the frame is empty.
    pixman_region32_intersect(&inner, &inner, &moved);
  }
  pixman_region32_subtract(&frame, &all, &inner);
  HRGN frameRgn = CreateRegionFromPixman(&frame);
  BOOL ok = FillRgn(hdc, frameRgn, hbr);
  // The region handle is only a carrier for FillRgn and belongs to this function, so it is deleted
  // whether or not the fill worked.
  DeleteObject(frameRgn);
  pixman_region32_fini(&all);
  pixman_region32_fini(&inner);
  pixman_region32_fini(&moved);
  pixman_region32_fini(&frame);
  return ok;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
  CDrawScope scope(hdc);
  if (!scope.IsValid()) return CLR_INVALID;
  int sx = x + scope.Dc().OffsetX(), sy = y + scope.Dc().OffsetY();
  // A clipped pixel gives CLR_INVALID, so the caller can tell that nothing was written.
  if (!scope.InClip(sx, sy)) return CLR_INVALID;
  RECT r = scope.Touch(RECT{sx, sy, sx + 1, sy + 1});
  if (IsRectEmpty(&r)) return CLR_INVALID;
  uint32_t p = TargetPixel(scope, color);
  scope.BeginPixels();
  scope.Row(sy)[sx] = p;
  scope.EndPixels(r);
  // Returns the colour as the target stores it, which may differ from the one asked for. The DC's
  // mix mode plays no part.
  return PixelToColour(p);
}

BOOL SetPixelV(HDC hdc, int x, int y, COLORREF color) { return SetPixel(hdc, x, y, color) != CLR_INVALID; }

COLORREF GetPixel(HDC hdc, int x, int y) {
  CDrawScope scope(hdc);
  if (!scope.IsValid()) return CLR_INVALID;
  int sx = x + scope.Dc().OffsetX(), sy = y + scope.Dc().OffsetY();
  if (!scope.InClip(sx, sy)) return CLR_INVALID;
  // Announces a read, not a write, in contrast to the Touch in SetPixel.
  scope.Read(RECT{sx, sy, sx + 1, sy + 1});
  scope.BeginPixels();
  return PixelToColour(scope.Row(sy)[sx]);
}

BOOL DrawFocusRect(HDC hDC, const RECT* lprc) {
  if (!lprc) return FALSE;
  CDrawScope scope(hDC);
  if (!scope.IsValid()) return LookupDc(hDC) ? TRUE : FALSE;
  RECT r = *lprc;
  OffsetRect(&r, scope.Dc().OffsetX(), scope.Dc().OffsetY());
  if (IsRectEmpty(&r)) return TRUE;
  // Every other pixel of the frame inverted, so a second call removes it.
  CPixelWriter writer(scope, r);
  auto dot = [&](int x, int y) {
    // The parity is counted from the DC's device origin, not the surface's, so the dots keep their
    // place relative to the DC when its origin moves.
    if (((x - scope.Dc().DeviceX() + y - scope.Dc().DeviceY()) & 1) == 0) writer.Plot(x, y, 0, R2_NOT);
  };
  for (int x = r.left; x < r.right; ++x) {
    dot(x, r.top);
    // On a rectangle one row high, top and bottom are the same pixels, and a second R2_NOT would
    // undo the first. The loop below guards a single column in the same way and skips the corner
    // rows.
    if (r.bottom - 1 > r.top) dot(x, r.bottom - 1);
  }
  for (int y = r.top + 1; y < r.bottom - 1; ++y) {
    dot(r.left, y);
    if (r.right - 1 > r.left) dot(r.right - 1, y);
  }
  return TRUE;
}

BOOL DrawEdge(HDC hdc, LPRECT qrc, UINT edge, UINT grfFlags) {
  if (!qrc) return FALSE;
  CDrawScope scope(hdc);
  if (!scope.IsValid()) return LookupDc(hdc) ? TRUE : FALSE;
  RECT r = *qrc;
  OffsetRect(&r, scope.Dc().OffsetX(), scope.Dc().OffsetY());
  // Colours of the outer and inner rings, top-left and bottom-right, in the classic scheme.
  COLORREF outerTL = 0, outerBR = 0, innerTL = 0, innerBR = 0;
  bool outer = (edge & BDR_OUTER) != 0, inner = (edge & BDR_INNER) != 0;
  if (edge & BDR_RAISEDOUTER) {
    outerTL = GetSysColor(COLOR_3DLIGHT);
    outerBR = GetSysColor(COLOR_3DDKSHADOW);
  } else if (edge & BDR_SUNKENOUTER) {
    outerTL = GetSysColor(COLOR_3DSHADOW);
    outerBR = GetSysColor(COLOR_3DHILIGHT);
  }
  if (edge & BDR_RAISEDINNER) {
    innerTL = GetSysColor(COLOR_3DHILIGHT);
    innerBR = GetSysColor(COLOR_3DSHADOW);
  } else if (edge & BDR_SUNKENINNER) {
    innerTL = GetSysColor(COLOR_3DDKSHADOW);
    innerBR = GetSysColor(COLOR_3DLIGHT);
  }
  // Replaces the colours chosen above but not the choice of rings, which still depends on edge.
  if (grfFlags & BF_MONO) {
    outerTL = outerBR = innerTL = innerBR = GetSysColor(COLOR_WINDOWFRAME);
  } else if (grfFlags & BF_FLAT) {
    outerTL = outerBR = GetSysColor(COLOR_3DSHADOW);
    innerTL = innerBR = GetSysColor(COLOR_3DFACE);
  }
  // Draws one ring on r and then shrinks r by the sides that were drawn, so the next ring and the
  // middle fit inside it. With all four sides, {0, 0, 10, 10} becomes {1, 1, 9, 9} after one ring
  // and {2, 2, 8, 8} after two.
  auto ring = [&](COLORREF tl, COLORREF br) {
    if (IsRectEmpty(&r)) return;
    CBrushObject a, b;
    a.m_colour = tl;
    b.m_colour = br;
    if (grfFlags & BF_TOP) FillRectWithBrush(scope, RECT{r.left, r.top, r.right, r.top + 1}, a, R2_COPYPEN);
    if (grfFlags & BF_LEFT) FillRectWithBrush(scope, RECT{r.left, r.top, r.left + 1, r.bottom}, a, R2_COPYPEN);
    // Bottom and right come after top and left, so the two corners they share take the
    // bottom-right colour.
    if (grfFlags & BF_BOTTOM) FillRectWithBrush(scope, RECT{r.left, r.bottom - 1, r.right, r.bottom}, b, R2_COPYPEN);
    if (grfFlags & BF_RIGHT) FillRectWithBrush(scope, RECT{r.right - 1, r.top, r.right, r.bottom}, b, R2_COPYPEN);
    if (grfFlags & BF_LEFT) ++r.left;
    if (grfFlags & BF_TOP) ++r.top;
    if (grfFlags & BF_RIGHT) --r.right;
    if (grfFlags & BF_BOTTOM) --r.bottom;
  };
  // Outer before inner, because each ring starts from the rectangle the one before has left.
  if (outer) ring(outerTL, outerBR);
  if (inner) ring(innerTL, innerBR);
  if ((grfFlags & BF_MIDDLE) && !IsRectEmpty(&r)) {
    CBrushObject face;
    face.m_colour = (grfFlags & BF_MONO) ? GetSysColor(COLOR_WINDOW) : GetSysColor(COLOR_3DFACE);
    FillRectWithBrush(scope, r, face, R2_COPYPEN);
  }
  if (grfFlags & BF_ADJUST) {
    // r is in surface coordinates and the caller's rectangle in logical ones, so the offsets are
    // taken off again before it is handed back.
    OffsetRect(&r, -scope.Dc().OffsetX(), -scope.Dc().OffsetY());
    *qrc = r;
  }
  return TRUE;
}
