// Update regions, WM_PAINT, and the screen DCs of windows.

#include <algorithm>

#include "host/gdi/DeviceContext.h"
#include "host/gdi/Region.h"
#include "host/user/MessageQueue.h"
#include "host/user/UserHost.h"
#include "host/user/Window.h"

namespace host {
namespace {

// A screen DC handed out for a window. Window DCs follow the tree: when windows move, appear or
// go, their visible regions are recomputed, so a thread that keeps one (a view drawing on its own
// thread) never draws over a window that covers it.
struct LiveDC {
  HDC hdc;
  // Null for a DC over the whole screen, which no tree change touches.
  HWND hwnd;
  unsigned visibleFlags;
  bool follows;       // recomputed on tree changes (GetDC); a paint DC keeps its update clip
  bool caretHidden;   // BeginPaint hid the caret; EndPaint shows it again
  bool hasExtraClip;  // GetDCEx's region, DC coordinates
  bool excludeExtra;
  // Stays in DC coordinates, so RegionFor can place it afresh wherever the window has moved since.
  CPixmanRegion extra;
};

// Read and changed under the tree lock. The vector is allocated on first use and not freed, so it
// is still there for a DC released while static objects are being destroyed.
std::vector<LiveDC>& LiveDCs() {
  static auto* dcs = new std::vector<LiveDC>;
  return *dcs;
}

// rcClient lies in the parent's client coordinates; this is the same box seen from the window
// itself. {30, 40, 130, 90} becomes {0, 0, 100, 50}.
RECT ClientBox(const CWindow* w) {
  return RECT{0, 0, w->rcClient.right - w->rcClient.left, w->rcClient.bottom - w->rcClient.top};
}

unsigned StyleClipFlags(const CWindow* w) {
  unsigned flags = 0;
  if (w->style & WS_CLIPCHILDREN) flags |= kVisibleClipChildren;
  if (w->style & WS_CLIPSIBLINGS) flags |= kVisibleClipSiblings;
  return flags;
}

// The screen point that is (0, 0) for the DC: the window's corner for a window DC, the client
// corner for a client DC.
POINT OriginOf(const CWindow* w, unsigned flags) {
  if (flags & kVisibleWindow) {
    RECT rc = WindowRectLocked(w);
    return POINT{rc.left, rc.top};
  }
  return ClientOriginLocked(w);
}

// Works in screen coordinates from the current tree, so the same call serves a new DC and a later
// refresh. With the origin at (50, 60), an extra clip of (0, 0)-(10, 10) is applied as (50,
// 60)-(60, 70).
CPixmanRegion RegionFor(const CWindow* w, const LiveDC& dc) {
  CPixmanRegion rgn = VisibleRegionLocked(w, dc.visibleFlags);
  if (dc.hasExtraClip) {
    POINT o = OriginOf(w, dc.visibleFlags);
    CPixmanRegion extra = dc.extra;
    extra.Offset(o.x, o.y);
    if (dc.excludeExtra)
      rgn.Subtract(extra);
    else
      rgn.Intersect(extra);
  }
  return rgn;
}

// The part of the screen that a window's own shape and its ancestors' client areas and shapes
// leave it, overlapping windows not taken off: the room its texts have.
RECT TextRoomLocked(const CWindow* w, unsigned flags) {
  RECT room = (flags & kVisibleWindow) ? WindowRectLocked(w) : ClientRectScreenLocked(w);
  // A window region is in window coordinates.
  const auto within = [&room](const CWindow* shaped) {
    // Just the bounding box of the shape counts, so a round window leaves its texts the square
    // around it. With the window at (100, 50), extents (10, 10)-(60, 40) leave (110, 60)-(160,
    // 90).
    const pixman_box32_t* box = pixman_region32_extents(const_cast<pixman_region32_t*>(shaped->region.Get()));
    const RECT window = WindowRectLocked(shaped);
    const RECT extents{window.left + box->x1, window.top + box->y1, window.left + box->x2, window.top + box->y2};
    IntersectRect(&room, &room, &extents);
  };
  if (w->hasRegion) within(w);
  // The walk stops before the root, the window without a parent, whose own rectangle is not
  // applied.
  for (const CWindow* p = w->parent; p && p->parent; p = p->parent) {
    const RECT client = ClientRectScreenLocked(p);
    IntersectRect(&room, &room, &client);
    if (p->hasRegion) within(p);
  }
  return room;
}

HDC MakeScreenDC(POINT origin, const CPixmanRegion& rgn) {
  HRGN hrgn = CreateRegionFromPixman(rgn.Get());
  HDC hdc = CreateScreenDC(origin, hrgn);
  DeleteObject(hrgn);
  return hdc;
}

// GetDC and GetWindowDC take the clipping from the window's style; GetDCEx passes useStyleClips as
// false and names its clipping in the flags. The lock is held from the lookup until the DC is
// listed, so no tree change can slip between computing the region and following it.
HDC WindowDC(HWND hwnd, unsigned flags, bool useStyleClips, HRGN extraClip, DWORD dcx) {
  CTreeGuard guard(TreeLock());
  if (!hwnd) {
    // The whole screen, over every window.
    HDC hdc = CreateScreenDC(POINT{0, 0}, nullptr);
    // Listed although it follows nothing, because ReleaseDC and WindowFromDC find a DC through
    // this list.
    if (hdc) LiveDCs().push_back(LiveDC{hdc, nullptr, 0, false, false, false, false, {}});
    return hdc;
  }
  CWindow* w = FindWindowLocked(hwnd);
  if (!w) return nullptr;
  if (useStyleClips) flags |= StyleClipFlags(w);
  LiveDC dc{nullptr, hwnd, flags, true, false, false, false, {}};
  // A region without one of the two flags is ignored. With both flags set, excluding wins.
  if (extraClip && (dcx & (DCX_INTERSECTRGN | DCX_EXCLUDERGN))) {
    dc.hasExtraClip = CopyRegionToPixman(extraClip, dc.extra.Get());
    dc.excludeExtra = (dcx & DCX_EXCLUDERGN) != 0;
  }
  dc.hdc = MakeScreenDC(OriginOf(w, flags), RegionFor(w, dc));
  if (!dc.hdc) return nullptr;
  SetScreenDCTextBounds(dc.hdc, hwnd, TextRoomLocked(w, flags), false);
  LiveDCs().push_back(std::move(dc));
  return LiveDCs().back().hdc;
}

// Returns false for a DC that is not listed, so releasing the same one twice does nothing the
// second time. The results are copied out before the erase, which ends the iterator.
bool ReleaseLiveDC(HDC hdc, bool* caretHidden, HWND* hwnd) {
  CTreeGuard guard(TreeLock());
  auto& dcs = LiveDCs();
  auto it = std::find_if(dcs.begin(), dcs.end(), [hdc](const LiveDC& d) { return d.hdc == hdc; });
  if (it == dcs.end()) return false;
  if (caretHidden) *caretHidden = it->caretHidden;
  if (hwnd) *hwnd = it->hwnd;
  dcs.erase(it);
  DeleteScreenDC(hdc);
  return true;
}

bool CaretIn(HWND hwnd) {
  HWND caret = nullptr;
  return GetCaretState(&caret, nullptr, nullptr) && caret == hwnd;
}

}  // namespace

// Must run after every change to update, internalPaint or ncPaintPending. The queue's count moves
// only when the flag flips: a window invalidated twice before it paints adds one, not two, and
// takes one off when it is done. erasePending alone does not ask for a paint.
void UpdatePaintFlagLocked(CWindow* w) {
  const bool needs = w->queue && (!w->update.IsEmpty() || w->internalPaint || w->ncPaintPending);
  if (needs == w->needsPaint) return;
  w->needsPaint = needs;
  if (needs) {
    w->queue->m_paintCount++;
    w->queue->Wake(QS_PAINT);
  } else {
    w->queue->m_paintCount--;
  }
}

void InvalidateLocked(CWindow* w, const CPixmanRegion& client, bool erase, bool children) {
  // A hidden window is drawn in full when it is shown; nothing to remember now.
  if (!IsVisibleLocked(w)) return;
  // The window keeps just the part inside its client box. The children below are given the area as
  // it came in, and each cuts it to its own box.
  CPixmanRegion rgn = client;
  rgn.Intersect(ClientBox(w));
  if (!rgn.IsEmpty()) {
    w->update.Union(rgn);
    // Only ever raised here: a later call without erase does not cancel an erase that is still
    // due.
    if (erase) w->erasePending = true;
    UpdatePaintFlagLocked(w);
  }
  // A parent that does not clip its children paints over them, so they are drawn again after it.
  if (!children || (w->style & WS_CLIPCHILDREN)) return;
  for (CWindow* c : w->children) {
    if (!(c->style & WS_VISIBLE)) continue;
    // Into the child's client coordinates: for a child whose client area starts at (20, 30), (25,
    // 35)-(40, 50) becomes (5, 5)-(20, 20).
    CPixmanRegion part = client;
    part.Offset(-c->rcClient.left, -c->rcClient.top);
    InvalidateLocked(c, part, erase, true);
    // The child's border lies outside its client area, so the call above cannot record it. With
    // the child's window at (10, 10)-(60, 60) and client area at (12, 12)-(58, 58), an area of (0,
    // 0)-(11, 11) leaves the child's update region empty but still marks its frame.
    CPixmanRegion frame = client;
    frame.Intersect(c->rcWindow);
    frame.Subtract(c->rcClient);
    if (!frame.IsEmpty()) {
      c->ncPaintPending = true;
      UpdatePaintFlagLocked(c);
    }
  }
}

// A null region validates everything. After a partial validation the erase stays due for what is
// left.
void ValidateLocked(CWindow* w, const CPixmanRegion* client) {
  if (client)
    w->update.Subtract(*client);
  else
    w->update.Clear();
  if (w->update.IsEmpty()) w->erasePending = false;
  // Raised even if nothing was invalid: UpdateTree compares this number to learn whether a
  // WM_PAINT handler validated or began painting.
  w->paintSerial++;
  UpdatePaintFlagLocked(w);
}

// To be called with the lock held after the tree has changed. Both origin and clip are replaced,
// since a move shifts the DC's (0, 0) as well as what is visible. Paint DCs are left alone.
void RefreshWindowDCsLocked() {
  for (LiveDC& dc : LiveDCs()) {
    if (!dc.follows) continue;
    CWindow* w = PeekWindowLocked(dc.hwnd);
    if (!w) continue;
    HRGN hrgn = CreateRegionFromPixman(RegionFor(w, dc).Get());
    UpdateScreenDC(dc.hdc, OriginOf(w, dc.visibleFlags), hrgn);
    DeleteObject(hrgn);
  }
}

void ForgetWindowDCsLocked(HWND hwnd) {
  // The DCs stay valid until released, but draw nothing any more.
  for (LiveDC& dc : LiveDCs()) {
    if (dc.hwnd != hwnd) continue;
    HRGN empty = CreateRectRgn(0, 0, 0, 0);
    UpdateScreenDC(dc.hdc, POINT{0, 0}, empty);
    DeleteObject(empty);
    // Otherwise the next refresh could give the DC a visible region again.
    dc.follows = false;
  }
}

}  // namespace host

using namespace host;

namespace {

CPixmanRegion ClientArgument(const CWindow* w, const RECT* rect) {
  if (rect) return CPixmanRegion(*rect);
  return CPixmanRegion(RECT{0, 0, w->rcClient.right - w->rcClient.left, w->rcClient.bottom - w->rcClient.top});
}

// A null region stands for the whole client area. False means the handle could not be read as a
// region; the callers turn that into ERROR_INVALID_HANDLE.
bool RegionArgument(const CWindow* w, HRGN hrgn, CPixmanRegion* out) {
  if (!hrgn) {
    *out = ClientArgument(w, nullptr);
    return true;
  }
  return CopyRegionToPixman(hrgn, out->Get());
}

// Goes down through all descendants, whether or not a window clips its children.
void SetFrameLocked(CWindow* w, bool pending, bool children) {
  w->ncPaintPending = pending;
  UpdatePaintFlagLocked(w);
  if (children)
    for (CWindow* c : w->children) SetFrameLocked(c, pending, true);
}

void ValidateTreeLocked(CWindow* w, const CPixmanRegion& client, bool children) {
  ValidateLocked(w, &client);
  if (!children) return;
  for (CWindow* c : w->children) {
    CPixmanRegion part = client;
    part.Offset(-c->rcClient.left, -c->rcClient.top);
    ValidateTreeLocked(c, part, true);
  }
}

// WM_NCPAINT, then WM_ERASEBKGND on a DC clipped to the update region, when they are pending.
void EraseNow(HWND hwnd) {
  bool nc = false;
  {
    CTreeGuard guard(TreeLock());
    CWindow* w = PeekWindowLocked(hwnd);
    if (!w) return;
    nc = w->ncPaintPending;
    // Cleared before the message goes out, so a frame invalidated again by the handler stays
    // pending.
    w->ncPaintPending = false;
    UpdatePaintFlagLocked(w);
  }
  if (nc) SendMessage(hwnd, WM_NCPAINT, 1, 0);
  HDC hdc = nullptr;
  {
    CTreeGuard guard(TreeLock());
    // Looked up again because the WM_NCPAINT handler ran without the lock and may have destroyed
    // the window or painted it.
    CWindow* w = PeekWindowLocked(hwnd);
    if (!w || !w->erasePending) return;
    w->erasePending = false;
    // The update region is copied, not emptied: WM_PAINT still follows, but BeginPaint will not
    // erase a second time because erasePending is now off. The region is in client coordinates,
    // which are also those of the client DC it clips.
    HRGN clip = CreateRegionFromPixman(w->update.Get());
    // GetDCEx takes the tree lock again on this thread, so the lock has to allow nesting. It does
    // not look at the style, hence WS_CLIPCHILDREN is passed on by hand.
    hdc = GetDCEx(hwnd, clip, DCX_INTERSECTRGN | DCX_CLIPSIBLINGS |
                                  ((w->style & WS_CLIPCHILDREN) ? DCX_CLIPCHILDREN : 0));
    DeleteObject(clip);
  }
  if (!hdc) return;
  SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0);
  ReleaseDC(hwnd, hdc);
}

// Paints a window before its children and sends every message without the lock. A hidden window
// ends the walk for its whole subtree.
void UpdateTree(HWND hwnd) {
  bool needs = false;
  unsigned serial = 0;
  {
    CTreeGuard guard(TreeLock());
    CWindow* w = PeekWindowLocked(hwnd);
    if (!w || !IsVisibleLocked(w)) return;
    needs = w->needsPaint;
    serial = w->paintSerial;
  }
  if (needs) {
    SendMessage(hwnd, WM_PAINT, 0, 0);
    CTreeGuard guard(TreeLock());
    CWindow* w = PeekWindowLocked(hwnd);
    // The handler neither validated nor called BeginPaint, so the window would ask for painting
    // for ever; its request is dropped here. If the serial has moved, whatever is pending was left
    // or added by the handler and waits for a later paint.
    if (w && w->paintSerial == serial && w->needsPaint) {
      // Both flags go first, because ValidateLocked ends by working out needsPaint from them.
      w->ncPaintPending = false;
      w->internalPaint = false;
      ValidateLocked(w, nullptr);
    }
  }
  // Handles, not pointers, are collected: painting one child may destroy another, and UpdateTree
  // returns at once for a handle it no longer finds.
  std::vector<HWND> children;
  {
    CTreeGuard guard(TreeLock());
    CWindow* w = PeekWindowLocked(hwnd);
    if (!w) return;
    for (CWindow* c : w->children) children.push_back(c->hwnd);
  }
  for (HWND c : children) UpdateTree(c);
}

}  // namespace

BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase) {
  CTreeGuard guard(TreeLock());
  if (!hWnd) {
    ExposeScreenLocked(CPixmanRegion(DesktopLocked()->rcWindow));
    return TRUE;
  }
  CWindow* w = FindWindowLocked(hWnd);
  if (!w) return FALSE;
  InvalidateLocked(w, ClientArgument(w, lpRect), bErase != FALSE, true);
  return TRUE;
}

BOOL InvalidateRgn(HWND hWnd, HRGN hRgn, BOOL bErase) {
  CTreeGuard guard(TreeLock());
  CWindow* w = FindWindowLocked(hWnd);
  if (!w) return FALSE;
  CPixmanRegion rgn;
  if (!RegionArgument(w, hRgn, &rgn)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  InvalidateLocked(w, rgn, bErase != FALSE, true);
  return TRUE;
}

BOOL ValidateRect(HWND hWnd, const RECT* lpRect) {
  if (!hWnd) return TRUE;
  CTreeGuard guard(TreeLock());
  CWindow* w = FindWindowLocked(hWnd);
  if (!w) return FALSE;
  CPixmanRegion rgn = ClientArgument(w, lpRect);
  ValidateLocked(w, &rgn);
  return TRUE;
}

BOOL ValidateRgn(HWND hWnd, HRGN hRgn) {
  CTreeGuard guard(TreeLock());
  CWindow* w = FindWindowLocked(hWnd);
  if (!w) return FALSE;
  CPixmanRegion rgn;
  if (!RegionArgument(w, hRgn, &rgn)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  ValidateLocked(w, &rgn);
  return TRUE;
}

// The state changes under the lock, in a fixed order: invalidate, internal paint, validate, no
// erase. The lock is then released, because erasing and updating send messages to window
// procedures.
BOOL RedrawWindow(HWND hWnd, const RECT* lprcUpdate, HRGN hrgnUpdate, UINT flags) {
  {
    CTreeGuard guard(TreeLock());
    if (!hWnd) {
      if (flags & RDW_INVALIDATE) ExposeScreenLocked(CPixmanRegion(DesktopLocked()->rcWindow));
      return TRUE;
    }
    CWindow* w = FindWindowLocked(hWnd);
    if (!w) return FALSE;
    CPixmanRegion rgn;
    if (hrgnUpdate) {
      if (!RegionArgument(w, hrgnUpdate, &rgn)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
      }
    } else {
      rgn = ClientArgument(w, lprcUpdate);
    }
    // Without either flag the style decides. RDW_NOCHILDREN is tested last and wins over
    // RDW_ALLCHILDREN.
    bool children = !(w->style & WS_CLIPCHILDREN);
    if (flags & RDW_ALLCHILDREN) children = true;
    if (flags & RDW_NOCHILDREN) children = false;
    if (flags & RDW_INVALIDATE) {
      // InvalidateLocked does not go past a window with WS_CLIPCHILDREN, even when asked for
      // children, so they are reached from here.
      if (children && (w->style & WS_CLIPCHILDREN)) {
        // Asked for the children although the window clips them: each gets its part.
        InvalidateLocked(w, rgn, (flags & RDW_ERASE) != 0, false);
        for (CWindow* c : w->children) {
          CPixmanRegion part = rgn;
          part.Offset(-c->rcClient.left, -c->rcClient.top);
          InvalidateLocked(c, part, (flags & RDW_ERASE) != 0, true);
        }
      } else {
        InvalidateLocked(w, rgn, (flags & RDW_ERASE) != 0, children);
      }
      if (flags & RDW_FRAME) SetFrameLocked(w, true, children);
    }
    if (flags & RDW_INTERNALPAINT) {
      w->internalPaint = true;
      UpdatePaintFlagLocked(w);
    }
    if (flags & RDW_NOINTERNALPAINT) {
      w->internalPaint = false;
      UpdatePaintFlagLocked(w);
    }
    if (flags & RDW_VALIDATE) {
      ValidateTreeLocked(w, rgn, children);
      if (flags & RDW_NOFRAME) SetFrameLocked(w, false, children);
    }
    // Comes last, so it also cancels an erase asked for by RDW_ERASE in the same call.
    if (flags & RDW_NOERASE) w->erasePending = false;
  }
  if (flags & RDW_ERASENOW) EraseNow(hWnd);
  if (flags & RDW_UPDATENOW) UpdateTree(hWnd);
  return TRUE;
}

BOOL UpdateWindow(HWND hWnd) {
  if (!IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  UpdateTree(hWnd);
  return TRUE;
}

BOOL GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL bErase) {
  bool any;
  {
    CTreeGuard guard(TreeLock());
    CWindow* w = FindWindowLocked(hWnd);
    if (!w) return FALSE;
    any = !w->update.IsEmpty();
    if (lpRect) *lpRect = w->update.Box();
  }
  // The rectangle and the result describe the region as it was before the erase, whose handlers
  // may change it.
  if (any && bErase) EraseNow(hWnd);
  return any ? TRUE : FALSE;
}

// Fills the caller's region, which must already exist, and returns its kind; NULLREGION means
// nothing needs painting.
int GetUpdateRgn(HWND hWnd, HRGN hRgn, BOOL bErase) {
  int kind;
  {
    CTreeGuard guard(TreeLock());
    CWindow* w = FindWindowLocked(hWnd);
    if (!w || !hRgn) return ERROR;
    HRGN copy = CreateRegionFromPixman(w->update.Get());
    kind = CombineRgn(hRgn, copy, nullptr, RGN_COPY);
    DeleteObject(copy);
  }
  if (kind != NULLREGION && bErase) EraseNow(hWnd);
  return kind;
}

HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint) {
  if (!lpPaint) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  *lpPaint = PAINTSTRUCT{};
  // Hidden before anything is drawn, and noted only if hiding worked. Each early return below
  // shows it again, and otherwise EndPaint does, so the calls stay paired.
  const bool caret = CaretIn(hWnd) && HideCaret(hWnd);
  bool nc = false;
  {
    CTreeGuard guard(TreeLock());
    CWindow* w = FindWindowLocked(hWnd);
    if (!w) {
      if (caret) ShowCaret(hWnd);
      return nullptr;
    }
    nc = w->ncPaintPending;
    w->ncPaintPending = false;
    UpdatePaintFlagLocked(w);
  }
  if (nc) SendMessage(hWnd, WM_NCPAINT, 1, 0);
  bool erase;
  HDC hdc;
  {
    CTreeGuard guard(TreeLock());
    CWindow* w = FindWindowLocked(hWnd);
    if (!w) {
      if (caret) ShowCaret(hWnd);
      return nullptr;
    }
    // The request is taken and cleared before WM_ERASEBKGND and the caller's drawing, so anything
    // invalidated meanwhile gathers for the next paint. The moved-from region is assigned anew, as
    // its content cannot be relied on.
    CPixmanRegion update = std::move(w->update);
    w->update = CPixmanRegion();
    update.Intersect(ClientBox(w));
    erase = w->erasePending;
    w->erasePending = false;
    w->internalPaint = false;
    w->paintSerial++;
    UpdatePaintFlagLocked(w);
    const unsigned flags = kVisibleClient | StyleClipFlags(w);
    POINT origin = ClientOriginLocked(w);
    // The update region moves to the screen: with the client origin at (100, 50), (0, 0)-(20, 10)
    // becomes (100, 50)-(120, 60). It is then cut to what is visible.
    CPixmanRegion clip = update;
    clip.Offset(origin.x, origin.y);
    clip.Intersect(VisibleRegionLocked(w, flags));
    hdc = MakeScreenDC(origin, clip);
    if (!hdc) {
      if (caret) ShowCaret(hWnd);
      return nullptr;
    }
    SetScreenDCTextBounds(hdc, hWnd, TextRoomLocked(w, flags), true);
    LiveDCs().push_back(LiveDC{hdc, hWnd, flags, false, caret, false, false, {}});
    lpPaint->hdc = hdc;
    // In client coordinates, and taken from the update region, so it may include parts that other
    // windows cover.
    lpPaint->rcPaint = update.Box();
  }
  lpPaint->fErase = FALSE;
  // A handler that returns nonzero has erased the background; zero leaves fErase set, telling the
  // caller to do it.
  if (erase) lpPaint->fErase = SendMessage(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) ? FALSE : TRUE;
  return hdc;
}

// Whether to show the caret comes from what BeginPaint recorded for this DC, not from where the
// caret is now. A second call with the same structure finds no DC and returns FALSE, so the caret
// is not shown twice.
BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint) {
  if (!lpPaint) return FALSE;
  bool caret = false;
  if (!ReleaseLiveDC(lpPaint->hdc, &caret, nullptr)) return FALSE;
  if (caret) ShowCaret(hWnd);
  return TRUE;
}

HDC GetDC(HWND hWnd) { return WindowDC(hWnd, kVisibleClient, true, nullptr, 0); }

HDC GetWindowDC(HWND hWnd) { return WindowDC(hWnd, kVisibleWindow, true, nullptr, 0); }

HDC GetDCEx(HWND hWnd, HRGN hrgnClip, DWORD flags) {
  unsigned visible = (flags & DCX_WINDOW) ? kVisibleWindow : kVisibleClient;
  if (flags & DCX_CLIPCHILDREN) visible |= kVisibleClipChildren;
  if (flags & DCX_CLIPSIBLINGS) visible |= kVisibleClipSiblings;
  return WindowDC(hWnd, visible, false, hrgnClip, flags);
}

int ReleaseDC(HWND, HDC hDC) { return ReleaseLiveDC(hDC, nullptr, nullptr) ? 1 : 0; }

// A DC of the whole screen belongs to the desktop window. Null means the DC is not listed, for
// instance because it has been released.
HWND WindowFromDC(HDC hDC) {
  CTreeGuard guard(TreeLock());
  for (const LiveDC& dc : LiveDCs())
    if (dc.hdc == hDC) return dc.hwnd ? dc.hwnd : DesktopLocked()->hwnd;
  return nullptr;
}
