// The default window procedure: window text and font, the frame, erasing, activation, and the
// system keys.

#include <cstring>

#include "host/gdi/DeviceContext.h"
#include "host/gdi/GdiObject.h"
#include "host/gdi/SysColor.h"
#include "host/user/Window.h"

namespace host {
namespace {

// The number of bytes of `text` that fit in `room` bytes with a terminator, never cutting a
// UTF-8 sequence.
size_t FittingBytes(const std::string& text, size_t room) {
  if (room == 0) return 0;
  size_t n = std::min(text.size(), room - 1);
  while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return n;
}

HBRUSH ResolveBrush(HBRUSH brush) {
  // A class background may be a system colour index plus one.
  uintptr_t value = reinterpret_cast<uintptr_t>(brush);
  if (value > 0 && value <= static_cast<uintptr_t>(COLOR_MENUBAR) + 1)
    return GetSysColorBrush(static_cast<int>(value - 1));
  return brush;
}

void PaintFrame(HWND hwnd) {
  DWORD style, exStyle;
  RECT window, client;
  bool active;
  std::string text;
  {
    CTreeGuard guard(TreeLock());
    CWindow* w = PeekWindowLocked(hwnd);
    if (!w) return;
    style = w->style;
    exStyle = w->exStyle;
    RECT screen = WindowRectLocked(w);
    RECT clientScreen = ClientRectScreenLocked(w);
    window = RECT{0, 0, screen.right - screen.left, screen.bottom - screen.top};
    client = RECT{clientScreen.left - screen.left, clientScreen.top - screen.top, clientScreen.right - screen.left,
                  clientScreen.bottom - screen.top};
    active = w->ncActive;
    text = w->text;
  }
  if (client.left == 0 && client.top == 0 && client.right == window.right && client.bottom == window.bottom) return;
  HDC hdc = GetWindowDC(hwnd);
  if (!hdc) return;
  ExcludeClipRect(hdc, client.left, client.top, client.right, client.bottom);
  RECT rc = window;
  const bool thick = (style & WS_THICKFRAME) != 0;
  const bool dialog = (exStyle & WS_EX_DLGMODALFRAME) || (style & WS_DLGFRAME);
  if (thick || dialog) {
    DrawEdge(hdc, &rc, EDGE_RAISED, BF_RECT | BF_ADJUST);
    int rest = (thick ? kFrameWidth : kDialogFrameWidth) - 2;
    for (int i = 0; i < rest; ++i) {
      FrameRect(hdc, &rc, GetSysColorBrush(COLOR_3DFACE));
      InflateRect(&rc, -1, -1);
    }
  } else if ((style & WS_BORDER) || !(style & (WS_CHILD | WS_POPUP))) {
    FrameRect(hdc, &rc, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&rc, -1, -1);
  }
  if ((style & WS_CAPTION) == WS_CAPTION) {
    int height = (exStyle & WS_EX_TOOLWINDOW) ? kSmallCaptionHeight : kCaptionHeight;
    RECT band{rc.left, rc.top, rc.right, rc.top + height - 1};
    FillRect(hdc, &band, GetSysColorBrush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    RECT line{rc.left, band.bottom, rc.right, band.bottom + 1};
    FillRect(hdc, &line, GetSysColorBrush(COLOR_3DFACE));
    HGDIOBJ oldFont = SelectObject(hdc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    RECT textRect{band.left + 3, band.top, band.right - 3, band.bottom};
    DrawText(hdc, text.c_str(), -1, &textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectObject(hdc, oldFont);
    rc.top += height;
  }
  if (exStyle & WS_EX_CLIENTEDGE) DrawEdge(hdc, &rc, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  if (exStyle & WS_EX_STATICEDGE) {
    FrameRect(hdc, &rc, GetSysColorBrush(COLOR_3DSHADOW));
    InflateRect(&rc, -1, -1);
  }
  // Scroll bars are drawn by the controls that have them; their place shows the bar colour.
  FillRect(hdc, &rc, GetSysColorBrush(COLOR_SCROLLBAR));
  ReleaseDC(hwnd, hdc);
}

LRESULT HitTest(HWND hwnd, LPARAM lParam) {
  POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  CTreeGuard guard(TreeLock());
  CWindow* w = PeekWindowLocked(hwnd);
  if (!w) return HTNOWHERE;
  RECT window = WindowRectLocked(w);
  auto inside = [](const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; };
  if (!inside(window, pt)) return HTNOWHERE;
  if (inside(ClientRectScreenLocked(w), pt)) return HTCLIENT;
  if ((w->style & WS_CAPTION) == WS_CAPTION) {
    RECT insets = NonClientInsets(w->style & ~(WS_VSCROLL | WS_HSCROLL), w->exStyle);
    int frame = insets.left;
    if (pt.y >= window.top + frame && pt.y < window.top + insets.top - (w->exStyle & WS_EX_CLIENTEDGE ? kEdgeWidth : 0))
      return HTCAPTION;
  }
  return HTBORDER;
}

HWND TopLevel(HWND hwnd) {
  CTreeGuard guard(TreeLock());
  CWindow* w = PeekWindowLocked(hwnd);
  return w ? TopLevelOf(w)->hwnd : nullptr;
}

}  // namespace
}  // namespace host

using namespace host;

LRESULT DefWindowProc(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  switch (Msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) {
        CTreeGuard guard(TreeLock());
        if (CWindow* w = PeekWindowLocked(hWnd)) w->text = cs->lpszName;
      }
      return TRUE;
    }
    case WM_NCCALCSIZE: {
      auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam);
      if (!params) return 0;
      CTreeGuard guard(TreeLock());
      CWindow* w = PeekWindowLocked(hWnd);
      if (!w) return 0;
      RECT insets = NonClientInsets(w->style, w->exStyle);
      RECT& rc = params->rgrc[0];
      rc.left += insets.left;
      rc.top += insets.top;
      rc.right -= insets.right;
      rc.bottom -= insets.bottom;
      return 0;
    }
    case WM_NCHITTEST: return HitTest(hWnd, lParam);
    case WM_NCPAINT: PaintFrame(hWnd); return 0;
    case WM_NCACTIVATE: {
      CTreeGuard guard(TreeLock());
      if (CWindow* w = PeekWindowLocked(hWnd); w && w->ncActive != (wParam != 0)) {
        w->ncActive = wParam != 0;
        if ((w->style & WS_CAPTION) == WS_CAPTION) {
          w->ncPaintPending = true;
          UpdatePaintFlagLocked(w);
        }
      }
      return TRUE;
    }
    case WM_ERASEBKGND: {
      HBRUSH brush;
      {
        CTreeGuard guard(TreeLock());
        CWindow* w = PeekWindowLocked(hWnd);
        if (!w) return 0;
        brush = ResolveBrush(w->cls->background);
      }
      if (!brush) return 0;
      RECT rc;
      GetClientRect(hWnd, &rc);
      FillRect(reinterpret_cast<HDC>(wParam), &rc, brush);
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      if (BeginPaint(hWnd, &ps)) EndPaint(hWnd, &ps);
      return 0;
    }
    case WM_SETTEXT: {
      CTreeGuard guard(TreeLock());
      CWindow* w = PeekWindowLocked(hWnd);
      if (!w) return FALSE;
      w->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
      if ((w->style & WS_CAPTION) == WS_CAPTION && IsVisibleLocked(w)) {
        w->ncPaintPending = true;
        UpdatePaintFlagLocked(w);
      }
      return TRUE;
    }
    case WM_GETTEXT: {
      char* buffer = reinterpret_cast<char*>(lParam);
      if (!buffer || wParam == 0) return 0;
      CTreeGuard guard(TreeLock());
      CWindow* w = PeekWindowLocked(hWnd);
      if (!w) {
        buffer[0] = '\0';
        return 0;
      }
      size_t n = FittingBytes(w->text, wParam);
      std::memcpy(buffer, w->text.data(), n);
      buffer[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: {
      CTreeGuard guard(TreeLock());
      CWindow* w = PeekWindowLocked(hWnd);
      return w ? static_cast<LRESULT>(w->text.size()) : 0;
    }
    case WM_SETFONT: {
      {
        CTreeGuard guard(TreeLock());
        CWindow* w = PeekWindowLocked(hWnd);
        if (!w) return 0;
        w->font = reinterpret_cast<HFONT>(wParam);
      }
      if (LOWORD(lParam)) InvalidateRect(hWnd, nullptr, TRUE);
      return 0;
    }
    case WM_GETFONT: {
      CTreeGuard guard(TreeLock());
      CWindow* w = PeekWindowLocked(hWnd);
      return w ? reinterpret_cast<LRESULT>(w->font) : 0;
    }
    case WM_CLOSE: DestroyWindow(hWnd); return 0;
    case WM_WINDOWPOSCHANGED: {
      auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
      if (!pos) return 0;
      RECT client;
      {
        CTreeGuard guard(TreeLock());
        CWindow* w = PeekWindowLocked(hWnd);
        if (!w) return 0;
        client = w->rcClient;
      }
      if (!(pos->flags & kSwpNoClientMove)) SendMessage(hWnd, WM_MOVE, 0, MAKELPARAM(client.left, client.top));
      if (!(pos->flags & kSwpNoClientSize))
        SendMessage(hWnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right - client.left, client.bottom - client.top));
      return 0;
    }
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE) SetFocus(hWnd);
      return 0;
    case WM_MOUSEACTIVATE: {
      HWND parent = nullptr;
      {
        CTreeGuard guard(TreeLock());
        CWindow* w = PeekWindowLocked(hWnd);
        if (w && (w->style & WS_CHILD) && w->parent) parent = w->parent->hwnd;
      }
      if (parent)
        if (LRESULT answer = SendMessage(parent, WM_MOUSEACTIVATE, wParam, lParam)) return answer;
      return MA_ACTIVATE;
    }
    case WM_SYSKEYDOWN: {
      {
        CTreeGuard guard(TreeLock());
        if (CWindow* w = PeekWindowLocked(hWnd)) w->altAlone = wParam == VK_MENU;
      }
      const bool alt = (HIWORD(lParam) & KF_ALTDOWN) != 0;
      if (wParam == VK_F4 && alt) SendMessage(TopLevel(hWnd), WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    }
    case WM_SYSKEYUP: {
      bool menu;
      {
        CTreeGuard guard(TreeLock());
        CWindow* w = PeekWindowLocked(hWnd);
        menu = w && ((wParam == VK_MENU && w->altAlone) || wParam == VK_F10);
        if (w) w->altAlone = false;
      }
      // Alt pressed and released alone (or F10) asks for the keyboard menu.
      if (menu) SendMessage(TopLevel(hWnd), WM_SYSCOMMAND, SC_KEYMENU, 0);
      return 0;
    }
    case WM_KEYDOWN: {
      CTreeGuard guard(TreeLock());
      if (CWindow* w = PeekWindowLocked(hWnd)) w->altAlone = false;
      return 0;
    }
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_CLOSE) SendMessage(hWnd, WM_CLOSE, 0, 0);
      return 0;
    case WM_CANCELMODE:
      if (GetCapture() == hWnd) ReleaseCapture();
      return 0;
    case WM_SETREDRAW: {
      // As on Windows: the visible bit alone, without showing or hiding.
      CTreeGuard guard(TreeLock());
      CWindow* w = PeekWindowLocked(hWnd);
      if (!w) return 0;
      if (wParam)
        w->style |= WS_VISIBLE;
      else
        w->style &= ~WS_VISIBLE;
      RefreshWindowDCsLocked();
      return 0;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
      HDC hdc = reinterpret_cast<HDC>(wParam);
      if (Msg == WM_CTLCOLORSCROLLBAR) return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_SCROLLBAR));
      const int back = (Msg == WM_CTLCOLOREDIT || Msg == WM_CTLCOLORLISTBOX) ? COLOR_WINDOW : COLOR_3DFACE;
      SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(hdc, GetSysColor(back));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(back));
    }
    default: return 0;
  }
}
