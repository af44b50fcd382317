/*
 * Builds a frame in memory and copies the changed parts to the target. Render redraws the
 * background if it is stale, lets the backmost artists draw into their own bitmaps, composes the
 * changed rectangles, then draws the foreground on top. Two rectangle sets link the frames:
 * m_current carries what the next Render must recompose, m_presented what the next Present must
 * copy again. A frame is therefore Render followed by Present, with Invalidate or
 * RefreshLayerVisibility called beforehand when content or visibility changed.
 */
#include "NavigationEngineLib/canvas/CanvasUnion.h"

#include "NavigationEngineLib/entities/ForegroundArtist.h"
#include "NavigationEngineLib/entities/GraphicalEntityStore.h"

namespace {

// Both the fill of a cleared surface and the transparent colour in Compose, so the two uses must
// stay equal. A background artist that paints in exactly this colour leaves the backmost layers
// visible there.
constexpr COLORREF kWhite = RGB(255, 255, 255);

}  // namespace

// m_pTarget has to be set before Resize runs, because CreateSurface models the bitmaps on it.
CCanvasUnion::CCanvasUnion(CDC* target, const CRect& window) : m_pTarget(target) { Resize(window); }

CCanvasUnion::~CCanvasUnion() {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  for (std::vector<CLayerNode>& layer : m_aLayers)
    for (CLayerNode& node : layer)
      if (node.m_pBitmap) FreeSurface(node.m_pBitmap->m_surface);
  FreeSurface(m_background);
  FreeSurface(m_composite);
}

void CCanvasUnion::Resize(const CRect& window) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  m_offset = CPoint(window.left, window.top);
  // Artists draw in canvas coordinates starting at (0, 0); the offset is added in Present. A
  // window of (20, 5, 40, 15) gives offset (20, 5) and canvas (0, 0, 20, 10). A negative width or
  // height becomes 0.
  m_rcCanvas = CRect(0, 0, window.Width() > 0 ? window.Width() : 0, window.Height() > 0 ? window.Height() : 0);
  CreateSurface(m_background);
  CreateSurface(m_composite);
  for (CLayerNode& node : m_aLayers[kBackmost]) {
    CreateSurface(node.m_pBitmap->m_surface);
    node.m_pBitmap->m_bHasContent = false;
    node.m_pBitmap->m_dirty.Clear();
  }
  m_current.Clear();
  m_presented.Clear();
  m_bBackgroundValid = false;
}

void CCanvasUnion::SetTarget(CDC* target) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  m_pTarget = target;
}

std::vector<CCanvasUnion::CLayerNode>* CCanvasUnion::Layer(int kind) {
  return kind >= kBackmost && kind <= kForeground ? &m_aLayers[kind] : nullptr;
}

bool CCanvasUnion::AddLayer(int kind, CArtist* artist) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  std::vector<CLayerNode>* layer = Layer(kind);
  if (!layer || !artist) return false;
  // Nothing is marked changed here: a new background artist appears once Invalidate or Resize
  // forces a rebuild, and a backmost one once it reports a rectangle.
  layer->push_back({artist, kind == kBackmost ? MakeLayerBitmap() : nullptr});
  return true;
}

bool CCanvasUnion::RemoveLayer(int kind, CArtist* artist) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  std::vector<CLayerNode>* layer = Layer(kind);
  if (!layer) return false;
  for (auto node = layer->begin(); node != layer->end(); ++node) {
    if (node->m_pArtist != artist) continue;
    // Must precede the erase, which destroys the node's bitmap while it would still be selected
    // into its device context.
    if (node->m_pBitmap) FreeSurface(node->m_pBitmap->m_surface);
    layer->erase(node);
    return true;
  }
  return false;
}

bool CCanvasUnion::ReplaceLayer(int kind, CArtist* artist, CArtist* replacement) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  std::vector<CLayerNode>* layer = Layer(kind);
  if (!layer || !replacement) return false;
  for (CLayerNode& node : *layer) {
    if (node.m_pArtist != artist) continue;
    node.m_pArtist = replacement;
    return true;
  }
  return false;
}

void CCanvasUnion::DrawEntityStore(CForegroundArtist& renderer, CGraphicalEntityStore* store,
                                   const CIntegerRect& window) {
  if (!store) return;
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  // Needs a valid background: after Invalidate or Resize, the next Render clears this bitmap and
  // the entities with it, so render once before drawing them.
  store->Draw(window, renderer, &m_background.m_dc);
  // In both sets, as after a background rebuild: the next Render composes the whole canvas and
  // empties the current set before Present would see it.
  MarkAllDirty(m_current);
  MarkAllDirty(m_presented);
}

void CCanvasUnion::Render() {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  if (!m_bBackgroundValid) {
    ClearSurface(m_background);
    for (CLayerNode& node : m_aLayers[kBackground])
      if (node.m_pArtist->IsVisible()) node.m_pArtist->Draw(m_background.m_dc);
    MarkAllDirty(m_current);
    MarkAllDirty(m_presented);
    m_bBackgroundValid = true;
  }

  for (CLayerNode& node : m_aLayers[kBackmost]) {
    CLayerBitmap& bitmap = *node.m_pBitmap;
    // Cleared before the visibility test so that a hidden layer adds no rectangles from an earlier
    // frame.
    bitmap.m_dirty.Clear();
    // Hiding an artist stops its drawing but leaves m_bHasContent set, so its old pixels are still
    // composed until RefreshLayerVisibility.
    if (!node.m_pArtist->IsVisible()) continue;
    node.m_pArtist->ClearDirtyRects();
    node.m_pArtist->Draw(bitmap.m_surface.m_dc);
    node.m_pArtist->CollectDirtyRects(bitmap.m_dirty);
    // Cleared only by Invalidate(true) and RefreshLayerVisibility: what the artist drew in an
    // earlier frame stays in its bitmap.
    if (!bitmap.m_dirty.m_vecRects.empty()) bitmap.m_bHasContent = true;
  }

  for (const CLayerNode& node : m_aLayers[kBackmost])
    for (const CRect& rect : node.m_pBitmap->m_dirty.m_vecRects) m_current.AddRect(rect);
  // m_current still holds the previous frame's foreground and backmost rectangles here, so
  // composing them erases the old foreground. All backmost artists must have drawn by now, since
  // Compose reads every bitmap with content.
  for (const CRect& rect : m_current.m_vecRects) Compose(rect);
  m_current.Clear();
  // Recomposed next frame too, so that what a backmost artist stops drawing is erased.
  for (const CLayerNode& node : m_aLayers[kBackmost])
    for (const CRect& rect : node.m_pBitmap->m_dirty.m_vecRects) m_current.AddRect(rect);

  for (CLayerNode& node : m_aLayers[kForeground]) {
    if (!node.m_pArtist->IsVisible()) continue;
    node.m_pArtist->ClearDirtyRects();
    node.m_pArtist->Draw(m_composite.m_dc);
    node.m_pArtist->CollectDirtyRects(m_current);
  }

  for (CLayerNode& node : m_aLayers[kBackmost]) node.m_pArtist->AfterFrame();
}

void CCanvasUnion::Present(const CRect* extra) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  // If a cursor moves from (2, 2, 6, 6) to (20, 2, 24, 6), m_presented still holds the old place
  // and gains the new one; both are copied, which erases the first.
  for (const CRect& rect : m_current.m_vecRects) m_presented.AddRect(rect);
  if (extra) m_presented.AddRect(*extra);
  // Without a target the sets still advance, so these changes are not saved up for a target
  // attached later.
  if (m_pTarget) {
    for (const CRect& rect : m_presented.m_vecRects) {
      CRect clipped;
      if (!clipped.IntersectRect(&rect, &m_rcCanvas)) continue;
      m_pTarget->BitBlt(clipped.left + m_offset.x, clipped.top + m_offset.y, clipped.Width(), clipped.Height(),
                        &m_composite.m_dc, clipped.left, clipped.top, SRCCOPY);
    }
  }
  // Replaced rather than merged: this frame's rectangles are copied once more next time, while
  // older ones and the extra one drop out.
  m_presented.m_vecRects = m_current.m_vecRects;
  m_presented.m_vecAreas = m_current.m_vecAreas;
  m_presented.m_rcBounds = m_current.m_rcBounds;
}

void CCanvasUnion::Invalidate(bool clearLayers) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  m_bBackgroundValid = false;
  if (!clearLayers) return;
  for (CLayerNode& node : m_aLayers[kBackmost]) {
    ClearSurface(node.m_pBitmap->m_surface);
    node.m_pBitmap->m_bHasContent = false;
    if (node.m_pArtist->IsVisible()) node.m_pArtist->ResetCanvas();
  }
}

void CCanvasUnion::RefreshLayerVisibility() {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  // In both sets: the window's next frame renders before it presents, and Render empties the
  // current set, so only the presented set carries the change (a hidden layer's area among it)
  // to the window.
  MarkAllDirty(m_current);
  MarkAllDirty(m_presented);
  // The flag follows visibility even if nothing was reported. A hidden layer keeps its pixels, so
  // showing it again needs no redraw.
  for (CLayerNode& node : m_aLayers[kBackmost]) node.m_pBitmap->m_bHasContent = node.m_pArtist->IsVisible();
  // This also wipes the foreground drawings from the composite; they return with the next Render.
  for (const CRect& rect : m_current.m_vecRects) Compose(rect);
}

CIntegerRect CCanvasUnion::GetLayerBounds(int kind) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  CIntegerRect bounds;
  const std::vector<CLayerNode>* layer = Layer(kind);
  if (!layer) return bounds;
  for (const CLayerNode& node : *layer) {
    if (!node.m_pArtist->IsVisible()) continue;
    CIntegerRect artistBounds;
    // Bounds (0, 0)-(10, 10) and (-5, 20)-(0, 30) give left -5, top 0, right 10, bottom 30.
    bounds.IncludeRect(node.m_pArtist->GetIntegerBounds(artistBounds));
  }
  return bounds;
}

void CCanvasUnion::CreateSurface(CMemoryBitmap& surface) {
  FreeSurface(surface);
  surface.m_dc.CreateCompatibleDC(m_pTarget);
  // Modelled on the target, not on the new memory context, whose initial bitmap is monochrome.
  surface.m_bitmap.CreateCompatibleBitmap(m_pTarget, m_rcCanvas.Width(), m_rcCanvas.Height());
  surface.m_hPrevious = ::SelectObject(surface.m_dc, surface.m_bitmap);
  ClearSurface(surface);
}

void CCanvasUnion::FreeSurface(CMemoryBitmap& surface) {
  // GDI does not delete a bitmap that is still selected into a device context, so the previous one
  // goes back first.
  if (surface.m_hPrevious) ::SelectObject(surface.m_dc, surface.m_hPrevious);
  surface.m_hPrevious = nullptr;
  surface.m_bitmap.DeleteObject();
  surface.m_dc.DeleteDC();
}

void CCanvasUnion::ClearSurface(CMemoryBitmap& surface) { surface.m_dc.FillSolidRect(&m_rcCanvas, kWhite); }

std::unique_ptr<CCanvasUnion::CLayerBitmap> CCanvasUnion::MakeLayerBitmap() {
  auto bitmap = std::make_unique<CLayerBitmap>(kDirtyThreshold);
  CreateSurface(bitmap->m_surface);
  return bitmap;
}

void CCanvasUnion::MarkAllDirty(CQM_MultiRect& set) { set.AddRect(m_rcCanvas); }

void CCanvasUnion::Compose(const CRect& rect) {
  CRect r;
  if (!r.IntersectRect(&rect, &m_rcCanvas)) return;
  m_composite.m_dc.BitBlt(r.left, r.top, r.Width(), r.Height(), &m_background.m_dc, r.left, r.top, SRCCOPY);
  for (CLayerNode& node : m_aLayers[kBackmost]) {
    CLayerBitmap& bitmap = *node.m_pBitmap;
    // The copy below is opaque, so a blank bitmap would cover the layers added before it; those
    // without content are skipped.
    if (!bitmap.m_bHasContent) continue;
    m_composite.m_dc.BitBlt(r.left, r.top, r.Width(), r.Height(), &bitmap.m_surface.m_dc, r.left, r.top, SRCCOPY);
    // The background over it, its white left out: backmost drawings show only where the
    // background is blank.
    m_composite.m_dc.TransparentBlt(r.left, r.top, r.Width(), r.Height(), &m_background.m_dc, r.left, r.top, r.Width(),
                                    r.Height(), kWhite);
  }
}
