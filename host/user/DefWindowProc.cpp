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
  // A room of 0 has no place even for the terminator, and room - 1 would wrap round to a huge
  // size_t.
  if (room == 0) return 0;
  // text[n] is the first byte left out; while it is a continuation byte (10xxxxxx) the cut lies
  // inside a character and moves back. With the bytes 61 C3 A9 and room 3, n starts at 2, text[2]
  // is A9, so n drops to 1 and only the first letter is kept. When the whole text fits, n equals
  // its size and the loop does not run.
  size_t n = std::min(text.size(), room - 1);
  while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return n;
}

HBRUSH ResolveBrush(HBRUSH brush) {
  // A class background may be a system colour index plus one.
  uintptr_t value = reinterpret_cast<uintptr_t>(brush);
  // The plus one keeps 0 free for a class without a background: COLOR_WINDOW, index 5, is
  // registered as 6 and resolved back to 5 here. Larger values are taken as real brush handles.
  if (value > 0 && value <= static_cast<uintptr_t>(COLOR_MENUBAR) + 1)
    return GetSysColorBrush(static_cast<int>(value - 1));
  return brush;
}

// Paints from the outside in: each part drawn shrinks rc, so the next part starts where the last
// one ended. Everything needed from the window is copied under the tree lock first, and the
// drawing works on the copies.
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
    // A window DC has its origin at the window's top left corner, so both rectangles are shifted
    // from screen coordinates. A window at (100, 50) with its client area at (104, 73) gives a
    // client rectangle that starts at (4, 23).
    window = RECT{0, 0, screen.right - screen.left, screen.bottom - screen.top};
    client = RECT{clientScreen.left - screen.left, clientScreen.top - screen.top, clientScreen.right - screen.left,
                  clientScreen.bottom - screen.top};
    active = w->ncActive;
    text = w->text;
  }
  // The client area covers the whole window, so there is no frame to paint.
  if (client.left == 0 && client.top == 0 && client.right == window.right && client.bottom == window.bottom) return;
  HDC hdc = GetWindowDC(hwnd);
  if (!hdc) return;
  // With the client area clipped out, the fills below can cover all of rc without wiping the
  // window's content.
  ExcludeClipRect(hdc, client.left, client.top, client.right, client.bottom);
  RECT rc = window;
  const bool thick = (style & WS_THICKFRAME) != 0;
  const bool dialog = (exStyle & WS_EX_DLGMODALFRAME) || (style & WS_DLGFRAME);
  if (thick || dialog) {
    DrawEdge(hdc, &rc, EDGE_RAISED, BF_RECT | BF_ADJUST);
    // The raised edge has already used two pixels on each side, and BF_ADJUST moved rc inside
    // them. The rest of the frame width is filled as one-pixel rings in the face colour.
    int rest = (thick ? kFrameWidth : kDialogFrameWidth) - 2;
    for (int i = 0; i < rest; ++i) {
      FrameRect(hdc, &rc, GetSysColorBrush(COLOR_3DFACE));
      InflateRect(&rc, -1, -1);
    }
  } else if ((style & WS_BORDER) || !(style & (WS_CHILD | WS_POPUP))) {
    // A style with neither WS_CHILD nor WS_POPUP is an overlapped window, which gets this thin
    // border even without WS_BORDER.
    FrameRect(hdc, &rc, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&rc, -1, -1);
  }
  // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME. Comparing with the full mask keeps
  // a window that has just a border from getting a caption.
  if ((style & WS_CAPTION) == WS_CAPTION) {
    int height = (exStyle & WS_EX_TOOLWINDOW) ? kSmallCaptionHeight : kCaptionHeight;
    // The band stops one pixel short of the caption height; the line filled below it takes that
    // last row.
    RECT band{rc.left, rc.top, rc.right, rc.top + height - 1};
    FillRect(hdc, &band, GetSysColorBrush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    RECT line{rc.left, band.bottom, rc.right, band.bottom + 1};
    FillRect(hdc, &line, GetSysColorBrush(COLOR_3DFACE));
    HGDIOBJ oldFont = SelectObject(hdc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    RECT textRect{band.left + 3, band.top, band.right - 3, band.bottom};
    DrawText(hdc, text.c_str(), -1, &textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    // The DC gets its old font back before it is released.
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

// The point is in screen coordinates, read as signed 16-bit halves so that positions left of or
// above the origin stay negative. The tests go from outside to client area to caption, and what is
// left over counts as border.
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
    // The scroll bar styles are masked out so that the insets are those of the frame, the edge and
    // the caption alone.
    RECT insets = NonClientInsets(w->style & ~(WS_VSCROLL | WS_HSCROLL), w->exStyle);
    int frame = insets.left;
    // The client edge is drawn below the caption but is part of the top inset, so its width is
    // taken off the lower limit.
    if (pt.y >= window.top + frame && pt.y < window.top + insets.top - (w->exStyle & WS_EX_CLIENTEDGE ? kEdgeWidth : 0))
      return HTCAPTION;
  }
  return HTBORDER;
}

// Takes the lock just for the lookup, so callers can send a message to the result without holding
// it. A window that is gone gives null.
HWND TopLevel(HWND hwnd) {
  CTreeGuard guard(TreeLock());
  CWindow* w = PeekWindowLocked(hwnd);
  return w ? TopLevelOf(w)->hwnd : nullptr;
}

// One message as its default handler reads it.
struct SDefaultCall {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// The creation text becomes the window's text.
LRESULT OnNcCreate(const SDefaultCall& c) {
  auto* cs = reinterpret_cast<const CREATESTRUCT*>(c.lParam);
  // A name that is a resource number is not a pointer to text and must not be read as a string.
  if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) {
    CTreeGuard guard(TreeLock());
    CWindow* w = PeekWindowLocked(c.hwnd);
    if (w) w->text = cs->lpszName;
  }
  // FALSE as the answer to WM_NCCREATE would make the creation fail.
  return TRUE;
}

// The client area is the window less its frame, caption and scroll bars.
LRESULT OnNcCalcSize(const SDefaultCall& c) {
  auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(c.lParam);
  if (!params) return 0;
  CTreeGuard guard(TreeLock());
  CWindow* w = PeekWindowLocked(c.hwnd);
  if (!w) return 0;
  const RECT insets = NonClientInsets(w->style, w->exStyle);
  // On entry this holds the new window rectangle, on return the client rectangle. It is the first
  // member of the structure, so the cast also suits the form of the message that passes a single
  // RECT.
  RECT& rc = params->rgrc[0];
  rc.left += insets.left;
  rc.top += insets.top;
  rc.right -= insets.right;
  rc.bottom -= insets.bottom;
  return 0;
}

LRESULT OnNcHitTest(const SDefaultCall& c) { return HitTest(c.hwnd, c.lParam); }

LRESULT OnNcPaint(const SDefaultCall& c) {
  PaintFrame(c.hwnd);
  return 0;
}

// A caption drawn active or inactive is painted again when that changes.
LRESULT OnNcActivate(const SDefaultCall& c) {
  CTreeGuard guard(TreeLock());
  CWindow* w = PeekWindowLocked(c.hwnd);
  // Any wParam other than 0 counts as active. An unchanged state marks nothing, which avoids a
  // needless repaint.
  if (w && w->ncActive != (c.wParam != 0)) {
    w->ncActive = c.wParam != 0;
    if ((w->style & WS_CAPTION) == WS_CAPTION) {
      // The handler only marks the frame; PaintFrame reads ncActive when WM_NCPAINT arrives.
      w->ncPaintPending = true;
      UpdatePaintFlagLocked(w);
    }
  }
  return TRUE;
}

// The client area in the class background; 0 when the class has none.
LRESULT OnEraseBackground(const SDefaultCall& c) {
  HBRUSH brush;
  {
    CTreeGuard guard(TreeLock());
    CWindow* w = PeekWindowLocked(c.hwnd);
    if (!w) return 0;
    brush = ResolveBrush(w->cls->background);
  }
  // The answer 0 tells the sender that the background is still to be erased.
  if (!brush) return 0;
  RECT rc;
  GetClientRect(c.hwnd, &rc);
  FillRect(reinterpret_cast<HDC>(c.wParam), &rc, brush);
  return 1;
}

LRESULT OnPaint(const SDefaultCall& c) {
  PAINTSTRUCT ps;
  // BeginPaint validates the update region; without this pair WM_PAINT would keep coming back for
  // a window that does not handle it.
  if (BeginPaint(c.hwnd, &ps)) EndPaint(c.hwnd, &ps);
  return 0;
}

// New text; a visible caption shows it.
LRESULT OnSetText(const SDefaultCall& c) {
  CTreeGuard guard(TreeLock());
  CWindow* w = PeekWindowLocked(c.hwnd);
  if (!w) return FALSE;
  // A null pointer clears the text, since a std::string must not be assigned from null.
  w->text = c.lParam ? reinterpret_cast<const char*>(c.lParam) : "";
  if ((w->style & WS_CAPTION) == WS_CAPTION && IsVisibleLocked(w)) {
    w->ncPaintPending = true;
    UpdatePaintFlagLocked(w);
  }
  return TRUE;
}

// As much of the text as fits the buffer with its terminator, whole characters only.
LRESULT OnGetText(const SDefaultCall& c) {
  char* buffer = reinterpret_cast<char*>(c.lParam);
  if (!buffer || c.wParam == 0) return 0;
  CTreeGuard guard(TreeLock());
  CWindow* w = PeekWindowLocked(c.hwnd);
  if (!w) {
    // The buffer has room for at least one byte here, so the caller gets an empty string even when
    // the window is gone.
    buffer[0] = '\0';
    return 0;
  }
  const size_t n = FittingBytes(w->text, c.wParam);
  std::memcpy(buffer, w->text.data(), n);
  buffer[n] = '\0';
  return static_cast<LRESULT>(n);
}

// The length is in bytes and leaves out the terminator, so a buffer for the whole text needs one
// byte more.
LRESULT OnGetTextLength(const SDefaultCall& c) {
  CTreeGuard guard(TreeLock());
  CWindow* w = PeekWindowLocked(c.hwnd);
  return w ? static_cast<LRESULT>(w->text.size()) : 0;
}

LRESULT OnSetFont(const SDefaultCall& c) {
  {
    CTreeGuard guard(TreeLock());
    CWindow* w = PeekWindowLocked(c.hwnd);
    if (!w) return 0;
    w->font = reinterpret_cast<HFONT>(c.wParam);
  }
  // The low word of lParam is the sender's redraw flag. The call comes after the block above has
  // given up the lock.
  if (LOWORD(c.lParam)) InvalidateRect(c.hwnd, nullptr, TRUE);
  return 0;
}

LRESULT OnGetFont(const SDefaultCall& c) {
  CTreeGuard guard(TreeLock());
  CWindow* w = PeekWindowLocked(c.hwnd);
  return w ? reinterpret_cast<LRESULT>(w->font) : 0;
}

LRESULT OnClose(const SDefaultCall& c) {
  DestroyWindow(c.hwnd);
  return 0;
}

// A moved or resized client area is told as WM_MOVE and WM_SIZE.
LRESULT OnWindowPosChanged(const SDefaultCall& c) {
  // The client rectangle is copied under the lock and the messages are sent after its release,
  // because their handlers run the program's own code. A window procedure that keeps
  // WM_WINDOWPOSCHANGED to itself gets neither message from here.
  auto* pos = reinterpret_cast<const WINDOWPOS*>(c.lParam);
  if (!pos) return 0;
  RECT client;
  {
    CTreeGuard guard(TreeLock());
    CWindow* w = PeekWindowLocked(c.hwnd);
    if (!w) return 0;
    client = w->rcClient;
  }
  if (!(pos->flags & kSwpNoClientMove)) SendMessage(c.hwnd, WM_MOVE, 0, MAKELPARAM(client.left, client.top));
  // The size is packed as two 16-bit halves: 300 by 200 travels as 0x00C8012C.
  if (!(pos->flags & kSwpNoClientSize))
    SendMessage(c.hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right - client.left, client.bottom - client.top));
  return 0;
}

LRESULT OnActivate(const SDefaultCall& c) {
  // ActivateWindow sets the active window before it sends WM_ACTIVATE, so SetFocus finds this
  // window active already and does not start a second activation.
  if (LOWORD(c.wParam) != WA_INACTIVE) SetFocus(c.hwnd);
  return 0;
}

// A child asks its parent first; the first answer other than 0 wins.
LRESULT OnMouseActivate(const SDefaultCall& c) {
  HWND parent = nullptr;
  {
    CTreeGuard guard(TreeLock());
    CWindow* w = PeekWindowLocked(c.hwnd);
    if (w && (w->style & WS_CHILD) && w->parent) parent = w->parent->hwnd;
  }
  // A parent that also uses this default asks its own parent in turn, so the question climbs until
  // a window without WS_CHILD answers MA_ACTIVATE.
  if (parent)
    if (LRESULT answer = SendMessage(parent, WM_MOUSEACTIVATE, c.wParam, c.lParam)) return answer;
  return MA_ACTIVATE;
}

// Alt+F4 closes the top-level window.
LRESULT OnSysKeyDown(const SDefaultCall& c) {
  {
    CTreeGuard guard(TreeLock());
    CWindow* w = PeekWindowLocked(c.hwnd);
    // The flag stays set only while Alt is the last key pressed; Alt followed by F clears it, so
    // letting go of Alt does not open the menu.
    if (w) w->altAlone = c.wParam == VK_MENU;
  }
  const bool alt = (HIWORD(c.lParam) & KF_ALTDOWN) != 0;
  // Sent to the top-level window, so the keys also work while a child control has the focus.
  if (c.wParam == VK_F4 && alt) SendMessage(TopLevel(c.hwnd), WM_SYSCOMMAND, SC_CLOSE, 0);
  return 0;
}

LRESULT OnSysKeyUp(const SDefaultCall& c) {
  bool menu;
  {
    CTreeGuard guard(TreeLock());
    CWindow* w = PeekWindowLocked(c.hwnd);
    menu = w && ((c.wParam == VK_MENU && w->altAlone) || c.wParam == VK_F10);
    // Cleared after it was read, so one press of Alt asks for the menu at most once.
    if (w) w->altAlone = false;
  }
  // Alt pressed and released alone (or F10) asks for the keyboard menu.
  if (menu) SendMessage(TopLevel(c.hwnd), WM_SYSCOMMAND, SC_KEYMENU, 0);
  return 0;
}

// Ctrl pressed while Alt is held arrives as WM_KEYDOWN, not as a system key, so the flag has to be
// cleared here as well.
LRESULT OnKeyDown(const SDefaultCall& c) {
  CTreeGuard guard(TreeLock());
  CWindow* w = PeekWindowLocked(c.hwnd);
  if (w) w->altAlone = false;
  return 0;
}

LRESULT OnSysCommand(const SDefaultCall& c) {
  // The low four bits of the command are used by the system and are masked off before comparing.
  if ((c.wParam & 0xFFF0) == SC_CLOSE) SendMessage(c.hwnd, WM_CLOSE, 0, 0);
  return 0;
}

LRESULT OnCancelMode(const SDefaultCall& c) {
  if (GetCapture() == c.hwnd) ReleaseCapture();
  return 0;
}

// As on Windows: the visible bit alone, without showing or hiding.
LRESULT OnSetRedraw(const SDefaultCall& c) {
  CTreeGuard guard(TreeLock());
  CWindow* w = PeekWindowLocked(c.hwnd);
  if (!w) return 0;
  // With the bit cleared the window also counts as hidden for ActivateOtherWindow, which will not
  // pick it.
  if (c.wParam)
    w->style |= WS_VISIBLE;
  else
    w->style &= ~WS_VISIBLE;
  RefreshWindowDCsLocked();
  return 0;
}

// The system colours of a control: window text on the window colour for edits and list boxes, on
// the face colour for the rest; a scroll bar takes its own brush and leaves the DC.
LRESULT OnCtlColor(const SDefaultCall& c) {
  HDC hdc = reinterpret_cast<HDC>(c.wParam);
  if (c.message == WM_CTLCOLORSCROLLBAR) return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_SCROLLBAR));
  const int back = (c.message == WM_CTLCOLOREDIT || c.message == WM_CTLCOLORLISTBOX) ? COLOR_WINDOW : COLOR_3DFACE;
  SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
  // The text background matches the returned brush, so the text does not stand out in boxes of
  // another colour. The brush belongs to the system and must not be deleted.
  SetBkColor(hdc, GetSysColor(back));
  return reinterpret_cast<LRESULT>(GetSysColorBrush(back));
}

struct SDefaultMessage {
  UINT message;
  LRESULT (*handler)(const SDefaultCall& c);
};

// Every message without a row answers 0.
const SDefaultMessage kDefaultMessages[] = {
    {WM_NCCREATE, OnNcCreate},
    {WM_NCCALCSIZE, OnNcCalcSize},
    {WM_NCHITTEST, OnNcHitTest},
    {WM_NCPAINT, OnNcPaint},
    {WM_NCACTIVATE, OnNcActivate},
    {WM_ERASEBKGND, OnEraseBackground},
    {WM_PAINT, OnPaint},
    {WM_SETTEXT, OnSetText},
    {WM_GETTEXT, OnGetText},
    {WM_GETTEXTLENGTH, OnGetTextLength},
    {WM_SETFONT, OnSetFont},
    {WM_GETFONT, OnGetFont},
    {WM_CLOSE, OnClose},
    {WM_WINDOWPOSCHANGED, OnWindowPosChanged},
    {WM_ACTIVATE, OnActivate},
    {WM_MOUSEACTIVATE, OnMouseActivate},
    {WM_SYSKEYDOWN, OnSysKeyDown},
    {WM_SYSKEYUP, OnSysKeyUp},
    {WM_KEYDOWN, OnKeyDown},
    {WM_SYSCOMMAND, OnSysCommand},
    {WM_CANCELMODE, OnCancelMode},
    {WM_SETREDRAW, OnSetRedraw},
    {WM_CTLCOLORMSGBOX, OnCtlColor},
    {WM_CTLCOLOREDIT, OnCtlColor},
    {WM_CTLCOLORLISTBOX, OnCtlColor},
    {WM_CTLCOLORBTN, OnCtlColor},
    {WM_CTLCOLORDLG, OnCtlColor},
    {WM_CTLCOLORSCROLLBAR, OnCtlColor},
    {WM_CTLCOLORSTATIC, OnCtlColor},
};

}  // namespace
}  // namespace host

using namespace host;

// Packs the arguments into one record so that all handlers share a signature and fit a table. No
// lock is taken here: each handler that touches the window takes it, and gives it up before it
// sends messages.
LRESULT DefWindowProc(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  const SDefaultCall call{hWnd, Msg, wParam, lParam};
  for (const SDefaultMessage& row : kDefaultMessages) {
    // The first matching row wins, so a message must not be listed twice.
    if (row.message == Msg) return row.handler(call);
  }
  return 0;
}
