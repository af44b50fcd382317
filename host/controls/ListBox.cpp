// The list box: single, multiple and extended selection, item data, tab stops, owner drawing.

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/controls/ControlMessages.h"
#include "host/controls/Controls.h"
#include "host/gdi/Gdi.h"

namespace host {
namespace {

// Keeps the rows, selection and scroll position of a list box in one CListBoxState and answers the
// window's messages from it. ListBoxProc passes messages on with the kMessages table; handlers
// that change what is shown invalidate the window, and Paint later draws everything from the
// state. Single selection lives in `current`, while the multiple and extended styles use a flag on
// each item together with the caret and the anchor. Selection changes made by key or mouse are
// reported to the parent, those made by LB_ messages are not.
struct CItem {
  std::string text;
  // In a list without strings this holds the value passed in place of the text pointer; otherwise
  // it stays 0 until LB_SETITEMDATA.
  ULONG_PTR data = 0;
  // Meaningful in the multiple and extended styles; single selection is read from `current`
  // instead.
  bool selected = false;
};

struct CListBoxState {
  std::vector<CItem> items;
  // -1 means no selection. Indexes into items, so inserting and deleting rows must shift it.
  int current = -1;  // the single selection
  // Stays 0 in an empty list, so check the item count before indexing with it.
  int caret = 0;     // the item with the focus rectangle
  // Deleting rows does not move it, so it can lie past the end; SelectRange limits the range to
  // rows that exist.
  int anchor = 0;    // start of an extended selection
  // Index of the first row drawn; scrolling is by whole rows.
  int top = 0;
  int itemHeight = 0;  // 0: from the font
  // Measured from the left edge of the text. Empty means default stops, one entry repeats across
  // the row, several are used as listed.
  std::vector<int> tabStops;  // pixels
  bool focused = false;
  // While false, state still changes but Redraw does not invalidate; WM_SETREDRAW repaints when it
  // is turned on again.
  bool redraw = true;
};

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }
// True for both styles; code that treats them differently tests the single style bit afterwards.
bool IsMulti(HWND hwnd) { return StyleOf(hwnd) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL); }
// Decides whether a string argument is read as text or kept as a bare value: owner-drawn lists
// store text only with LBS_HASSTRINGS.
bool HasStrings(HWND hwnd) {
  const DWORD style = StyleOf(hwnd);
  return !(style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) || (style & LBS_HASSTRINGS);
}

HFONT FontOf(HWND hwnd) {
  HFONT f = reinterpret_cast<HFONT>(SendMessage(hwnd, WM_GETFONT, 0, 0));
  return f ? f : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// A height that was set wins; otherwise the font is measured on each call, so a font change needs
// no cache reset. The result is at least 1 because callers divide by it.
int ItemHeight(HWND hwnd, CListBoxState* s) {
  if (s->itemHeight > 0) return s->itemHeight;
  HDC hdc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(hdc, FontOf(hwnd));
  TEXTMETRIC tm{};
  GetTextMetrics(hdc, &tm);
  SelectObject(hdc, old);
  ReleaseDC(hwnd, hdc);
  return std::max<int>(1, tm.tmHeight);
}

// Counts whole rows and reports at least one: a 100 pixel client area with 16 pixel rows gives 6.
int VisibleRows(HWND hwnd, CListBoxState* s) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  return std::max(1, (rc.bottom - rc.top) / ItemHeight(hwnd, s));
}

// Invalidates without erasing, since Paint fills the background itself.
void Redraw(HWND hwnd, CListBoxState* s) {
  if (s->redraw) InvalidateRect(hwnd, nullptr, FALSE);
}

// Scrolls by the smallest amount that shows the row. With top 0 and 6 visible rows, index 8 gives
// top 3, so rows 3 to 8 are shown.
void EnsureVisible(HWND hwnd, CListBoxState* s, int index) {
  if (index < 0) return;
  const int rows = VisibleRows(hwnd, s);
  const int top = s->top;
  if (index < s->top) s->top = index;
  if (index >= s->top + rows) s->top = index - rows + 1;
  if (s->top != top) Redraw(hwnd, s);
}

void Notify(HWND hwnd, WORD code) {
  if (StyleOf(hwnd) & LBS_NOTIFY) NotifyParent(hwnd, code);
}

// Draws text with tab stops (left-aligned columns); the default stops are every 32 dialog units.
void DrawTabbed(HDC hdc, const std::string& text, RECT rc, const std::vector<int>& stops, bool useTabs) {
  if (!useTabs) {
    DrawText(hdc, text.c_str(), -1, &rc, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
    return;
  }
  // Each part between tabs is drawn at x and then measured, because the next stop must lie beyond
  // where the text ended.
  size_t start = 0;
  int x = rc.left;
  int column = 0;
  while (true) {
    const size_t tab = text.find('\t', start);
    const std::string part = text.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
    RECT cell{x, rc.top, rc.right, rc.bottom};
    DrawText(hdc, part.c_str(), -1, &cell, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
    if (tab == std::string::npos) break;
    SIZE size{};
    GetTextExtentPoint32(hdc, part.c_str(), static_cast<int>(part.size()), &size);
    const int reached = x + size.cx;
    int next;
    if (stops.empty()) {
      const int every = 48;  // 32 dialog units
      // Goes to the next multiple strictly past the text: text ending 50 pixels in continues at
      // 96, and so does text ending at exactly 48.
      next = rc.left + ((reached - rc.left) / every + 1) * every;
    } else if (stops.size() == 1) {
      // A single stop repeats as an interval; the lower limit of 1 keeps the division below valid.
      const int every = std::max(1, stops[0]);
      next = rc.left + ((reached - rc.left) / every + 1) * every;
    } else {
      // Used when no remaining stop lies beyond the text, leaving a gap of 4 pixels.
      next = reached + 4;
      // Starts at the current column so that earlier stops are passed over. With stops 40, 80 and
      // 120, a first part 50 pixels wide continues at 80.
      for (size_t i = static_cast<size_t>(column); i < stops.size(); ++i)
        if (rc.left + stops[i] > reached) {
          next = rc.left + stops[i];
          break;
        }
    }
    x = next;
    ++column;
    start = tab + 1;
  }
}

void Paint(HWND hwnd, HDC hdc) {
  auto* s = ControlState<CListBoxState>(hwnd);
  if (!s) return;
  RECT rc;
  GetClientRect(hwnd, &rc);
  HBRUSH back = ControlColour(hwnd, hdc, WM_CTLCOLORLISTBOX);
  if (back) FillRect(hdc, &rc, back);
  HGDIOBJ old = SelectObject(hdc, FontOf(hwnd));
  // Read after ControlColour, so a text colour which that call leaves in the DC is used for the
  // ordinary rows.
  const COLORREF textColour = GetTextColor(hdc);
  const int h = ItemHeight(hwnd, s);
  const DWORD style = StyleOf(hwnd);
  const bool ownerDraw = style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE);
  const bool enabled = IsWindowEnabled(hwnd);
  SetBkMode(hdc, TRANSPARENT);
  for (int i = s->top; i < static_cast<int>(s->items.size()); ++i) {
    RECT item{rc.left, rc.top + (i - s->top) * h, rc.right, rc.top + (i - s->top + 1) * h};
    // Stops at the first row wholly below the client area; a row cut off by the bottom edge is
    // still drawn.
    if (item.top >= rc.bottom) break;
    const bool selected = IsMulti(hwnd) ? s->items[i].selected : i == s->current;
    // In single selection the focus rectangle follows `current`, so none is drawn while nothing is
    // selected.
    const bool hasFocus = s->focused && i == (IsMulti(hwnd) ? s->caret : s->current);
    if (ownerDraw) {
      UINT state = 0;
      if (selected) state |= ODS_SELECTED;
      if (hasFocus) state |= ODS_FOCUS;
      if (!enabled) state |= ODS_DISABLED;
      // The parent draws the whole row, background included where it differs. The structure is on
      // the stack and lasts only for the SendMessage call.
      DRAWITEMSTRUCT dis{ODT_LISTBOX, static_cast<UINT>(GetDlgCtrlID(hwnd)), static_cast<UINT>(i), ODA_DRAWENTIRE,
                         state, hwnd, hdc, item, s->items[i].data};
      SendMessage(GetParent(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
      continue;
    }
    if (selected) {
      FillRect(hdc, &item, GetSysColorBrush(COLOR_HIGHLIGHT));
      SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
      // Set again for each row, because a selected row before it leaves the highlight text colour
      // in the DC.
      SetTextColor(hdc, enabled ? textColour : GetSysColor(COLOR_GRAYTEXT));
    }
    RECT textRect = item;
    // The inset also moves the origin from which tab stops are measured.
    textRect.left += 2;
    DrawTabbed(hdc, s->items[i].text, textRect, s->tabStops, style & LBS_USETABSTOPS);
    if (hasFocus) DrawFocusRect(hdc, &item);
  }
  SelectObject(hdc, old);
}

// Returns the new row's index or LB_ERR. An `at` of -1 appends; with sorting on, `at` is ignored
// in a list that has strings.
int Insert(HWND hwnd, CListBoxState* s, int at, const char* text, bool sort) {
  CItem item;
  if (HasStrings(hwnd))
    item.text = text ? text : "";
  else
    item.data = reinterpret_cast<ULONG_PTR>(text);
  int index = at;
  if (sort && HasStrings(hwnd)) {
    // Equal texts go after the existing ones: adding "pear" to "apple", "Pear" gives index 2. The
    // binary search relies on the rows already being in this order.
    index = static_cast<int>(std::upper_bound(s->items.begin(), s->items.end(), item,
                                              [](const CItem& a, const CItem& b) {
                                                return strcasecmp(a.text.c_str(), b.text.c_str()) < 0;
                                              }) -
                             s->items.begin());
  } else if (index < 0 || index > static_cast<int>(s->items.size())) {
    if (at != -1) return static_cast<int>(LB_ERR);
    index = static_cast<int>(s->items.size());
  }
  s->items.insert(s->items.begin() + index, item);
  // Keeps the same item selected: with `current` 2, an insert at 1 makes it 3. A `current` of -1
  // is below any index and stays.
  if (s->current >= index) ++s->current;
  Redraw(hwnd, s);
  return index;
}

// Searches from the row after `after`, wraps round and tries `after` itself last. Case is ignored,
// and without `exact` the text needs to match only the start of a row.
int Find(const CListBoxState* s, int after, const char* text, bool exact) {
  const int n = static_cast<int>(s->items.size());
  if (!text || n == 0) return static_cast<int>(LB_ERR);
  const size_t len = strlen(text);
  for (int k = 1; k <= n; ++k) {
    // With 4 rows and `after` 2 the order is 3, 0, 1, 2. An `after` outside the list counts as -1,
    // so the search starts at row 0.
    const int i = ((after < 0 || after >= n ? -1 : after) + k) % n;
    const std::string& t = s->items[i].text;
    if (exact ? strcasecmp(t.c_str(), text) == 0 : strncasecmp(t.c_str(), text, len) == 0) return i;
  }
  return static_cast<int>(LB_ERR);
}

// Moves selection, caret and anchor together, which keeps them equal in single selection. The
// index is clamped, and an empty list is left alone because there is no valid range to clamp to.
void SelectSingle(HWND hwnd, CListBoxState* s, int index, bool notify) {
  const int n = static_cast<int>(s->items.size());
  if (n == 0) return;
  index = std::clamp(index, 0, n - 1);
  const bool changed = index != s->current;
  s->current = s->caret = s->anchor = index;
  EnsureVisible(hwnd, s, index);
  Redraw(hwnd, s);
  // Sent last, so a parent that asks for the selection while handling the notice gets the new one.
  if (changed && notify) Notify(hwnd, LBN_SELCHANGE);
}

// Replaces the whole selection with the range, whose ends may come in either order: from 5 to 2
// selects rows 2 to 5. Repainting is left to the caller.
void SelectRange(CListBoxState* s, int from, int to) {
  for (auto& item : s->items) item.selected = false;
  if (from > to) std::swap(from, to);
  for (int i = std::max(0, from); i <= to && i < static_cast<int>(s->items.size()); ++i) s->items[i].selected = true;
}

int IndexAt(HWND hwnd, CListBoxState* s, int y) {
  const int i = s->top + y / ItemHeight(hwnd, s);
  // The sign test is needed because division rounds towards zero: y -5 would otherwise hit the top
  // row. With top 3 and 16 pixel rows, y 35 gives row 5.
  return y >= 0 && i < static_cast<int>(s->items.size()) ? i : -1;
}

using SCall = SControlCall<CListBoxState>;

// The cast turns a wParam of all ones into -1, which Insert takes as append and Find as search
// from the top.
int Index(const SCall& c) { return static_cast<int>(c.wParam); }
// wParam names an item of the list.
bool ItemIndexed(const SCall& c) { return c.s && Index(c) >= 0 && Index(c) < static_cast<int>(c.s->items.size()); }

LRESULT OnCreate(const SCall& c) {
  // The parent is asked once for the row height, with the font's height as the proposal. The
  // answer is stored as a set height, so a later font change no longer alters it unless the answer
  // was 0.
  if (c.s && (StyleOf(c.hwnd) & LBS_OWNERDRAWFIXED)) {
    MEASUREITEMSTRUCT mis{ODT_LISTBOX, static_cast<UINT>(GetDlgCtrlID(c.hwnd)),    0,
                          0,           static_cast<UINT>(ItemHeight(c.hwnd, c.s)), 0};
    SendMessage(GetParent(c.hwnd), WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
    c.s->itemHeight = static_cast<int>(mis.itemHeight);
  }
  return 0;
}

// Asks the dialog to leave arrow keys and characters to the list instead of using them for
// navigation.
LRESULT OnGetDlgCode(const SCall&) { return DLGC_WANTARROWS | DLGC_WANTCHARS; }

LRESULT OnSetRedraw(const SCall& c) {
  if (c.s) {
    c.s->redraw = c.wParam != 0;
    // Changes made while redrawing was off did not invalidate anything, so everything is repainted
    // now.
    if (c.s->redraw) InvalidateRect(c.hwnd, nullptr, TRUE);
  }
  return 0;
}

LRESULT OnFocus(const SCall& c) {
  if (!c.s) return 0;
  c.s->focused = c.message == WM_SETFOCUS;
  Redraw(c.hwnd, c.s);
  Notify(c.hwnd, c.message == WM_SETFOCUS ? LBN_SETFOCUS : LBN_KILLFOCUS);
  return 0;
}

LRESULT OnEnableOrFont(const SCall& c) {
  // Runs before the repaint is requested, so the default handling of the new font or enabled state
  // comes first.
  const LRESULT r = c.Default();
  InvalidateRect(c.hwnd, nullptr, FALSE);
  return r;
}

// The item a navigation key moves to from `from`, not yet clamped; false for any other key.
bool KeyTarget(const SCall& c, int from, int n, int* to) {
  switch (c.wParam) {
    case VK_UP: *to = from - 1; return true;
    // The caller raises a missing selection to row 0; without this case the first Down would skip
    // to row 1.
    case VK_DOWN: *to = c.s->current < 0 && !IsMulti(c.hwnd) ? 0 : from + 1; return true;
    // Paging moves one row less than a page, so one row stays in view: with 6 visible rows it
    // moves 5.
    case VK_PRIOR: *to = from - (VisibleRows(c.hwnd, c.s) - 1); return true;
    case VK_NEXT: *to = from + (VisibleRows(c.hwnd, c.s) - 1); return true;
    case VK_HOME: *to = 0; return true;
    case VK_END: *to = n - 1; return true;
    default: return false;
  }
}

LRESULT OnKeyDown(const SCall& c) {
  CListBoxState* s = c.s;
  if (!s) return 0;
  const HWND hwnd = c.hwnd;
  const DWORD style = StyleOf(hwnd);
  if (style & LBS_WANTKEYBOARDINPUT) {
    // The parent sees the key first, with the caret in the high word; an answer of -2 ends the
    // handling here.
    const LRESULT r =
        SendMessage(GetParent(hwnd), WM_VKEYTOITEM, MAKEWPARAM(c.wParam, s->caret), reinterpret_cast<LPARAM>(hwnd));
    if (r == -2) return 0;
  }
  // Counted after the parent was asked, since it may have changed the list meanwhile.
  const int n = static_cast<int>(s->items.size());
  if (n == 0 || (style & LBS_NOSEL)) return 0;
  if (c.wParam == VK_SPACE) {
    if (style & LBS_MULTIPLESEL) {
      s->items[s->caret].selected = !s->items[s->caret].selected;
      Redraw(hwnd, s);
      Notify(hwnd, LBN_SELCHANGE);
    }
    return 0;
  }
  const int from = IsMulti(hwnd) ? s->caret : std::max(0, s->current);
  int to = from;
  if (!KeyTarget(c, from, n, &to)) return 0;
  // KeyTarget may point outside the list: Page Up from row 2 with 6 visible rows gives -3, which
  // becomes 0.
  to = std::clamp(to, 0, n - 1);
  // In the multiple style, navigation moves only the caret; Space toggles the item, so no
  // selection notice is sent here.
  if (style & LBS_MULTIPLESEL) {
    s->caret = to;
    EnsureVisible(hwnd, s, to);
    Redraw(hwnd, s);
  } else if (style & LBS_EXTENDEDSEL) {
    // Without Shift the anchor follows and one row is selected. With Shift, anchor 2 and caret 4,
    // Down selects rows 2 to 5.
    if (!(GetKeyState(VK_SHIFT) & 0x8000)) s->anchor = to;
    SelectRange(s, s->anchor, to);
    s->caret = to;
    EnsureVisible(hwnd, s, to);
    Redraw(hwnd, s);
    Notify(hwnd, LBN_SELCHANGE);
  } else {
    SelectSingle(hwnd, s, to, true);
  }
  return 0;
}

LRESULT OnChar(const SCall& c) {
  if (!c.s || c.wParam < 0x20 || !HasStrings(c.hwnd)) return 0;
  const char prefix[2] = {static_cast<char>(c.wParam), 0};
  // The search begins after the current row, so typing the same letter again steps through the
  // matches and wraps round.
  const int i = Find(c.s, IsMulti(c.hwnd) ? c.s->caret : c.s->current, prefix, false);
  if (i >= 0 && !IsMulti(c.hwnd)) SelectSingle(c.hwnd, c.s, i, true);
  return 0;
}

LRESULT OnButtonDown(const SCall& c) {
  CListBoxState* s = c.s;
  const HWND hwnd = c.hwnd;
  if (!s) return 0;
  if (GetFocus() != hwnd) SetFocus(hwnd);
  // Worked out after SetFocus, whose focus notices let the parent run code before the click is
  // handled.
  const int i = IndexAt(hwnd, s, GET_Y_LPARAM(c.lParam));
  if (i < 0 || (StyleOf(hwnd) & LBS_NOSEL)) return 0;
  // The first click of the pair has already selected the row, so only the notice remains.
  if (c.message == WM_LBUTTONDBLCLK) {
    Notify(hwnd, LBN_DBLCLK);
    return 0;
  }
  if (StyleOf(hwnd) & LBS_MULTIPLESEL) {
    s->items[i].selected = !s->items[i].selected;
    s->caret = i;
    Redraw(hwnd, s);
    Notify(hwnd, LBN_SELCHANGE);
  } else if (StyleOf(hwnd) & LBS_EXTENDEDSEL) {
    // A plain click sets the anchor first, so the range below is that one row. Shift keeps the old
    // anchor; Ctrl toggles the clicked row and leaves the others alone.
    if (!(c.wParam & MK_SHIFT)) s->anchor = i;
    if (c.wParam & MK_CONTROL)
      s->items[i].selected = !s->items[i].selected;
    else
      SelectRange(s, s->anchor, i);
    s->caret = i;
    Redraw(hwnd, s);
    Notify(hwnd, LBN_SELCHANGE);
  } else {
    SelectSingle(hwnd, s, i, true);
  }
  return 0;
}

LRESULT OnAddString(const SCall& c) {
  return c.s ? Insert(c.hwnd, c.s, -1, reinterpret_cast<const char*>(c.lParam), StyleOf(c.hwnd) & LBS_SORT) : LB_ERR;
}

LRESULT OnInsertString(const SCall& c) {
  // An explicit position is not sorted, even with LBS_SORT.
  return c.s ? Insert(c.hwnd, c.s, Index(c), reinterpret_cast<const char*>(c.lParam), false) : LB_ERR;
}

LRESULT OnDeleteString(const SCall& c) {
  if (!ItemIndexed(c)) return LB_ERR;
  CListBoxState* s = c.s;
  const int i = Index(c);
  s->items.erase(s->items.begin() + i);
  // Deleting the selected row leaves no selection rather than choosing a neighbour; a later
  // selection moves up with its item.
  if (s->current == i)
    s->current = -1;
  else if (s->current > i)
    --s->current;
  const int n = static_cast<int>(s->items.size());
  // The inner max keeps the upper limit at 0 when the list becomes empty, since std::clamp needs
  // limits in order.
  s->caret = std::clamp(s->caret, 0, std::max(0, n - 1));
  s->top = std::clamp(s->top, 0, std::max(0, n - 1));
  Redraw(c.hwnd, s);
  return n;
}

LRESULT OnResetContent(const SCall& c) {
  CListBoxState* s = c.s;
  if (!s) return 0;
  s->items.clear();
  s->current = -1;
  s->caret = s->anchor = s->top = 0;
  Redraw(c.hwnd, s);
  return 0;
}

LRESULT OnGetCount(const SCall& c) { return c.s ? static_cast<LRESULT>(c.s->items.size()) : 0; }

LRESULT OnGetText(const SCall& c) {
  if (!ItemIndexed(c)) return LB_ERR;
  const CItem& item = c.s->items[Index(c)];
  // LB_GETTEXTLEN shares this handler and must not write through lParam.
  const bool copy = c.message == LB_GETTEXT && c.lParam;
  if (!HasStrings(c.hwnd)) {
    if (copy) *reinterpret_cast<ULONG_PTR*>(c.lParam) = item.data;
    return sizeof(ULONG_PTR);
  }
  // The message carries no buffer size: the caller must provide the text length plus one byte for
  // the terminator.
  if (copy) memcpy(reinterpret_cast<char*>(c.lParam), item.text.c_str(), item.text.size() + 1);
  return static_cast<LRESULT>(item.text.size());
}

LRESULT OnGetItemData(const SCall& c) {
  return ItemIndexed(c) ? static_cast<LRESULT>(c.s->items[Index(c)].data) : LB_ERR;
}

LRESULT OnSetItemData(const SCall& c) {
  if (!ItemIndexed(c)) return LB_ERR;
  c.s->items[Index(c)].data = static_cast<ULONG_PTR>(c.lParam);
  return TRUE;
}

LRESULT OnGetCurSel(const SCall& c) {
  if (!c.s) return LB_ERR;
  // In the multiple and extended styles this is the caret, whether or not that row is selected.
  if (IsMulti(c.hwnd)) return c.s->items.empty() ? LB_ERR : c.s->caret;
  return c.s->current;
}

LRESULT OnSetCurSel(const SCall& c) {
  if (!c.s || IsMulti(c.hwnd)) return LB_ERR;
  // An index outside the list, such as -1, clears the selection, so LB_ERR is also the answer to a
  // successful clearing.
  if (!ItemIndexed(c)) {
    c.s->current = -1;
    Redraw(c.hwnd, c.s);
    return LB_ERR;
  }
  SelectSingle(c.hwnd, c.s, Index(c), false);
  return Index(c);
}

LRESULT OnSelectString(const SCall& c) {
  if (!c.s || IsMulti(c.hwnd)) return LB_ERR;
  const int i = Find(c.s, Index(c), reinterpret_cast<const char*>(c.lParam), false);
  if (i >= 0) SelectSingle(c.hwnd, c.s, i, false);
  return i;
}

LRESULT OnFindString(const SCall& c) {
  return c.s ? Find(c.s, Index(c), reinterpret_cast<const char*>(c.lParam), c.message == LB_FINDSTRINGEXACT) : LB_ERR;
}

LRESULT OnSetSel(const SCall& c) {
  CListBoxState* s = c.s;
  if (!s || !IsMulti(c.hwnd)) return LB_ERR;
  // Here lParam is the row and wParam the on or off value; -1 addresses all rows. Caret and anchor
  // stay where they are.
  const int i = static_cast<int>(c.lParam);
  if (i == -1) {
    for (auto& item : s->items) item.selected = c.wParam != 0;
  } else if (i >= 0 && i < static_cast<int>(s->items.size())) {
    s->items[i].selected = c.wParam != 0;
  } else {
    return LB_ERR;
  }
  Redraw(c.hwnd, s);
  return 0;
}

LRESULT OnGetSel(const SCall& c) {
  if (!ItemIndexed(c)) return LB_ERR;
  return IsMulti(c.hwnd) ? c.s->items[Index(c)].selected : Index(c) == c.s->current;
}

LRESULT OnGetSelCount(const SCall& c) {
  if (!c.s || !IsMulti(c.hwnd)) return LB_ERR;
  return std::count_if(c.s->items.begin(), c.s->items.end(), [](const CItem& i) { return i.selected; });
}

LRESULT OnGetSelItems(const SCall& c) {
  if (!c.s || !IsMulti(c.hwnd)) return LB_ERR;
  auto* out = reinterpret_cast<int*>(c.lParam);
  int n = 0;
  // Writes ascending indexes and stops after wParam of them, the capacity of the caller's array.
  for (int i = 0; i < static_cast<int>(c.s->items.size()) && n < static_cast<int>(c.wParam); ++i)
    if (c.s->items[i].selected) {
      if (out) out[n] = i;
      ++n;
    }
  return n;
}

LRESULT OnSetTabStops(const SCall& c) {
  CListBoxState* s = c.s;
  if (!s) return FALSE;
  s->tabStops.clear();
  const auto* stops = reinterpret_cast<const int*>(c.lParam);
  // Tab stops come in quarters of the average character width of the list box's font.
  if (c.wParam != 0) {
    if (!stops) return FALSE;
    const int average = GetListBoxAverageCharacterWidth(c.hwnd);
    // With an average width of 6, a stop of 32 becomes 32 * 6 / 4 = 48 pixels. The conversion
    // happens now, so a later font change does not move the stops.
    for (WPARAM i = 0; i < c.wParam; ++i) s->tabStops.push_back(stops[i] * average / 4);
  }
  Redraw(c.hwnd, s);
  return TRUE;
}

LRESULT OnGetTopIndex(const SCall& c) { return c.s ? c.s->top : 0; }

LRESULT OnSetTopIndex(const SCall& c) {
  const int i = Index(c);
  // Index 0 is accepted even for an empty list.
  if (!c.s || i < 0 || (i >= static_cast<int>(c.s->items.size()) && i != 0)) return LB_ERR;
  c.s->top = i;
  Redraw(c.hwnd, c.s);
  return 0;
}

LRESULT OnSetCaretIndex(const SCall& c) {
  if (!ItemIndexed(c)) return LB_ERR;
  const int i = Index(c);
  // In single selection the caret and the selection are the same, so this selects the row, without
  // a notice.
  if (IsMulti(c.hwnd))
    c.s->caret = i;
  else
    SelectSingle(c.hwnd, c.s, i, false);
  EnsureVisible(c.hwnd, c.s, i);
  Redraw(c.hwnd, c.s);
  return 0;
}

LRESULT OnGetCaretIndex(const SCall& c) { return c.s ? (IsMulti(c.hwnd) ? c.s->caret : c.s->current) : LB_ERR; }

LRESULT OnGetItemHeight(const SCall& c) { return c.s ? ItemHeight(c.hwnd, c.s) : LB_ERR; }

LRESULT OnSetItemHeight(const SCall& c) {
  // Accepts 1 to 255 pixels; the height then applies to all rows and replaces the one from the
  // font.
  if (!c.s || LOWORD(c.lParam) == 0 || LOWORD(c.lParam) > 255) return LB_ERR;
  c.s->itemHeight = LOWORD(c.lParam);
  Redraw(c.hwnd, c.s);
  return 0;
}

LRESULT OnGetItemRect(const SCall& c) {
  const int i = Index(c);
  auto* r = reinterpret_cast<RECT*>(c.lParam);
  // Row 0 of an empty list still has a rectangle. Rows scrolled off the top get negative
  // positions: row 1 with top 3 and height 16 spans -32 to -16.
  if (!c.s || !r || i < 0 || i >= static_cast<int>(std::max<size_t>(1, c.s->items.size()))) return LB_ERR;
  RECT rc;
  GetClientRect(c.hwnd, &rc);
  const int h = ItemHeight(c.hwnd, c.s);
  *r = RECT{rc.left, (i - c.s->top) * h, rc.right, (i - c.s->top + 1) * h};
  return 1;
}

// The list box's messages and their handlers.
const SControlMessage<CListBoxState> kMessages[] = {
    {WM_CREATE, OnCreate},
    {WM_ERASEBKGND, SkipErase<CListBoxState>},
    {WM_PAINT, PaintWhole<CListBoxState, Paint>},
    {WM_PRINTCLIENT, PrintWhole<CListBoxState, Paint>},
    {WM_GETDLGCODE, OnGetDlgCode},
    {WM_SETREDRAW, OnSetRedraw},
    {WM_SETFOCUS, OnFocus},
    {WM_KILLFOCUS, OnFocus},
    {WM_ENABLE, OnEnableOrFont},
    {WM_SETFONT, OnEnableOrFont},
    {WM_KEYDOWN, OnKeyDown},
    {WM_CHAR, OnChar},
    {WM_LBUTTONDOWN, OnButtonDown},
    {WM_LBUTTONDBLCLK, OnButtonDown},
    {LB_ADDSTRING, OnAddString},
    {LB_INSERTSTRING, OnInsertString},
    {LB_DELETESTRING, OnDeleteString},
    {LB_RESETCONTENT, OnResetContent},
    {LB_GETCOUNT, OnGetCount},
    {LB_GETTEXT, OnGetText},
    {LB_GETTEXTLEN, OnGetText},
    {LB_GETITEMDATA, OnGetItemData},
    {LB_SETITEMDATA, OnSetItemData},
    {LB_GETCURSEL, OnGetCurSel},
    {LB_SETCURSEL, OnSetCurSel},
    {LB_SELECTSTRING, OnSelectString},
    {LB_FINDSTRING, OnFindString},
    {LB_FINDSTRINGEXACT, OnFindString},
    {LB_SETSEL, OnSetSel},
    {LB_GETSEL, OnGetSel},
    {LB_GETSELCOUNT, OnGetSelCount},
    {LB_GETSELITEMS, OnGetSelItems},
    {LB_SETTABSTOPS, OnSetTabStops},
    {LB_GETTOPINDEX, OnGetTopIndex},
    {LB_SETTOPINDEX, OnSetTopIndex},
    {LB_SETCARETINDEX, OnSetCaretIndex},
    {LB_GETCARETINDEX, OnGetCaretIndex},
    {LB_GETITEMHEIGHT, OnGetItemHeight},
    {LB_SETITEMHEIGHT, OnSetItemHeight},
    {LB_GETITEMRECT, OnGetItemRect},
};

}  // namespace

// A further message needs a handler and a row in kMessages, not a change here.
LRESULT ListBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DispatchControlMessage(kMessages, hwnd, message, wParam, lParam);
}

}  // namespace host

int GetListBoxAverageCharacterWidth(HWND listBox) {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  HDC hdc = GetDC(listBox);
  HGDIOBJ old = SelectObject(hdc, host::FontOf(listBox));
  SIZE size{};
  GetTextExtentPoint32(hdc, kLetters, 52, &size);
  SelectObject(hdc, old);
  ReleaseDC(listBox, hdc);
  // Dividing by 26 gives twice the average of the 52 letters, so adding 1 and halving rounds it: a
  // width of 338 gives 13, then 7.
  return (size.cx / 26 + 1) / 2;
}
