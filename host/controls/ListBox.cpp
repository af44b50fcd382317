// The list box: single, multiple and extended selection, item data, tab stops, owner drawing.

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/controls/Controls.h"
#include "host/gdi/Gdi.h"

namespace host {
namespace {

struct CItem {
  std::string text;
  ULONG_PTR data = 0;
  bool selected = false;
};

struct CListBoxState {
  std::vector<CItem> items;
  int current = -1;  // the single selection
  int caret = 0;     // the item with the focus rectangle
  int anchor = 0;    // start of an extended selection
  int top = 0;
  int itemHeight = 0;  // 0: from the font
  std::vector<int> tabStops;  // pixels
  bool focused = false;
  bool redraw = true;
};

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }
bool IsMulti(HWND hwnd) { return StyleOf(hwnd) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL); }
bool HasStrings(HWND hwnd) {
  const DWORD style = StyleOf(hwnd);
  return !(style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) || (style & LBS_HASSTRINGS);
}

HFONT FontOf(HWND hwnd) {
  HFONT f = reinterpret_cast<HFONT>(SendMessage(hwnd, WM_GETFONT, 0, 0));
  return f ? f : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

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

int VisibleRows(HWND hwnd, CListBoxState* s) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  return std::max(1, (rc.bottom - rc.top) / ItemHeight(hwnd, s));
}

void Redraw(HWND hwnd, CListBoxState* s) {
  if (s->redraw) InvalidateRect(hwnd, nullptr, FALSE);
}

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
      next = rc.left + ((reached - rc.left) / every + 1) * every;
    } else if (stops.size() == 1) {
      const int every = std::max(1, stops[0]);
      next = rc.left + ((reached - rc.left) / every + 1) * every;
    } else {
      next = reached + 4;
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
  const COLORREF textColour = GetTextColor(hdc);
  const int h = ItemHeight(hwnd, s);
  const DWORD style = StyleOf(hwnd);
  const bool ownerDraw = style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE);
  const bool enabled = IsWindowEnabled(hwnd);
  SetBkMode(hdc, TRANSPARENT);
  for (int i = s->top; i < static_cast<int>(s->items.size()); ++i) {
    RECT item{rc.left, rc.top + (i - s->top) * h, rc.right, rc.top + (i - s->top + 1) * h};
    if (item.top >= rc.bottom) break;
    const bool selected = IsMulti(hwnd) ? s->items[i].selected : i == s->current;
    const bool hasFocus = s->focused && i == (IsMulti(hwnd) ? s->caret : s->current);
    if (ownerDraw) {
      UINT state = 0;
      if (selected) state |= ODS_SELECTED;
      if (hasFocus) state |= ODS_FOCUS;
      if (!enabled) state |= ODS_DISABLED;
      DRAWITEMSTRUCT dis{ODT_LISTBOX, static_cast<UINT>(GetDlgCtrlID(hwnd)), static_cast<UINT>(i), ODA_DRAWENTIRE,
                         state, hwnd, hdc, item, s->items[i].data};
      SendMessage(GetParent(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
      continue;
    }
    if (selected) {
      FillRect(hdc, &item, GetSysColorBrush(COLOR_HIGHLIGHT));
      SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
      SetTextColor(hdc, enabled ? textColour : GetSysColor(COLOR_GRAYTEXT));
    }
    RECT textRect = item;
    textRect.left += 2;
    DrawTabbed(hdc, s->items[i].text, textRect, s->tabStops, style & LBS_USETABSTOPS);
    if (hasFocus) DrawFocusRect(hdc, &item);
  }
  SelectObject(hdc, old);
}

int Insert(HWND hwnd, CListBoxState* s, int at, const char* text, bool sort) {
  CItem item;
  if (HasStrings(hwnd))
    item.text = text ? text : "";
  else
    item.data = reinterpret_cast<ULONG_PTR>(text);
  int index = at;
  if (sort && HasStrings(hwnd)) {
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
  if (s->current >= index) ++s->current;
  Redraw(hwnd, s);
  return index;
}

int Find(const CListBoxState* s, int after, const char* text, bool exact) {
  const int n = static_cast<int>(s->items.size());
  if (!text || n == 0) return static_cast<int>(LB_ERR);
  const size_t len = strlen(text);
  for (int k = 1; k <= n; ++k) {
    const int i = ((after < 0 || after >= n ? -1 : after) + k) % n;
    const std::string& t = s->items[i].text;
    if (exact ? strcasecmp(t.c_str(), text) == 0 : strncasecmp(t.c_str(), text, len) == 0) return i;
  }
  return static_cast<int>(LB_ERR);
}

void SelectSingle(HWND hwnd, CListBoxState* s, int index, bool notify) {
  const int n = static_cast<int>(s->items.size());
  if (n == 0) return;
  index = std::clamp(index, 0, n - 1);
  const bool changed = index != s->current;
  s->current = s->caret = s->anchor = index;
  EnsureVisible(hwnd, s, index);
  Redraw(hwnd, s);
  if (changed && notify) Notify(hwnd, LBN_SELCHANGE);
}

void SelectRange(CListBoxState* s, int from, int to) {
  for (auto& item : s->items) item.selected = false;
  if (from > to) std::swap(from, to);
  for (int i = std::max(0, from); i <= to && i < static_cast<int>(s->items.size()); ++i) s->items[i].selected = true;
}

int IndexAt(HWND hwnd, CListBoxState* s, int y) {
  const int i = s->top + y / ItemHeight(hwnd, s);
  return y >= 0 && i < static_cast<int>(s->items.size()) ? i : -1;
}

}  // namespace

LRESULT ListBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* s = ControlState<CListBoxState>(hwnd);
  switch (message) {
    case WM_NCCREATE:
      SetWindowLongPtr(hwnd, 0, reinterpret_cast<LONG_PTR>(new CListBoxState()));
      break;
    case WM_NCDESTROY:
      delete s;
      SetWindowLongPtr(hwnd, 0, 0);
      break;
    case WM_CREATE:
      if (s && (StyleOf(hwnd) & LBS_OWNERDRAWFIXED)) {
        MEASUREITEMSTRUCT mis{ODT_LISTBOX, static_cast<UINT>(GetDlgCtrlID(hwnd)), 0, 0,
                              static_cast<UINT>(ItemHeight(hwnd, s)), 0};
        SendMessage(GetParent(hwnd), WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
        s->itemHeight = static_cast<int>(mis.itemHeight);
      }
      return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hwnd, &ps);
      if (hdc) Paint(hwnd, hdc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_PRINTCLIENT: Paint(hwnd, reinterpret_cast<HDC>(wParam)); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETREDRAW:
      if (s) {
        s->redraw = wParam != 0;
        if (s->redraw) InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      if (!s) return 0;
      s->focused = message == WM_SETFOCUS;
      Redraw(hwnd, s);
      Notify(hwnd, message == WM_SETFOCUS ? LBN_SETFOCUS : LBN_KILLFOCUS);
      return 0;
    case WM_ENABLE:
    case WM_SETFONT: {
      LRESULT r = DefWindowProc(hwnd, message, wParam, lParam);
      InvalidateRect(hwnd, nullptr, FALSE);
      return r;
    }
    case WM_KEYDOWN: {
      if (!s) return 0;
      const DWORD style = StyleOf(hwnd);
      if (style & LBS_WANTKEYBOARDINPUT) {
        const LRESULT r = SendMessage(GetParent(hwnd), WM_VKEYTOITEM, MAKEWPARAM(wParam, s->caret),
                                      reinterpret_cast<LPARAM>(hwnd));
        if (r == -2) return 0;
      }
      const int n = static_cast<int>(s->items.size());
      if (n == 0 || (style & LBS_NOSEL)) return 0;
      const int from = IsMulti(hwnd) ? s->caret : std::max(0, s->current);
      int to = from;
      switch (wParam) {
        case VK_UP: to = from - 1; break;
        case VK_DOWN: to = s->current < 0 && !IsMulti(hwnd) ? 0 : from + 1; break;
        case VK_PRIOR: to = from - (VisibleRows(hwnd, s) - 1); break;
        case VK_NEXT: to = from + (VisibleRows(hwnd, s) - 1); break;
        case VK_HOME: to = 0; break;
        case VK_END: to = n - 1; break;
        case VK_SPACE:
          if (style & LBS_MULTIPLESEL) {
            s->items[s->caret].selected = !s->items[s->caret].selected;
            Redraw(hwnd, s);
            Notify(hwnd, LBN_SELCHANGE);
          }
          return 0;
        default: return 0;
      }
      to = std::clamp(to, 0, n - 1);
      if (style & LBS_MULTIPLESEL) {
        s->caret = to;
        EnsureVisible(hwnd, s, to);
        Redraw(hwnd, s);
      } else if (style & LBS_EXTENDEDSEL) {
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
    case WM_CHAR: {
      if (!s || wParam < 0x20 || !HasStrings(hwnd)) return 0;
      const char prefix[2] = {static_cast<char>(wParam), 0};
      const int i = Find(s, IsMulti(hwnd) ? s->caret : s->current, prefix, false);
      if (i >= 0 && !IsMulti(hwnd)) SelectSingle(hwnd, s, i, true);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (!s) return 0;
      if (GetFocus() != hwnd) SetFocus(hwnd);
      const int i = IndexAt(hwnd, s, GET_Y_LPARAM(lParam));
      if (i < 0 || (StyleOf(hwnd) & LBS_NOSEL)) return 0;
      if (message == WM_LBUTTONDBLCLK) {
        Notify(hwnd, LBN_DBLCLK);
        return 0;
      }
      if (StyleOf(hwnd) & LBS_MULTIPLESEL) {
        s->items[i].selected = !s->items[i].selected;
        s->caret = i;
        Redraw(hwnd, s);
        Notify(hwnd, LBN_SELCHANGE);
      } else if (StyleOf(hwnd) & LBS_EXTENDEDSEL) {
        if (!(wParam & MK_SHIFT)) s->anchor = i;
        if (wParam & MK_CONTROL)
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
    case LB_ADDSTRING:
      return s ? Insert(hwnd, s, -1, reinterpret_cast<const char*>(lParam), StyleOf(hwnd) & LBS_SORT) : LB_ERR;
    case LB_INSERTSTRING:
      return s ? Insert(hwnd, s, static_cast<int>(wParam), reinterpret_cast<const char*>(lParam), false) : LB_ERR;
    case LB_DELETESTRING: {
      const int i = static_cast<int>(wParam);
      if (!s || i < 0 || i >= static_cast<int>(s->items.size())) return LB_ERR;
      s->items.erase(s->items.begin() + i);
      if (s->current == i)
        s->current = -1;
      else if (s->current > i)
        --s->current;
      const int n = static_cast<int>(s->items.size());
      s->caret = std::clamp(s->caret, 0, std::max(0, n - 1));
      s->top = std::clamp(s->top, 0, std::max(0, n - 1));
      Redraw(hwnd, s);
      return n;
    }
    case LB_RESETCONTENT:
      if (!s) return 0;
      s->items.clear();
      s->current = -1;
      s->caret = s->anchor = s->top = 0;
      Redraw(hwnd, s);
      return 0;
    case LB_GETCOUNT: return s ? static_cast<LRESULT>(s->items.size()) : 0;
    case LB_GETTEXT:
    case LB_GETTEXTLEN: {
      const int i = static_cast<int>(wParam);
      if (!s || i < 0 || i >= static_cast<int>(s->items.size())) return LB_ERR;
      if (!HasStrings(hwnd)) {
        if (message == LB_GETTEXT && lParam) *reinterpret_cast<ULONG_PTR*>(lParam) = s->items[i].data;
        return sizeof(ULONG_PTR);
      }
      const std::string& t = s->items[i].text;
      if (message == LB_GETTEXT && lParam) memcpy(reinterpret_cast<char*>(lParam), t.c_str(), t.size() + 1);
      return static_cast<LRESULT>(t.size());
    }
    case LB_GETITEMDATA: {
      const int i = static_cast<int>(wParam);
      if (!s || i < 0 || i >= static_cast<int>(s->items.size())) return LB_ERR;
      return static_cast<LRESULT>(s->items[i].data);
    }
    case LB_SETITEMDATA: {
      const int i = static_cast<int>(wParam);
      if (!s || i < 0 || i >= static_cast<int>(s->items.size())) return LB_ERR;
      s->items[i].data = static_cast<ULONG_PTR>(lParam);
      return TRUE;
    }
    case LB_GETCURSEL:
      if (!s) return LB_ERR;
      if (IsMulti(hwnd)) return s->items.empty() ? LB_ERR : s->caret;
      return s->current;
    case LB_SETCURSEL: {
      if (!s || IsMulti(hwnd)) return LB_ERR;
      const int i = static_cast<int>(wParam);
      if (i < 0 || i >= static_cast<int>(s->items.size())) {
        s->current = -1;
        Redraw(hwnd, s);
        return LB_ERR;
      }
      SelectSingle(hwnd, s, i, false);
      return i;
    }
    case LB_SELECTSTRING: {
      if (!s || IsMulti(hwnd)) return LB_ERR;
      const int i = Find(s, static_cast<int>(wParam), reinterpret_cast<const char*>(lParam), false);
      if (i >= 0) SelectSingle(hwnd, s, i, false);
      return i;
    }
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
      return s ? Find(s, static_cast<int>(wParam), reinterpret_cast<const char*>(lParam),
                      message == LB_FINDSTRINGEXACT)
               : LB_ERR;
    case LB_SETSEL: {
      if (!s || !IsMulti(hwnd)) return LB_ERR;
      const int i = static_cast<int>(lParam);
      if (i == -1) {
        for (auto& item : s->items) item.selected = wParam != 0;
      } else if (i >= 0 && i < static_cast<int>(s->items.size())) {
        s->items[i].selected = wParam != 0;
      } else {
        return LB_ERR;
      }
      Redraw(hwnd, s);
      return 0;
    }
    case LB_GETSEL: {
      const int i = static_cast<int>(wParam);
      if (!s || i < 0 || i >= static_cast<int>(s->items.size())) return LB_ERR;
      return IsMulti(hwnd) ? s->items[i].selected : i == s->current;
    }
    case LB_GETSELCOUNT: {
      if (!s || !IsMulti(hwnd)) return LB_ERR;
      return std::count_if(s->items.begin(), s->items.end(), [](const CItem& i) { return i.selected; });
    }
    case LB_GETSELITEMS: {
      if (!s || !IsMulti(hwnd)) return LB_ERR;
      auto* out = reinterpret_cast<int*>(lParam);
      int n = 0;
      for (int i = 0; i < static_cast<int>(s->items.size()) && n < static_cast<int>(wParam); ++i)
        if (s->items[i].selected) {
          if (out) out[n] = i;
          ++n;
        }
      return n;
    }
    case LB_SETTABSTOPS: {
      if (!s) return FALSE;
      s->tabStops.clear();
      const auto* stops = reinterpret_cast<const int*>(lParam);
      // Tab stops come in quarters of the average character width of the list box's font.
      if (wParam == 0)
        ;
      else if (!stops)
        return FALSE;
      else {
        const int average = GetListBoxAverageCharacterWidth(hwnd);
        for (WPARAM i = 0; i < wParam; ++i) s->tabStops.push_back(stops[i] * average / 4);
      }
      Redraw(hwnd, s);
      return TRUE;
    }
    case LB_GETTOPINDEX: return s ? s->top : 0;
    case LB_SETTOPINDEX: {
      const int i = static_cast<int>(wParam);
      if (!s || i < 0 || (i >= static_cast<int>(s->items.size()) && i != 0)) return LB_ERR;
      s->top = i;
      Redraw(hwnd, s);
      return 0;
    }
    case LB_SETCARETINDEX: {
      const int i = static_cast<int>(wParam);
      if (!s || i < 0 || i >= static_cast<int>(s->items.size())) return LB_ERR;
      if (IsMulti(hwnd))
        s->caret = i;
      else
        SelectSingle(hwnd, s, i, false);
      EnsureVisible(hwnd, s, i);
      Redraw(hwnd, s);
      return 0;
    }
    case LB_GETCARETINDEX: return s ? (IsMulti(hwnd) ? s->caret : s->current) : LB_ERR;
    case LB_GETITEMHEIGHT: return s ? ItemHeight(hwnd, s) : LB_ERR;
    case LB_SETITEMHEIGHT:
      if (!s || LOWORD(lParam) == 0 || LOWORD(lParam) > 255) return LB_ERR;
      s->itemHeight = LOWORD(lParam);
      Redraw(hwnd, s);
      return 0;
    case LB_GETITEMRECT: {
      const int i = static_cast<int>(wParam);
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!s || !r || i < 0 || i >= static_cast<int>(std::max<size_t>(1, s->items.size()))) return LB_ERR;
      RECT rc;
      GetClientRect(hwnd, &rc);
      const int h = ItemHeight(hwnd, s);
      *r = RECT{rc.left, (i - s->top) * h, rc.right, (i - s->top + 1) * h};
      return 1;
    }
    default: break;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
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
  return (size.cx / 26 + 1) / 2;
}
