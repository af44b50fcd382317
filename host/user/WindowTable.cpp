// Window classes, the window table and tree, creation and destruction, relationships, window
// data, coordinates and visible regions.

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <map>
#include <unordered_map>

#include "host/gdi/DeviceContext.h"
#include "host/gdi/GdiObject.h"
#include "host/gdi/Region.h"
#include "host/gdi/Screen.h"
#include "host/kernel/Thread.h"
#include "host/user/MessageQueue.h"
#include "host/user/UserHost.h"
#include "host/user/Window.h"

namespace host {
namespace {

// --- Rectangle helpers (local so the tree does not depend on the drawing library) --------------

RECT Offset(RECT r, int dx, int dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }
// Left and top edges belong to the rectangle, right and bottom do not, so two rectangles sharing
// an edge never both claim a point. For {0,0,10,10} the point (9,9) is inside and (10,9) is not;
// an empty rectangle contains nothing.
bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// --- Handles: index in the low bits, generation above -----------------------------------------

constexpr unsigned kIndexBits = 20;
// With 20 index bits this is 0xFFFFF, which is both the mask for the index part of a handle and
// the highest slot index AllocateLocked hands out.
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;

// The generation outlives the window: freeing clears only the pointer, and the next allocation of
// the slot raises the count, so a handle kept from the earlier window no longer matches. Because
// the window sits behind a unique_ptr, raw CWindow pointers stay valid when the slot vector grows.
struct Slot {
  uint32_t generation = 0;
  std::unique_ptr<CWindow> window;
};

struct Table {
  // Guards the table and every window record. Functions ending in Locked take no lock themselves
  // and expect the caller to hold this one. It is recursive, so a holder may call a public
  // function that locks again. The code here lets go of it before sending messages or calling
  // hooks and callbacks, since those run foreign code that may need other threads.
  std::recursive_mutex lock;
  std::vector<Slot> slots{1};  // slot 0 is never used, so no handle is small
  std::deque<uint32_t> free;   // oldest freed first, so a slot is reused as late as possible
  // Not owning: the record lives in its slot like any other window. Set on the first call of
  // DesktopLocked.
  CWindow* desktop = nullptr;
  // Classes by lower-cased name; atoms are 0xC000 + position.
  std::map<std::string, std::shared_ptr<CWindowClass>> classes;
  // Weak, so an atom does not keep a class alive. An expired entry marks a position that
  // RegisterClassEx may fill again; entries are never removed, because the position is the atom.
  std::vector<std::weak_ptr<CWindowClass>> atoms;
  std::unordered_map<std::string, UINT> messages;  // registered window messages by name
};

Table& T() {
  static auto* table = new Table;  // never destroyed: threads may still end after main returns
  return *table;
}

// Example: index 5 in generation 1 gives 0x100005, and after the slot is freed and reused the same
// index gives 0x200005. PeekWindowLocked takes the two parts apart again.
HWND MakeHandle(uint32_t index, uint32_t generation) {
  return reinterpret_cast<HWND>((static_cast<uintptr_t>(generation) << kIndexBits) | index);
}

// Builds the lookup key for class and message names. A null pointer gives an empty string. The
// cast to unsigned char matters because tolower is undefined for negative values, which bytes
// above 0x7F would be where char is signed.
std::string Lower(const char* s) {
  std::string out(s ? s : "");
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

LRESULT DesktopProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

// Takes ownership of the window, gives it a handle and returns that handle. Null means that no
// slot is left, and then the window is destroyed with the argument, so callers must not use a raw
// pointer to it after a failure.
HWND AllocateLocked(std::unique_ptr<CWindow> window) {
  Table& t = T();
  uint32_t index;
  // Freed slots wait until more than 64 have gathered, or until the table can grow no further.
  // This delays the moment at which a stale handle's index comes back into use; until then new
  // windows get fresh slots at the end.
  if (!t.free.empty() && (t.free.size() > 64 || t.slots.size() > kIndexMask)) {
    index = t.free.front();
    t.free.pop_front();
  } else if (t.slots.size() <= kIndexMask) {
    index = static_cast<uint32_t>(t.slots.size());
    t.slots.emplace_back();
  } else {
    return nullptr;
  }
  // The reference is taken only after emplace_back, which may move the slots and would leave an
  // earlier reference dangling.
  Slot& slot = t.slots[index];
  // Generation 0 is never handed out, so no handle is ever below 1 << kIndexBits.
  if (++slot.generation == 0) slot.generation = 1;
  window->hwnd = MakeHandle(index, slot.generation);
  slot.window = std::move(window);
  return slot.window->hwnd;
}

// Destroys the record, so w is invalid afterwards. The index has to be read from the handle before
// the reset. Unlinking from the tree and from other tables is done beforehand by
// ReleaseWindowLocked.
void FreeLocked(CWindow* w) {
  Table& t = T();
  uint32_t index = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(w->hwnd) & kIndexMask);
  t.slots[index].window.reset();
  t.free.push_back(index);
}

// Accepts a name or an atom passed as a small integer in the pointer. Atom 0xC005 looks at
// position 5; a value below 0xC000, beyond the list, or of a class that is gone gives null. No
// last error is set, so each caller picks its own.
std::shared_ptr<CWindowClass> FindClassLocked(LPCSTR name) {
  Table& t = T();
  if (!name) return nullptr;
  if (IS_INTRESOURCE(name)) {
    size_t atom = reinterpret_cast<uintptr_t>(name);
    if (atom < 0xC000 || atom - 0xC000 >= t.atoms.size()) return nullptr;
    return t.atoms[atom - 0xC000].lock();
  }
  auto it = t.classes.find(Lower(name));
  return it == t.classes.end() ? nullptr : it->second;
}

// Where a window goes in its parent's list for an insert-after handle; top-level windows keep
// the topmost ones in front of the others.
void InsertChildLocked(CWindow* parent, CWindow* w, HWND after) {
  // The list runs from front (top of the z-order) to back (bottom). The window is taken out first,
  // so the positions computed below refer to the list without it.
  auto& list = parent->children;
  std::erase(list, w);
  const bool topLevel = parent == T().desktop;
  if (after == HWND_TOPMOST) {
    if (topLevel) w->exStyle |= WS_EX_TOPMOST;
    after = HWND_TOP;
  } else if (after == HWND_NOTOPMOST) {
    if (topLevel) w->exStyle &= ~WS_EX_TOPMOST;
    after = HWND_TOP;
  }
  // The new position must fall between these two bounds. For top-level windows the list is split
  // into topmost windows and then the rest, and the boundary is the first one without
  // WS_EX_TOPMOST. With [T1, T2, A, B], a topmost window may go to positions 0 to 2 and an
  // ordinary one to positions 2 to 4.
  auto firstAllowed = list.begin();
  auto lastAllowed = list.end();
  if (topLevel) {
    auto boundary = std::find_if(list.begin(), list.end(), [](CWindow* c) { return !(c->exStyle & WS_EX_TOPMOST); });
    if (w->exStyle & WS_EX_TOPMOST)
      lastAllowed = boundary;
    else
      firstAllowed = boundary;
  }
  // This default serves HWND_TOP and also a handle that is not among the siblings: both put the
  // window at the top of its group.
  auto pos = firstAllowed;
  if (after == HWND_BOTTOM) {
    pos = lastAllowed;
  } else if (after != HWND_TOP) {
    // The window goes directly behind the given sibling, then is pulled back into its group. In
    // [T1, T2, A, B], an ordinary window inserted after T1 would land at position 1 and is moved
    // to 2, just above A.
    auto it = std::find_if(list.begin(), list.end(), [after](CWindow* c) { return c->hwnd == after; });
    if (it != list.end()) pos = it + 1;
    if (pos < firstAllowed) pos = firstAllowed;
    if (pos > lastAllowed) pos = lastAllowed;
  }
  list.insert(pos, w);
}

// Owned windows stay above their owner: after the owner moved up, they follow it.
void RaiseOwnedLocked(CWindow* owner) {
  // Example: with owner A and its windows D1 and D2 in [X, D1, A, D2], taking out the owned ones
  // leaves [X, A] and the insert gives [X, D1, D2, A]. The recursion then does the same for
  // windows owned by D1 and D2. The owner must be in the desktop's list, because its position is
  // the insertion point.
  auto& list = T().desktop->children;
  std::vector<CWindow*> owned;
  for (CWindow* c : list)
    if (c->owner == owner->hwnd) owned.push_back(c);
  // Keep their order: together, right above the owner.
  for (CWindow* c : owned) std::erase(list, c);
  list.insert(std::find(list.begin(), list.end(), owner), owned.begin(), owned.end());
  for (CWindow* c : owned) RaiseOwnedLocked(c);
}

// The windows that RaiseOwnedLocked(owner) moves, owned by owned ones included.
void CollectOwnedLocked(const CWindow* owner, std::vector<CWindow*>* owned) {
  // Walks the same owner links as RaiseOwnedLocked but changes nothing, so SetWindowPos can record
  // what was in view before the move.
  for (CWindow* c : T().desktop->children)
    if (c->owner == owner->hwnd) {
      owned->push_back(c);
      CollectOwnedLocked(c, owned);
    }
}

// The area a window occupies on the screen, frame included. Its own region is stored relative to
// the window's top left corner, so it is shifted to the window's screen position before the
// intersection. Ancestors and siblings are not taken into account; VisibleRegionLocked does that.
CPixmanRegion ShapeLocked(const CWindow* w) {
  RECT rc = WindowRectLocked(w);
  CPixmanRegion shape(rc);
  if (w->hasRegion) {
    CPixmanRegion r = w->region;
    r.Offset(rc.left, rc.top);
    shape.Intersect(r);
  }
  return shape;
}

// Sends WM_NCCALCSIZE and returns the client rectangle (parent client coordinates) for a window
// rectangle.
RECT CalcClient(HWND hwnd, const RECT& window, WINDOWPOS* pos) {
  NCCALCSIZE_PARAMS params{};
  params.rgrc[0] = window;
  params.lppos = pos;
  if (pos) {
    CTreeGuard guard(TreeLock());
    if (CWindow* w = PeekWindowLocked(hwnd)) {
      params.rgrc[1] = w->rcWindow;
      params.rgrc[2] = w->rcClient;
    }
  }
  SendMessage(hwnd, WM_NCCALCSIZE, pos ? TRUE : FALSE, reinterpret_cast<LPARAM>(&params));
  RECT client = params.rgrc[0];
  // A window smaller than its frame can come back with crossed edges. They are collapsed to an
  // empty client area, so widths and heights derived from it are never negative.
  if (client.right < client.left) client.right = client.left;
  if (client.bottom < client.top) client.bottom = client.top;
  return client;
}

// Lists a parent before its children, in z-order. Code that releases windows therefore walks the
// result backwards, so that children go before their parents. Handles are collected rather than
// pointers so that users can check afterwards whether a window still exists.
void CollectDescendants(const CWindow* w, std::vector<HWND>* out) {
  for (CWindow* c : w->children) {
    out->push_back(c->hwnd);
    CollectDescendants(c, out);
  }
}

// Unlinks and frees a window record whose WM_NCDESTROY has been sent (its children are gone).
void ReleaseWindowLocked(CWindow* w) {
  // The steps that look the window up by handle or touch its queue and class come first, because
  // FreeLocked at the end destroys the record. No message is sent and nothing is repainted here;
  // callers expose the uncovered area themselves.
  InputForgetWindowLocked(w);
  ForgetWindowDCsLocked(w->hwnd);
  // The queue counts its windows that need painting. A window going away with the flag still set
  // has to be taken out of that count, or the queue would go on expecting a paint that can never
  // be done.
  if (w->needsPaint && w->queue) w->queue->m_paintCount--;
  w->needsPaint = false;
  if (w->queue) w->queue->ForgetWindow(w->hwnd);
  if (w->parent) std::erase(w->parent->children, w);
  for (CWindow* c : w->children) c->parent = nullptr;  // only after an abandoned thread
  // All slots are searched, not just the desktop's children, so no record is left naming the freed
  // handle as its owner.
  for (Slot& s : T().slots)
    if (s.window && s.window->owner == w->hwnd) s.window->owner = nullptr;
  // Balances the increment in CreateWindowEx. UnregisterClass refuses a class while this count is
  // above zero.
  if (w->cls) w->cls->windows--;
  FreeLocked(w);
}

// Runs from the top down: a window gets WM_DESTROY before its children do. The child list is read
// after the message, because the handler may have destroyed or added children, and it is copied
// because the lock is not held while the children are notified.
void SendDestroy(HWND hwnd) {
  SendMessage(hwnd, WM_DESTROY, 0, 0);
  std::vector<HWND> children;
  {
    CTreeGuard guard(TreeLock());
    CWindow* w = PeekWindowLocked(hwnd);
    if (!w) return;
    for (CWindow* c : w->children) children.push_back(c->hwnd);
  }
  for (HWND child : children) SendDestroy(child);
}

// Runs from the bottom up: the children are notified and freed first, then WM_NCDESTROY is the
// last message to this window and its record is released. The window is looked up again after each
// stretch without the lock, since a handler may have removed it already.
void SendNcDestroyAndFree(HWND hwnd) {
  std::vector<HWND> children;
  {
    CTreeGuard guard(TreeLock());
    CWindow* w = PeekWindowLocked(hwnd);
    if (!w) return;
    for (CWindow* c : w->children) children.push_back(c->hwnd);
  }
  for (HWND child : children) SendNcDestroyAndFree(child);
  SendMessage(hwnd, WM_NCDESTROY, 0, 0);
  CTreeGuard guard(TreeLock());
  CWindow* w = PeekWindowLocked(hwnd);
  if (!w) return;
  // Children created during WM_NCDESTROY (unusual) go along without messages.
  while (!w->children.empty()) {
    // Walked backwards so that descendants are released before their parents. Each release also
    // removes the window from its parent's list, which is what ends the outer loop.
    std::vector<HWND> rest;
    CollectDescendants(w, &rest);
    for (auto it = rest.rbegin(); it != rest.rend(); ++it)
      if (CWindow* c = PeekWindowLocked(*it)) ReleaseWindowLocked(c);
  }
  ReleaseWindowLocked(w);
  RefreshWindowDCsLocked();
}

// A hidden window has nothing to paint; it is drawn in full when it shows again.
void ForgetPaintLocked(CWindow* w) {
  w->update.Clear();
  w->erasePending = false;
  w->internalPaint = false;
  w->ncPaintPending = false;
  UpdatePaintFlagLocked(w);
  for (CWindow* c : w->children) ForgetPaintLocked(c);
}

// Marks the whole subtree before the first destroy message. A handler that calls DestroyWindow on
// this window or a descendant then gets TRUE at once, instead of starting a second round of
// messages.
void MarkDestroyingLocked(CWindow* w) {
  w->state = EWindowState::Destroying;
  for (CWindow* c : w->children) MarkDestroyingLocked(c);
}

}  // namespace

// --- Table access ---------------------------------------------------------------------------------

std::recursive_mutex& TreeLock() { return T().lock; }

// Resolves a handle or returns null without touching the last error, for places where a missing
// window is an expected outcome. Null, index 0, an index past the table, an empty slot and a
// generation that differs are all rejected. The pointer is good only while the lock is held.
CWindow* PeekWindowLocked(HWND hwnd) {
  uintptr_t value = reinterpret_cast<uintptr_t>(hwnd);
  uint32_t index = static_cast<uint32_t>(value & kIndexMask);
  uintptr_t generation = value >> kIndexBits;
  Table& t = T();
  if (index == 0 || index >= t.slots.size()) return nullptr;
  Slot& slot = t.slots[index];
  if (!slot.window || slot.generation != generation) return nullptr;
  return slot.window.get();
}

// Same lookup for public calls, where a bad handle is the caller's mistake and must be reported
// through the last error.
CWindow* FindWindowLocked(HWND hwnd) {
  CWindow* w = PeekWindowLocked(hwnd);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

// Creates the desktop on first use. CreateWindowEx calls this before it allocates its own window,
// so the desktop always gets slot 1 in generation 1, handle 0x100001. Its class is not entered in
// the registry and therefore cannot be found by name. It is the one window created without a
// parent, which the coordinate and clipping walks use as their end mark.
CWindow* DesktopLocked() {
  Table& t = T();
  if (!t.desktop) {
    auto cls = std::make_shared<CWindowClass>();
    cls->name = "#32769";
    cls->proc = DesktopProc;
    auto w = std::make_unique<CWindow>();
    w->cls = cls;
    w->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    w->proc = DesktopProc;
    w->state = EWindowState::Alive;
    // Kept before the move, because the unique_ptr is handed to the table on the next line.
    CWindow* raw = w.get();
    AllocateLocked(std::move(w));
    t.desktop = raw;
  }
  // The desktop is the screen, whatever size it has now.
  RECT screen = GetScreen().GetRect();
  t.desktop->rcWindow = screen;
  t.desktop->rcClient = screen;
  return t.desktop;
}

// Reads the desktop pointer directly instead of calling DesktopLocked, so it neither creates the
// desktop nor refreshes its size. The desktop itself is not top-level, having no parent.
bool IsTopLevel(const CWindow* w) { return w->parent && w->parent == T().desktop; }

// Climbs to the ancestor just below the desktop. A top-level window and the desktop give
// themselves, and null gives null.
CWindow* TopLevelOf(CWindow* w) {
  while (w && w->parent && w->parent != T().desktop) w = w->parent;
  return w;
}

// Strict: a window is not its own descendant, so callers that also care about equality, such as
// SetParent, test it separately.
bool IsDescendant(const CWindow* ancestor, const CWindow* w) {
  for (const CWindow* p = w ? w->parent : nullptr; p; p = p->parent)
    if (p == ancestor) return true;
  return false;
}

// Window and client rectangles are stored in the client coordinates of the parent, so the screen
// position is the sum along the chain. A top-level client area at (104,130) holding a child whose
// client area is at (10,20) gives (114,150). The walk stops before the desktop, whose own
// rectangle is not added.
POINT ClientOriginLocked(const CWindow* w) {
  POINT origin{0, 0};
  for (const CWindow* c = w; c && c->parent; c = c->parent) {
    origin.x += c->rcClient.left;
    origin.y += c->rcClient.top;
  }
  return origin;
}

// The stored rectangle is relative to the parent's client area, so it is the parent's origin, not
// the window's own, that is added.
RECT WindowRectLocked(const CWindow* w) {
  if (!w->parent) return w->rcWindow;
  POINT o = ClientOriginLocked(w->parent);
  return Offset(w->rcWindow, o.x, o.y);
}

RECT ClientRectScreenLocked(const CWindow* w) {
  if (!w->parent) return w->rcClient;
  POINT o = ClientOriginLocked(w->parent);
  return Offset(w->rcClient, o.x, o.y);
}

// A window counts as visible only if it and every ancestor have WS_VISIBLE. The style bit alone
// says merely that the window would show if its ancestors did.
bool IsVisibleLocked(const CWindow* w) {
  for (const CWindow* c = w; c; c = c->parent)
    if (!(c->style & WS_VISIBLE)) return false;
  return true;
}

// Result in screen coordinates. It starts from the window or client rectangle and is cut down by
// the window's own region, optionally by its children, then at each level by the siblings in front
// and by the parent's client area. Example: a window spanning 0 to 100 across, with a sibling in
// front covering 60 to 160 at full height, keeps 0 to 60. A hidden window gives an empty region.
CPixmanRegion VisibleRegionLocked(const CWindow* w, unsigned flags) {
  if (!IsVisibleLocked(w)) return CPixmanRegion();
  CPixmanRegion rgn((flags & kVisibleWindow) ? WindowRectLocked(w) : ClientRectScreenLocked(w));
  if (w->hasRegion) {
    RECT rc = WindowRectLocked(w);
    CPixmanRegion shape = w->region;
    shape.Offset(rc.left, rc.top);
    rgn.Intersect(shape);
  }
  if (flags & kVisibleClipChildren)
    for (const CWindow* c : w->children)
      if (c->style & WS_VISIBLE) rgn.Subtract(ShapeLocked(c));
  // Decides whether siblings cut into the window at the current level; it is worked out anew for
  // each ancestor at the end of the loop. Top-level windows always clip each other, whatever their
  // style says.
  bool clipSiblings = IsTopLevel(w) || (w->style & WS_CLIPSIBLINGS) || (flags & kVisibleClipSiblings);
  for (const CWindow* c = w; c->parent; c = c->parent) {
    const CWindow* p = c->parent;
    if (clipSiblings) {
      for (const CWindow* s : p->children) {
        // Siblings after this one in the list lie below it and cover nothing of it.
        if (s == c) break;
        if (s->style & WS_VISIBLE) rgn.Subtract(ShapeLocked(s));
      }
    }
    // Children never show outside the parent's client area. A parent with a region of its own cuts
    // further, because the client rectangle alone ignores that shape.
    rgn.Intersect(ClientRectScreenLocked(p));
    if (p->hasRegion) rgn.Intersect(ShapeLocked(p));
    clipSiblings = IsTopLevel(p) || (p->style & WS_CLIPSIBLINGS);
  }
  return rgn;
}

namespace {

// Asks each visible window to repaint the part of the given screen area it shows. A hidden window
// ends the descent, as nothing beneath it can be in view. The desktop, having no parent, gets no
// paint request itself; ExposeScreenLocked fills its bare area.
void ExposeTreeLocked(CWindow* w, const CPixmanRegion& screen) {
  if (!(w->style & WS_VISIBLE)) return;
  if (w->parent) {
    CPixmanRegion client = VisibleRegionLocked(w, kVisibleClient | kVisibleClipChildren);
    client.Intersect(screen);
    if (!client.IsEmpty()) {
      // The visible region is in screen coordinates while the update region is kept in client
      // coordinates, hence the shift by the negative origin.
      POINT o = ClientOriginLocked(w);
      client.Offset(-o.x, -o.y);
      InvalidateLocked(w, client, true, false);
    }
    CPixmanRegion frame = VisibleRegionLocked(w, kVisibleWindow | kVisibleClipChildren);
    // What remains after removing the client rectangle is the frame. It is not tracked as an area:
    // touching any part of it marks the whole frame for drawing.
    frame.Subtract(ClientRectScreenLocked(w));
    frame.Intersect(screen);
    if (!frame.IsEmpty()) {
      w->ncPaintPending = true;
      UpdatePaintFlagLocked(w);
    }
  }
  for (CWindow* c : w->children) ExposeTreeLocked(c, screen);
}

}  // namespace

// Takes a screen area whose content is out of date and gets it redrawn. Call it after the tree has
// been changed, since it works out from the present order, positions and visibility which windows
// now show there. The windows are only marked for painting; the bare desktop is filled at once.
void ExposeScreenLocked(const CPixmanRegion& screen) {
  if (screen.IsEmpty()) return;
  CWindow* desktop = DesktopLocked();
  ExposeTreeLocked(desktop, screen);
  // What no window covers shows the desktop: black.
  CPixmanRegion bare = screen;
  bare.Intersect(desktop->rcWindow);
  for (CWindow* c : desktop->children)
    if (c->style & WS_VISIBLE) bare.Subtract(ShapeLocked(c));
  if (bare.IsEmpty()) return;
  HRGN hrgn = CreateRegionFromPixman(bare.Get());
  HDC hdc = CreateScreenDC(POINT{0, 0}, hrgn);
  if (hdc) {
    // The fill names the whole desktop, and the region given to CreateScreenDC is what confines it
    // to the bare parts.
    RECT all = desktop->rcWindow;
    FillRect(hdc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    DeleteScreenDC(hdc);
  }
  DeleteObject(hrgn);
}

// Widths of the frame on each side, from the styles alone. One base frame is chosen, thick before
// dialog before thin, then edges, caption and scroll bars are added. An overlapped window with
// WS_CAPTION and WS_THICKFRAME gets kFrameWidth all round plus kCaptionHeight on top; a plain
// WS_CHILD gets nothing.
RECT NonClientInsets(DWORD style, DWORD exStyle) {
  const bool thick = (style & WS_THICKFRAME) && (style & (WS_DLGFRAME | WS_BORDER)) != WS_DLGFRAME;
  const bool dialog = (exStyle & WS_EX_DLGMODALFRAME) || ((style & WS_DLGFRAME) && !(style & WS_THICKFRAME));
  // A window that is neither child nor pop-up is an overlapped one and has at least a thin border,
  // even with no border style set.
  const bool thin = (style & WS_BORDER) || !(style & (WS_CHILD | WS_POPUP));
  int frame = thick ? kFrameWidth : dialog ? kDialogFrameWidth : thin ? kBorderWidth : 0;
  if (exStyle & WS_EX_CLIENTEDGE) frame += kEdgeWidth;
  if (exStyle & WS_EX_STATICEDGE) frame += kBorderWidth;
  RECT insets{frame, frame, frame, frame};
  // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME. Testing for non-zero would give a
  // caption to windows that have just one of them, so the full value is compared.
  if ((style & WS_CAPTION) == WS_CAPTION)
    insets.top += (exStyle & WS_EX_TOOLWINDOW) ? kSmallCaptionHeight : kCaptionHeight;
  if (style & WS_VSCROLL) insets.right += kScrollBarWidth;
  if (style & WS_HSCROLL) insets.bottom += kScrollBarWidth;
  return insets;
}

// Removes the windows of a thread without sending any messages. The handles are gathered first,
// since releasing changes the tree, and a listed window may already have gone as a descendant of
// an earlier one. Descendants go along even if they belong to another thread.
void ForgetThreadWindows(DWORD threadId) {
  CTreeGuard guard(TreeLock());
  std::vector<HWND> gone;
  for (Slot& s : T().slots)
    if (s.window && s.window->threadId == threadId && s.window.get() != T().desktop) gone.push_back(s.window->hwnd);
  if (gone.empty()) return;
  CPixmanRegion uncovered;
  for (HWND hwnd : gone) {
    CWindow* w = PeekWindowLocked(hwnd);
    if (!w) continue;
    // The area has to be measured before the window is released. It is exposed once after the
    // loop, so that no window about to go is asked to paint.
    if (IsVisibleLocked(w)) uncovered.Union(VisibleRegionLocked(w, kVisibleWindow));
    std::vector<HWND> subtree;
    CollectDescendants(w, &subtree);
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it)
      if (CWindow* c = PeekWindowLocked(*it)) ReleaseWindowLocked(c);
    ReleaseWindowLocked(w);
  }
  ExposeScreenLocked(uncovered);
  RefreshWindowDCsLocked();
}

// Copies the procedure under the lock and calls it without, because it may run for a long time,
// send messages or destroy the window. A window without a procedure falls back to DefWindowProc;
// an unknown handle gives 0 with the last error set.
LRESULT CallWindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc;
  {
    CTreeGuard guard(TreeLock());
    CWindow* w = FindWindowLocked(hwnd);
    if (!w) return 0;
    proc = w->proc;
  }
  return proc ? proc(hwnd, message, wParam, lParam) : DefWindowProc(hwnd, message, wParam, lParam);
}

// --- The tree lock for other parts of the host ----------------------------------------------------

std::recursive_mutex& GetWindowTreeLock() { return TreeLock(); }

// Counts every record in the table except the desktop, including windows still being created or
// destroyed and windows that are hidden.
size_t CountLiveWindows() {
  CTreeGuard guard(TreeLock());
  const Table& t = T();
  size_t live = 0;
  for (const Slot& slot : t.slots)
    if (slot.window && slot.window.get() != t.desktop) ++live;
  return live;
}

// Wraps the visible region, in screen coordinates, in a new region handle. Children are cut out
// only if the window has WS_CLIPCHILDREN; otherwise it may draw over them. Null is returned for an
// unknown window.
HRGN CreateVisibleRegion(HWND hwnd, bool wholeWindow) {
  CTreeGuard guard(TreeLock());
  CWindow* w = FindWindowLocked(hwnd);
  if (!w) return nullptr;
  unsigned flags = wholeWindow ? kVisibleWindow : kVisibleClient;
  if (w->style & WS_CLIPCHILDREN) flags |= kVisibleClipChildren;
  CPixmanRegion rgn = VisibleRegionLocked(w, flags);
  return CreateRegionFromPixman(rgn.Get());
}

}  // namespace host

using namespace host;

// --- Classes ----------------------------------------------------------------------------------------

ATOM RegisterClassEx(const WNDCLASSEX* wc) {
  // The name must be a real string: the atom form is refused here, because the atom is what this
  // function hands out. The limits on the extra bytes also keep negative sizes from turning into
  // huge ones when they are cast for the allocation below.
  if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) || !*wc->lpszClassName || !wc->lpfnWndProc ||
      wc->cbClsExtra < 0 || wc->cbWndExtra < 0 || wc->cbClsExtra > 40000 || wc->cbWndExtra > 40000) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  CTreeGuard guard(TreeLock());
  Table& t = T();
  std::string key = Lower(wc->lpszClassName);
  if (t.classes.count(key)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  // The list holds at most 0x3FFF entries, so the highest atom is 0xC000 + 0x3FFE = 0xFFFE, which
  // still fits a 16-bit ATOM.
  if (t.atoms.size() >= 0x3FFF) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  auto cls = std::make_shared<CWindowClass>();
  // The name keeps the caller's spelling for GetClassName; only the registry key is lower-cased.
  cls->name = wc->lpszClassName;
  cls->style = wc->style;
  cls->proc = wc->lpfnWndProc;
  cls->instance = wc->hInstance;
  cls->icon = wc->hIcon;
  cls->iconSmall = wc->hIconSm;
  cls->cursor = wc->hCursor;
  cls->background = wc->hbrBackground;
  // A menu given as a resource number has no string to copy, so the name stays empty in that case.
  if (wc->lpszMenuName && !IS_INTRESOURCE(wc->lpszMenuName)) cls->menuName = wc->lpszMenuName;
  cls->cbWndExtra = wc->cbWndExtra;
  cls->extra.assign(static_cast<size_t>(wc->cbClsExtra), 0);
  // An atom whose class is gone is reused.
  size_t slot = 0;
  while (slot < t.atoms.size() && !t.atoms[slot].expired()) ++slot;
  if (slot == t.atoms.size()) t.atoms.emplace_back();
  t.atoms[slot] = cls;
  cls->atom = static_cast<ATOM>(0xC000 + slot);
  t.classes[key] = cls;
  return cls->atom;
}

ATOM RegisterClass(const WNDCLASS* wc) {
  if (!wc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Filled by position, so the order must follow the declaration of WNDCLASSEX. The last member is
  // the small icon, which the older structure does not have.
  WNDCLASSEX ex{sizeof(WNDCLASSEX), wc->style,         wc->lpfnWndProc,  wc->cbClsExtra,
                wc->cbWndExtra,     wc->hInstance,     wc->hIcon,        wc->hCursor,
                wc->hbrBackground,  wc->lpszMenuName,  wc->lpszClassName, nullptr};
  return RegisterClassEx(&ex);
}

// The lookup works by name or atom, and the entry is then erased by the class's own name, so both
// forms work. The map entry is the registry's only strong reference; once the local one goes too,
// the atom's weak pointer expires and the position can be reused. The instance is ignored, as
// classes are shared by the whole process.
BOOL UnregisterClass(LPCSTR lpClassName, HINSTANCE) {
  CTreeGuard guard(TreeLock());
  auto cls = FindClassLocked(lpClassName);
  if (!cls) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  if (cls->windows > 0) {
    SetLastError(ERROR_CLASS_HAS_WINDOWS);
    return FALSE;
  }
  T().classes.erase(Lower(cls->name.c_str()));
  return TRUE;
}

BOOL GetClassInfoEx(HINSTANCE, LPCSTR lpClassName, WNDCLASSEX* out) {
  if (!out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  CTreeGuard guard(TreeLock());
  auto cls = FindClassLocked(lpClassName);
  if (!cls) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  *out = WNDCLASSEX{sizeof(WNDCLASSEX),
                    cls->style,
                    cls->proc,
                    static_cast<int>(cls->extra.size()),
                    cls->cbWndExtra,
                    cls->instance,
                    cls->icon,
                    cls->cursor,
                    cls->background,
                    nullptr,
                    // The registry keeps the name; the pointer stays valid while the class exists.
                    cls->name.c_str(),
                    cls->iconSmall};
  // The atom serves as the success value; it is at least 0xC000 and so never reads as FALSE.
  return static_cast<BOOL>(cls->atom);
}

// Goes through the extended form and drops the structure size and the small icon. The output is
// written only on success.
BOOL GetClassInfo(HINSTANCE instance, LPCSTR lpClassName, WNDCLASS* out) {
  WNDCLASSEX ex{};
  if (!out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  BOOL ok = GetClassInfoEx(instance, lpClassName, &ex);
  if (ok)
    *out = WNDCLASS{ex.style,     ex.lpfnWndProc, ex.cbClsExtra,     ex.cbWndExtra,   ex.hInstance,
                    ex.hIcon,     ex.hCursor,     ex.hbrBackground,  ex.lpszMenuName, ex.lpszClassName};
  return ok;
}

int GetClassName(HWND hWnd, LPSTR buffer, int max) {
  CTreeGuard guard(TreeLock());
  CWindow* w = FindWindowLocked(hWnd);
  if (!w || !buffer || max <= 0) {
    // For a bad handle the last error is already set by the lookup and must not be overwritten.
    if (w) SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // One byte is kept for the terminator. With max 5, the name "Button" becomes "Butt" and 4 is
  // returned.
  size_t n = std::min(w->cls->name.size(), static_cast<size_t>(max - 1));
  std::memcpy(buffer, w->cls->name.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

// Negative indices name fixed class fields; the others are byte offsets into the class's extra
// memory. A return of 0 may be a real value, so the last error is what tells a bad index apart.
ULONG_PTR GetClassLongPtr(HWND hWnd, int index) {
  CTreeGuard guard(TreeLock());
  CWindow* w = FindWindowLocked(hWnd);
  if (!w) return 0;
  const CWindowClass& c = *w->cls;
  switch (index) {
    case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(c.background);
    case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(c.cursor);
    case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(c.icon);
    case GCL_CBWNDEXTRA: return static_cast<ULONG_PTR>(c.cbWndExtra);
    case GCL_CBCLSEXTRA: return c.extra.size();
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(c.proc);
    case GCL_STYLE: return c.style;
    case GCW_ATOM: return c.atom;
    default:
      // The whole value has to fit. With 12 extra bytes and an 8-byte ULONG_PTR, offsets 0 to 4
      // are accepted. The copy by memcpy allows offsets that are not aligned.
      if (index >= 0 && static_cast<size_t>(index) + sizeof(ULONG_PTR) <= c.extra.size()) {
        ULONG_PTR v;
        std::memcpy(&v, c.extra.data() + index, sizeof v);
        return v;
      }
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
  }
}

// Keeps the low 32 bits, so handles and pointers are better read through the Ptr form.
DWORD GetClassLong(HWND hWnd, int index) { return static_cast<DWORD>(GetClassLongPtr(hWnd, index)); }

UINT RegisterWindowMessage(LPCSTR lpString) {
  if (!lpString || !*lpString) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  CTreeGuard guard(TreeLock());
  auto& messages = T().messages;
  std::string key = Lower(lpString);  // names compare without case, as atoms do
  auto it = messages.find(key);
  if (it != messages.end()) return it->second;
  // Entries are never removed, so the count gives the next free number. With at most 0x4000 names
  // the ids run from 0xC000 to 0xFFFF.
  if (messages.size() >= 0x4000) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  UINT id = 0xC000 + static_cast<UINT>(messages.size());
  messages.emplace(key, id);
  return id;
}

// --- Creation and destruction ---------------------------------------------------------------------

HWND CreateWindowEx(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X, int Y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam) {
  // Creation works in stages: the record is built and linked under the lock, then the creation
  // messages are sent without it. After each message the window is looked up again, because a
  // handler may have destroyed it. The queue ties the new window to the calling thread.
  auto queue = CurrentQueue();
  const bool wantVisible = (dwStyle & WS_VISIBLE) != 0;
  HWND hwnd = nullptr;
  CREATESTRUCT cs{lpParam, hInstance, hMenu, hWndParent, nHeight, nWidth, Y, X, static_cast<LONG>(dwStyle),
                  lpWindowName, lpClassName, dwExStyle};
  {
    CTreeGuard guard(TreeLock());
    auto cls = FindClassLocked(lpClassName);
    if (!cls) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    CWindow* parent = DesktopLocked();
    HWND owner = nullptr;
    // A message-only parent is treated as no parent: the window becomes an ordinary top-level one
    // without an owner. Together with WS_CHILD it fails in the check below.
    if (hWndParent == HWND_MESSAGE) hWndParent = nullptr;
    if (dwStyle & WS_CHILD) {
      if (!hWndParent) {
        SetLastError(ERROR_TLW_WITH_WSCHILD);
        return nullptr;
      }
      parent = FindWindowLocked(hWndParent);
      if (!parent) return nullptr;
    } else if (hWndParent) {
      CWindow* o = FindWindowLocked(hWndParent);
      if (!o) return nullptr;
      // An owner is always a top-level window. If the caller passes a button inside a dialog, the
      // dialog becomes the owner.
      owner = TopLevelOf(o)->hwnd;
    }
    // The default position is the top left corner and replaces both coordinates, whatever Y holds.
    // A default width likewise replaces the height: full screen for top-level windows and zero for
    // children.
    if (X == CW_USEDEFAULT) X = Y = 0;
    if (nWidth == CW_USEDEFAULT) {
      RECT screen = DesktopLocked()->rcWindow;
      nWidth = (dwStyle & WS_CHILD) ? 0 : screen.right - screen.left;
      nHeight = (dwStyle & WS_CHILD) ? 0 : screen.bottom - screen.top;
    }
    nWidth = std::max(nWidth, 0);
    nHeight = std::max(nHeight, 0);

    auto w = std::make_unique<CWindow>();
    w->cls = cls;
    // The window starts hidden even if WS_VISIBLE was asked for. ShowWindow sets the bit at the
    // end, so nothing is painted before WM_CREATE has been handled.
    w->style = dwStyle & ~WS_VISIBLE;
    w->exStyle = dwExStyle;
    if (!(dwStyle & WS_CHILD)) {
      w->style |= WS_CLIPSIBLINGS;
      // Neither child nor pop-up means overlapped, and such a window gets a caption whether or not
      // the caller asked for it.
      if (!(dwStyle & WS_POPUP)) {
        w->style |= WS_CAPTION;
        w->exStyle |= WS_EX_WINDOWEDGE;
      }
    }
    w->id = reinterpret_cast<LONG_PTR>(hMenu);
    w->rcWindow = RECT{X, Y, X + nWidth, Y + nHeight};
    // Provisional: the client area equals the whole window until WM_NCCALCSIZE has been answered
    // further down. Handlers of WM_NCCREATE see this value.
    w->rcClient = w->rcWindow;
    w->parent = parent;
    w->owner = owner;
    w->threadId = queue->m_threadId;
    w->queue = queue;
    w->proc = cls->proc;
    w->instance = hInstance;
    w->extra.assign(static_cast<size_t>(cls->cbWndExtra), 0);
    CWindow* raw = w.get();
    hwnd = AllocateLocked(std::move(w));
    if (!hwnd) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    // Counted only after the allocation has succeeded, because the matching decrement is in
    // ReleaseWindowLocked, which runs only for windows in the table.
    cls->windows++;
    InsertChildLocked(parent, raw, HWND_TOP);
  }

  if (HasHooks(WH_CBT)) {
    CBT_CREATEWND cbt{&cs, HWND_TOP};
    // A non-zero answer from a hook forbids the window. It has not received any message yet, so it
    // is released directly, without destroy messages.
    if (CallHooks(WH_CBT, HCBT_CREATEWND, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(&cbt))) {
      CTreeGuard guard(TreeLock());
      if (CWindow* w = PeekWindowLocked(hwnd)) ReleaseWindowLocked(w);
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
  }

  if (!SendMessage(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    // A refused WM_NCCREATE skips WM_DESTROY: the window gets just WM_NCDESTROY and is freed.
    SendNcDestroyAndFree(hwnd);
    return nullptr;
  }
  RECT window;
  {
    CTreeGuard guard(TreeLock());
    CWindow* w = PeekWindowLocked(hwnd);
    if (!w) return nullptr;
    // Read again instead of reusing X, Y and the sizes, since the WM_NCCREATE handler may have
    // moved the window.
    window = w->rcWindow;
  }
  RECT client = CalcClient(hwnd, window, nullptr);
  {
    CTreeGuard guard(TreeLock());
    CWindow* w = PeekWindowLocked(hwnd);
    if (!w) return nullptr;
    w->rcClient = client;
  }
  // At this stage the window is complete enough for the full destroy sequence, so -1 goes through
  // DestroyWindow. The last error is set afterwards, so that the calls made during destruction
  // cannot replace it.
  if (SendMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  HWND parentHwnd = nullptr;
  LONG_PTR id = 0;
  bool notifyParent = false;
  {
    CTreeGuard guard(TreeLock());
    CWindow* w = PeekWindowLocked(hwnd);
    if (!w) return nullptr;  // destroyed by its own WM_CREATE
    w->state = EWindowState::Alive;
    // The client area is fetched once more because WM_CREATE may have resized the window; the
    // WM_SIZE and WM_MOVE below must report what is true now.
    client = w->rcClient;
    id = w->id;
    if ((w->style & WS_CHILD) && !(w->exStyle & WS_EX_NOPARENTNOTIFY)) {
      notifyParent = true;
      parentHwnd = w->parent->hwnd;
    }
  }
  SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right - client.left, client.bottom - client.top));
  SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(client.left, client.top));
  if (notifyParent) SendMessage(parentHwnd, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, id), reinterpret_cast<LPARAM>(hwnd));
  // The messages just sent may have destroyed the window, so it is checked before showing and
  // again for the return value.
  if (wantVisible && IsWindow(hwnd)) ShowWindow(hwnd, SW_SHOW);
  return IsWindow(hwnd) ? hwnd : nullptr;
}

// Order matters here: hook, owned windows, hiding, marking, input cleanup, parent notice,
// WM_DESTROY down the tree, then WM_NCDESTROY and freeing up the tree. Only the thread that
// created a window may destroy it, and the desktop cannot be destroyed.
BOOL DestroyWindow(HWND hWnd) {
  std::vector<std::pair<HWND, bool>> owned;  // and whether this thread owns it
  HWND parentHwnd = nullptr;
  LONG_PTR id = 0;
  bool notifyParent = false, visible = false;
  {
    CTreeGuard guard(TreeLock());
    CWindow* w = FindWindowLocked(hWnd);
    if (!w) return FALSE;
    if (w == T().desktop || w->threadId != GetCurrentThreadId()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    // A second call from within a destroy handler counts as success and leaves the work to the
    // call already running.
    if (w->state == EWindowState::Destroying) return TRUE;
    for (CWindow* c : T().desktop->children)
      if (c->owner == hWnd) owned.emplace_back(c->hwnd, c->threadId == w->threadId);
    visible = (w->style & WS_VISIBLE) != 0;
    if ((w->style & WS_CHILD) && !(w->exStyle & WS_EX_NOPARENTNOTIFY)) {
      notifyParent = true;
      parentHwnd = w->parent->hwnd;
      id = w->id;
    }
  }
  // A hook may veto. This is asked before anything has been changed, so a refusal leaves the
  // window as it was.
  if (HasHooks(WH_CBT) && CallHooks(WH_CBT, HCBT_DESTROYWND, reinterpret_cast<WPARAM>(hWnd), 0)) return FALSE;
  // Owned windows go first; those of other threads only lose their owner.
  for (auto [o, sameThread] : owned) {
    if (sameThread) {
      DestroyWindow(o);
    } else {
      CTreeGuard guard(TreeLock());
      if (CWindow* ow = PeekWindowLocked(o)) ow->owner = nullptr;
    }
  }
  // Hiding while the window is still fully alive lets SetWindowPos expose what lay beneath. After
  // that the release code has nothing left to repaint.
  if (visible)
    SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  {
    CTreeGuard guard(TreeLock());
    CWindow* w = PeekWindowLocked(hWnd);
    // The owned windows' handlers or the hiding may already have destroyed this window, which is
    // the result the caller wanted.
    if (!w) return TRUE;
    MarkDestroyingLocked(w);
  }
  InputWindowDestroyed(hWnd);
  if (notifyParent) SendMessage(parentHwnd, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, id), reinterpret_cast<LPARAM>(hWnd));
  SendDestroy(hWnd);
  SendNcDestroyAndFree(hWnd);
  return TRUE;
}

// --- Queries and relationships --------------------------------------------------------------------

BOOL IsWindow(HWND hWnd) {
  CTreeGuard guard(TreeLock());
  return PeekWindowLocked(hWnd) ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hWnd) {
  CTreeGuard guard(TreeLock());
  CWindow* w = PeekWindowLocked(hWnd);
  return w && IsVisibleLocked(w) ? TRUE : FALSE;
}

// Looks only at the window's own bit; a disabled ancestor makes no difference here.
BOOL IsWindowEnabled(HWND hWnd) {
  CTreeGuard guard(TreeLock());
  CWindow* w = PeekWindowLocked(hWnd);
  return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL IsChild(HWND hWndParent, HWND hWnd) {
  CTreeGuard guard(TreeLock());
  CWindow* p = PeekWindowLocked(hWndParent);
  CWindow* w = PeekWindowLocked(hWnd);
  if (!p || !w) return FALSE;
  // Only along child links: an owned pop-up is not a child.
  for (CWindow* c = w; c->parent && (c->style & WS_CHILD); c = c->parent)
    if (c->parent == p) return TRUE;
  return FALSE;
}

// ShowWindow turns the minimise commands into hiding and never maximises, so both answers are
// constant.
BOOL IsIconic(HWND) { return FALSE; }
BOOL IsZoomed(HWND) { return FALSE; }

// The answer depends on the style: a child gives its parent, a pop-up its owner, and an overlapped
// window null even if it has an owner. GetWindow with GW_OWNER finds the owner in that last case.
HWND GetParent(HWND hWnd) {
  CTreeGuard guard(TreeLock());
  CWindow* w = FindWindowLocked(hWnd);
  if (!w) return nullptr;
  if (w->style & WS_CHILD) return w->parent ? w->parent->hwnd : nullptr;
  if (w->style & WS_POPUP) return w->owner;
  return nullptr;
}

HWND GetAncestor(HWND hwnd, UINT flags) {
  CTreeGuard guard(TreeLock());
  CWindow* w = FindWindowLocked(hwnd);
  if (!w || w == T().desktop) return nullptr;
  switch (flags) {
    case GA_PARENT: return w->parent ? w->parent->hwnd : nullptr;
    case GA_ROOT: return TopLevelOf(w)->hwnd;
    case GA_ROOTOWNER: {
      CWindow* root = TopLevelOf(w);
      while (CWindow* o = PeekWindowLocked(root->owner)) root = o;
      return root->hwnd;
    }
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

// Moves a window under another parent and returns the former one, which is the desktop for a
// top-level window. A null new parent means the desktop. The stored rectangles are not converted,
// so the window keeps its position relative to the parent and moves on the screen if the parents'
// origins differ.
HWND SetParent(HWND hWndChild, HWND hWndNewParent) {
  HWND old;
  bool visible;
  {
    CTreeGuard guard(TreeLock());
    CWindow* w = FindWindowLocked(hWndChild);
    if (!w) return nullptr;
    CWindow* p = hWndNewParent ? FindWindowLocked(hWndNewParent) : DesktopLocked();
    if (!p) return nullptr;
    // A window placed beneath itself or one of its descendants would form a ring, and the walks
    // along parent links would never end.
    if (w == T().desktop || p == w || IsDescendant(w, p)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    old = w->parent ? w->parent->hwnd : nullptr;
    visible = IsVisibleLocked(w);
    // The old area is measured before the move and exposed after it, so the windows that now lie
    // there are the ones asked to paint.
    CPixmanRegion before = visible ? VisibleRegionLocked(w, kVisibleWindow) : CPixmanRegion();
    std::erase(w->parent->children, w);
    w->parent = p;
    InsertChildLocked(p, w, HWND_TOP);
    // Only windows directly below the desktop have an owner.
    if (p != T().desktop) w->owner = nullptr;
    ExposeScreenLocked(before);
    if (IsVisibleLocked(w)) ExposeScreenLocked(VisibleRegionLocked(w, kVisibleWindow));
    RefreshWindowDCsLocked();
  }
  return old;
}

// The child list runs from top to bottom, so GW_HWNDFIRST and GW_CHILD give the topmost window and
// GW_HWNDNEXT the one just below. Reaching either end gives null without an error, as does asking
// for siblings of the desktop.
HWND GetWindow(HWND hWnd, UINT uCmd) {
  CTreeGuard guard(TreeLock());
  CWindow* w = FindWindowLocked(hWnd);
  if (!w) return nullptr;
  if (uCmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front()->hwnd;
  if (uCmd == GW_OWNER) return (w->style & WS_CHILD) ? nullptr : w->owner;
  if (uCmd == GW_ENABLEDPOPUP) return nullptr;
  if (!w->parent) return nullptr;
  auto& list = w->parent->children;
  auto it = std::find(list.begin(), list.end(), w);
  switch (uCmd) {
    case GW_HWNDFIRST: return list.front()->hwnd;
    case GW_HWNDLAST: return list.back()->hwnd;
    case GW_HWNDNEXT: return it + 1 == list.end() ? nullptr : (*(it + 1))->hwnd;
    case GW_HWNDPREV: return it == list.begin() ? nullptr : (*(it - 1))->hwnd;
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

HWND GetTopWindow(HWND hWnd) {
  if (!hWnd) hWnd = GetDesktopWindow();
  CTreeGuard guard(TreeLock());
  CWindow* w = FindWindowLocked(hWnd);
  if (!w || w->children.empty()) return nullptr;
  return w->children.front()->hwnd;
}

HWND GetNextWindow(HWND hWnd, UINT wCmd) { return GetWindow(hWnd, wCmd); }

HWND GetDesktopWindow() {
  CTreeGuard guard(TreeLock());
  return DesktopLocked()->hwnd;
}

HWND GetDlgItem(HWND hDlg, int nIDDlgItem) {
  CTreeGuard guard(TreeLock());
  CWindow* w = FindWindowLocked(hDlg);
  if (!w) return nullptr;
  // Searches direct children only, from the top of the z-order. If two share an id, the upper one
  // is returned.
  for (CWindow* c : w->children)
    if (static_cast<int>(c->id) == nIDDlgItem) return c->hwnd;
  SetLastError(1421);  // ERROR_CONTROL_ID_NOT_FOUND
  return nullptr;
}

// For anything but a child window the id field holds the menu handle given at creation, so 0 is
// returned instead.
int GetDlgCtrlID(HWND hWnd) {
  CTreeGuard guard(TreeLock());
  CWindow* w = FindWindowLocked(hWnd);
  if (!w) return 0;
  return (w->style & WS_CHILD) ? static_cast<int>(w->id) : 0;
}

DWORD GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId) {
  CTreeGuard guard(TreeLock());
  CWindow* w = FindWindowLocked(hWnd);
  if (!w) return 0;
  // The table holds the windows of this process alone, so its own process id is the answer for
  // each of them.
  if (lpdwProcessId) *lpdwProcessId = static_cast<DWORD>(getpid());
  return w->threadId;
}

// A null class or title matches anything. Only top-level windows are searched, topmost first, and
// the title must match exactly, including case. The stored text is compared directly, so no window
// procedure is called while the lock is held. An unknown class ends the search at once.
HWND FindWindow(LPCSTR lpClassName, LPCSTR lpWindowName) {
  CTreeGuard guard(TreeLock());
  auto cls = lpClassName ? FindClassLocked(lpClassName) : nullptr;
  if (lpClassName && !cls) return nullptr;
  for (CWindow* c : DesktopLocked()->children) {
    if (cls && c->cls != cls) continue;
    if (lpWindowName && c->text != lpWindowName) continue;
    return c->hwnd;
  }
  return nullptr;
}

// --- Texts ------------------------------------------------------------------------------------------

BOOL SetWindowText(HWND hWnd, LPCSTR lpString) {
  if (!IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // The text is set by message, so a window procedure can handle or refuse it. A null string is
  // sent as an empty one.
  return SendMessage(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString ? lpString : "")) ? TRUE : FALSE;
}

int GetWindowText(HWND hWnd, LPSTR lpString, int nMaxCount) {
  // Done before any check, so the caller has a valid empty string even when the window is gone or
  // its procedure writes nothing.
  if (lpString && nMaxCount > 0) lpString[0] = '\0';
  if (!IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (!lpString || nMaxCount <= 0) return 0;
  return static_cast<int>(SendMessage(hWnd, WM_GETTEXT, static_cast<WPARAM>(nMaxCount), reinterpret_cast<LPARAM>(lpString)));
}

int GetWindowTextLength(HWND hWnd) {
  if (!IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return static_cast<int>(SendMessage(hWnd, WM_GETTEXTLENGTH, 0, 0));
}

// --- Window data ------------------------------------------------------------------------------------

LONG_PTR GetWindowLongPtr(HWND hWnd, int nIndex) {
  CTreeGuard guard(TreeLock());
  CWindow* w = FindWindowLocked(hWnd);
  if (!w) return 0;
  switch (nIndex) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT:
      // Gives the parent for a child and the owner otherwise, including overlapped windows, for
      // which GetParent returns null.
      return reinterpret_cast<LONG_PTR>((w->style & WS_CHILD) ? (w->parent ? w->parent->hwnd : nullptr) : w->owner);
    case GWLP_ID: return w->id;
    // Passing through the signed LONG extends the sign: with a 64-bit LONG_PTR, a style with
    // WS_POPUP (0x80000000) comes back as a negative number. Casting the result to DWORD gives the
    // style bits again.
    case GWL_STYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->style));
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->exStyle));
    case GWLP_USERDATA: return w->userData;
    default:
      if (nIndex >= 0 && static_cast<size_t>(nIndex) + sizeof(LONG_PTR) <= w->extra.size()) {
        LONG_PTR v;
        std::memcpy(&v, w->extra.data() + nIndex, sizeof v);
        return v;
      }
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
  }
}

// Extra memory is read here as a 4-byte LONG rather than through the Ptr form, whose bounds check
// needs room for a whole LONG_PTR. A window with 4 extra bytes can thus be read at offset 0.
// Negative indices go through the Ptr form and keep the low 32 bits.
LONG GetWindowLong(HWND hWnd, int nIndex) {
  if (nIndex >= 0) {
    CTreeGuard guard(TreeLock());
    CWindow* w = FindWindowLocked(hWnd);
    if (!w) return 0;
    if (static_cast<size_t>(nIndex) + sizeof(LONG) > w->extra.size()) {
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
    }
    LONG v;
    std::memcpy(&v, w->extra.data() + nIndex, sizeof v);
    return v;
  }
  return static_cast<LONG>(GetWindowLongPtr(hWnd, nIndex));
}

namespace {

// Sends two messages around the change, without holding the lock. The WM_STYLECHANGING handler may
// edit styleNew, so the value stored is the one in the structure after the message, not the
// argument. The window is looked up again, as the handler may have destroyed it.
LONG_PTR SetStyle(HWND hWnd, int nIndex, DWORD value) {
  STYLESTRUCT ss{};
  {
    CTreeGuard guard(TreeLock());
    CWindow* w = FindWindowLocked(hWnd);
    if (!w) return 0;
    ss.styleOld = nIndex == GWL_STYLE ? w->style : w->exStyle;
  }
  ss.styleNew = value;
  SendMessage(hWnd, WM_STYLECHANGING, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&ss));
  {
    CTreeGuard guard(TreeLock());
    CWindow* w = FindWindowLocked(hWnd);
    if (!w) return 0;
    if (nIndex == GWL_STYLE) {
      // The child bit is fixed once the window exists, as on Windows.
      w->style = (ss.styleNew & ~WS_CHILD) | (w->style & WS_CHILD);
    } else {
      w->exStyle = ss.styleNew;
    }
    // Styles such as WS_CLIPCHILDREN and WS_VISIBLE affect what a window's device contexts may
    // draw on, so these are brought up to date. No repaint is requested here; SetWindowPos with
    // SWP_FRAMECHANGED does that.
    RefreshWindowDCsLocked();
  }
  SendMessage(hWnd, WM_STYLECHANGED, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&ss));
  return static_cast<LONG_PTR>(static_cast<LONG>(ss.styleOld));
}

}  // namespace

LONG_PTR SetWindowLongPtr(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
  // Handled before the lock is taken, because SetStyle sends messages and these must not run under
  // it.
  if (nIndex == GWL_STYLE || nIndex == GWL_EXSTYLE) return SetStyle(hWnd, nIndex, static_cast<DWORD>(dwNewLong));
  CTreeGuard guard(TreeLock());
  CWindow* w = FindWindowLocked(hWnd);
  if (!w) return 0;
  LONG_PTR old;
  switch (nIndex) {
    case GWLP_WNDPROC:
      // Only the window's own thread may replace its procedure. The old procedure is returned so
      // that the new one can pass messages on to it through CallWindowProc.
      if (w->threadId != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
      }
      old = reinterpret_cast<LONG_PTR>(w->proc);
      w->proc = reinterpret_cast<WNDPROC>(dwNewLong);
      return old;
    case GWLP_HINSTANCE:
      old = reinterpret_cast<LONG_PTR>(w->instance);
      w->instance = reinterpret_cast<HINSTANCE>(dwNewLong);
      return old;
    case GWLP_HWNDPARENT:
      // Changes the owner of a top-level window.
      if (w->style & WS_CHILD) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      old = reinterpret_cast<LONG_PTR>(w->owner);
      w->owner = reinterpret_cast<HWND>(dwNewLong);
      return old;
    case GWLP_ID:
      old = w->id;
      w->id = dwNewLong;
      return old;
    case GWLP_USERDATA:
      old = w->userData;
      w->userData = dwNewLong;
      return old;
    default:
      // Same bounds rule as in GetWindowLongPtr. The old value is copied out before the new one is
      // written over it.
      if (nIndex >= 0 && static_cast<size_t>(nIndex) + sizeof(LONG_PTR) <= w->extra.size()) {
        std::memcpy(&old, w->extra.data() + nIndex, sizeof old);
        std::memcpy(w->extra.data() + nIndex, &dwNewLong, sizeof dwNewLong);
        return old;
      }
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
  }
}

LONG SetWindowLong(HWND hWnd, int nIndex, LONG dwNewLong) {
  if (nIndex >= 0) {
    CTreeGuard guard(TreeLock());
    CWindow* w = FindWindowLocked(hWnd);
    if (!w) return 0;
    if (static_cast<size_t>(nIndex) + sizeof(LONG) > w->extra.size()) {
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
    }
    LONG old;
    std::memcpy(&old, w->extra.data() + nIndex, sizeof old);
    std::memcpy(w->extra.data() + nIndex, &dwNewLong, sizeof dwNewLong);
    return old;
  }
  // Styles go straight to SetStyle so that the value is taken as an unsigned 32-bit number; the
  // remaining negative indices are widened with their sign.
  if (nIndex == GWL_STYLE || nIndex == GWL_EXSTYLE)
    return static_cast<LONG>(SetStyle(hWnd, nIndex, static_cast<DWORD>(dwNewLong)));
  return static_cast<LONG>(SetWindowLongPtr(hWnd, nIndex, dwNewLong));
}

LRESULT CallWindowProc(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (!lpPrevWndFunc) return 0;
  return lpPrevWndFunc(hWnd, Msg, wParam, lParam);
}

// --- Placement ----------------------------------------------------------------------------------------

BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags) {
  // A working copy that the WM_WINDOWPOSCHANGING handler may edit. After that message the code
  // reads pos and not the parameters, otherwise the handler's changes would be lost.
  WINDOWPOS pos{hWnd, hWndInsertAfter, X, Y, cx, cy, uFlags};
  {
    CTreeGuard guard(TreeLock());
    CWindow* w = FindWindowLocked(hWnd);
    if (!w) return FALSE;
    if (w == T().desktop) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    // With SWP_NOMOVE or SWP_NOSIZE the caller's numbers mean nothing, so the current ones are
    // filled in. The handler then sees real values, and the new rectangle can be built the same
    // way in every case.
    if (pos.flags & SWP_NOMOVE) {
      pos.x = w->rcWindow.left;
      pos.y = w->rcWindow.top;
    }
    if (pos.flags & SWP_NOSIZE) {
      pos.cx = w->rcWindow.right - w->rcWindow.left;
      pos.cy = w->rcWindow.bottom - w->rcWindow.top;
    }
    // A window cannot be placed behind itself, so the order is left unchanged.
    if (hWndInsertAfter == hWnd) pos.flags |= SWP_NOZORDER;
    if (!IsTopLevel(w)) pos.flags |= SWP_NOACTIVATE;
    // Requests to show what has WS_VISIBLE, or to hide what lacks it, are dropped so that the
    // messages report real changes only.
    if ((pos.flags & SWP_SHOWWINDOW) && (w->style & WS_VISIBLE)) pos.flags &= ~SWP_SHOWWINDOW;
    if ((pos.flags & SWP_HIDEWINDOW) && !(w->style & WS_VISIBLE)) pos.flags &= ~SWP_HIDEWINDOW;
  }
  if (!(pos.flags & SWP_NOSENDCHANGING)) SendMessage(hWnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
  // Done after the message, so negative sizes from the caller and from the handler are both
  // caught.
  pos.cx = std::max(pos.cx, 0);
  pos.cy = std::max(pos.cy, 0);
  const RECT newWindow{pos.x, pos.y, pos.x + pos.cx, pos.y + pos.cy};

  RECT oldWindow, oldClient;
  {
    CTreeGuard guard(TreeLock());
    CWindow* w = FindWindowLocked(hWnd);
    if (!w) return FALSE;
    // Read only now, as the handler may itself have moved the window. Everything that follows is
    // compared with these two rectangles.
    oldWindow = w->rcWindow;
    oldClient = w->rcClient;
  }
  const bool sized = newWindow.right - newWindow.left != oldWindow.right - oldWindow.left ||
                     newWindow.bottom - newWindow.top != oldWindow.bottom - oldWindow.top;
  const bool moved = newWindow.left != oldWindow.left || newWindow.top != oldWindow.top;
  // A pure move shifts the client area by the same distance. A window going from (100,100) to
  // (130,90) with its client corner at (104,126) gets (134,116). The window procedure is asked
  // again only if the size changes or SWP_FRAMECHANGED demands it.
  RECT newClient = Offset(oldClient, newWindow.left - oldWindow.left, newWindow.top - oldWindow.top);
  if (sized || (pos.flags & SWP_FRAMECHANGED)) newClient = CalcClient(hWnd, newWindow, &pos);

  bool hidden = false, shown = false;
  {
    CTreeGuard guard(TreeLock());
    CWindow* w = FindWindowLocked(hWnd);
    if (!w) return FALSE;
    // Must come before the rectangles, order or style are touched: the area in view now is needed
    // below to find what gets uncovered.
    const bool wasVisible = IsVisibleLocked(w);
    CPixmanRegion before = wasVisible ? VisibleRegionLocked(w, kVisibleWindow) : CPixmanRegion();
    w->rcWindow = newWindow;
    w->rcClient = newClient;
    // Owned windows that come up with the window, and what of each was in view before.
    std::vector<std::pair<CWindow*, CPixmanRegion>> raised;
    if (!(pos.flags & SWP_NOZORDER) && w->parent) {
      // Owned windows follow only a top-level window, and only if the caller did not forbid it.
      // What they showed is recorded first, because raising them changes it.
      const bool withOwned = IsTopLevel(w) && !(pos.flags & SWP_NOOWNERZORDER);
      if (withOwned) {
        std::vector<CWindow*> owned;
        CollectOwnedLocked(w, &owned);
        for (CWindow* o : owned)
          if (IsVisibleLocked(o)) raised.emplace_back(o, VisibleRegionLocked(o, kVisibleWindow));
      }
      InsertChildLocked(w->parent, w, pos.hwndInsertAfter);
      if (withOwned) RaiseOwnedLocked(w);
    }
    if (pos.flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
    if (pos.flags & SWP_HIDEWINDOW) w->style &= ~WS_VISIBLE;
    const bool isVisible = IsVisibleLocked(w);
    // Judged by effective visibility. Setting WS_VISIBLE on a child of a hidden parent therefore
    // counts as neither shown nor hidden, and nothing is painted.
    hidden = wasVisible && !isVisible;
    shown = !wasVisible && isVisible;
    if (hidden) ForgetPaintLocked(w);
    CPixmanRegion after = isVisible ? VisibleRegionLocked(w, kVisibleWindow) : CPixmanRegion();
    // What the window covered and covers no more shows what lies beneath.
    CPixmanRegion uncovered = before;
    // Example: a window 100 wide that moves 30 to the right uncovers the strip from 0 to 30 of its
    // old place, and just that strip is exposed.
    uncovered.Subtract(after);
    if (!(pos.flags & SWP_NOREDRAW)) {
      ExposeScreenLocked(uncovered);
      if (isVisible && (moved || sized || shown || (pos.flags & SWP_FRAMECHANGED))) {
        // No bits are copied: a moved window is drawn again.
        RECT all{0, 0, newClient.right - newClient.left, newClient.bottom - newClient.top};
        InvalidateLocked(w, CPixmanRegion(all), true, true);
        w->ncPaintPending = true;
        UpdatePaintFlagLocked(w);
        // The children moved with it (or appeared with it): all of them are drawn again.
        std::vector<HWND> subtree;
        CollectDescendants(w, &subtree);
        for (HWND h : subtree)
          if (CWindow* c = PeekWindowLocked(h); c && IsVisibleLocked(c)) {
            RECT box{0, 0, c->rcClient.right - c->rcClient.left, c->rcClient.bottom - c->rcClient.top};
            InvalidateLocked(c, CPixmanRegion(box), true, false);
            c->ncPaintPending = true;
            UpdatePaintFlagLocked(c);
          }
      } else if (isVisible) {
        // A change of z-order: what came into view is drawn.
        CPixmanRegion revealed = after;
        // Only the part that was covered before is exposed; what was already in view keeps its
        // content.
        revealed.Subtract(before);
        ExposeScreenLocked(revealed);
      }
      // An owned window raised over what covered it is drawn where it came into view.
      for (auto& [o, seen] : raised) {
        CPixmanRegion revealed = VisibleRegionLocked(o, kVisibleWindow);
        revealed.Subtract(seen);
        ExposeScreenLocked(revealed);
      }
    }
    // Runs even with SWP_NOREDRAW: device contexts must follow the new position and clipping
    // whether or not anything is painted.
    RefreshWindowDCsLocked();
  }
  if (hidden) InputWindowHidden(hWnd);
  // Input and activation are handled once the lock is released. A hidden, disabled or
  // WS_EX_NOACTIVATE window is not activated, nor is one that is active already. SWP_NOACTIVATE
  // was added above for windows that are not top-level.
  if (!(pos.flags & SWP_NOACTIVATE) && !hidden) {
    bool activate;
    {
      CTreeGuard guard(TreeLock());
      CWindow* w = PeekWindowLocked(hWnd);
      activate = w && IsVisibleLocked(w) && !(w->style & WS_DISABLED) && !(w->exStyle & WS_EX_NOACTIVATE);
    }
    if (activate && GetActiveWindow() != hWnd) ActivateWindow(hWnd, false);
  }
  // WM_WINDOWPOSCHANGED reports the final numbers. The two extra flags tell its receiver that the
  // client area kept its size or its position, which can differ from what the outer rectangle did.
  pos.x = newWindow.left;
  pos.y = newWindow.top;
  pos.cx = newWindow.right - newWindow.left;
  pos.cy = newWindow.bottom - newWindow.top;
  if (newClient.right - newClient.left == oldClient.right - oldClient.left &&
      newClient.bottom - newClient.top == oldClient.bottom - oldClient.top)
    pos.flags |= kSwpNoClientSize;
  if (newClient.left == oldClient.left && newClient.top == oldClient.top) pos.flags |= kSwpNoClientMove;
  if (IsWindow(hWnd)) SendMessage(hWnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
  return TRUE;
}

// Never changes the order or activates the window; without bRepaint nothing is marked for
// painting.
BOOL MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint) {
  return SetWindowPos(hWnd, nullptr, X, Y, nWidth, nHeight,
                      SWP_NOZORDER | SWP_NOACTIVATE | (bRepaint ? 0 : SWP_NOREDRAW));
}

// SWP_NOACTIVATE is left out, so a top-level window is activated as well as raised.
BOOL BringWindowToTop(HWND hWnd) { return SetWindowPos(hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

// Returns whether the window had WS_VISIBLE before, judged by its own bit and not by its
// ancestors.
BOOL ShowWindow(HWND hWnd, int nCmdShow) {
  bool wasVisible, topLevel;
  {
    CTreeGuard guard(TreeLock());
    CWindow* w = FindWindowLocked(hWnd);
    if (!w) return FALSE;
    wasVisible = (w->style & WS_VISIBLE) != 0;
    topLevel = IsTopLevel(w);
  }
  // Windows are never minimised or maximised here: those commands show or hide.
  const bool show = nCmdShow != SW_HIDE && nCmdShow != SW_MINIMIZE && nCmdShow != SW_SHOWMINNOACTIVE &&
                    nCmdShow != SW_SHOWMINIMIZED;
  const bool activate = show && topLevel && nCmdShow != SW_SHOWNA && nCmdShow != SW_SHOWNOACTIVATE;
  // Nothing to show or hide, so no message is sent; a showing command may still activate the
  // window.
  if (show == wasVisible) {
    if (activate && GetActiveWindow() != hWnd) ActivateWindow(hWnd, false);
    return wasVisible ? TRUE : FALSE;
  }
  SendMessage(hWnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
  UINT flags = SWP_NOMOVE | SWP_NOSIZE | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW);
  // SW_SHOW on a top-level window raises and activates it, while SW_SHOWNA, child windows and
  // hiding leave order and activation alone.
  if (!activate) flags |= SWP_NOACTIVATE | SWP_NOZORDER;
  SetWindowPos(hWnd, HWND_TOP, 0, 0, 0, 0, flags);
  return wasVisible ? TRUE : FALSE;
}

// Returns whether the window was disabled before, not whether the call succeeded. If it is already
// in the wanted state, no message is sent.
BOOL EnableWindow(HWND hWnd, BOOL bEnable) {
  bool wasDisabled;
  {
    CTreeGuard guard(TreeLock());
    CWindow* w = FindWindowLocked(hWnd);
    if (!w) return FALSE;
    wasDisabled = (w->style & WS_DISABLED) != 0;
    if (wasDisabled == !bEnable) return wasDisabled ? TRUE : FALSE;
    // Enabling takes effect at once. Disabling waits until focus and capture have been given up,
    // which happens outside the lock and may run handlers, so the window is looked up again there.
    if (bEnable) w->style &= ~WS_DISABLED;
  }
  if (!bEnable) {
    // A disabled window takes no input: it gives up the focus and the capture first.
    HWND focus = GetFocus();
    if (focus && (focus == hWnd || IsChild(hWnd, focus))) SetFocus(nullptr);
    if (GetCapture() == hWnd) ReleaseCapture();
    CTreeGuard guard(TreeLock());
    if (CWindow* w = PeekWindowLocked(hWnd)) w->style |= WS_DISABLED;
  }
  SendMessage(hWnd, WM_ENABLE, bEnable ? TRUE : FALSE, 0);
  return wasDisabled ? TRUE : FALSE;
}

BOOL GetClientRect(HWND hWnd, LPRECT lpRect) {
  if (!lpRect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  CTreeGuard guard(TreeLock());
  CWindow* w = FindWindowLocked(hWnd);
  if (!w) return FALSE;
  *lpRect = RECT{0, 0, w->rcClient.right - w->rcClient.left, w->rcClient.bottom - w->rcClient.top};
  return TRUE;
}

BOOL GetWindowRect(HWND hWnd, LPRECT lpRect) {
  if (!lpRect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  CTreeGuard guard(TreeLock());
  CWindow* w = FindWindowLocked(hWnd);
  if (!w) return FALSE;
  *lpRect = WindowRectLocked(w);
  return TRUE;
}

// Grows a wanted client rectangle by the insets to give the window rectangle. A client area at
// (0,0) therefore ends up with a left and top edge at or below zero. The menu argument is ignored,
// so no room is added for a menu.
BOOL AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL, DWORD dwExStyle) {
  if (!lpRect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  RECT insets = NonClientInsets(dwStyle, dwExStyle);
  lpRect->left -= insets.left;
  lpRect->top -= insets.top;
  lpRect->right += insets.right;
  lpRect->bottom += insets.bottom;
  return TRUE;
}

// The frame and caption sizes come from the same constants as NonClientInsets, so programs that
// compute a layout from them agree with the real frames. An index not listed gives 0.
int GetSystemMetrics(int nIndex) {
  RECT screen;
  {
    CTreeGuard guard(TreeLock());
    screen = DesktopLocked()->rcWindow;
  }
  switch (nIndex) {
    case SM_CXSCREEN: return screen.right - screen.left;
    case SM_CYSCREEN: return screen.bottom - screen.top;
    case SM_CXFULLSCREEN: return screen.right - screen.left;
    case SM_CYFULLSCREEN: return screen.bottom - screen.top - kCaptionHeight;
    case SM_CXVSCROLL: case SM_CYHSCROLL: case SM_CYVSCROLL: case SM_CXHSCROLL: return kScrollBarWidth;
    case SM_CYVTHUMB: case SM_CXHTHUMB: return kScrollBarWidth;
    case SM_CYCAPTION: return kCaptionHeight;
    case SM_CYSMCAPTION: return kSmallCaptionHeight;
    case SM_CXBORDER: case SM_CYBORDER: return kBorderWidth;
    case SM_CXDLGFRAME: case SM_CYDLGFRAME: return kDialogFrameWidth;
    case SM_CXFRAME: case SM_CYFRAME: return kFrameWidth;
    case SM_CXEDGE: case SM_CYEDGE: return kEdgeWidth;
    case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return 32;
    case SM_CXSMICON: case SM_CYSMICON: return 16;
    case SM_CYMENU: return kMenuHeight;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: return kDoubleClickSize;
    case SM_MOUSEPRESENT: return 1;
    case SM_CMOUSEBUTTONS: return 3;
    default: return 0;
  }
}

BOOL AdjustWindowRect(LPRECT lpRect, DWORD dwStyle, BOOL bMenu) { return AdjustWindowRectEx(lpRect, dwStyle, bMenu, 0); }

// Adds the client origin: with the client area at (114,150), the point (5,5) becomes (119,155).
// ScreenToClient subtracts the same origin.
BOOL ClientToScreen(HWND hWnd, LPPOINT lpPoint) {
  if (!lpPoint) return FALSE;
  CTreeGuard guard(TreeLock());
  CWindow* w = FindWindowLocked(hWnd);
  if (!w) return FALSE;
  POINT o = ClientOriginLocked(w);
  lpPoint->x += o.x;
  lpPoint->y += o.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hWnd, LPPOINT lpPoint) {
  if (!lpPoint) return FALSE;
  CTreeGuard guard(TreeLock());
  CWindow* w = FindWindowLocked(hWnd);
  if (!w) return FALSE;
  POINT o = ClientOriginLocked(w);
  lpPoint->x -= o.x;
  lpPoint->y -= o.y;
  return TRUE;
}

// A null window stands for the screen. With origins (100,50) and (30,20) the offset is (70,30), so
// (5,5) becomes (75,35). The return value packs the offsets into two 16-bit halves, horizontal in
// the low one.
int MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints) {
  CTreeGuard guard(TreeLock());
  POINT from{0, 0}, to{0, 0};
  if (hWndFrom) {
    CWindow* w = FindWindowLocked(hWndFrom);
    if (!w) return 0;
    from = ClientOriginLocked(w);
  }
  if (hWndTo) {
    CWindow* w = FindWindowLocked(hWndTo);
    if (!w) return 0;
    to = ClientOriginLocked(w);
  }
  const int dx = from.x - to.x, dy = from.y - to.y;
  for (UINT i = 0; lpPoints && i < cPoints; ++i) {
    lpPoints[i].x += dx;
    lpPoints[i].y += dy;
  }
  SetLastError(ERROR_SUCCESS);  // so that a zero offset is told apart from a failure
  return MAKELONG(dx, dy);
}

namespace {

// Tests the window rectangle first and then the window's own region, which is relative to its top
// left corner. A point in a part cut away by the region passes through to the next window.
bool HitsShape(const CWindow* w, POINT screen) {
  RECT rc = WindowRectLocked(w);
  if (!Inside(rc, screen)) return false;
  return !w->hasRegion || w->region.Contains(screen.x - rc.left, screen.y - rc.top);
}

}  // namespace

// Takes the topmost visible top-level window at the point, even a disabled one, and then descends
// as long as a child is hit. Over the frame there is no descent, so the window itself is the
// answer.
HWND WindowFromPoint(POINT Point) {
  CTreeGuard guard(TreeLock());
  CWindow* hit = nullptr;
  for (CWindow* c : DesktopLocked()->children) {
    if ((c->style & WS_VISIBLE) && HitsShape(c, Point)) {
      hit = c;
      break;
    }
  }
  // Down through the children, skipping hidden and disabled ones.
  while (hit) {
    CWindow* next = nullptr;
    if (Inside(ClientRectScreenLocked(hit), Point)) {
      for (CWindow* c : hit->children) {
        if ((c->style & WS_VISIBLE) && !(c->style & WS_DISABLED) && HitsShape(c, Point)) {
          next = c;
          break;
        }
      }
    }
    if (!next) break;
    hit = next;
  }
  return hit ? hit->hwnd : nullptr;
}

// Looks one level down only and takes a point in the client coordinates of hwnd. Outside the
// window the result is null; inside but over no matching child it is hwnd itself. The desktop has
// no parent and skips the outline test.
HWND ChildWindowFromPointEx(HWND hwnd, POINT pt, UINT flags) {
  CTreeGuard guard(TreeLock());
  CWindow* w = FindWindowLocked(hwnd);
  if (!w) return nullptr;
  POINT o = ClientOriginLocked(w);
  POINT screen{pt.x + o.x, pt.y + o.y};
  if (w->parent && !HitsShape(w, screen)) return nullptr;
  for (CWindow* c : w->children) {
    if ((flags & CWP_SKIPINVISIBLE) && !(c->style & WS_VISIBLE)) continue;
    if ((flags & CWP_SKIPDISABLED) && (c->style & WS_DISABLED)) continue;
    if ((flags & CWP_SKIPTRANSPARENT) && (c->exStyle & WS_EX_TRANSPARENT)) continue;
    if (HitsShape(c, screen)) return c->hwnd;
  }
  return hwnd;
}

HWND ChildWindowFromPoint(HWND hWndParent, POINT Point) { return ChildWindowFromPointEx(hWndParent, Point, CWP_ALL); }

namespace {

// Works on a copied list of handles without the lock, so callbacks may create, destroy or reorder
// windows. A callback that returns FALSE stops the walk, but the result is still TRUE.
BOOL Enumerate(const std::vector<HWND>& list, WNDENUMPROC proc, LPARAM lParam) {
  for (HWND h : list) {
    if (!IsWindow(h)) continue;  // destroyed by an earlier callback
    if (!proc(h, lParam)) break;
  }
  return TRUE;
}

}  // namespace

BOOL EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam) {
  if (!hWndParent) return EnumWindows(lpEnumFunc, lParam);
  if (!lpEnumFunc) return FALSE;
  std::vector<HWND> list;
  {
    CTreeGuard guard(TreeLock());
    CWindow* w = FindWindowLocked(hWndParent);
    if (!w) return FALSE;
    // All levels are listed, each window before its own children. Windows created during the
    // enumeration are not visited.
    CollectDescendants(w, &list);
  }
  return Enumerate(list, lpEnumFunc, lParam);
}

BOOL EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam) {
  if (!lpEnumFunc) return FALSE;
  std::vector<HWND> list;
  {
    CTreeGuard guard(TreeLock());
    for (CWindow* c : DesktopLocked()->children) list.push_back(c->hwnd);
  }
  return Enumerate(list, lpEnumFunc, lParam);
}

BOOL EnumThreadWindows(DWORD dwThreadId, WNDENUMPROC lpfn, LPARAM lParam) {
  if (!lpfn) return FALSE;
  std::vector<HWND> list;
  {
    CTreeGuard guard(TreeLock());
    for (CWindow* c : DesktopLocked()->children)
      if (c->threadId == dwThreadId) list.push_back(c->hwnd);
  }
  return Enumerate(list, lpfn, lParam);
}

int SetWindowRgn(HWND hWnd, HRGN hRgn, BOOL bRedraw) {
  // The region is copied before the lock is taken. The caller's handle is deleted only once the
  // window is known to exist, so after a failure the caller still has it. A null region removes
  // the shape.
  CPixmanRegion shape;
  if (hRgn && !CopyRegionToPixman(hRgn, shape.Get())) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  CTreeGuard guard(TreeLock());
  CWindow* w = FindWindowLocked(hWnd);
  if (!w) return 0;
  if (hRgn) DeleteObject(hRgn);  // the window owns the region now
  const bool visible = IsVisibleLocked(w);
  CPixmanRegion before = visible ? VisibleRegionLocked(w, kVisibleWindow) : CPixmanRegion();
  // The handle is already deleted here and is merely compared with null; the shape comes from the
  // copy.
  w->hasRegion = hRgn != nullptr;
  w->region = std::move(shape);
  if (visible) {
    CPixmanRegion after = VisibleRegionLocked(w, kVisibleWindow);
    // What the old shape showed and the new one does not is exposed to the windows beneath, even
    // without bRedraw, which governs only the window's own repaint.
    before.Subtract(after);
    ExposeScreenLocked(before);
    if (bRedraw) {
      RECT all{0, 0, w->rcClient.right - w->rcClient.left, w->rcClient.bottom - w->rcClient.top};
      InvalidateLocked(w, CPixmanRegion(all), true, true);
      w->ncPaintPending = true;
      UpdatePaintFlagLocked(w);
    }
  }
  RefreshWindowDCsLocked();
  return 1;
}

int GetWindowRgn(HWND hWnd, HRGN hRgn) {
  CTreeGuard guard(TreeLock());
  CWindow* w = FindWindowLocked(hWnd);
  // A window without a region of its own gives ERROR, the same as a bad handle, and the caller's
  // region is left untouched.
  if (!w || !hRgn || !w->hasRegion) return ERROR;
  // The shape goes through a temporary handle because CombineRgn works on handles. The caller
  // receives a copy, relative to the window's corner, and may change it without affecting the
  // window.
  HRGN copy = CreateRegionFromPixman(w->region.Get());
  int kind = CombineRgn(hRgn, copy, nullptr, RGN_COPY);
  DeleteObject(copy);
  return kind;
}
