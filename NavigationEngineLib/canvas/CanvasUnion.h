#pragma once
// The off-screen drawing surface of a graphical display window. It composes three layers of
// artists (Artist.h) into one composite bitmap and copies only the changed rectangles to the
// window:
// - backmost (0): each artist draws into a bitmap of its own every frame; it shows through the
//   background wherever the background is white;
// - background (1): drawn into the background bitmap, which is kept until Invalidate;
// - foreground (2): drawn straight over the composite every frame and erased the next frame.
// A rectangle changed in one frame is copied to the window in that frame and the next, which
// removes the foreground drawings of the frame before.
//
// Ownership: the canvas owns its bitmaps and its stylist, not the artists nor the target device
// context. Every public operation takes the canvas lock (re-entrant), which the window's thread
// and any other caller that draws share.

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "NavigationEngineLib/canvas/Artist.h"
#include "NavigationEngineLib/drawing/GDIStylist.h"
#include "SharedLib/ui/MultiRect.h"
#include "host/mfc/DC.h"

class CForegroundArtist;
class CGraphicalEntityStore;

class CCanvasUnion {
 public:
  static constexpr int kBackmost = 0;
  static constexpr int kBackground = 1;
  static constexpr int kForeground = 2;
  // The merge threshold of the canvas's dirty sets (percent).
  static constexpr int32_t kDirtyThreshold = 25;

  // The canvas is the size of the window rectangle and sits at its top left inside the window.
  CCanvasUnion(CDC* target, const CRect& window);
  CCanvasUnion(const CCanvasUnion&) = delete;
  CCanvasUnion& operator=(const CCanvasUnion&) = delete;
  virtual ~CCanvasUnion();

  // New size and offset; every bitmap is made anew (white) and the background redrawn next frame.
  void Resize(const CRect& window);
  // The window's device context when the canvas is attached elsewhere (null: Present copies nothing).
  void SetTarget(CDC* target);

  // Appends the artist to the layer of that kind (0, 1 or 2; others are refused with false).
  bool AddLayer(int kind, CArtist* artist);
  // Unlinks the first node of the layer holding the artist; false when none does.
  bool RemoveLayer(int kind, CArtist* artist);
  // Puts another artist into the node that holds `artist` (a backmost node keeps its bitmap).
  bool ReplaceLayer(int kind, CArtist* artist, CArtist* replacement);

  // Draws the store's entities in the window (integer units) into the background bitmap and
  // marks the whole canvas changed. A null store does nothing. What it draws lasts until the
  // background is next rebuilt (Invalidate, Resize).
  void DrawEntityStore(CForegroundArtist& renderer, CGraphicalEntityStore* store, const CIntegerRect& window);

  // One frame into the composite bitmap. The backmost bitmaps are laid whole one over the other,
  // so where two backmost layers with content overlap, the one added later shows.
  void Render();
  // Copies this frame's and the previous frame's changed rectangles, and the extra one when
  // given, from the composite to the window.
  void Present(const CRect* extra = nullptr);

  // The background is redrawn next frame; with clearLayers the backmost bitmaps are cleared too
  // and each visible backmost artist told so.
  void Invalidate(bool clearLayers);
  // After artists of the backmost layer were shown or hidden: recomposes the whole canvas.
  void RefreshLayerVisibility();
  // The union of the integer bounds of the visible artists of a layer.
  CIntegerRect GetLayerBounds(int kind);

  std::recursive_mutex& GetLock() { return m_lock; }
  const CRect& GetCanvasRect() const { return m_rcCanvas; }
  Plimvar::tGDIStylist& GetStylist() { return m_stylist; }
  // For the window's own drawing and for tests; valid until the next Resize.
  CDC& GetCompositeDC() { return m_composite.m_dc; }
  CDC& GetBackgroundDC() { return m_background.m_dc; }

 private:
  struct CMemoryBitmap {
    CBitmap m_bitmap;
    CDC m_dc;
    HGDIOBJ m_hPrevious = nullptr;  // put back before the bitmap is freed
  };
  struct CLayerBitmap {
    explicit CLayerBitmap(int32_t threshold) : m_dirty(threshold) {}
    CMemoryBitmap m_surface;
    bool m_bHasContent = false;
    CQM_MultiRect m_dirty;
  };
  struct CLayerNode {
    CArtist* m_pArtist;
    std::unique_ptr<CLayerBitmap> m_pBitmap;  // backmost nodes only
  };

  void CreateSurface(CMemoryBitmap& surface);
  void FreeSurface(CMemoryBitmap& surface);
  void ClearSurface(CMemoryBitmap& surface);
  std::unique_ptr<CLayerBitmap> MakeLayerBitmap();
  void MarkAllDirty(CQM_MultiRect& set);
  void Compose(const CRect& rect);
  std::vector<CLayerNode>* Layer(int kind);

  std::recursive_mutex m_lock;
  CDC* m_pTarget;
  CPoint m_offset;
  CRect m_rcCanvas;
  Plimvar::tGDIStylist m_stylist;
  CQM_MultiRect m_current{kDirtyThreshold};
  CQM_MultiRect m_presented{kDirtyThreshold};
  std::vector<CLayerNode> m_aLayers[3];
  CMemoryBitmap m_background;
  CMemoryBitmap m_composite;
  bool m_bBackgroundValid = false;
};
