// The tree view (items with an image pair, expansion, one selected item) and the image lists it
// draws from.

#include <strings.h>

#include <algorithm>
#include <mutex>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/controls/ControlMessages.h"
#include "host/controls/Controls.h"
#include "host/gdi/Gdi.h"

// Implements image lists as rows of bitmap strips, and a tree view that draws its items with them.
// Image list handles are checked against a global set, tree item handles against the `live` set of
// their tree, which also owns the items. TreeViewProc passes messages on with the kMessages table
// to handlers that edit the tree and invalidate the window. Painting, scrolling, hit testing and
// key movement work on the flat row list that Visible builds from the expanded items. Selection
// changes go through Select, and user expansion through Expand, which tell the parent.
struct _IMAGELIST {
  int cx = 0;
  int cy = 0;
  bool masked = false;
  // The images of one add call, side by side in one bitmap.
  struct CStrip {
    HBITMAP bitmap;  // a copy, owned
    int count;
    // The colour left out when drawing; used only if `masked` is true.
    COLORREF mask;
    bool masked;
  };
  // Image indexes run on from strip to strip, so the order must not change: after strips of 3 and
  // 2 images, index 4 is the second image of the second strip.
  std::vector<CStrip> strips;
};

// An HTREEITEM is a pointer to one of these. The parent and kids links do not own anything;
// CTreeState deletes the items through its `live` set.
struct _TREEITEM {
  std::string text;
  int image = 0;
  // Drawn instead of `image` while the item is the selected one.
  int selectedImage = 0;
  // TVIS_ bits. TVIS_SELECTED mirrors CTreeState::selected and is written only by Select;
  // inserting and setting items mask it out.
  UINT state = 0;
  LPARAM lParam = 0;
  int children = 0;  // I_CHILDRENCALLBACK is not supported: the count given, or the real children
  _TREEITEM* parent = nullptr;
  // In display order; the root level keeps its list in CTreeState::roots instead.
  std::vector<_TREEITEM*> kids;
};

namespace {
// Covers the set of handles, not the strips inside a list.
std::mutex g_imageListLock;
// Callers hold g_imageListLock while they use the returned set.
std::set<HIMAGELIST>& ImageLists() {
  static std::set<HIMAGELIST> lists;
  return lists;
}
// Compares the handle without following it, so null and already destroyed lists give false. It
// takes the lock, which is not recursive, so do not call it with the lock held.
bool IsImageList(HIMAGELIST h) {
  std::lock_guard<std::mutex> guard(g_imageListLock);
  return h && ImageLists().count(h);
}
}  // namespace

// The last two parameters, the initial size and the growth step, are ignored because strips are
// added as needed.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int, int) {
  if (cx <= 0 || cy <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* list = new _IMAGELIST();
  list->cx = cx;
  list->cy = cy;
  list->masked = flags & ILC_MASK;
  std::lock_guard<std::mutex> guard(g_imageListLock);
  ImageLists().insert(list);
  return list;
}

BOOL ImageList_Destroy(HIMAGELIST himl) {
  {
    std::lock_guard<std::mutex> guard(g_imageListLock);
    // Removing the handle first makes a second destroy return FALSE and lets just one caller go on
    // to free the list.
    if (!himl || !ImageLists().erase(himl)) return FALSE;
  }
  // The strips hold copies, so the bitmaps passed in by callers are not affected.
  for (auto& strip : himl->strips) DeleteObject(strip.bitmap);
  delete himl;
  return TRUE;
}

namespace {
// Copies the bitmap and returns the index of its first image, or -1. The caller keeps its own
// bitmap.
int AddStrip(HIMAGELIST himl, HBITMAP image, COLORREF mask, bool masked) {
  if (!IsImageList(himl)) return -1;
  BITMAP bm{};
  if (!image || !GetObject(image, sizeof bm, &bm) || bm.bmWidth < himl->cx) return -1;
  // Whole images only: a bitmap 50 pixels wide with 16 pixel images gives 3, and the last 2 pixels
  // are dropped. The width test above ensures at least one.
  const int count = bm.bmWidth / himl->cx;
  HDC screen = GetDC(nullptr);
  HBITMAP copy = CreateCompatibleBitmap(screen, count * himl->cx, himl->cy);
  HDC from = CreateCompatibleDC(screen), to = CreateCompatibleDC(screen);
  HGDIOBJ oldFrom = SelectObject(from, image), oldTo = SelectObject(to, copy);
  BitBlt(to, 0, 0, count * himl->cx, himl->cy, from, 0, 0, SRCCOPY);
  SelectObject(from, oldFrom);
  // The copy must leave this DC before it can be drawn later, because a bitmap can be selected
  // into only one memory DC at a time.
  SelectObject(to, oldTo);
  DeleteDC(from);
  DeleteDC(to);
  ReleaseDC(nullptr, screen);
  // Summed before the new strip is added: with strips of 3 and 2 images the new one starts at 5.
  int first = 0;
  for (auto& strip : himl->strips) first += strip.count;
  himl->strips.push_back({copy, count, mask, masked});
  return first;
}
}  // namespace

int ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask) {
  return AddStrip(himl, hbmImage, crMask, true);
}

// The mask bitmap is ignored, so these images are drawn as opaque rectangles.
int ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP) { return AddStrip(himl, hbmImage, 0, false); }

int ImageList_GetImageCount(HIMAGELIST himl) {
  if (!IsImageList(himl)) return 0;
  int n = 0;
  for (auto& strip : himl->strips) n += strip.count;
  return n;
}

BOOL ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy) {
  // On failure the outputs are left untouched, so callers use them only after TRUE or set them
  // beforehand.
  if (!IsImageList(himl) || !cx || !cy) return FALSE;
  *cx = himl->cx;
  *cy = himl->cy;
  return TRUE;
}

BOOL ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT) {
  if (!IsImageList(himl) || i < 0) return FALSE;
  for (auto& strip : himl->strips) {
    // Turns the list index into one within a strip: with strips of 3 and 2 images, index 4 becomes
    // 1 in the second strip.
    if (i >= strip.count) {
      i -= strip.count;
      continue;
    }
    HDC mem = CreateCompatibleDC(hdcDst);
    HGDIOBJ old = SelectObject(mem, strip.bitmap);
    // The strip decides between transparent and plain copying, so one list can hold both kinds;
    // the flags argument is ignored.
    BOOL ok = strip.masked ? TransparentBlt(hdcDst, x, y, himl->cx, himl->cy, mem, i * himl->cx, 0, himl->cx,
                                            himl->cy, strip.mask)
                           : BitBlt(hdcDst, x, y, himl->cx, himl->cy, mem, i * himl->cx, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    return ok;
  }
  // Reached when the index is past the last image.
  return FALSE;
}

namespace host {
namespace {

struct CTreeState {
  std::vector<HTREEITEM> roots;
  // Holds the items of all depths, shown or not. It owns them and is the test for whether a handle
  // is valid.
  std::set<HTREEITEM> live;
  HTREEITEM selected = nullptr;
  // Null while the tree is empty. A deleted or hidden item must not stay here, because row
  // positions are counted from it.
  HTREEITEM top = nullptr;  // first row shown
  // Borrowed: neither the destructor nor a replacement destroys the list.
  HIMAGELIST images = nullptr;
  bool focused = false;

  // Works from the flat set, so the order does not matter: deleting an item does not touch its
  // parent or kids.
  ~CTreeState() {
    for (HTREEITEM item : live) delete item;
  }
  // Looks the pointer up without following it, so handles from messages can be tested before use.
  // Special values such as TVI_ROOT give false.
  bool Has(HTREEITEM item) const { return item && live.count(item); }
  // Follows the item, so it must be live. The reference is to the real list, which Delete edits
  // through it.
  std::vector<HTREEITEM>& SiblingsOf(HTREEITEM item) { return item->parent ? item->parent->kids : roots; }
};

// Pixels per level of depth; the expand button is drawn within the step just left of the image or
// label.
constexpr int kIndent = 19;

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }

HFONT FontOf(HWND hwnd) {
  HFONT f = reinterpret_cast<HFONT>(SendMessage(hwnd, WM_GETFONT, 0, 0));
  return f ? f : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// Takes the taller of text and image: a font of 13 gives 15, an image of 16 gives 17, so rows are
// 17. Measured on each call, so font and image changes need no update.
int RowHeight(HWND hwnd, CTreeState* s) {
  HDC hdc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(hdc, FontOf(hwnd));
  TEXTMETRIC tm{};
  GetTextMetrics(hdc, &tm);
  SelectObject(hdc, old);
  ReleaseDC(hwnd, hdc);
  int h = tm.tmHeight + 2;
  int cx, cy;
  if (s->images && ImageList_GetIconSize(s->images, &cx, &cy)) h = std::max(h, cy + 1);
  return h;
}

// The items shown (expanded ancestors), in display order, with their depth.
void VisibleItems(const std::vector<HTREEITEM>& level, int depth, std::vector<std::pair<HTREEITEM, int>>& out) {
  // Parents come before their kids. A closed item hides its whole branch, while open items inside
  // keep their state for when it is reopened.
  for (HTREEITEM item : level) {
    out.push_back({item, depth});
    if (item->state & TVIS_EXPANDED) VisibleItems(item->kids, depth + 1, out);
  }
}

// The position in the result is the row number. Build it again after inserting, deleting, opening
// or closing items.
std::vector<std::pair<HTREEITEM, int>> Visible(CTreeState* s) {
  std::vector<std::pair<HTREEITEM, int>> out;
  VisibleItems(s->roots, 0, out);
  return out;
}

// Sent synchronously with a structure on the stack. It copies the item's current state, so callers
// who want the new state seen must update it first. Null items are reported with a zero lParam.
LRESULT Notify(HWND hwnd, UINT code, HTREEITEM oldItem, HTREEITEM newItem, UINT action) {
  NMTREEVIEW nm{};
  nm.hdr.hwndFrom = hwnd;
  nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
  nm.hdr.code = code;
  nm.action = action;
  nm.itemOld.hItem = oldItem;
  nm.itemOld.mask = TVIF_HANDLE | TVIF_PARAM;
  nm.itemOld.lParam = oldItem ? oldItem->lParam : 0;
  nm.itemNew.hItem = newItem;
  nm.itemNew.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE;
  nm.itemNew.lParam = newItem ? newItem->lParam : 0;
  nm.itemNew.state = newItem ? newItem->state : 0;
  return SendMessage(GetParent(hwnd), WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

void EnsureVisible(HWND hwnd, CTreeState* s, HTREEITEM item) {
  // Ancestors are opened first, without notices, or the item would be missing from the rows below.
  // The item itself is not opened.
  for (HTREEITEM p = item ? item->parent : nullptr; p; p = p->parent) p->state |= TVIS_EXPANDED;
  auto rows = Visible(s);
  RECT rc;
  GetClientRect(hwnd, &rc);
  const int shown = std::max(1, static_cast<int>((rc.bottom - rc.top) / RowHeight(hwnd, s)));
  // A null or hidden top leaves this at 0, so the view counts from the first row.
  int topIndex = 0, at = -1;
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    if (rows[i].first == s->top) topIndex = i;
    if (rows[i].first == item) at = i;
  }
  if (at < 0) return;
  if (at < topIndex) topIndex = at;
  // Scrolls just far enough to make the item the last whole row: with 5 rows shown and the item at
  // 7, the top becomes 3.
  if (at >= topIndex + shown) topIndex = at - shown + 1;
  s->top = rows[topIndex].first;
}

void Select(HWND hwnd, CTreeState* s, HTREEITEM item, UINT action) {
  // Choosing the selected item again sends no notice and does not scroll.
  if (item == s->selected) return;
  HTREEITEM old = s->selected;
  // Follows the old item, which is why Delete must clear `selected` when it removes that item.
  if (old) old->state &= ~TVIS_SELECTED;
  s->selected = item;
  if (item) {
    item->state |= TVIS_SELECTED;
    EnsureVisible(hwnd, s, item);
  }
  InvalidateRect(hwnd, nullptr, FALSE);
  // Sent last, so the parent sees the finished change. A null `item` clears the selection and is
  // reported the same way.
  Notify(hwnd, TVN_SELCHANGED, old, item, action);
}

// Removes the whole branch without notices. Afterwards the caller must choose a new top if needed
// and repaint.
void Delete(CTreeState* s, HTREEITEM item) {
  // Loops over a copy, because each call erases the kid from the real list.
  for (HTREEITEM kid : std::vector<HTREEITEM>(item->kids)) Delete(s, kid);
  std::erase(s->SiblingsOf(item), item);
  // Both pointers are cleared before the item is freed, so neither is left pointing at it.
  if (s->selected == item) s->selected = nullptr;
  if (s->top == item) s->top = nullptr;
  s->live.erase(item);
  delete item;
}

// Where an item's label starts: its depth's indent, and the image when the tree has images.
int LabelLeft(HWND hwnd, const CTreeState* s, const RECT& client, int depth) {
  const bool atRoot = StyleOf(hwnd) & TVS_LINESATROOT;
  // Must agree with the position used in Paint. At depth 1 with lines at the root, x is 2 + 2 * 19
  // = 40, and a 16 pixel image moves the label to 59.
  int x = client.left + 2 + (depth + (atRoot ? 1 : 0)) * kIndent;
  int cx = 0, cy = 0;
  if (s->images && ImageList_GetIconSize(s->images, &cx, &cy)) x += cx + 3;
  return x;
}

// The item's row (textOnly false) or its label, as painted; false when the item is not visible
// (a collapsed parent hides it).
bool ItemRect(HWND hwnd, CTreeState* s, HTREEITEM item, bool textOnly, RECT* out) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  const int h = RowHeight(hwnd, s);
  auto rows = Visible(s);
  int first = 0, at = -1;
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    if (rows[i].first == s->top) first = i;
    if (rows[i].first == item) at = i;
  }
  if (at < 0) return false;
  // Rows above the top get negative positions: row 1 with the top at row 3 and 17 pixel rows
  // starts at -34.
  const int y = rc.top + (at - first) * h;
  if (!textOnly) {
    *out = RECT{rc.left, y, rc.right, y + h};
    return true;
  }
  const int x = LabelLeft(hwnd, s, rc, rows[at].second);
  HDC hdc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(hdc, FontOf(hwnd));
  SIZE size{};
  // The label is as wide as its text plus 4 pixels, the same box that Paint fills for the
  // selection.
  GetTextExtentPoint32(hdc, item->text.c_str(), static_cast<int>(item->text.size()), &size);
  SelectObject(hdc, old);
  ReleaseDC(hwnd, hdc);
  *out = RECT{x, y, x + size.cx + 4, y + h};
  return true;
}

void Paint(HWND hwnd, HDC hdc) {
  auto* s = ControlState<CTreeState>(hwnd);
  if (!s) return;
  RECT rc;
  GetClientRect(hwnd, &rc);
  FillRect(hdc, &rc, ControlColour(hwnd, hdc, WM_CTLCOLOREDIT));
  HGDIOBJ old = SelectObject(hdc, FontOf(hwnd));
  const int h = RowHeight(hwnd, s);
  auto rows = Visible(s);
  size_t first = 0;
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].first == s->top) first = i;
  const bool atRoot = StyleOf(hwnd) & TVS_LINESATROOT;
  int cx = 0, cy = 0;
  const bool images = s->images && ImageList_GetIconSize(s->images, &cx, &cy);
  SetBkMode(hdc, TRANSPARENT);
  // Read after ControlColour, so a text colour which that call leaves in the DC is used for
  // unselected labels.
  const COLORREF normal = GetTextColor(hdc);
  int y = rc.top;
  // Goes on while a row starts inside the client area, so a row cut off at the bottom is still
  // drawn.
  for (size_t i = first; i < rows.size() && y < rc.bottom; ++i, y += h) {
    HTREEITEM item = rows[i].first;
    int x = rc.left + 2 + (rows[i].second + (atRoot ? 1 : 0)) * kIndent;
    // An announced child count is enough for a button, even before any kids are inserted. Root
    // items need TVS_LINESATROOT, since without it they have no indent to hold the button.
    if ((StyleOf(hwnd) & TVS_HASBUTTONS) && (!item->kids.empty() || item->children > 0) &&
        (atRoot || rows[i].second > 0)) {
      // A 9 by 9 box around the middle of the row: with x 40 it spans 26 to 35.
      RECT box{x - kIndent + 5, y + h / 2 - 4, x - kIndent + 14, y + h / 2 + 5};
      FrameRect(hdc, &box, GetSysColorBrush(COLOR_3DSHADOW));
      HGDIOBJ pen = SelectObject(hdc, GetStockObject(BLACK_PEN));
      MoveToEx(hdc, box.left + 2, y + h / 2, nullptr);
      LineTo(hdc, box.right - 2, y + h / 2);
      // The vertical stroke turns the minus into a plus for a closed item.
      if (!(item->state & TVIS_EXPANDED)) {
        MoveToEx(hdc, (box.left + box.right) / 2, box.top + 2, nullptr);
        LineTo(hdc, (box.left + box.right) / 2, box.bottom - 2);
      }
      SelectObject(hdc, pen);
    }
    if (images) {
      ImageList_Draw(s->images, item == s->selected ? item->selectedImage : item->image, hdc, x, y + (h - cy) / 2,
                     ILD_TRANSPARENT);
      x += cx + 3;
    }
    SIZE size{};
    GetTextExtentPoint32(hdc, item->text.c_str(), static_cast<int>(item->text.size()), &size);
    RECT label{x, y, x + size.cx + 4, y + h};
    // Without focus, the selection shows only with TVS_SHOWSELALWAYS, and then in the dialog face
    // colour with normal text.
    const bool showSel = item == s->selected && (s->focused || (StyleOf(hwnd) & TVS_SHOWSELALWAYS));
    if (showSel) {
      FillRect(hdc, &label, GetSysColorBrush(s->focused ? COLOR_HIGHLIGHT : COLOR_3DFACE));
      SetTextColor(hdc, s->focused ? GetSysColor(COLOR_HIGHLIGHTTEXT) : normal);
    } else {
      SetTextColor(hdc, normal);
    }
    RECT text = label;
    text.left += 2;
    DrawText(hdc, item->text.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (item == s->selected && s->focused) DrawFocusRect(hdc, &label);
  }
  SelectObject(hdc, old);
}

void Expand(HWND hwnd, CTreeState* s, HTREEITEM item, UINT how) {
  const UINT before = item->state;
  UINT after = before;
  // Tested first, because TVE_TOGGLE consists of the expand and collapse bits together and would
  // match either test below.
  if ((how & TVE_TOGGLE) == TVE_TOGGLE)
    after ^= TVIS_EXPANDED;
  else if (how & TVE_EXPAND)
    after |= TVIS_EXPANDED;
  else if (how & TVE_COLLAPSE)
    after &= ~TVIS_EXPANDED;
  // A request that changes nothing sends no notice.
  if (before == after) return;
  // The parent may refuse the change by answering the expanding notice with TRUE.
  if (Notify(hwnd, TVN_ITEMEXPANDING, nullptr, item, (after & TVIS_EXPANDED) ? TVE_EXPAND : TVE_COLLAPSE)) return;
  item->state = after;
  // A collapsed item's selected descendant gives the selection to it.
  if (!(item->state & TVIS_EXPANDED)) {
    // Keeps the selection on a visible row. The new state is stored beforehand, so the
    // TVIS_SELECTED bit that Select adds is not overwritten.
    for (HTREEITEM p = s->selected ? s->selected->parent : nullptr; p; p = p->parent)
      if (p == item) {
        Select(hwnd, s, item, TVC_UNKNOWN);
        break;
      }
    // If the top row was inside the closed branch, the view now starts at the closed item instead
    // of falling back to the first row.
    for (HTREEITEM p = s->top ? s->top->parent : nullptr; p; p = p->parent)
      if (p == item) s->top = item;
  }
  InvalidateRect(hwnd, nullptr, FALSE);
}

using STreeCall = SControlCall<CTreeState>;

// Only casts; handlers check the handle with Has before following it.
HTREEITEM Item(const STreeCall& c) { return reinterpret_cast<HTREEITEM>(c.lParam); }

LRESULT OnGetDlgCode(const STreeCall&) { return DLGC_WANTARROWS | DLGC_WANTCHARS; }

LRESULT OnFocus(const STreeCall& c) {
  if (c.s) c.s->focused = c.message == WM_SETFOCUS;
  // The selection's colours depend on the focus, so both gaining and losing it need a repaint.
  InvalidateRect(c.hwnd, nullptr, FALSE);
  return 0;
}

// Right opens a closed item with children, or steps into an open one; left closes an open item,
// or steps out to the parent.
void StepInOrOut(const STreeCall& c, HTREEITEM item) {
  if (!item) return;
  if (c.wParam == VK_RIGHT) {
    // Announced children do not count here: there is nothing to open or step into until real kids
    // exist.
    if (item->kids.empty()) return;
    if (!(item->state & TVIS_EXPANDED))
      Expand(c.hwnd, c.s, item, TVE_EXPAND);
    else
      Select(c.hwnd, c.s, item->kids.front(), TVC_BYKEYBOARD);
  } else if ((item->state & TVIS_EXPANDED) && !item->kids.empty()) {
    Expand(c.hwnd, c.s, item, TVE_COLLAPSE);
  } else if (item->parent) {
    Select(c.hwnd, c.s, item->parent, TVC_BYKEYBOARD);
  }
}

LRESULT OnKeyDown(const STreeCall& c) {
  CTreeState* s = c.s;
  if (!s) return 0;
  auto rows = Visible(s);
  if (rows.empty()) return 0;
  int at = 0;
  for (int i = 0; i < static_cast<int>(rows.size()); ++i)
    if (rows[i].first == s->selected) at = i;
  HTREEITEM item = s->selected;
  const int last = static_cast<int>(rows.size()) - 1;
  switch (c.wParam) {
    case VK_UP: at = std::max(0, at - 1); break;
    // With nothing selected, `at` is 0 as well, so Down has to pick the first row explicitly or it
    // would skip it.
    case VK_DOWN: at = item ? std::min(last, at + 1) : 0; break;
    case VK_HOME: at = 0; break;
    case VK_END: at = last; break;
    case VK_RIGHT:
    // These keys follow the tree's structure instead of row order, so they make their own
    // selection and return.
    case VK_LEFT: StepInOrOut(c, item); return 0;
    default: return 0;
  }
  Select(c.hwnd, s, rows[at].first, TVC_BYKEYBOARD);
  return 0;
}

LRESULT OnButtonDown(const STreeCall& c) {
  CTreeState* s = c.s;
  if (!s) return 0;
  SetFocus(c.hwnd);
  // Built after SetFocus, since the focus change can run other code before the click is handled.
  auto rows = Visible(s);
  size_t first = 0;
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].first == s->top) first = i;
  // Only the height of the click counts, and positions above the client area are treated as 0:
  // with 17 pixel rows, y 40 is the third row shown.
  const size_t i = first + static_cast<size_t>(std::max(0, GET_Y_LPARAM(c.lParam)) / RowHeight(c.hwnd, s));
  if (i < rows.size()) Select(c.hwnd, s, rows[i].first, TVC_BYMOUSE);
  return 0;
}

// Where in its sibling list a new item goes.
std::vector<HTREEITEM>::iterator InsertPosition(std::vector<HTREEITEM>& list, HTREEITEM after, const _TREEITEM* item) {
  if (after == TVI_FIRST) return list.begin();
  // Goes before the first sibling with a greater text, ignoring case, so equal texts keep their
  // order of insertion. The siblings should already be sorted.
  if (after == TVI_SORT)
    return std::find_if(list.begin(), list.end(),
                        [&](HTREEITEM o) { return strcasecmp(o->text.c_str(), item->text.c_str()) > 0; });
  // Any other value is a sibling to insert after. It is compared but not followed, so an unknown
  // handle just leads to the end of the list.
  if (after != TVI_LAST) {
    auto it = std::find(list.begin(), list.end(), after);
    if (it != list.end()) return it + 1;
  }
  return list.end();
}

LRESULT OnInsertItem(const STreeCall& c) {
  CTreeState* s = c.s;
  auto* is = reinterpret_cast<const TVINSERTSTRUCT*>(c.lParam);
  if (!s || !is) return 0;
  HTREEITEM parent = is->hParent == TVI_ROOT || !is->hParent ? nullptr : is->hParent;
  // Checked before the item is allocated, so there is nothing to free on failure.
  if (parent && !s->Has(parent)) return 0;
  auto* item = new _TREEITEM();
  const TVITEM& tv = is->item;
  // Only the fields named in the mask are read; the others keep their defaults. The text is
  // copied.
  if ((tv.mask & TVIF_TEXT) && tv.pszText) item->text = tv.pszText;
  if (tv.mask & TVIF_IMAGE) item->image = tv.iImage;
  if (tv.mask & TVIF_SELECTEDIMAGE) item->selectedImage = tv.iSelectedImage;
  if (tv.mask & TVIF_PARAM) item->lParam = tv.lParam;
  // A new item cannot arrive selected, because the flag has to agree with the tree's one selected
  // item.
  if (tv.mask & TVIF_STATE) item->state = (tv.state & tv.stateMask) & ~TVIS_SELECTED;
  if (tv.mask & TVIF_CHILDREN) item->children = tv.cChildren;
  item->parent = parent;
  auto& list = parent ? parent->kids : s->roots;
  // The position is an iterator into this list, so nothing may change the list between finding it
  // and inserting.
  list.insert(InsertPosition(list, is->hInsertAfter, item), item);
  s->live.insert(item);
  // There is a root by now: either this item or an ancestor of it.
  if (!s->top) s->top = s->roots.front();
  InvalidateRect(c.hwnd, nullptr, FALSE);
  return reinterpret_cast<LRESULT>(item);
}

LRESULT OnDeleteItem(const STreeCall& c) {
  CTreeState* s = c.s;
  HTREEITEM item = Item(c);
  if (!s) return FALSE;
  if (item == TVI_ROOT || !item) {
    // TVI_ROOT or null empties the tree. The copy is needed because Delete erases from the real
    // root list.
    for (HTREEITEM root : std::vector<HTREEITEM>(s->roots)) Delete(s, root);
  } else {
    if (!s->Has(item)) return FALSE;
    Delete(s, item);
  }
  // Delete clears the top when that item goes; the view then starts again at the first root.
  if (!s->top && !s->roots.empty()) s->top = s->roots.front();
  InvalidateRect(c.hwnd, nullptr, FALSE);
  return TRUE;
}

LRESULT OnExpand(const STreeCall& c) {
  if (!c.s || !c.s->Has(Item(c))) return FALSE;
  Expand(c.hwnd, c.s, Item(c), static_cast<UINT>(c.wParam));
  // Says that the handle was valid, even if the state was already right or the parent refused.
  return TRUE;
}

// Counts the hidden items too, not just the rows shown.
LRESULT OnGetCount(const STreeCall& c) { return c.s ? static_cast<LRESULT>(c.s->live.size()) : 0; }

LRESULT OnSetImageList(const STreeCall& c) {
  if (!c.s) return 0;
  HIMAGELIST old = c.s->images;
  c.s->images = reinterpret_cast<HIMAGELIST>(c.lParam);
  InvalidateRect(c.hwnd, nullptr, FALSE);
  // The previous list goes back to the caller, who remains responsible for destroying it.
  return reinterpret_cast<LRESULT>(old);
}

// The item next to a known item in the relation `code` names; null when there is none.
HTREEITEM Related(CTreeState* s, HTREEITEM item, UINT code) {
  switch (code) {
    case TVGN_NEXT:
    case TVGN_PREVIOUS: {
      auto& list = s->SiblingsOf(item);
      // A live item is always in its sibling list, so the search succeeds and stepping by one from
      // the result is valid.
      auto it = std::find(list.begin(), list.end(), item);
      if (code == TVGN_NEXT) return it + 1 == list.end() ? nullptr : *(it + 1);
      return it == list.begin() ? nullptr : *(it - 1);
    }
    case TVGN_PARENT: return item->parent;
    case TVGN_CHILD: return item->kids.empty() ? nullptr : item->kids.front();
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE: {
      // Neighbouring rows can belong to other levels: after an open item comes its first kid. A
      // hidden item has no row and gives null.
      auto rows = Visible(s);
      for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].first == item) {
          if (code == TVGN_NEXTVISIBLE) return i + 1 < rows.size() ? rows[i + 1].first : nullptr;
          return i > 0 ? rows[i - 1].first : nullptr;
        }
      return nullptr;
    }
    default: return nullptr;
  }
}

LRESULT OnGetNextItem(const STreeCall& c) {
  CTreeState* s = c.s;
  if (!s) return 0;
  HTREEITEM item = Item(c);
  const UINT code = static_cast<UINT>(c.wParam);
  HTREEITEM first = s->roots.empty() ? nullptr : s->roots.front();
  // These requests work without an item, so they are answered before the handle is checked.
  if (code == TVGN_ROOT) return reinterpret_cast<LRESULT>(first);
  if (code == TVGN_CARET) return reinterpret_cast<LRESULT>(s->selected);
  if (code == TVGN_CHILD && (!item || item == TVI_ROOT)) return reinterpret_cast<LRESULT>(first);
  if (!s->Has(item)) return 0;
  return reinterpret_cast<LRESULT>(Related(s, item, code));
}

LRESULT OnSelectItem(const STreeCall& c) {
  HTREEITEM item = Item(c);
  // Null is allowed and clears the selection; other handles must belong to this tree.
  if (!c.s || (c.wParam != TVGN_CARET) || (item && !c.s->Has(item))) return FALSE;
  Select(c.hwnd, c.s, item, TVC_UNKNOWN);
  return TRUE;
}

LRESULT OnGetItemRect(const STreeCall& c) {
  // lParam points at the item on the way in and receives the rectangle.
  if (!c.s || !c.lParam) return FALSE;
  HTREEITEM item = nullptr;
  // The handle shares memory with the result, so it is read before the rectangle is written.
  // Copying bytes avoids reading a pointer through RECT storage, which may not be aligned for one.
  std::memcpy(&item, reinterpret_cast<const void*>(c.lParam), sizeof item);
  if (!c.s->Has(item)) return FALSE;
  return ItemRect(c.hwnd, c.s, item, c.wParam != 0, reinterpret_cast<RECT*>(c.lParam)) ? TRUE : FALSE;
}

LRESULT OnEnsureVisible(const STreeCall& c) {
  if (!c.s || !c.s->Has(Item(c))) return FALSE;
  EnsureVisible(c.hwnd, c.s, Item(c));
  InvalidateRect(c.hwnd, nullptr, FALSE);
  return TRUE;
}

LRESULT OnGetItem(const STreeCall& c) {
  auto* tv = reinterpret_cast<TVITEM*>(c.lParam);
  if (!c.s || !tv || !c.s->Has(tv->hItem)) return FALSE;
  HTREEITEM item = tv->hItem;
  if ((tv->mask & TVIF_TEXT) && tv->pszText && tv->cchTextMax > 0) {
    // Cut to the buffer, never inside a UTF-8 sequence.
    size_t n = std::min(item->text.size(), static_cast<size_t>(tv->cchTextMax - 1));
    while (n > 0 && n < item->text.size() && (static_cast<unsigned char>(item->text[n]) & 0xC0) == 0x80) --n;
    // With a limit of 4 and two letters followed by a 2-byte character, n starts at 3, in the
    // middle of that character, and drops to 2, so only the letters are copied.
    memcpy(tv->pszText, item->text.data(), n);
    tv->pszText[n] = '\0';
  }
  if (tv->mask & TVIF_IMAGE) tv->iImage = item->image;
  if (tv->mask & TVIF_SELECTEDIMAGE) tv->iSelectedImage = item->selectedImage;
  if (tv->mask & TVIF_PARAM) tv->lParam = item->lParam;
  // An empty state mask asks for all the bits.
  if (tv->mask & TVIF_STATE) tv->state = item->state & (tv->stateMask ? tv->stateMask : ~0u);
  // Real kids take priority over the announced count and are reported as 1, whatever their number.
  if (tv->mask & TVIF_CHILDREN) tv->cChildren = item->kids.empty() ? item->children : 1;
  return TRUE;
}

LRESULT OnSetItem(const STreeCall& c) {
  auto* tv = reinterpret_cast<const TVITEM*>(c.lParam);
  if (!c.s || !tv || !c.s->Has(tv->hItem)) return FALSE;
  HTREEITEM item = tv->hItem;
  if ((tv->mask & TVIF_TEXT) && tv->pszText) item->text = tv->pszText;
  if (tv->mask & TVIF_IMAGE) item->image = tv->iImage;
  if (tv->mask & TVIF_SELECTEDIMAGE) item->selectedImage = tv->iSelectedImage;
  if (tv->mask & TVIF_PARAM) item->lParam = tv->lParam;
  if (tv->mask & TVIF_CHILDREN) item->children = tv->cChildren;
  if (tv->mask & TVIF_STATE) {
    // Replaces just the bits in the mask and leaves the selected bit to Select. Opening an item
    // this way sends no expanding notice.
    const UINT mask = tv->stateMask & ~TVIS_SELECTED;
    item->state = (item->state & ~mask) | (tv->state & mask);
  }
  InvalidateRect(c.hwnd, nullptr, FALSE);
  return TRUE;
}

// The tree view's messages and their handlers.
const SControlMessage<CTreeState> kMessages[] = {
    {WM_ERASEBKGND, SkipErase<CTreeState>},
    {WM_PAINT, PaintWhole<CTreeState, Paint>},
    {WM_GETDLGCODE, OnGetDlgCode},
    {WM_SETFOCUS, OnFocus},
    {WM_KILLFOCUS, OnFocus},
    {WM_KEYDOWN, OnKeyDown},
    {WM_LBUTTONDOWN, OnButtonDown},
    {TVM_INSERTITEM, OnInsertItem},
    {TVM_DELETEITEM, OnDeleteItem},
    {TVM_EXPAND, OnExpand},
    {TVM_GETCOUNT, OnGetCount},
    {TVM_SETIMAGELIST, OnSetImageList},
    {TVM_GETNEXTITEM, OnGetNextItem},
    {TVM_SELECTITEM, OnSelectItem},
    {TVM_GETITEMRECT, OnGetItemRect},
    {TVM_ENSUREVISIBLE, OnEnsureVisible},
    {TVM_GETITEM, OnGetItem},
    {TVM_SETITEM, OnSetItem},
};

}  // namespace

LRESULT TreeViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DispatchControlMessage(kMessages, hwnd, message, wParam, lParam);
}

}  // namespace host
