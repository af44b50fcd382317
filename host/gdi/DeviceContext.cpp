/*
 * Keeps device contexts from creation to deletion: their selected objects, colours, modes, origins
 * and clip, and the scope that gives drawing calls their pixels. A handle is resolved by LookupDc,
 * and the state behind it is then changed under the DC's own lock. Whatever alters the clip, the
 * selected bitmap or a screen DC's origin clears m_bClipValid, and the next CDrawScope rebuilds
 * the surface clip from its parts. Drawing code calls Touch, then BeginPixels, writes inside the
 * clip boxes and ends with EndPixels; the scope's destructor passes the touched rectangle on.
 * Selection counts and bitmap owners are paired, so a path that selects an object needs one that
 * releases it.
 */
#include "host/gdi/DeviceContext.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "host/gdi/DcObject.h"
#include "host/gdi/Region.h"
#include "host/gdi/RegionObject.h"
#include "host/gdi/Screen.h"
#include "host/gdi/SysColor.h"
#include "host/win/WinError.h"

namespace host {

// Gives null for a handle of another kind as well as for an unknown one. The shared pointer keeps
// the object alive while the caller holds it, even if the handle is unregistered meanwhile.
std::shared_ptr<CDcObject> LookupDc(HDC hdc) { return LookupGdiAs<CDcObject>(hdc, EGdiKind::Dc); }

namespace {

// The one 1x1 monochrome bitmap every new memory DC starts with; it may sit in many DCs at once.
struct CDefaultBitmap {
  HBITMAP m_handle = nullptr;
  std::shared_ptr<CBitmapObject> m_bitmap;
  CDefaultBitmap() {
    m_bitmap = CBitmapObject::CreateDevice(1, 1, 1);
    // The stock mark makes SelectObject, RestoreDC and ReleaseState skip the owner exchange, which
    // would otherwise let a single DC hold this bitmap.
    m_bitmap->m_bStock = true;
    m_handle = static_cast<HBITMAP>(RegisterGdiObject(m_bitmap));
  }
};

// Built on first use and not destroyed at exit, so DCs that go away during static destruction can
// still reach it.
CDefaultBitmap& DefaultBitmap() {
  static CDefaultBitmap* bitmap = new CDefaultBitmap;
  return *bitmap;
}

// Selects the stock pen, brush and font and counts each selection, which ReleaseState later takes
// off again. The bitmap stays empty: a screen DC has none, and CreateCompatibleDC adds and counts
// its own.
void InitState(CDcState& state) {
  state.m_hPen = GetStockHandle(BLACK_PEN);
  state.m_pen = LookupPen(state.m_hPen);
  state.m_hBrush = GetStockHandle(WHITE_BRUSH);
  state.m_brush = LookupBrush(state.m_hBrush);
  state.m_hFont = GetStockHandle(SYSTEM_FONT);
  state.m_font = LookupFont(state.m_hFont);
  for (CGdiObject* o : {static_cast<CGdiObject*>(state.m_pen.get()), static_cast<CGdiObject*>(state.m_brush.get()),
                        static_cast<CGdiObject*>(state.m_font.get())})
    if (o) ++o->m_nSelected;
}

// Takes the selection counts off and gives up the bitmap, but leaves the pointers in the state as
// they are. The caller must therefore overwrite or destroy the state afterwards, or the counts
// would be taken off twice.
void ReleaseState(CDcObject& dc, CDcState& state) {
  for (CGdiObject* o : {static_cast<CGdiObject*>(state.m_pen.get()), static_cast<CGdiObject*>(state.m_brush.get()),
                        static_cast<CGdiObject*>(state.m_font.get()), static_cast<CGdiObject*>(state.m_bitmap.get())})
    if (o) --o->m_nSelected;
  if (state.m_bitmap && !state.m_bitmap->m_bStock) {
    void* expected = &dc;
    // The owner is cleared only if it is this DC, so a bitmap that another DC owns keeps its
    // owner.
    state.m_bitmap->m_pOwner.compare_exchange_strong(expected, nullptr);
  }
}

}  // namespace

CDcObject::~CDcObject() {
  // Objects stay alive through the shared pointers; only the selection marks go.
  for (CDcState& saved : m_saved)
    for (CGdiObject* o : {static_cast<CGdiObject*>(saved.m_pen.get()), static_cast<CGdiObject*>(saved.m_brush.get()),
                          static_cast<CGdiObject*>(saved.m_font.get()), static_cast<CGdiObject*>(saved.m_bitmap.get())})
      if (o) --o->m_nSelected;
  ReleaseState(*this, m_state);
  for (CDcState& saved : m_saved) {
    // Several saved states may name the same bitmap, also the one just released. The first
    // exchange clears the owner and the later ones find no match and change nothing.
    if (saved.m_bitmap && !saved.m_bitmap->m_bStock) {
      void* expected = this;
      saved.m_bitmap->m_pOwner.compare_exchange_strong(expected, nullptr);
    }
  }
}

// ---- The drawing scope

CDrawScope::CDrawScope(HDC hdc) { Open(hdc, false); }
CDrawScope::CDrawScope(HDC hdc, bool sourceOnly) { Open(hdc, sourceOnly); }

// Takes the DC's lock first and the screen's or bitmap's lock second; other code that needs both
// must keep this order or risk a deadlock. The locks are recursive, so a caller that already holds
// the DC, such as ExtSelectClipRgn, may open a scope. On a bad handle or a DC without a bitmap the
// surface stays null and IsValid reports false.
void CDrawScope::Open(HDC hdc, bool sourceOnly) {
  m_bSourceOnly = sourceOnly;
  m_dc = LookupDc(hdc);
  if (!m_dc) return;
  m_dcLock = std::unique_lock<std::recursive_mutex>(m_dc->m_lock);
  CDcObject& dc = *m_dc;
  if (dc.m_bScreen) {
    CScreen& screen = GetScreen();
    m_targetLock = std::unique_lock<std::recursive_mutex>(screen.GetLock());
    m_pSurface = screen.GetSurface();
    // The cached clip is cut to the surface's size, so a DC that computed it under another screen
    // generation has to compute it again.
    if (dc.m_nClipGeneration != screen.GetGeneration()) {
      dc.m_nClipGeneration = screen.GetGeneration();
      dc.m_bClipValid = false;
    }
  } else {
    m_bitmapHold = dc.m_state.m_bitmap;
    if (!m_bitmapHold) return;
    m_pBitmap = m_bitmapHold.get();
    m_targetLock = std::unique_lock<std::recursive_mutex>(m_pBitmap->m_lock);
    m_pSurface = m_pBitmap->m_pSurface;
  }
  m_nWidth = cairo_image_surface_get_width(m_pSurface);
  m_nHeight = cairo_image_surface_get_height(m_pSurface);
  m_nStride = cairo_image_surface_get_stride(m_pSurface);
  m_pData = cairo_image_surface_get_data(m_pSurface);
  // The clip is the surface rectangle, cut by the visible region and then by the selected clip.
  // The visible region is already in screen coordinates, but the selected clip is in device
  // coordinates and is moved first: with the origin at (100, 50), a clip of (0, 0, 10, 10) covers
  // (100, 50, 110, 60) on the surface.
  if (!dc.m_bClipValid) {
    pixman_region32_t* clip = dc.m_surfaceClip.Get();
    pixman_region32_fini(clip);
    pixman_region32_init_rect(clip, 0, 0, static_cast<unsigned>(m_nWidth), static_cast<unsigned>(m_nHeight));
    if (dc.m_bScreen && dc.m_bHasVisible) pixman_region32_intersect(clip, clip, dc.m_visible.Get());
    if (dc.m_state.m_bHasClip) {
      // Works on a copy, so that the stored clip stays in device coordinates and follows the DC
      // when its origin changes.
      CRegionValue shifted(dc.m_state.m_clip);
      pixman_region32_translate(shifted.Get(), dc.DeviceX(), dc.DeviceY());
      pixman_region32_intersect(clip, clip, shifted.Get());
    }
    dc.m_bClipValid = true;
  }
}

CDrawScope::~CDrawScope() {
  if (!m_dc || !m_pSurface) return;
  bool damage = false;
  RECT touched = m_touched;
  if (m_bTouched) {
    // Commit runs while the bitmap's lock is still held, as it works on the bitmap that was drawn
    // on.
    if (m_pBitmap) m_pBitmap->Commit(m_touched);
    else damage = true;
  }
  // The locks are released by hand because m_bitmapHold is destroyed before the lock members: if
  // it were the last owner, the mutex would vanish while still locked. Damage is reported after
  // this scope has let go of both locks, from a copy of the rectangle.
  m_targetLock = {};
  m_dcLock = {};
  if (damage) GetScreen().AddDamage(touched);
}

// The boxes lie in the region's own storage and are good only until the clip is recomputed, so use
// them within the scope. They do not overlap, which matters for operations such as R2_XORPEN,
// where a pixel drawn twice would return to its old value.
const pixman_box32_t* CDrawScope::ClipBoxes(int* count) const {
  return pixman_region32_rectangles(const_cast<pixman_region32_t*>(Clip()), count);
}

// This is the bounding box, which for a clip of several boxes also covers gaps between them. Code
// that writes pixels must still go through ClipBoxes or InClip.
RECT CDrawScope::ClipBounds() const {
  const pixman_box32_t* e = pixman_region32_extents(const_cast<pixman_region32_t*>(Clip()));
  return RECT{e->x1, e->y1, e->x2, e->y2};
}

bool CDrawScope::InClip(int x, int y) const {
  return pixman_region32_contains_point(const_cast<pixman_region32_t*>(Clip()), x, y, nullptr) != 0;
}

// With a clip spanning 30 to 100, a rect from 10 to 50 comes back as 30 to 50. Repeated calls grow
// one bounding rectangle, which the destructor commits or reports as damage, so a pixel written
// outside what Touch returned may never be passed on.
RECT CDrawScope::Touch(const RECT& rect) {
  RECT bounds = ClipBounds();
  RECT r;
  if (!IntersectRect(&r, &rect, &bounds)) return RECT{0, 0, 0, 0};
  if (m_pBitmap) m_pBitmap->Prepare(r);
  if (m_bTouched) {
    UnionRect(&m_touched, &m_touched, &r);
  } else {
    m_touched = r;
    m_bTouched = true;
  }
  return r;
}

void CDrawScope::Read(const RECT& rect) {
  if (m_pBitmap) m_pBitmap->Prepare(rect);
}

// The caller owns the context and must destroy it before the scope ends and its locks go. With an
// empty clip no rectangle is added, and clipping to the empty path shuts out all drawing.
cairo_t* CDrawScope::CreateCairo() {
  cairo_t* cr = cairo_create(m_pSurface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  int n = 0;
  const pixman_box32_t* boxes = ClipBoxes(&n);
  for (int i = 0; i < n; ++i)
    cairo_rectangle(cr, boxes[i].x1, boxes[i].y1, boxes[i].x2 - boxes[i].x1, boxes[i].y2 - boxes[i].y1);
  cairo_clip(cr);
  return cr;
}

void CDrawScope::BeginPixels() { cairo_surface_flush(m_pSurface); }

// Cairo learns only of this rectangle, so it must cover all pixels written since BeginPixels. An
// empty one is not reported.
void CDrawScope::EndPixels(const RECT& r) {
  if (r.right > r.left && r.bottom > r.top)
    cairo_surface_mark_dirty_rectangle(m_pSurface, r.left, r.top, r.right - r.left, r.bottom - r.top);
}

uint32_t TargetPixel(CDrawScope& scope, COLORREF colour) {
  uint32_t p = ColourToPixel(colour);
  return scope.IsMono() ? MonoOf(p) : p;
}

// The complements also set the top byte, which the final mask clears: R2_NOT on 0 gives 0xFFFFFF.
// R2_COPYPEN has no case of its own and takes the default, as does an unknown code. For R2_XORPEN,
// pen 0x00FF00 on 0x00FFFF gives 0x0000FF, and a second pass brings 0x00FFFF back.
uint32_t ApplyRop2(int rop2, uint32_t pen, uint32_t dst) {
  uint32_t r;
  switch (rop2) {
    case R2_BLACK: r = 0; break;
    case R2_NOTMERGEPEN: r = ~(dst | pen); break;
    case R2_MASKNOTPEN: r = dst & ~pen; break;
    case R2_NOTCOPYPEN: r = ~pen; break;
    case R2_MASKPENNOT: r = pen & ~dst; break;
    case R2_NOT: r = ~dst; break;
    case R2_XORPEN: r = dst ^ pen; break;
    case R2_NOTMASKPEN: r = ~(dst & pen); break;
    case R2_MASKPEN: r = dst & pen; break;
    case R2_NOTXORPEN: r = ~(dst ^ pen); break;
    case R2_NOP: r = dst; break;
    case R2_MERGENOTPEN: r = dst | ~pen; break;
    case R2_MERGEPENNOT: r = pen | ~dst; break;
    case R2_MERGEPEN: r = dst | pen; break;
    case R2_WHITE: r = 0xFFFFFF; break;
    default: r = pen; break;
  }
  return r & 0xFFFFFF;
}

std::shared_ptr<CBrushObject> ResolveBrush(HBRUSH hbr) {
  auto value = reinterpret_cast<uintptr_t>(hbr);
  // A value of 1 to 31 is a system colour index plus one, so 6 asks for the brush of index 5. A
  // null handle falls through to the ordinary lookup.
  if (value >= 1 && value <= 31) return LookupBrush(GetSysColorBrush(static_cast<int>(value - 1)));
  return LookupBrush(hbr);
}

namespace {

// Hatch patterns, one byte a row, the top bit the leftmost pixel.
constexpr uint8_t kHatches[6][8] = {
    {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00},  // HS_HORIZONTAL
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // HS_BDIAGONAL
    {0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08, 0x08},  // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // HS_DIAGCROSS
};

// Pattern cell (0..7) of a surface pixel: patterns are aligned to the DC's device origin.
inline int Cell(int v, int origin) { return (v - origin) & 7; }

}  // namespace

// A colour for a pattern cell; *transparent when a hatch gap shows through.
static uint32_t PatternCell(CDrawScope& scope, const CBrushObject& brush, int cx, int cy, bool* transparent) {
  *transparent = false;
  switch (brush.m_nStyle) {
    case BS_HATCHED: {
      // Column 0 tests bit 0x80 and column 7 bit 0x01. Both cx and cy must already be reduced to
      // 0..7, as Cell does, since they index the tables directly.
      bool on = (kHatches[brush.m_nHatch][cy] & (0x80 >> cx)) != 0;
      if (on) return TargetPixel(scope, brush.m_colour);
      if (scope.State().m_nBkMode == TRANSPARENT) {
        *transparent = true;
        return 0;
      }
      return TargetPixel(scope, scope.State().m_bkColour);
    }
    case BS_PATTERN: {
      uint32_t p = brush.m_pattern[cy * 8 + cx];
      // A monochrome pattern has no colours of its own: set cells take the DC's background colour
      // and clear cells its text colour at the time of drawing. The same brush therefore looks
      // different after SetTextColor or SetBkColor.
      if (brush.m_bMonoPattern)
        return TargetPixel(scope, p ? scope.State().m_bkColour : scope.State().m_textColour);
      return scope.IsMono() ? MonoOf(p) : p;
    }
    default:
      return TargetPixel(scope, brush.m_colour);
  }
}

uint32_t BrushPixelAt(CDrawScope& scope, const CBrushObject& brush, int x, int y) {
  bool transparent;
  // Masking with 7 also holds left of or above the origin: x = 3 with the origin at 5 gives -2,
  // which becomes cell 6, so the pattern runs on without a break.
  uint32_t p = PatternCell(scope, brush, Cell(x, scope.Dc().DeviceX()), Cell(y, scope.Dc().DeviceY()), &transparent);
  // All bits set marks a hatch gap that shows through. Callers must test for it before using the
  // value as a colour; Transfer puts the background colour in its place.
  return transparent ? 0xFFFFFFFF : p;
}

void FillRectWithBrush(CDrawScope& scope, const RECT& rect, const CBrushObject& brush, int rop2) {
  if (brush.m_nStyle == BS_NULL) return;
  RECT r = scope.Touch(rect);
  if (IsRectEmpty(&r)) return;
  scope.BeginPixels();
  int n = 0;
  const pixman_box32_t* boxes = scope.ClipBoxes(&n);
  bool solid = brush.m_nStyle == BS_SOLID;
  uint32_t colour = solid ? TargetPixel(scope, brush.m_colour) : 0;
  int ox = scope.Dc().DeviceX(), oy = scope.Dc().DeviceY();
  for (int i = 0; i < n; ++i) {
    int x1 = std::max<int>(boxes[i].x1, r.left), x2 = std::min<int>(boxes[i].x2, r.right);
    int y1 = std::max<int>(boxes[i].y1, r.top), y2 = std::min<int>(boxes[i].y2, r.bottom);
    if (x1 >= x2 || y1 >= y2) continue;  // a clip box beside the rectangle
    // Only a solid copy can ignore what is already on the surface. Other raster operations read
    // the old pixel and patterns change from cell to cell, so both go through the loop below.
    if (solid && rop2 == R2_COPYPEN) {
      // pixman's own fill writes the pixel value as given, a box at a time.
      if (pixman_fill(scope.Row(0), scope.Stride() / 4, 32, x1, y1, x2 - x1, y2 - y1, colour)) continue;
      // Reached when pixman_fill returns false because it has no fill routine to offer; the same
      // box is then filled row by row.
      for (int y = y1; y < y2; ++y) std::fill(scope.Row(y) + x1, scope.Row(y) + x2, colour);
      continue;
    }
    for (int y = y1; y < y2; ++y) {
      uint32_t* row = scope.Row(y);
      for (int x = x1; x < x2; ++x) {
        bool transparent = false;
        uint32_t p = solid ? colour : PatternCell(scope, brush, Cell(x, ox), Cell(y, oy), &transparent);
        // A gap in a transparent hatch leaves the pixel alone whatever the raster operation is,
        // even one that ignores the pen, such as R2_BLACK.
        if (!transparent) row[x] = ApplyRop2(rop2, p, row[x]);
      }
    }
  }
  scope.EndPixels(r);
}

bool SetBrushSource(CDrawScope& scope, cairo_t* cr, const CBrushObject& brush) {
  if (brush.m_nStyle == BS_NULL) return false;
  if (brush.m_nStyle == BS_SOLID) {
    uint32_t p = TargetPixel(scope, brush.m_colour);
    cairo_set_source_rgb(cr, ((p >> 16) & 0xFF) / 255.0, ((p >> 8) & 0xFF) / 255.0, (p & 0xFF) / 255.0);
    return true;
  }
  // The tile has an alpha channel even though the pixels drawn on have none, because hatch gaps
  // must stay see-through. Its cells are fixed with the DC's present colours, so a later colour
  // change needs a new source.
  cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
  cairo_surface_flush(tile);
  unsigned char* data = cairo_image_surface_get_data(tile);
  int stride = cairo_image_surface_get_stride(tile);
  for (int y = 0; y < 8; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
    for (int x = 0; x < 8; ++x) {
      bool transparent;
      uint32_t p = PatternCell(scope, brush, x, y, &transparent);
      // Alpha must be full for a drawn cell, or cairo would treat it as invisible. A gap is zero
      // in all channels, as premultiplied ARGB requires.
      row[x] = transparent ? 0 : (0xFF000000u | p);
    }
  }
  cairo_surface_mark_dirty(tile);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
  // The pattern holds its own reference to the tile, so ours can go at once; the same is true of
  // the context and the pattern below.
  cairo_surface_destroy(tile);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
  cairo_matrix_t m;
  // A pattern matrix leads from user space to the pattern, hence the minus signs: with the device
  // origin at x = 3, surface pixel 3 reads tile column 0, the same cell that Cell gives. Fills
  // through cairo and fills by pixel therefore line up.
  cairo_matrix_init_translate(&m, -scope.Dc().DeviceX(), -scope.Dc().DeviceY());
  cairo_pattern_set_matrix(pattern, &m);
  cairo_set_source(cr, pattern);
  cairo_pattern_destroy(pattern);
  return true;
}

// ---- Screen DCs

HDC CreateScreenDC(POINT origin, HRGN visibleRegion) {
  auto dc = std::make_shared<CDcObject>(true);
  InitState(dc->m_state);
  dc->m_origin = origin;
  if (visibleRegion) {
    // On failure the DC was never registered; it is dropped here, and its destructor takes off the
    // counts InitState added. Without a region, the DC may draw on the whole screen surface.
    if (!SnapshotRegion(visibleRegion, dc->m_visible.Get())) return nullptr;
    dc->m_bHasVisible = true;
  }
  return static_cast<HDC>(RegisterGdiObject(dc));
}

BOOL UpdateScreenDC(HDC hdc, POINT origin, HRGN visibleRegion) {
  auto dc = LookupDc(hdc);
  if (!dc || !dc->m_bScreen) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  CRegionValue visible;
  // The region is read into a local value before anything is changed, so a bad region leaves the
  // DC with its old origin and visible part.
  if (visibleRegion && !SnapshotRegion(visibleRegion, visible.Get())) return FALSE;
  std::lock_guard<std::recursive_mutex> guard(dc->m_lock);
  dc->m_origin = origin;
  dc->m_bHasVisible = visibleRegion != nullptr;
  dc->m_visible = visible;
  // Both the origin and the visible region go into the surface clip, so the cached one no longer
  // holds.
  dc->m_bClipValid = false;
  return TRUE;
}

// Does nothing for a handle that is not a screen DC. The bounds do not enter the surface clip,
// which is why the cached clip stays valid here.
void SetScreenDCTextBounds(HDC hdc, const void* window, const RECT& bounds, bool repaint) {
  auto dc = LookupDc(hdc);
  if (!dc || !dc->m_bScreen) return;
  if (repaint) ForgetCutTextsOf(window);
  std::lock_guard<std::recursive_mutex> guard(dc->m_lock);
  dc->m_bHasTextBounds = true;
  dc->m_textBounds = bounds;
  dc->m_pTextWindow = window;
}

BOOL DeleteScreenDC(HDC hdc) {
  auto dc = LookupDc(hdc);
  if (!dc || !dc->m_bScreen) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Dropping the handle does not cut off a call in progress: the destructor runs once the last
  // shared pointer to the DC is gone.
  return UnregisterGdiObject(hdc) ? TRUE : FALSE;
}

bool IsScreenDC(HDC hdc) {
  auto dc = LookupDc(hdc);
  return dc && dc->m_bScreen;
}

size_t CountDCs() { return CountGdiHandles(EGdiKind::Dc); }

// Device contexts are not among the kinds added up here; CountDCs gives their number.
size_t CountGdiObjects() {
  size_t n = 0;
  for (EGdiKind k : {EGdiKind::Pen, EGdiKind::Brush, EGdiKind::Font, EGdiKind::Bitmap, EGdiKind::Region})
    n += CountGdiHandles(k);
  return n;
}

}  // namespace host

using namespace host;

namespace {

// Runs f on the DC's state under its lock; the failure value for a bad handle.
template <class R, class F>
R WithDc(HDC hdc, R failure, F f) {
  // The type of the failure value fixes the return type, so callers cast or suffix it to match
  // what f returns. f runs with the DC locked and must not keep the reference it is given.
  auto dc = LookupDc(hdc);
  if (!dc) return failure;
  std::lock_guard<std::recursive_mutex> guard(dc->m_lock);
  return f(*dc);
}

}  // namespace

HDC CreateCompatibleDC(HDC hdc) {
  const std::shared_ptr<CDcObject> source = hdc ? LookupDc(hdc) : nullptr;
  // A null handle is accepted and yields a plain memory DC, while a handle that is given but
  // unknown is an error.
  if (hdc && !source) return nullptr;
  auto dc = std::make_shared<CDcObject>(false);
  if (source) {
    std::lock_guard<std::recursive_mutex> guard(source->m_lock);
    dc->m_pTextWindow = source->m_pTextWindow;
  }
  InitState(dc->m_state);
  dc->m_state.m_hBitmap = DefaultBitmap().m_handle;
  dc->m_state.m_bitmap = DefaultBitmap().m_bitmap;
  // InitState counted only the pen, brush and font, but ReleaseState also takes one off the
  // bitmap, so this selection has to be counted here.
  ++dc->m_state.m_bitmap->m_nSelected;
  return static_cast<HDC>(RegisterGdiObject(dc));
}

BOOL DeleteDC(HDC hdc) {
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  if (dc->m_bScreen) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return UnregisterGdiObject(hdc) ? TRUE : FALSE;
}

int SaveDC(HDC hdc) {
  return WithDc(hdc, 0, [](CDcObject& dc) {
    dc.m_saved.push_back(dc.m_state);
    // Taken after push_back, since growing the vector may move its elements. The reference serves
    // only to count the saved objects.
    CDcState& s = dc.m_saved.back();
    // A saved selection keeps its objects from being deleted, as a current one does.
    for (CGdiObject* o : {static_cast<CGdiObject*>(s.m_pen.get()), static_cast<CGdiObject*>(s.m_brush.get()),
                          static_cast<CGdiObject*>(s.m_font.get()), static_cast<CGdiObject*>(s.m_bitmap.get())})
      if (o) ++o->m_nSelected;
    // The number is the new depth: the first save returns 1, which RestoreDC accepts as that
    // level. Zero is left to mean failure.
    return static_cast<int>(dc.m_saved.size());
  });
}

BOOL RestoreDC(HDC hdc, int nSavedDC) {
  return WithDc(hdc, FALSE, [&](CDcObject& dc) -> BOOL {
    int count = static_cast<int>(dc.m_saved.size());
    // A negative number counts back from the newest save: with three saved, -1 gives level 3 and
    // -2 gives level 2. Zero stays 0 and is refused by the range test.
    int level = nSavedDC < 0 ? count + 1 + nSavedDC : nSavedDC;
    if (level < 1 || level > count) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // Must be a copy, because the loop below removes this entry from the vector along with those
    // above it.
    CDcState restored = dc.m_saved[static_cast<size_t>(level - 1)];
    // The restored bitmap must still be free for this DC.
    if (restored.m_bitmap && !restored.m_bitmap->m_bStock && restored.m_bitmap != dc.m_state.m_bitmap) {
      void* expected = nullptr;
      // The exchange fails if the bitmap has an owner, which is fine when that owner is this DC,
      // as for a bitmap kept by a saved state. If it is another DC, the call stops before any
      // level is dropped, so the state is unchanged.
      if (!restored.m_bitmap->m_pOwner.compare_exchange_strong(expected, &dc) && expected != &dc) return FALSE;
    }
    // Removes the requested level and all newer ones: restoring level 1 of 3 empties the list.
    // Each entry gives back the counts SaveDC took for it.
    while (static_cast<int>(dc.m_saved.size()) >= level) {
      CDcState& s = dc.m_saved.back();
      for (CGdiObject* o : {static_cast<CGdiObject*>(s.m_pen.get()), static_cast<CGdiObject*>(s.m_brush.get()),
                            static_cast<CGdiObject*>(s.m_font.get()), static_cast<CGdiObject*>(s.m_bitmap.get())})
        if (o) --o->m_nSelected;
      dc.m_saved.pop_back();
    }
    bool sameBitmap = restored.m_bitmap == dc.m_state.m_bitmap;
    // When the bitmap does not change, its count goes up here and down in ReleaseState, and the
    // increment further down is skipped, so the current selection still counts once.
    if (sameBitmap && restored.m_bitmap) ++restored.m_bitmap->m_nSelected;  // survives ReleaseState
    ReleaseState(dc, dc.m_state);
    // ReleaseState has just cleared the owner of the bitmap that stays selected, so it is set
    // again.
    if (sameBitmap && restored.m_bitmap && !restored.m_bitmap->m_bStock) restored.m_bitmap->m_pOwner = &dc;
    for (CGdiObject* o : {static_cast<CGdiObject*>(restored.m_pen.get()), static_cast<CGdiObject*>(restored.m_brush.get()),
                          static_cast<CGdiObject*>(restored.m_font.get())})
      if (o) ++o->m_nSelected;
    if (restored.m_bitmap && !sameBitmap) ++restored.m_bitmap->m_nSelected;
    dc.m_state = restored;
    // The restored state may bring another clip or a bitmap of another size.
    dc.m_bClipValid = false;
    return TRUE;
  });
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
  auto dc = LookupDc(hdc);
  if (!dc) return nullptr;
  EGdiKind kind = GetGdiHandleKind(h);
  if (kind == EGdiKind::Region) {
    // A region is copied into the clip rather than held, so there is no previous object to return;
    // the complexity code comes back in the handle's place.
    int result = SelectClipRgn(hdc, static_cast<HRGN>(h));
    return result == ERROR ? nullptr : reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(result));
  }
  auto object = LookupGdiObject(h);
  if (!object) return nullptr;
  std::lock_guard<std::recursive_mutex> guard(dc->m_lock);
  CDcState& s = dc->m_state;
  HGDIOBJ previous = nullptr;
  // Shared by the four kinds that stay selected. Choosing the same object again takes one off its
  // count and adds it back, so nothing changes. The old handle is noted before it is overwritten,
  // as it is the return value.
  auto swap = [&](auto& current, HGDIOBJ& currentHandle, auto replacement) {
    previous = currentHandle;
    if (current) --current->m_nSelected;
    ++replacement->m_nSelected;
    current = replacement;
    currentHandle = h;
  };
  switch (kind) {
    case EGdiKind::Pen:
      swap(s.m_pen, s.m_hPen, std::static_pointer_cast<CPenObject>(object));
      break;
    case EGdiKind::Brush:
      swap(s.m_brush, s.m_hBrush, std::static_pointer_cast<CBrushObject>(object));
      break;
    case EGdiKind::Font:
      swap(s.m_font, s.m_hFont, std::static_pointer_cast<CFontObject>(object));
      break;
    case EGdiKind::Bitmap: {
      if (dc->m_bScreen) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      auto bitmap = std::static_pointer_cast<CBitmapObject>(object);
      // Has to come before the owner test: a bitmap already selected here is owned by this DC, and
      // the exchange, which expects no owner, would refuse it.
      if (bitmap == s.m_bitmap) return h;
      if (!bitmap->m_bStock) {
        void* expected = nullptr;
        // Test and claim are one atomic step, so when two threads select the same bitmap into
        // different DCs, only one succeeds.
        if (!bitmap->m_pOwner.compare_exchange_strong(expected, dc.get())) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return nullptr;  // selected into another DC
        }
      }
      if (s.m_bitmap && !s.m_bitmap->m_bStock) {
        // A bitmap still held by a saved state of this DC stays owned by it.
        bool saved = std::any_of(dc->m_saved.begin(), dc->m_saved.end(),
                                 [&](const CDcState& st) { return st.m_bitmap == s.m_bitmap; });
        if (!saved) s.m_bitmap->m_pOwner = nullptr;
      }
      swap(s.m_bitmap, s.m_hBitmap, bitmap);
      // The clip was cut to the old bitmap's size.
      dc->m_bClipValid = false;
      break;
    }
    default:
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
  }
  return previous;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
  return WithDc(hdc, static_cast<HGDIOBJ>(nullptr), [&](CDcObject& dc) -> HGDIOBJ {
    switch (type) {
      case OBJ_PEN: return dc.m_state.m_hPen;
      case OBJ_BRUSH: return dc.m_state.m_hBrush;
      case OBJ_FONT: return dc.m_state.m_hFont;
      case OBJ_BITMAP: return dc.m_state.m_hBitmap;
      default: return nullptr;
    }
  });
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
  // Cutting off the top byte means a stored colour never equals CLR_INVALID, so callers can tell
  // failure from an old colour.
  return WithDc(hdc, CLR_INVALID, [&](CDcObject& dc) { return std::exchange(dc.m_state.m_textColour, color & 0xFFFFFF); });
}
COLORREF GetTextColor(HDC hdc) {
  return WithDc(hdc, CLR_INVALID, [](CDcObject& dc) { return dc.m_state.m_textColour; });
}
COLORREF SetBkColor(HDC hdc, COLORREF color) {
  return WithDc(hdc, CLR_INVALID, [&](CDcObject& dc) { return std::exchange(dc.m_state.m_bkColour, color & 0xFFFFFF); });
}
COLORREF GetBkColor(HDC hdc) {
  return WithDc(hdc, CLR_INVALID, [](CDcObject& dc) { return dc.m_state.m_bkColour; });
}
int SetBkMode(HDC hdc, int mode) {
  // Valid modes start at 1, which leaves 0 free as the failure value; the raster operation, fill
  // mode and stretch mode setters below work the same way.
  if (mode != TRANSPARENT && mode != OPAQUE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return WithDc(hdc, 0, [&](CDcObject& dc) { return std::exchange(dc.m_state.m_nBkMode, mode); });
}
int GetBkMode(HDC hdc) {
  return WithDc(hdc, 0, [](CDcObject& dc) { return dc.m_state.m_nBkMode; });
}
COLORREF SetDCBrushColor(HDC hdc, COLORREF color) {
  return WithDc(hdc, CLR_INVALID, [&](CDcObject& dc) { return std::exchange(dc.m_state.m_dcBrushColour, color & 0xFFFFFF); });
}
COLORREF SetDCPenColor(HDC hdc, COLORREF color) {
  return WithDc(hdc, CLR_INVALID, [&](CDcObject& dc) { return std::exchange(dc.m_state.m_dcPenColour, color & 0xFFFFFF); });
}
UINT SetTextAlign(HDC hdc, UINT align) {
  // The flags are stored unchecked, so text code may meet any combination here.
  return WithDc(hdc, GDI_ERROR, [&](CDcObject& dc) { return std::exchange(dc.m_state.m_nTextAlign, align); });
}
UINT GetTextAlign(HDC hdc) {
  return WithDc(hdc, GDI_ERROR, [](CDcObject& dc) { return dc.m_state.m_nTextAlign; });
}
int SetROP2(HDC hdc, int rop2) {
  if (rop2 < R2_BLACK || rop2 > R2_WHITE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return WithDc(hdc, 0, [&](CDcObject& dc) { return std::exchange(dc.m_state.m_nRop2, rop2); });
}
int GetROP2(HDC hdc) {
  return WithDc(hdc, 0, [](CDcObject& dc) { return dc.m_state.m_nRop2; });
}
int SetPolyFillMode(HDC hdc, int mode) {
  if (mode != ALTERNATE && mode != WINDING) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return WithDc(hdc, 0, [&](CDcObject& dc) { return std::exchange(dc.m_state.m_nPolyFillMode, mode); });
}
int GetPolyFillMode(HDC hdc) {
  return WithDc(hdc, 0, [](CDcObject& dc) { return dc.m_state.m_nPolyFillMode; });
}
int SetStretchBltMode(HDC hdc, int mode) {
  if (mode < BLACKONWHITE || mode > HALFTONE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return WithDc(hdc, 0, [&](CDcObject& dc) { return std::exchange(dc.m_state.m_nStretchMode, mode); });
}

// ---- Coordinates

namespace {

// The member pointer picks the viewport or window origin. The old value goes to lppt, which may be
// null, before the change: offsetting 10 by 5 reports 10 and stores 15. The clip is kept in device
// coordinates, which these origins do not move, so it stays valid.
BOOL SetOrigin(HDC hdc, POINT CDcState::*member, int x, int y, bool offset, LPPOINT lppt) {
  return WithDc(hdc, FALSE, [&](CDcObject& dc) {
    POINT& p = dc.m_state.*member;
    if (lppt) *lppt = p;
    p = offset ? POINT{p.x + x, p.y + y} : POINT{x, y};
    return TRUE;
  });
}

}  // namespace

BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return SetOrigin(hdc, &CDcState::m_viewportOrg, x, y, false, lppt);
}
BOOL OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return SetOrigin(hdc, &CDcState::m_viewportOrg, x, y, true, lppt);
}
BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return SetOrigin(hdc, &CDcState::m_windowOrg, x, y, false, lppt);
}
BOOL OffsetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return SetOrigin(hdc, &CDcState::m_windowOrg, x, y, true, lppt);
}
BOOL GetViewportOrgEx(HDC hdc, LPPOINT lppt) {
  if (!lppt) return FALSE;
  return WithDc(hdc, FALSE, [&](CDcObject& dc) {
    *lppt = dc.m_state.m_viewportOrg;
    return TRUE;
  });
}
BOOL GetWindowOrgEx(HDC hdc, LPPOINT lppt) {
  if (!lppt) return FALSE;
  return WithDc(hdc, FALSE, [&](CDcObject& dc) {
    *lppt = dc.m_state.m_windowOrg;
    return TRUE;
  });
}
BOOL LPtoDP(HDC hdc, LPPOINT lppt, int c) {
  if (!lppt && c > 0) return FALSE;
  return WithDc(hdc, FALSE, [&](CDcObject& dc) {
    // With viewport origin 10 and window origin 4, logical 1 becomes device 7. A screen DC's own
    // origin is left out, unlike in OffsetX, because device coordinates start at the DC and not at
    // the screen's corner.
    int dx = dc.m_state.m_viewportOrg.x - dc.m_state.m_windowOrg.x;
    int dy = dc.m_state.m_viewportOrg.y - dc.m_state.m_windowOrg.y;
    for (int i = 0; i < c; ++i) {
      lppt[i].x += dx;
      lppt[i].y += dy;
    }
    return TRUE;
  });
}
BOOL DPtoLP(HDC hdc, LPPOINT lppt, int c) {
  if (!lppt && c > 0) return FALSE;
  return WithDc(hdc, FALSE, [&](CDcObject& dc) {
    // The same offset as in LPtoDP, taken off instead of added, so device 7 returns to logical 1.
    int dx = dc.m_state.m_viewportOrg.x - dc.m_state.m_windowOrg.x;
    int dy = dc.m_state.m_viewportOrg.y - dc.m_state.m_windowOrg.y;
    for (int i = 0; i < c; ++i) {
      lppt[i].x -= dx;
      lppt[i].y -= dy;
    }
    return TRUE;
  });
}

// ---- Clipping

int ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode) {
  auto dc = LookupDc(hdc);
  if (!dc) return ERROR;
  if (mode < RGN_AND || mode > RGN_COPY) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ERROR;
  }
  CRegionValue region;
  // Copied before the DC is locked or changed, so a bad region leaves the old clip in force.
  if (hrgn && !SnapshotRegion(hrgn, region.Get())) return ERROR;
  std::lock_guard<std::recursive_mutex> guard(dc->m_lock);
  CDcState& s = dc->m_state;
  if (!hrgn) {
    // A null region can only remove the clip, which is what RGN_COPY does with it; the combining
    // modes need a region.
    if (mode != RGN_COPY) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return ERROR;
    }
    s.m_bHasClip = false;
  } else {
    if (!s.m_bHasClip && mode != RGN_COPY) {
      // No clip region means the whole device.
      pixman_region32_fini(s.m_clip.Get());
      // Spans -2^28 to 2^28 both ways, which covers any real surface and leaves room to shift the
      // region without overflowing 32 bits. Excluding a rectangle from an unclipped DC thus leaves
      // everything but that rectangle.
      pixman_region32_init_rect(s.m_clip.Get(), -(1 << 28), -(1 << 28), 1u << 29, 1u << 29);
    }
    pixman_region32_t* clip = s.m_clip.Get();
    switch (mode) {
      case RGN_AND: pixman_region32_intersect(clip, clip, region.Get()); break;
      case RGN_OR: pixman_region32_union(clip, clip, region.Get()); break;
      case RGN_DIFF: pixman_region32_subtract(clip, clip, region.Get()); break;
      case RGN_XOR: {
        // Builds the result as a without b joined with b without a. Both differences are finished
        // in copies before clip is written, since clip is s.m_clip itself and the second
        // difference still reads it.
        CRegionValue a(s.m_clip), b(region);
        pixman_region32_subtract(a.Get(), a.Get(), region.Get());
        pixman_region32_subtract(b.Get(), b.Get(), s.m_clip.Get());
        pixman_region32_union(clip, a.Get(), b.Get());
        break;
      }
      case RGN_COPY: pixman_region32_copy(clip, region.Get()); break;
    }
    s.m_bHasClip = true;
  }
  dc->m_bClipValid = false;
  // The complexity of the resulting visible clip.
  CDrawScope scope(hdc);
  // Without a surface there is no clip to measure, but the new clip has been stored and applies
  // once a surface is there.
  if (!scope.IsValid()) return SIMPLEREGION;
  return RegionComplexity(scope.Clip());
}

int SelectClipRgn(HDC hdc, HRGN hrgn) { return ExtSelectClipRgn(hdc, hrgn, RGN_COPY); }

int GetClipBox(HDC hdc, LPRECT lprect) {
  if (!lprect) return ERROR;
  CDrawScope scope(hdc);
  if (!scope.IsValid()) {
    // An invalid scope has two causes: a DC without a surface has an empty clip, while an unknown
    // handle is an error.
    if (LookupDc(hdc)) {
      *lprect = RECT{0, 0, 0, 0};
      return NULLREGION;
    }
    return ERROR;
  }
  int complexity = RegionComplexity(scope.Clip());
  RECT r = complexity == NULLREGION ? RECT{0, 0, 0, 0} : scope.ClipBounds();
  // Turns surface coordinates into logical ones: with an offset of 100, a box from 100 to 110 is
  // reported as 0 to 10. An empty clip is not shifted, so it comes back as four zeros.
  if (complexity != NULLREGION) OffsetRect(&r, -scope.Dc().OffsetX(), -scope.Dc().OffsetY());
  *lprect = r;
  return complexity;
}

// Copies only the clip the program selected, in device coordinates, without the visible region or
// the surface's edges. Returns 1 when copied, 0 when no clip is selected, in which case hrgn is
// left as it was, and -1 for a bad handle.
int GetClipRgn(HDC hdc, HRGN hrgn) {
  auto dc = LookupDc(hdc);
  auto region = LookupRegion(hrgn);
  if (!dc || !region) return -1;
  std::lock_guard<std::recursive_mutex> guard(dc->m_lock);
  if (!dc->m_state.m_bHasClip) return 0;
  std::lock_guard<std::mutex> regionGuard(region->m_lock);
  pixman_region32_copy(&region->m_region, dc->m_state.m_clip.Get());
  return 1;
}

namespace {

int CombineClipRect(HDC hdc, int left, int top, int right, int bottom, int mode) {
  auto dc = LookupDc(hdc);
  if (!dc) return ERROR;
  int dx, dy;
  {
    std::lock_guard<std::recursive_mutex> guard(dc->m_lock);
    dx = dc->m_state.m_viewportOrg.x - dc->m_state.m_windowOrg.x;
    dy = dc->m_state.m_viewportOrg.y - dc->m_state.m_windowOrg.y;
  }
  // The clip is kept in device coordinates, so the logical rectangle is moved by the two origins
  // first.
  HRGN rgn = CreateRectRgn(left + dx, top + dy, right + dx, bottom + dy);
  int result = ExtSelectClipRgn(hdc, rgn, mode);
  // ExtSelectClipRgn has taken a copy, so the temporary region can go whether or not the call
  // succeeded.
  DeleteObject(rgn);
  return result;
}

}  // namespace

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
  return CombineClipRect(hdc, left, top, right, bottom, RGN_AND);
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
  return CombineClipRect(hdc, left, top, right, bottom, RGN_DIFF);
}

int OffsetClipRgn(HDC hdc, int x, int y) {
  auto dc = LookupDc(hdc);
  if (!dc) return ERROR;
  {
    std::lock_guard<std::recursive_mutex> guard(dc->m_lock);
    // Without a selected clip there is nothing to move, and the call just reports the complexity
    // of the present one.
    if (dc->m_state.m_bHasClip) pixman_region32_translate(dc->m_state.m_clip.Get(), x, y);
    dc->m_bClipValid = false;
  }
  CDrawScope scope(hdc);
  return scope.IsValid() ? RegionComplexity(scope.Clip()) : SIMPLEREGION;
}

BOOL PtVisible(HDC hdc, int x, int y) {
  CDrawScope scope(hdc);
  if (!scope.IsValid()) return FALSE;
  return scope.InClip(x + scope.Dc().OffsetX(), y + scope.Dc().OffsetY()) ? TRUE : FALSE;
}

BOOL RectVisible(HDC hdc, const RECT* lprect) {
  if (!lprect) return FALSE;
  CDrawScope scope(hdc);
  if (!scope.IsValid()) return FALSE;
  RECT r = *lprect;
  OffsetRect(&r, scope.Dc().OffsetX(), scope.Dc().OffsetY());
  pixman_box32_t box{r.left, r.top, r.right, r.bottom};
  // A rectangle that is only partly inside the clip counts as visible.
  return pixman_region32_contains_rectangle(const_cast<pixman_region32_t*>(scope.Clip()), &box) != PIXMAN_REGION_OUT
             ? TRUE
             : FALSE;
}

// ---- Bitmaps that depend on the DC

HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
  auto dc = LookupDc(hdc);
  if (hdc && !dc) return nullptr;
  if (cx < 0 || cy < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  int bits = 32;
  if (dc && !dc->m_bScreen) {
    std::lock_guard<std::recursive_mutex> guard(dc->m_lock);
    // A new memory DC holds the 1x1 monochrome bitmap, so asking it for a compatible bitmap gives
    // a monochrome one until a colour bitmap is selected. A null or screen DC gives 32 bits.
    if (dc->m_state.m_bitmap && dc->m_state.m_bitmap->IsMono()) bits = 1;
  }
  // A zero width or height is no error but yields a 1x1 monochrome bitmap; negative sizes were
  // refused above.
  if (cx == 0 || cy == 0) {
    cx = cy = 1;
    bits = 1;
  }
  auto bitmap = CBitmapObject::CreateDevice(cx, cy, bits);
  if (!bitmap) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return static_cast<HBITMAP>(RegisterGdiObject(bitmap));
}

UINT GetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, RGBQUAD* prgbq) {
  if (!prgbq) return 0;
  return WithDc(hdc, 0u, [&](CDcObject& dc) -> UINT {
    auto& bitmap = dc.m_state.m_bitmap;
    // The start is tested before the subtraction below, which is unsigned and would wrap for a
    // start beyond the table.
    if (!bitmap || bitmap->m_colourTable.empty() || iStart >= bitmap->m_colourTable.size()) return 0;
    // With 256 entries, a start of 250 and a request for 10, only 6 are copied and 6 is returned.
    UINT n = std::min<UINT>(cEntries, static_cast<UINT>(bitmap->m_colourTable.size()) - iStart);
    for (UINT i = 0; i < n; ++i) {
      uint32_t c = bitmap->m_colourTable[iStart + i];
      // Entries are held as 0xRRGGBB while RGBQUAD begins with blue: 0x112233 gives blue 0x33,
      // green 0x22 and red 0x11.
      prgbq[i] = RGBQUAD{static_cast<BYTE>(c), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c >> 16), 0};
    }
    return n;
  });
}

UINT SetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, const RGBQUAD* prgbq) {
  if (!prgbq) return 0;
  return WithDc(hdc, 0u, [&](CDcObject& dc) -> UINT {
    auto& bitmap = dc.m_state.m_bitmap;
    if (!bitmap || bitmap->m_colourTable.empty() || iStart >= bitmap->m_colourTable.size()) return 0;
    // Locks the bitmap after the DC, in the same order as CDrawScope::Open.
    std::lock_guard<std::recursive_mutex> guard(bitmap->m_lock);
    UINT n = std::min<UINT>(cEntries, static_cast<UINT>(bitmap->m_colourTable.size()) - iStart);
    for (UINT i = 0; i < n; ++i)
      bitmap->m_colourTable[iStart + i] = (prgbq[i].rgbRed << 16) | (prgbq[i].rgbGreen << 8) | prgbq[i].rgbBlue;
    // Called once, after all entries are written and with the bitmap still locked.
    bitmap->ColourTableChanged();
    return n;
  });
}

// Memory DCs get the same answers as screen DCs, and only the width and height vary. BITSPIXEL
// reports 16 although drawing here works on 32-bit pixels, and an index not listed gives 0, as a
// bad handle does.
int GetDeviceCaps(HDC hdc, int index) {
  auto dc = LookupDc(hdc);
  if (!dc) return 0;
  CScreen& screen = GetScreen();
  switch (index) {
    case HORZRES: return screen.GetWidth();
    case VERTRES: return screen.GetHeight();
    case BITSPIXEL: return 16;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case RASTERCAPS: return 0x0001 | 0x0008 | 0x0080 | 0x0200 | 0x0800;  // BITBLT, BITMAP64, DI_BITMAP, DIBTODEV, STRETCHBLT
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case SIZEPALETTE: return 0;
    default: return 0;
  }
}
