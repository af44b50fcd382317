#include "host/controls/Controls.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>

#include "host/gdi/Gdi.h"
#include "host/resources/ResourceModule.h"

namespace host {

void NotifyParent(HWND control, WORD code) {
  HWND parent = GetParent(control);
  if (parent)
    SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code), reinterpret_cast<LPARAM>(control));
}

void RegisterControlClass(const char* name, WNDPROC proc, UINT style, HBRUSH background) {
  WNDCLASS wc{};
  wc.style = style | CS_GLOBALCLASS | CS_PARENTDC;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = sizeof(void*);
  wc.hbrBackground = background;
  wc.lpszClassName = name;
  RegisterClass(&wc);
}

HBRUSH ControlColour(HWND control, HDC hdc, UINT ctlColorMessage) {
  HWND parent = GetParent(control);
  LRESULT r = parent ? SendMessage(parent, ctlColorMessage, reinterpret_cast<WPARAM>(hdc),
                                   reinterpret_cast<LPARAM>(control))
                     : 0;
  if (!r) r = DefWindowProc(control, ctlColorMessage, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(control));
  return reinterpret_cast<HBRUSH>(r);
}

namespace {

HFONT FontOf(HWND hwnd) {
  HFONT f = reinterpret_cast<HFONT>(SendMessage(hwnd, WM_GETFONT, 0, 0));
  return f ? f : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

std::string TextOf(HWND hwnd) {
  std::string text(static_cast<size_t>(GetWindowTextLength(hwnd)) + 1, '\0');
  text.resize(static_cast<size_t>(GetWindowText(hwnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }

void DrawBitmapAt(HDC hdc, HBITMAP bitmap, int x, int y) {
  BITMAP bm{};
  if (!bitmap || !GetObject(bitmap, sizeof bm, &bm)) return;
  HDC mem = CreateCompatibleDC(hdc);
  HGDIOBJ old = SelectObject(mem, bitmap);
  BitBlt(hdc, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
}

SIZE BitmapSize(HBITMAP bitmap) {
  BITMAP bm{};
  if (!bitmap || !GetObject(bitmap, sizeof bm, &bm)) return SIZE{0, 0};
  return SIZE{bm.bmWidth, bm.bmHeight};
}

// State records live from WM_NCCREATE to WM_NCDESTROY.
template <typename T>
T* Attach(HWND hwnd) {
  T* s = new T();
  SetWindowLongPtr(hwnd, 0, reinterpret_cast<LONG_PTR>(s));
  return s;
}
template <typename T>
void Detach(HWND hwnd) {
  delete ControlState<T>(hwnd);
  SetWindowLongPtr(hwnd, 0, 0);
}

// --- static ------------------------------------------------------------------------------------

struct CStaticState {
  HANDLE image = nullptr;
  HANDLE loaded = nullptr;  // the bitmap its template named, which the control owns
};

// A bitmap static whose text is "#<id>" shows that bitmap of the module that created it, as a
// dialog template names the picture of a bitmap control.
void LoadTemplateBitmap(HWND hwnd, const CREATESTRUCT* cs) {
  auto* s = ControlState<CStaticState>(hwnd);
  if (!s || !cs || !cs->lpszName || cs->lpszName[0] != '#' || (cs->style & SS_TYPEMASK) != SS_BITMAP) return;
  char* end = nullptr;
  const unsigned long id = std::strtoul(cs->lpszName + 1, &end, 10);
  if (end == cs->lpszName + 1 || *end != '\0' || id == 0 || id > 0xFFFF) return;
  s->image = s->loaded = LoadBitmap(cs->hInstance, MAKEINTRESOURCE(id));
}

void PaintStatic(HWND hwnd, HDC hdc) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  const DWORD style = StyleOf(hwnd);
  const DWORD type = style & SS_TYPEMASK;
  if (type == SS_OWNERDRAW) {
    DRAWITEMSTRUCT dis{ODT_STATIC, static_cast<UINT>(GetDlgCtrlID(hwnd)), 0, ODA_DRAWENTIRE,
                       IsWindowEnabled(hwnd) ? 0u : ODS_DISABLED, hwnd, hdc, rc, 0};
    SendMessage(GetParent(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    return;
  }
  HBRUSH back = ControlColour(hwnd, hdc, WM_CTLCOLORSTATIC);
  switch (type) {
    case SS_BLACKRECT: FillRect(hdc, &rc, GetSysColorBrush(COLOR_WINDOWFRAME)); return;
    case SS_GRAYRECT: FillRect(hdc, &rc, GetSysColorBrush(COLOR_3DSHADOW)); return;
    case SS_WHITERECT: FillRect(hdc, &rc, GetSysColorBrush(COLOR_WINDOW)); return;
    case SS_BLACKFRAME: FrameRect(hdc, &rc, GetSysColorBrush(COLOR_WINDOWFRAME)); return;
    case SS_GRAYFRAME: FrameRect(hdc, &rc, GetSysColorBrush(COLOR_3DSHADOW)); return;
    case SS_WHITEFRAME: FrameRect(hdc, &rc, GetSysColorBrush(COLOR_WINDOW)); return;
    case SS_ETCHEDHORZ: DrawEdge(hdc, &rc, EDGE_ETCHED, BF_TOP); return;
    case SS_ETCHEDVERT: DrawEdge(hdc, &rc, EDGE_ETCHED, BF_LEFT); return;
    case SS_ETCHEDFRAME: DrawEdge(hdc, &rc, EDGE_ETCHED, BF_RECT); return;
    default: break;
  }
  if (back) FillRect(hdc, &rc, back);
  if (style & SS_SUNKEN) DrawEdge(hdc, &rc, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  if (type == SS_BITMAP || type == SS_ICON) {
    auto* s = ControlState<CStaticState>(hwnd);
    HBITMAP bitmap = s ? static_cast<HBITMAP>(s->image) : nullptr;
    SIZE size = BitmapSize(bitmap);
    int x = rc.left, y = rc.top;
    if (style & SS_CENTERIMAGE) {
      x = (rc.left + rc.right - size.cx) / 2;
      y = (rc.top + rc.bottom - size.cy) / 2;
    }
    if (type == SS_BITMAP) DrawBitmapAt(hdc, bitmap, x, y);
    return;
  }
  UINT format = DT_EXPANDTABS;
  switch (type) {
    case SS_CENTER: format |= DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: format |= DT_RIGHT | DT_WORDBREAK; break;
    case SS_SIMPLE:
    case SS_LEFTNOWORDWRAP: format |= DT_SINGLELINE; break;
    default: format |= DT_WORDBREAK; break;
  }
  if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
  if (style & SS_CENTERIMAGE) format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
  if (style & SS_ENDELLIPSIS) format |= DT_END_ELLIPSIS;
  HGDIOBJ oldFont = SelectObject(hdc, FontOf(hwnd));
  SetBkMode(hdc, TRANSPARENT);
  if (!IsWindowEnabled(hwnd)) SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
  const std::string text = TextOf(hwnd);
  DrawText(hdc, text.c_str(), -1, &rc, format);
  SelectObject(hdc, oldFont);
}

}  // namespace

LRESULT StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE: Attach<CStaticState>(hwnd); break;
    case WM_CREATE: LoadTemplateBitmap(hwnd, reinterpret_cast<const CREATESTRUCT*>(lParam)); break;
    case WM_NCDESTROY:
      if (auto* s = ControlState<CStaticState>(hwnd); s && s->loaded) DeleteObject(s->loaded);
      Detach<CStaticState>(hwnd);
      break;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hwnd, &ps);
      if (hdc) PaintStatic(hwnd, hdc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_PRINTCLIENT: PaintStatic(hwnd, reinterpret_cast<HDC>(wParam)); return 0;
    case WM_SETTEXT:
    case WM_ENABLE: {
      LRESULT r = DefWindowProc(hwnd, message, wParam, lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return r;
    }
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_NCHITTEST: return (StyleOf(hwnd) & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_LBUTTONDOWN:
      if (StyleOf(hwnd) & SS_NOTIFY) NotifyParent(hwnd, STN_CLICKED);
      return 0;
    case STM_SETIMAGE:
    case STM_SETICON: {
      auto* s = ControlState<CStaticState>(hwnd);
      if (!s) return 0;
      HANDLE old = s->image;
      s->image = reinterpret_cast<HANDLE>(message == STM_SETICON ? wParam : lParam);
      // The template's bitmap is the control's own: it goes when replaced, and no caller gets it.
      if (s->loaded && s->loaded != s->image) {
        if (old == s->loaded) old = nullptr;
        DeleteObject(s->loaded);
        s->loaded = nullptr;
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETIMAGE:
    case STM_GETICON: {
      auto* s = ControlState<CStaticState>(hwnd);
      return s ? reinterpret_cast<LRESULT>(s->image) : 0;
    }
    default: break;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// --- button ------------------------------------------------------------------------------------------

namespace {

struct CButtonState {
  WPARAM check = BST_UNCHECKED;
  bool pushed = false;
  bool focused = false;
  bool tracking = false;  // the mouse button went down on it
  HANDLE image = nullptr;
};

DWORD ButtonType(HWND hwnd) { return StyleOf(hwnd) & BS_TYPEMASK; }

void PaintButton(HWND hwnd, HDC hdc) {
  auto* s = ControlState<CButtonState>(hwnd);
  if (!s) return;
  RECT rc;
  GetClientRect(hwnd, &rc);
  const DWORD style = StyleOf(hwnd);
  const DWORD type = style & BS_TYPEMASK;
  const bool enabled = IsWindowEnabled(hwnd);
  if (type == BS_OWNERDRAW) {
    UINT state = 0;
    if (s->pushed) state |= ODS_SELECTED;
    if (s->focused) state |= ODS_FOCUS;
    if (!enabled) state |= ODS_DISABLED;
    DRAWITEMSTRUCT dis{ODT_BUTTON, static_cast<UINT>(GetDlgCtrlID(hwnd)), 0, ODA_DRAWENTIRE, state, hwnd, hdc, rc, 0};
    SendMessage(GetParent(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    return;
  }
  HBRUSH back = ControlColour(hwnd, hdc, type == BS_GROUPBOX ? WM_CTLCOLORSTATIC : WM_CTLCOLORBTN);
  HGDIOBJ oldFont = SelectObject(hdc, FontOf(hwnd));
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  const std::string text = TextOf(hwnd);
  if (type == BS_GROUPBOX) {
    if (back) FillRect(hdc, &rc, back);
    TEXTMETRIC tm{};
    GetTextMetrics(hdc, &tm);
    RECT frame = rc;
    frame.top += tm.tmHeight / 2;
    DrawEdge(hdc, &frame, EDGE_ETCHED, BF_RECT);
    if (!text.empty()) {
      SIZE size{};
      GetTextExtentPoint32(hdc, text.c_str(), static_cast<int>(text.size()), &size);
      RECT label{rc.left + 8, rc.top, rc.left + 8 + size.cx + 4, rc.top + tm.tmHeight};
      if (back) FillRect(hdc, &label, back);
      label.left += 2;
      DrawText(hdc, text.c_str(), -1, &label, DT_SINGLELINE | DT_LEFT | DT_TOP);
    }
  } else if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE ||
             type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) {
    if (back) FillRect(hdc, &rc, back);
    const int box = 13;
    const bool leftText = style & BS_LEFTTEXT;
    RECT mark{leftText ? rc.right - box : rc.left, (rc.top + rc.bottom - box) / 2, 0, 0};
    mark.right = mark.left + box;
    mark.bottom = mark.top + box;
    const bool radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
    HBRUSH fill = GetSysColorBrush(s->pushed || !enabled ? COLOR_3DFACE : COLOR_WINDOW);
    if (radio) {
      HGDIOBJ oldBrush = SelectObject(hdc, fill);
      HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(BLACK_PEN));
      Ellipse(hdc, mark.left, mark.top, mark.right, mark.bottom);
      if (s->check) {
        SelectObject(hdc, GetStockObject(BLACK_BRUSH));
        Ellipse(hdc, mark.left + 4, mark.top + 4, mark.right - 4, mark.bottom - 4);
      }
      SelectObject(hdc, oldPen);
      SelectObject(hdc, oldBrush);
    } else {
      RECT inner = mark;
      DrawEdge(hdc, &inner, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
      FillRect(hdc, &inner, s->check == BST_INDETERMINATE ? GetSysColorBrush(COLOR_3DFACE) : fill);
      if (s->check) {
        HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(BLACK_PEN));
        for (int d = 0; d < 3; ++d) {
          MoveToEx(hdc, inner.left + 2, inner.top + 4 + d, nullptr);
          LineTo(hdc, inner.left + 4, inner.top + 6 + d);
          LineTo(hdc, inner.left + 9, inner.top + 1 + d);
        }
        SelectObject(hdc, oldPen);
      }
    }
    RECT label = rc;
    if (leftText)
      label.right = mark.left - 4;
    else
      label.left = mark.right + 4;
    DrawText(hdc, text.c_str(), -1, &label,
             ((style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE | DT_VCENTER) | DT_LEFT);
    if (s->focused) {
      RECT focus = label;
      focus.left -= 1;
      DrawFocusRect(hdc, &focus);
    }
  } else {
    // Push buttons: the default one has a black outline, a pushed one is sunk.
    if (back) FillRect(hdc, &rc, GetSysColorBrush(COLOR_BTNFACE));
    RECT edge = rc;
    if (type == BS_DEFPUSHBUTTON) {
      FrameRect(hdc, &edge, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      InflateRect(&edge, -1, -1);
    }
    DrawEdge(hdc, &edge, s->pushed ? BDR_SUNKENOUTER | BDR_SUNKENINNER : EDGE_RAISED, BF_RECT | BF_ADJUST);
    RECT label = edge;
    if (s->pushed) OffsetRect(&label, 1, 1);
    if ((style & BS_BITMAP) && s->image) {
      SIZE size = BitmapSize(static_cast<HBITMAP>(s->image));
      DrawBitmapAt(hdc, static_cast<HBITMAP>(s->image), (label.left + label.right - size.cx) / 2,
                   (label.top + label.bottom - size.cy) / 2);
    } else {
      DrawText(hdc, text.c_str(), -1, &label,
               ((style & BS_MULTILINE) ? DT_WORDBREAK | DT_CENTER : DT_SINGLELINE | DT_CENTER | DT_VCENTER));
    }
    if (s->focused) {
      RECT focus = edge;
      InflateRect(&focus, -2, -2);
      DrawFocusRect(hdc, &focus);
    }
  }
  SelectObject(hdc, oldFont);
}

void SetPushed(HWND hwnd, CButtonState* s, bool pushed) {
  if (s->pushed == pushed) return;
  s->pushed = pushed;
  InvalidateRect(hwnd, nullptr, FALSE);
}

void ClickButton(HWND hwnd) {
  auto* s = ControlState<CButtonState>(hwnd);
  if (!s) return;
  const DWORD type = ButtonType(hwnd);
  if (type == BS_AUTOCHECKBOX) {
    SendMessage(hwnd, BM_SETCHECK, s->check ? BST_UNCHECKED : BST_CHECKED, 0);
  } else if (type == BS_AUTO3STATE) {
    SendMessage(hwnd, BM_SETCHECK, (s->check + 1) % 3, 0);
  } else if (type == BS_AUTORADIOBUTTON) {
    // Checks this one and clears the other automatic radio buttons of its group.
    HWND parent = GetParent(hwnd);
    std::vector<HWND> siblings;
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) siblings.push_back(c);
    auto at = std::find(siblings.begin(), siblings.end(), hwnd);
    if (at != siblings.end()) {
      auto first = at;
      while (first != siblings.begin() && !(StyleOf(*first) & WS_GROUP)) --first;
      auto last = at + 1;
      while (last != siblings.end() && !(StyleOf(*last) & WS_GROUP)) ++last;
      for (auto it = first; it != last; ++it) {
        char cls[16];
        GetClassName(*it, cls, sizeof cls);
        if (*it != hwnd && std::string(cls) == "button" && ButtonType(*it) == BS_AUTORADIOBUTTON)
          SendMessage(*it, BM_SETCHECK, BST_UNCHECKED, 0);
      }
    }
    SendMessage(hwnd, BM_SETCHECK, BST_CHECKED, 0);
  }
  NotifyParent(hwnd, BN_CLICKED);
}

}  // namespace

LRESULT ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* s = ControlState<CButtonState>(hwnd);
  switch (message) {
    case WM_NCCREATE: Attach<CButtonState>(hwnd); break;
    case WM_NCDESTROY: Detach<CButtonState>(hwnd); break;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hwnd, &ps);
      if (hdc) PaintButton(hwnd, hdc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_PRINTCLIENT: PaintButton(hwnd, reinterpret_cast<HDC>(wParam)); return 0;
    case WM_GETDLGCODE: {
      switch (ButtonType(hwnd)) {
        case BS_PUSHBUTTON: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX: return DLGC_STATIC;
        case BS_OWNERDRAW: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        default: return DLGC_BUTTON;
      }
    }
    case WM_NCHITTEST:
      if (ButtonType(hwnd) == BS_GROUPBOX) return HTTRANSPARENT;
      break;
    case WM_SETTEXT:
    case WM_ENABLE: {
      LRESULT r = DefWindowProc(hwnd, message, wParam, lParam);
      InvalidateRect(hwnd, nullptr, FALSE);
      return r;
    }
    case WM_SETFOCUS:
      if (s) {
        s->focused = true;
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      if (StyleOf(hwnd) & BS_NOTIFY) NotifyParent(hwnd, BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      if (s) {
        s->focused = false;
        s->pushed = false;
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      if (StyleOf(hwnd) & BS_NOTIFY) NotifyParent(hwnd, BN_KILLFOCUS);
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE && s) {
        SetPushed(hwnd, s, true);
        return 0;
      }
      break;
    case WM_KEYUP:
      if (wParam == VK_SPACE && s && s->pushed) {
        SetPushed(hwnd, s, false);
        ClickButton(hwnd);
        return 0;
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (!s) return 0;
      SetCapture(hwnd);
      if (GetFocus() != hwnd) SetFocus(hwnd);
      s->tracking = true;
      SetPushed(hwnd, s, true);
      return 0;
    case WM_MOUSEMOVE:
      if (s && s->tracking) {
        RECT rc;
        GetClientRect(hwnd, &rc);
        SetPushed(hwnd, s, PtInRect(&rc, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}));
      }
      return 0;
    case WM_LBUTTONUP:
      if (s && s->tracking) {
        s->tracking = false;
        const bool click = s->pushed;
        SetPushed(hwnd, s, false);
        ReleaseCapture();
        if (click) ClickButton(hwnd);
      }
      return 0;
    case WM_CAPTURECHANGED:
      if (s && s->tracking) {
        s->tracking = false;
        SetPushed(hwnd, s, false);
      }
      return 0;
    case BM_CLICK: ClickButton(hwnd); return 0;
    case BM_GETCHECK: return s ? static_cast<LRESULT>(s->check) : 0;
    case BM_SETCHECK:
      if (s && s->check != wParam) {
        s->check = wParam;
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      return 0;
    case BM_GETSTATE:
      return s ? static_cast<LRESULT>(s->check) | (s->pushed ? BST_PUSHED : 0) | (s->focused ? BST_FOCUS : 0) : 0;
    case BM_SETSTATE:
      if (s) SetPushed(hwnd, s, wParam != 0);
      return 0;
    case BM_SETSTYLE: {
      const DWORD style = (StyleOf(hwnd) & ~0xFFFFu) | (static_cast<DWORD>(wParam) & 0xFFFF);
      SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(style));
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    }
    case BM_SETIMAGE: {
      if (!s) return 0;
      HANDLE old = s->image;
      s->image = reinterpret_cast<HANDLE>(lParam);
      InvalidateRect(hwnd, nullptr, FALSE);
      return reinterpret_cast<LRESULT>(old);
    }
    case BM_GETIMAGE: return s ? reinterpret_cast<LRESULT>(s->image) : 0;
    default: break;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// --- progress bar --------------------------------------------------------------------------------------

namespace {
struct CProgressState {
  int low = 0;
  int high = 100;
  int pos = 0;
  int step = 10;
  COLORREF bar = CLR_DEFAULT;
};

void PaintProgress(HWND hwnd, HDC hdc) {
  auto* s = ControlState<CProgressState>(hwnd);
  if (!s) return;
  RECT rc;
  GetClientRect(hwnd, &rc);
  DrawEdge(hdc, &rc, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  FillRect(hdc, &rc, GetSysColorBrush(COLOR_3DFACE));
  const int span = s->high - s->low;
  if (span <= 0) return;
  RECT bar = rc;
  const long long done = s->pos - s->low;
  if (StyleOf(hwnd) & PBS_VERTICAL)
    bar.top = bar.bottom - static_cast<int>(done * (rc.bottom - rc.top) / span);
  else
    bar.right = bar.left + static_cast<int>(done * (rc.right - rc.left) / span);
  HBRUSH brush = s->bar == CLR_DEFAULT ? GetSysColorBrush(COLOR_HIGHLIGHT) : CreateSolidBrush(s->bar);
  FillRect(hdc, &bar, brush);
  if (s->bar != CLR_DEFAULT) DeleteObject(brush);
}

int SetProgressPos(HWND hwnd, CProgressState* s, int pos) {
  const int old = s->pos;
  s->pos = std::clamp(pos, std::min(s->low, s->high), std::max(s->low, s->high));
  if (old != s->pos) InvalidateRect(hwnd, nullptr, FALSE);
  return old;
}
}  // namespace

LRESULT ProgressProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* s = ControlState<CProgressState>(hwnd);
  switch (message) {
    case WM_NCCREATE: Attach<CProgressState>(hwnd); break;
    case WM_NCDESTROY: Detach<CProgressState>(hwnd); break;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hwnd, &ps);
      if (hdc) PaintProgress(hwnd, hdc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_PRINTCLIENT: PaintProgress(hwnd, reinterpret_cast<HDC>(wParam)); return 0;
    case PBM_SETRANGE:
    case PBM_SETRANGE32: {
      if (!s) return 0;
      const LRESULT old = MAKELRESULT(s->low, s->high);
      if (message == PBM_SETRANGE) {
        s->low = LOWORD(lParam);
        s->high = HIWORD(lParam);
      } else {
        s->low = static_cast<int>(wParam);
        s->high = static_cast<int>(lParam);
      }
      SetProgressPos(hwnd, s, s->pos);
      InvalidateRect(hwnd, nullptr, FALSE);
      return old;
    }
    case PBM_GETRANGE:
      if (!s) return 0;
      if (auto* range = reinterpret_cast<PBRANGE*>(lParam)) *range = PBRANGE{s->low, s->high};
      return wParam ? s->low : s->high;
    case PBM_SETPOS: return s ? SetProgressPos(hwnd, s, static_cast<int>(wParam)) : 0;
    case PBM_DELTAPOS: return s ? SetProgressPos(hwnd, s, s->pos + static_cast<int>(wParam)) : 0;
    case PBM_GETPOS: return s ? s->pos : 0;
    case PBM_SETSTEP: {
      if (!s) return 0;
      const int old = s->step;
      s->step = static_cast<int>(wParam);
      return old;
    }
    case PBM_STEPIT: {
      if (!s) return 0;
      int next = s->pos + s->step;
      // Past the end the bar starts again from the beginning.
      if (next > s->high) next = s->low + (next - s->high);
      if (next < s->low) next = s->high - (s->low - next);
      return SetProgressPos(hwnd, s, next);
    }
    case PBM_SETBARCOLOR: {
      if (!s) return 0;
      const COLORREF old = s->bar;
      s->bar = static_cast<COLORREF>(lParam);
      InvalidateRect(hwnd, nullptr, FALSE);
      return static_cast<LRESULT>(old);
    }
    default: break;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// --- trackbar ------------------------------------------------------------------------------------------

namespace {
struct CTrackbarState {
  int min = 0;
  int max = 100;
  int pos = 0;
  int line = 1;
  int page = 20;
  bool focused = false;
};

constexpr int kThumbLength = 11;

RECT ChannelRect(HWND hwnd) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  if (StyleOf(hwnd) & TBS_VERT) {
    const int x = (rc.left + rc.right) / 2;
    return RECT{x - 2, rc.top + kThumbLength / 2 + 2, x + 2, rc.bottom - kThumbLength / 2 - 2};
  }
  const int y = (rc.top + rc.bottom) / 2;
  return RECT{rc.left + kThumbLength / 2 + 2, y - 2, rc.right - kThumbLength / 2 - 2, y + 2};
}

RECT ThumbRect(HWND hwnd, const CTrackbarState* s) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  RECT ch = ChannelRect(hwnd);
  const int span = std::max(1, s->max - s->min);
  if (StyleOf(hwnd) & TBS_VERT) {
    const int y = ch.top + static_cast<int>(static_cast<long long>(s->pos - s->min) * (ch.bottom - ch.top) / span);
    return RECT{rc.left + 2, y - kThumbLength / 2, rc.right - 2, y + kThumbLength / 2 + 1};
  }
  const int x = ch.left + static_cast<int>(static_cast<long long>(s->pos - s->min) * (ch.right - ch.left) / span);
  return RECT{x - kThumbLength / 2, rc.top + 2, x + kThumbLength / 2 + 1, rc.bottom - 2};
}

void PaintTrackbar(HWND hwnd, HDC hdc) {
  auto* s = ControlState<CTrackbarState>(hwnd);
  if (!s) return;
  RECT rc;
  GetClientRect(hwnd, &rc);
  HBRUSH back = ControlColour(hwnd, hdc, WM_CTLCOLORSTATIC);
  if (back) FillRect(hdc, &rc, back);
  RECT ch = ChannelRect(hwnd);
  DrawEdge(hdc, &ch, EDGE_SUNKEN, BF_RECT);
  if (!(StyleOf(hwnd) & TBS_NOTHUMB)) {
    RECT thumb = ThumbRect(hwnd, s);
    FillRect(hdc, &thumb, GetSysColorBrush(COLOR_3DFACE));
    DrawEdge(hdc, &thumb, EDGE_RAISED, BF_RECT);
  }
  if (s->focused) DrawFocusRect(hdc, &rc);
}

void SetTrackbarPos(HWND hwnd, CTrackbarState* s, int pos, bool redraw) {
  pos = std::clamp(pos, s->min, std::max(s->min, s->max));
  if (pos == s->pos) return;
  s->pos = pos;
  if (redraw) InvalidateRect(hwnd, nullptr, FALSE);
}

void NotifyScroll(HWND hwnd, WORD code, int pos) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  const UINT msg = (StyleOf(hwnd) & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
  SendMessage(parent, msg, MAKEWPARAM(code, static_cast<WORD>(pos)), reinterpret_cast<LPARAM>(hwnd));
}
}  // namespace

LRESULT TrackbarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* s = ControlState<CTrackbarState>(hwnd);
  switch (message) {
    case WM_NCCREATE: Attach<CTrackbarState>(hwnd); break;
    case WM_NCDESTROY: Detach<CTrackbarState>(hwnd); break;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hwnd, &ps);
      if (hdc) PaintTrackbar(hwnd, hdc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      if (s) s->focused = message == WM_SETFOCUS;
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_KEYDOWN: {
      if (!s) return 0;
      WORD code;
      int pos = s->pos;
      switch (wParam) {
        case VK_LEFT:
        case VK_UP: code = TB_LINEUP; pos -= s->line; break;
        case VK_RIGHT:
        case VK_DOWN: code = TB_LINEDOWN; pos += s->line; break;
        case VK_PRIOR: code = TB_PAGEUP; pos -= s->page; break;
        case VK_NEXT: code = TB_PAGEDOWN; pos += s->page; break;
        case VK_HOME: code = TB_TOP; pos = s->min; break;
        case VK_END: code = TB_BOTTOM; pos = s->max; break;
        default: return DefWindowProc(hwnd, message, wParam, lParam);
      }
      SetTrackbarPos(hwnd, s, pos, true);
      NotifyScroll(hwnd, code, s->pos);
      return 0;
    }
    case WM_KEYUP:
      switch (wParam) {
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_HOME:
        case VK_END:
          if (s) NotifyScroll(hwnd, TB_ENDTRACK, s->pos);
          return 0;
        default: break;
      }
      break;
    case WM_LBUTTONDOWN: {
      if (!s) return 0;
      SetFocus(hwnd);
      RECT ch = ChannelRect(hwnd);
      const bool vert = StyleOf(hwnd) & TBS_VERT;
      const int at = vert ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam);
      const int from = vert ? ch.top : ch.left, to = vert ? ch.bottom : ch.right;
      const int pos = s->min + static_cast<int>(static_cast<long long>(std::clamp(at, from, to) - from) *
                                                    (s->max - s->min) / std::max(1, to - from));
      SetTrackbarPos(hwnd, s, pos, true);
      NotifyScroll(hwnd, TB_THUMBPOSITION, s->pos);
      NotifyScroll(hwnd, TB_ENDTRACK, s->pos);
      return 0;
    }
    case TBM_GETPOS: return s ? s->pos : 0;
    case TBM_GETRANGEMIN: return s ? s->min : 0;
    case TBM_GETRANGEMAX: return s ? s->max : 0;
    case TBM_SETPOS:
      if (s) SetTrackbarPos(hwnd, s, static_cast<int>(lParam), wParam != 0);
      return 0;
    case TBM_SETRANGE:
    case TBM_SETRANGEMIN:
    case TBM_SETRANGEMAX:
      if (!s) return 0;
      if (message == TBM_SETRANGE) {
        s->min = static_cast<SHORT>(LOWORD(lParam));
        s->max = static_cast<SHORT>(HIWORD(lParam));
      } else if (message == TBM_SETRANGEMIN) {
        s->min = static_cast<int>(lParam);
      } else {
        s->max = static_cast<int>(lParam);
      }
      s->page = std::max(1, (s->max - s->min) / 5);
      SetTrackbarPos(hwnd, s, s->pos, false);
      if (wParam) InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case TBM_SETTICFREQ: return 0;
    case TBM_SETPAGESIZE: {
      if (!s) return 0;
      const int old = s->page;
      s->page = static_cast<int>(lParam);
      return old;
    }
    case TBM_GETPAGESIZE: return s ? s->page : 0;
    case TBM_SETLINESIZE: {
      if (!s) return 0;
      const int old = s->line;
      s->line = static_cast<int>(lParam);
      return old;
    }
    case TBM_GETLINESIZE: return s ? s->line : 0;
    default: break;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// --- scroll bar ------------------------------------------------------------------------------------------

namespace {
struct CScrollBarState {
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 100, 0, 0, 0};
};

int MaxPos(const SCROLLINFO& si) {
  return si.nPage ? std::max(si.nMin, si.nMax - static_cast<int>(si.nPage) + 1) : si.nMax;
}

void PaintScrollBar(HWND hwnd, HDC hdc) {
  auto* s = ControlState<CScrollBarState>(hwnd);
  if (!s) return;
  RECT rc;
  GetClientRect(hwnd, &rc);
  const bool vert = StyleOf(hwnd) & SBS_VERT;
  FillRect(hdc, &rc, GetSysColorBrush(COLOR_SCROLLBAR));
  const int length = vert ? rc.bottom - rc.top : rc.right - rc.left;
  const int arrow = std::min(vert ? rc.right - rc.left : rc.bottom - rc.top, length / 2);
  RECT a1 = rc, a2 = rc;
  if (vert) {
    a1.bottom = a1.top + arrow;
    a2.top = a2.bottom - arrow;
  } else {
    a1.right = a1.left + arrow;
    a2.left = a2.right - arrow;
  }
  for (RECT* a : {&a1, &a2}) {
    FillRect(hdc, a, GetSysColorBrush(COLOR_3DFACE));
    RECT e = *a;
    DrawEdge(hdc, &e, EDGE_RAISED, BF_RECT);
  }
  // Arrow heads as small triangles.
  HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(BLACK_PEN));
  HGDIOBJ oldBrush = SelectObject(hdc, GetStockObject(BLACK_BRUSH));
  auto head = [&](const RECT& r, bool first) {
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2, d = 3;
    POINT p[3];
    if (vert) {
      const int dir = first ? -1 : 1;
      p[0] = POINT{cx, cy + dir * d / 1 - (first ? 0 : 0)};
      p[1] = POINT{cx - d, cy - dir * d / 2};
      p[2] = POINT{cx + d, cy - dir * d / 2};
    } else {
      const int dir = first ? -1 : 1;
      p[0] = POINT{cx + dir * d, cy};
      p[1] = POINT{cx - dir * d / 2, cy - d};
      p[2] = POINT{cx - dir * d / 2, cy + d};
    }
    Polygon(hdc, p, 3);
  };
  head(a1, true);
  head(a2, false);
  SelectObject(hdc, oldBrush);
  SelectObject(hdc, oldPen);
  const SCROLLINFO& si = s->info;
  const int track = length - 2 * arrow;
  const int range = si.nMax - si.nMin + 1;
  if (track <= 0 || range <= 0 || !IsWindowEnabled(hwnd)) return;
  int thumb = si.nPage ? static_cast<int>(static_cast<long long>(track) * si.nPage / range) : arrow;
  thumb = std::clamp(thumb, std::min(8, track), track);
  const int span = std::max(1, MaxPos(si) - si.nMin);
  const int offset = static_cast<int>(static_cast<long long>(track - thumb) * (si.nPos - si.nMin) / span);
  RECT t = rc;
  if (vert) {
    t.top = rc.top + arrow + offset;
    t.bottom = t.top + thumb;
  } else {
    t.left = rc.left + arrow + offset;
    t.right = t.left + thumb;
  }
  FillRect(hdc, &t, GetSysColorBrush(COLOR_3DFACE));
  DrawEdge(hdc, &t, EDGE_RAISED, BF_RECT);
}
}  // namespace

LRESULT ScrollBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* s = ControlState<CScrollBarState>(hwnd);
  switch (message) {
    case WM_NCCREATE: Attach<CScrollBarState>(hwnd); break;
    case WM_NCDESTROY: Detach<CScrollBarState>(hwnd); break;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hwnd, &ps);
      if (hdc) PaintScrollBar(hwnd, hdc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN: {
      if (!s) return 0;
      RECT rc;
      GetClientRect(hwnd, &rc);
      const bool vert = StyleOf(hwnd) & SBS_VERT;
      const int at = vert ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam);
      const int length = vert ? rc.bottom : rc.right;
      const int arrow = std::min(vert ? rc.right : rc.bottom, length / 2);
      WORD code;
      if (at < arrow)
        code = SB_LINEUP;
      else if (at >= length - arrow)
        code = SB_LINEDOWN;
      else {
        const int range = std::max(1, MaxPos(s->info) - s->info.nMin);
        const int thumbAt = arrow + (length - 2 * arrow) * (s->info.nPos - s->info.nMin) / range;
        code = at < thumbAt ? SB_PAGEUP : SB_PAGEDOWN;
      }
      HWND parent = GetParent(hwnd);
      const UINT msg = vert ? WM_VSCROLL : WM_HSCROLL;
      SendMessage(parent, msg, MAKEWPARAM(code, 0), reinterpret_cast<LPARAM>(hwnd));
      SendMessage(parent, msg, MAKEWPARAM(SB_ENDSCROLL, 0), reinterpret_cast<LPARAM>(hwnd));
      return 0;
    }
    case SBM_SETSCROLLINFO: {
      auto* si = reinterpret_cast<const SCROLLINFO*>(lParam);
      if (!s || !si) return 0;
      if (si->fMask & SIF_RANGE) {
        s->info.nMin = si->nMin;
        s->info.nMax = si->nMax;
      }
      if (si->fMask & SIF_PAGE) s->info.nPage = si->nPage;
      if (si->fMask & SIF_POS) s->info.nPos = si->nPos;
      s->info.nPos = std::clamp(s->info.nPos, s->info.nMin, std::max(s->info.nMin, MaxPos(s->info)));
      if (wParam) InvalidateRect(hwnd, nullptr, FALSE);
      return s->info.nPos;
    }
    case SBM_GETSCROLLINFO: {
      auto* si = reinterpret_cast<SCROLLINFO*>(lParam);
      if (!s || !si) return FALSE;
      const UINT mask = si->fMask;
      if (mask & SIF_RANGE) {
        si->nMin = s->info.nMin;
        si->nMax = s->info.nMax;
      }
      if (mask & SIF_PAGE) si->nPage = s->info.nPage;
      if (mask & SIF_POS) si->nPos = s->info.nPos;
      if (mask & SIF_TRACKPOS) si->nTrackPos = s->info.nPos;
      return TRUE;
    }
    case SBM_SETPOS: {
      SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, static_cast<int>(wParam), 0};
      const int old = s ? s->info.nPos : 0;
      SendMessage(hwnd, SBM_SETSCROLLINFO, lParam, reinterpret_cast<LPARAM>(&si));
      return old;
    }
    case SBM_GETPOS: return s ? s->info.nPos : 0;
    case SBM_SETRANGE: {
      SCROLLINFO si{sizeof si, SIF_RANGE, static_cast<int>(wParam), static_cast<int>(lParam), 0, 0, 0};
      SendMessage(hwnd, SBM_SETSCROLLINFO, FALSE, reinterpret_cast<LPARAM>(&si));
      return s ? s->info.nPos : 0;
    }
    case SBM_GETRANGE:
      if (!s) return 0;
      if (auto* mn = reinterpret_cast<int*>(wParam)) *mn = s->info.nMin;
      if (auto* mx = reinterpret_cast<int*>(lParam)) *mx = s->info.nMax;
      return 0;
    default: break;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace host

using namespace host;

void RegisterStandardControls() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterControlClass(WC_STATIC, StaticProc, 0, nullptr);
    RegisterControlClass(WC_BUTTON, ButtonProc, CS_DBLCLKS, nullptr);
    RegisterControlClass(WC_EDIT, EditProc, CS_DBLCLKS, nullptr);
    RegisterControlClass(WC_LISTBOX, ListBoxProc, CS_DBLCLKS, nullptr);
    RegisterControlClass(WC_TREEVIEW, TreeViewProc, CS_DBLCLKS, nullptr);
    RegisterControlClass(TRACKBAR_CLASS, TrackbarProc, 0, nullptr);
    RegisterControlClass(PROGRESS_CLASS, ProgressProc, 0, nullptr);
    RegisterControlClass(WC_SCROLLBAR, ScrollBarProc, 0, nullptr);
  });
}

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce) {
  if (!picce) return FALSE;
  RegisterStandardControls();
  return TRUE;
}

void InitCommonControls() { RegisterStandardControls(); }

int SetScrollInfo(HWND hwnd, int nBar, LPCSCROLLINFO lpsi, BOOL redraw) {
  if (nBar != SB_CTL) return 0;
  return static_cast<int>(SendMessage(hwnd, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(lpsi)));
}

BOOL GetScrollInfo(HWND hwnd, int nBar, LPSCROLLINFO lpsi) {
  if (nBar != SB_CTL) return FALSE;
  return static_cast<BOOL>(SendMessage(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(lpsi)));
}

int SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw) {
  if (nBar != SB_CTL) return 0;
  return static_cast<int>(SendMessage(hWnd, SBM_SETPOS, static_cast<WPARAM>(nPos), bRedraw));
}

int GetScrollPos(HWND hWnd, int nBar) {
  return nBar == SB_CTL ? static_cast<int>(SendMessage(hWnd, SBM_GETPOS, 0, 0)) : 0;
}

BOOL SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw) {
  if (nBar != SB_CTL) return FALSE;
  SendMessage(hWnd, SBM_SETRANGE, static_cast<WPARAM>(nMinPos), nMaxPos);
  if (bRedraw) InvalidateRect(hWnd, nullptr, FALSE);
  return TRUE;
}
