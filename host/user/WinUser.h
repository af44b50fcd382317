/*
 * Declares the types, constants and calls through which code creates windows, runs a message loop
 * and paints. A program registers a class that names a window procedure, creates windows of that
 * class, then reads messages and dispatches them, and each dispatch ends in that procedure, which
 * hands what it does not treat to DefWindowProc. The wParam and lParam of a message carry packed
 * numbers or pointers to the records declared here, and the word macros pack and unpack them.
 * Nearly everything is a declaration or a compile-time constant; CreateWindow is the one function
 * with a body. The spellings with A and W at the end are macros for the same narrow-text
 * functions.
 */
#pragma once
// The window manager interface the program is written against: window classes and windows,
// message queues, input, painting, timers and hooks, with the Windows names, signatures and
// constants. Texts are UTF-8.
//
// Threads: every thread that creates a window or reads messages gets a message queue on first
// use. A window belongs to the thread that created it; its procedure only ever runs on that
// thread. Other threads reach it with PostMessage or SendMessage.

#include "host/gdi/GdiTypes.h"
#include "host/win/WinError.h"
#include "host/win/WinTypes.h"

// ---------------------------------------------------------------------------------------------
// Handles and basic types

struct HWND__;
using HWND = HWND__*;
// The struct is never completed here; it only makes the handle a type of its own, so an HWND
// cannot be passed for an HMENU without a cast. For a child window the menu argument carries its
// control id instead, which is why callers cast a number such as 101 to HMENU.
struct HMENU__;
using HMENU = HMENU__*;
struct HHOOK__;
using HHOOK = HHOOK__*;
// HICON and HCURSOR come with the drawing types (icons are resources drawn into device contexts).

using SHORT = int16_t;
using PBYTE = BYTE*;
using PDWORD_PTR = DWORD_PTR*;

using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using ATOM = WORD;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);
using HOOKPROC = LRESULT (*)(int code, WPARAM wParam, LPARAM lParam);

// Carries a 16-bit number in a string pointer, so one parameter can take a name or an atom. 0xC001
// becomes the pointer value 0xC001, which must never be read as text.
#define MAKEINTATOM(i) (reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#ifndef IS_INTRESOURCE
// True when nothing is set above the low 16 bits, as with a number made by MAKEINTATOM. A null
// pointer passes too, so test for null first where it has a meaning of its own.
#define IS_INTRESOURCE(_r) ((reinterpret_cast<ULONG_PTR>(_r) >> 16) == 0)
#endif

#ifndef LOWORD
// The guard looks at LOWORD alone but covers three macros: a header that defined LOWORD earlier
// must have defined HIWORD and MAKELONG as well.
#define LOWORD(l) (static_cast<WORD>(static_cast<DWORD_PTR>(l) & 0xffff))
#define HIWORD(l) (static_cast<WORD>((static_cast<DWORD_PTR>(l) >> 16) & 0xffff))
// Puts a in the low half and b in the high half: 0x1234 and 0x5678 give 0x56781234. The high half
// is shifted as a DWORD, because a promoted WORD of 0x8000 or more would otherwise be shifted into
// the sign bit of an int.
#define MAKELONG(a, b) \
  (static_cast<LONG>(static_cast<WORD>(static_cast<DWORD_PTR>(a) & 0xffff) | \
                     (static_cast<DWORD>(static_cast<WORD>(static_cast<DWORD_PTR>(b) & 0xffff)) << 16)))
#endif
// These three go through DWORD before widening, so a high word with its top bit set is not
// sign-extended: MAKELPARAM(0, -1) is 0xFFFF0000, with the upper half of a 64-bit value clear.
#define MAKEWPARAM(l, h) (static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
#define MAKELPARAM(l, h) (static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
#define MAKELRESULT(l, h) (static_cast<LRESULT>(static_cast<DWORD>(MAKELONG(l, h))))
// The step through short keeps negative coordinates. For x = -5 and y = 10, MAKELPARAM gives
// 0x000AFFFB; LOWORD alone would read x as 65531, while this gives -5 again. Points left of or
// above the origin occur, for instance while the mouse is captured.
#define GET_X_LPARAM(lp) (static_cast<int>(static_cast<short>(LOWORD(lp))))
#define GET_Y_LPARAM(lp) (static_cast<int>(static_cast<short>(HIWORD(lp))))
// The turn is signed, in the high word: 0xFF880000 gives 0xFF88, which is -120 as a short, one
// notch backwards.
#define GET_WHEEL_DELTA_WPARAM(wParam) (static_cast<short>(HIWORD(wParam)))

// Special window handles for SetWindowPos's hWndInsertAfter and for PostMessage.
#define HWND_TOP (reinterpret_cast<HWND>(static_cast<intptr_t>(0)))
// These are marker values, not windows, and must not reach calls that expect a real handle. The
// first of the group, HWND_TOP, equals a null handle, so a null hWndInsertAfter means the top of
// the order and not "leave the order alone"; SWP_NOZORDER says that.
#define HWND_BOTTOM (reinterpret_cast<HWND>(static_cast<intptr_t>(1)))
#define HWND_TOPMOST (reinterpret_cast<HWND>(static_cast<intptr_t>(-1)))
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(static_cast<intptr_t>(-2)))
#define HWND_MESSAGE (reinterpret_cast<HWND>(static_cast<intptr_t>(-3)))
#define HWND_BROADCAST (reinterpret_cast<HWND>(static_cast<intptr_t>(0xffff)))

// ---------------------------------------------------------------------------------------------
// Records

struct MSG {
  // Null for a message posted to a thread and not to a window, so a loop must treat such a message
  // itself: dispatching it reaches no window procedure.
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};
using LPMSG = MSG*;

// Start from a value-initialised record, as in WNDCLASS wc{}, so that members left unset are zero
// or null and not stray stack contents.
struct WNDCLASS {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  // The + 1 keeps colour index 0 apart from null, which means no brush at all.
  HBRUSH hbrBackground;  // a brush, a system colour index + 1, or null (the window erases itself)
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
};
using WNDCLASSA = WNDCLASS;
using WNDCLASSW = WNDCLASS;

struct WNDCLASSEX {
  // Set this to sizeof(WNDCLASSEX) before use. This member at the front and hIconSm at the end are
  // all that this record has beyond WNDCLASS.
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
  HICON hIconSm;
};
using WNDCLASSEXA = WNDCLASSEX;
using WNDCLASSEXW = WNDCLASSEX;

// The members stand in the exact reverse of CreateWindowEx's parameters, so height comes before
// width and y before x. Fill or read them by name: a positional initialiser in the usual order
// would swap them silently.
struct CREATESTRUCT {
  // The lpParam given to CreateWindowEx. It is how a creator hands its own object to the window
  // procedure, which finds this record through lParam in WM_NCCREATE and WM_CREATE.
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  // Signed here, though CreateWindowEx takes a DWORD. WS_POPUP sets the top bit, so a popup's
  // style is negative: test it with a mask, not with a comparison against zero.
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
};
using CREATESTRUCTA = CREATESTRUCT;
using CREATESTRUCTW = CREATESTRUCT;
using LPCREATESTRUCT = CREATESTRUCT*;

struct WINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int x;
  int y;
  int cx;
  int cy;
  // SWP_ flags. Read them before the other members: with SWP_NOMOVE set x and y mean nothing, with
  // SWP_NOSIZE cx and cy, and with SWP_NOZORDER hwndInsertAfter.
  UINT flags;
};
using LPWINDOWPOS = WINDOWPOS*;

struct NCCALCSIZE_PARAMS {
  RECT rgrc[3];  // in: new window rectangle (parent client coordinates); out: new client rectangle
  WINDOWPOS* lppos;
};

// BeginPaint fills it and EndPaint must get the same record back, so keep it alive and unchanged
// between the two calls.
struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;  // true when the background still has to be erased (WM_ERASEBKGND answered 0)
  // The bounding box of the area to paint, not its exact shape. Invalid parts {0, 0, 10, 10} and
  // {50, 20, 60, 30} give {0, 0, 60, 30}, though most of that box needs no painting.
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};
using LPPAINTSTRUCT = PAINTSTRUCT*;

struct MINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
};

// Goes with WM_STYLECHANGING, where the receiver may still alter styleNew, and with
// WM_STYLECHANGED, where the change has been made.
struct STYLESTRUCT {
  DWORD styleOld;
  DWORD styleNew;
};

// Hook records.
struct KBDLLHOOKSTRUCT;
// Reaches a WH_CBT hook with HCBT_CREATEWND, before the window has had its first message. The hook
// sees the creation arguments through lpcs.
struct CBT_CREATEWND {
  CREATESTRUCT* lpcs;
  HWND hwndInsertAfter;
};
using CBT_CREATEWNDA = CBT_CREATEWND;
struct CBTACTIVATESTRUCT {
  BOOL fMouse;
  HWND hWndActive;
};
struct MOUSEHOOKSTRUCT {
  POINT pt;
  HWND hwnd;
  UINT wHitTestCode;
  ULONG_PTR dwExtraInfo;
};

// ---------------------------------------------------------------------------------------------
// Window messages

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETREDRAW = 0x000B;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
// Stands for a pending update region and not for a single request, so several InvalidateRect calls
// before the next read lead to one WM_PAINT covering all of them.
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
// Sent from inside BeginPaint, so a log of messages shows WM_PAINT first and this one after it,
// although the background is erased before the handler draws.
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SYSCOLORCHANGE = 0x0015;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_CANCELMODE = 0x001F;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_MOUSEACTIVATE = 0x0021;
constexpr UINT WM_CHILDACTIVATE = 0x0022;
constexpr UINT WM_GETMINMAXINFO = 0x0024;
constexpr UINT WM_DRAWITEM = 0x002B;
constexpr UINT WM_MEASUREITEM = 0x002C;
constexpr UINT WM_DELETEITEM = 0x002D;
constexpr UINT WM_VKEYTOITEM = 0x002E;
constexpr UINT WM_CHARTOITEM = 0x002F;
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_GETFONT = 0x0031;
constexpr UINT WM_QUERYDRAGICON = 0x0037;
constexpr UINT WM_COMPAREITEM = 0x0039;
constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_HELP = 0x0053;
constexpr UINT WM_STYLECHANGING = 0x007C;
constexpr UINT WM_STYLECHANGED = 0x007D;
constexpr UINT WM_GETICON = 0x007F;
constexpr UINT WM_SETICON = 0x0080;
constexpr UINT WM_NCCREATE = 0x0081;
// The last message a window gets. Data tied to the window is best freed here and not in
// WM_DESTROY, since messages still arrive between the two and their handlers may use that data.
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_NCCALCSIZE = 0x0083;
constexpr UINT WM_NCHITTEST = 0x0084;
constexpr UINT WM_NCPAINT = 0x0085;
constexpr UINT WM_NCACTIVATE = 0x0086;
constexpr UINT WM_GETDLGCODE = 0x0087;
constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
constexpr UINT WM_NCLBUTTONUP = 0x00A2;
constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;
constexpr UINT WM_NCRBUTTONDOWN = 0x00A4;
constexpr UINT WM_NCRBUTTONUP = 0x00A5;
// WM_KEYFIRST and WM_KEYLAST are bounds for message filters, not messages of their own. The first
// shares its value with WM_KEYDOWN, so a switch cannot have a case for both.
constexpr UINT WM_KEYFIRST = 0x0100;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_DEADCHAR = 0x0103;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_SYSDEADCHAR = 0x0107;
constexpr UINT WM_KEYLAST = 0x0109;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_INITMENU = 0x0116;
constexpr UINT WM_INITMENUPOPUP = 0x0117;
constexpr UINT WM_MENUSELECT = 0x011F;
constexpr UINT WM_ENTERIDLE = 0x0121;
// The WM_CTLCOLOR messages run without a gap from 0x0132 to 0x0138, so a handler can test the
// range. The answer is a brush handle returned as the LRESULT.
constexpr UINT WM_CTLCOLORMSGBOX = 0x0132;
constexpr UINT WM_CTLCOLOREDIT = 0x0133;
constexpr UINT WM_CTLCOLORLISTBOX = 0x0134;
constexpr UINT WM_CTLCOLORBTN = 0x0135;
constexpr UINT WM_CTLCOLORDLG = 0x0136;
constexpr UINT WM_CTLCOLORSCROLLBAR = 0x0137;
constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
// The mouse filter range, 0x0200 to 0x020A, holds client-area messages only. The non-client ones
// (0x00A0 to 0x00A5), WM_MOUSEHOVER and WM_MOUSELEAVE lie outside it and need a filter of their
// own.
constexpr UINT WM_MOUSEFIRST = 0x0200;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_MOUSELAST = 0x020A;
constexpr UINT WM_PARENTNOTIFY = 0x0210;
constexpr UINT WM_ENTERMENULOOP = 0x0211;
constexpr UINT WM_EXITMENULOOP = 0x0212;
constexpr UINT WM_CAPTURECHANGED = 0x0215;
constexpr UINT WM_MOVING = 0x0216;
constexpr UINT WM_ENTERSIZEMOVE = 0x0231;
constexpr UINT WM_EXITSIZEMOVE = 0x0232;
constexpr UINT WM_MOUSEHOVER = 0x02A1;
constexpr UINT WM_MOUSELEAVE = 0x02A3;
constexpr UINT WM_CUT = 0x0300;
constexpr UINT WM_COPY = 0x0301;
constexpr UINT WM_PASTE = 0x0302;
constexpr UINT WM_CLEAR = 0x0303;
constexpr UINT WM_UNDO = 0x0304;
constexpr UINT WM_PRINT = 0x0317;
constexpr UINT WM_PRINTCLIENT = 0x0318;
constexpr UINT WM_USER = 0x0400;
// Private numbers fall into separate bands: from WM_USER up to 0x7FFF for a window class's own
// messages, from here up to 0xBFFF for the program, and from 0xC000 for those of
// RegisterWindowMessage. A number from the wrong band may collide with a control's own message.
constexpr UINT WM_APP = 0x8000;

// WM_ACTIVATE states.
constexpr WORD WA_INACTIVE = 0;
constexpr WORD WA_ACTIVE = 1;
// Also means the window became active. Test for "not WA_INACTIVE", because a comparison with
// WA_ACTIVE misses activation by a click.
constexpr WORD WA_CLICKACTIVE = 2;

// WM_SIZE kinds.
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;

// WM_MOUSEACTIVATE answers.
constexpr LRESULT MA_ACTIVATE = 1;
// The four answers combine two choices: whether the window is activated, and whether the click is
// then thrown away. The two EAT values discard it, so no button-down message follows.
constexpr LRESULT MA_ACTIVATEANDEAT = 2;
constexpr LRESULT MA_NOACTIVATE = 3;
constexpr LRESULT MA_NOACTIVATEANDEAT = 4;

// WM_NCHITTEST answers.
constexpr LRESULT HTERROR = -2;
// The answers are signed, and this one and HTERROR are negative: keep them in an LRESULT, since an
// unsigned or 16-bit copy no longer compares equal.
constexpr LRESULT HTTRANSPARENT = -1;
constexpr LRESULT HTNOWHERE = 0;
constexpr LRESULT HTCLIENT = 1;
constexpr LRESULT HTCAPTION = 2;
constexpr LRESULT HTSYSMENU = 3;
constexpr LRESULT HTBORDER = 18;

// WM_SYSCOMMAND commands.
constexpr WPARAM SC_SIZE = 0xF000;
// Each command ends in a zero hex digit because the low four bits of wParam may carry extra
// information. Mask before comparing: 0xF012 & 0xFFF0 is 0xF010, SC_MOVE.
constexpr WPARAM SC_MOVE = 0xF010;
constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_MAXIMIZE = 0xF030;
constexpr WPARAM SC_CLOSE = 0xF060;
// Default processing produces this when Alt is pressed and released with no other key between.
constexpr WPARAM SC_KEYMENU = 0xF100;
constexpr WPARAM SC_RESTORE = 0xF120;

// WM_NCCALCSIZE answers.
constexpr LRESULT WVR_VALIDRECTS = 0x0400;

// Mouse key state in wParam of mouse messages, and the buttons of host::InjectMouse.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
// Not the next bit after the right button, because Shift and Control take 0x0004 and 0x0008. Left
// and middle held together are 0x0011.
constexpr WPARAM MK_MBUTTON = 0x0010;
// One notch of the wheel. A turn may come in smaller parts, so add them up before dividing: three
// of 40 make one step, while 40 / 120 taken singly is 0 each time.
constexpr int WHEEL_DELTA = 120;

// WM_GETDLGCODE answers.
constexpr LRESULT DLGC_WANTARROWS = 0x0001;
constexpr LRESULT DLGC_WANTTAB = 0x0002;
constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
// The same bit as DLGC_WANTALLKEYS, so an answer cannot tell the two apart.
constexpr LRESULT DLGC_WANTMESSAGE = 0x0004;
constexpr LRESULT DLGC_HASSETSEL = 0x0008;
constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
constexpr LRESULT DLGC_RADIOBUTTON = 0x0040;
constexpr LRESULT DLGC_WANTCHARS = 0x0080;
constexpr LRESULT DLGC_STATIC = 0x0100;
constexpr LRESULT DLGC_BUTTON = 0x2000;

// ---------------------------------------------------------------------------------------------
// Styles

constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
// Without this style a parent paints over its children, and they have to be painted again after
// it.
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
// Two bits, WS_BORDER | WS_DLGFRAME. Test with (style & WS_CAPTION) == WS_CAPTION, since a plain
// non-zero test also accepts a window that has only a border.
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
// Shares its bit with WS_GROUP, as WS_MAXIMIZEBOX does with WS_TABSTOP. Which one is meant depends
// on the window: the boxes belong to a captioned top-level window, group and tab stop to a control
// in a dialog.
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
// WS_OVERLAPPED is zero, so no mask can find it; an overlapped window is one with neither WS_POPUP
// nor WS_CHILD.
constexpr DWORD WS_TILED = WS_OVERLAPPED;
constexpr DWORD WS_ICONIC = WS_MINIMIZE;
constexpr DWORD WS_SIZEBOX = WS_THICKFRAME;
// Comes to 0x00CF0000.
constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
// Holds WS_BORDER but not the whole of WS_CAPTION, so such a window gets no title bar unless
// WS_CAPTION is added.
constexpr DWORD WS_POPUPWINDOW = WS_POPUP | WS_BORDER | WS_SYSMENU;
constexpr DWORD WS_CHILDWINDOW = WS_CHILD;

constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
constexpr DWORD WS_EX_NOPARENTNOTIFY = 0x00000004;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_ACCEPTFILES = 0x00000010;
constexpr DWORD WS_EX_TRANSPARENT = 0x00000020;
constexpr DWORD WS_EX_MDICHILD = 0x00000040;
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
constexpr DWORD WS_EX_WINDOWEDGE = 0x00000100;
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
constexpr DWORD WS_EX_CONTEXTHELP = 0x00000400;
constexpr DWORD WS_EX_CONTROLPARENT = 0x00010000;
constexpr DWORD WS_EX_STATICEDGE = 0x00020000;
constexpr DWORD WS_EX_APPWINDOW = 0x00040000;
constexpr DWORD WS_EX_NOACTIVATE = 0x08000000;
constexpr DWORD WS_EX_OVERLAPPEDWINDOW = WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE;

// Class styles.
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
// Without this style a quick second press arrives as another button-down message, and
// WM_LBUTTONDBLCLK is not seen.
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr UINT CS_OWNDC = 0x0020;
constexpr UINT CS_CLASSDC = 0x0040;
constexpr UINT CS_PARENTDC = 0x0080;
constexpr UINT CS_NOCLOSE = 0x0200;
constexpr UINT CS_SAVEBITS = 0x0800;
constexpr UINT CS_GLOBALCLASS = 0x4000;

// The lowest int, -2147483648, so it cannot be mistaken for a real position, which may well be
// negative.
constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

// ---------------------------------------------------------------------------------------------
// Window placement and queries

constexpr int SW_HIDE = 0;
// The SW_ values form a plain list, not bits, and must not be combined. Several names share a
// number, such as SW_SHOWMAXIMIZED and SW_MAXIMIZE.
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;
constexpr int SW_SHOWDEFAULT = 10;

// The NO flags switch parts of SetWindowPos off, so passing 0 moves, resizes, reorders, redraws
// and activates. To have just the frame computed again, pass SWP_NOSIZE | SWP_NOMOVE |
// SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED, 0x0037.
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_DRAWFRAME = SWP_FRAMECHANGED;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
constexpr UINT SWP_NOCOPYBITS = 0x0100;
constexpr UINT SWP_NOOWNERZORDER = 0x0200;
constexpr UINT SWP_NOREPOSITION = SWP_NOOWNERZORDER;
constexpr UINT SWP_NOSENDCHANGING = 0x0400;
constexpr UINT SWP_DEFERERASE = 0x2000;
constexpr UINT SWP_ASYNCWINDOWPOS = 0x4000;

constexpr UINT GW_HWNDFIRST = 0;
constexpr UINT GW_HWNDLAST = 1;
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_HWNDPREV = 3;
// The owner is not the parent: it is another top-level window that this one stays above. GA_PARENT
// gives the parent and never an owner.
constexpr UINT GW_OWNER = 4;
constexpr UINT GW_CHILD = 5;
constexpr UINT GW_ENABLEDPOPUP = 6;

constexpr UINT GA_PARENT = 1;
constexpr UINT GA_ROOT = 2;
constexpr UINT GA_ROOTOWNER = 3;

// Built-in fields have negative indexes because zero and above are byte offsets into the extra
// bytes reserved by cbWndExtra. An 8-byte pointer at offset 0 therefore needs cbWndExtra of at
// least 8. GWL_ and GWLP_ names with the same meaning have the same value; the function called
// decides the width.
constexpr int GWL_WNDPROC = -4;
constexpr int GWLP_WNDPROC = -4;
constexpr int GWLP_HINSTANCE = -6;
constexpr int GWLP_HWNDPARENT = -8;
constexpr int GWL_ID = -12;
constexpr int GWLP_ID = -12;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWL_USERDATA = -21;
constexpr int GWLP_USERDATA = -21;

// Class fields are a numbering of their own: -8 is the menu name here but the parent in the GWLP_
// list, so the two sets must not be mixed.
constexpr int GCL_MENUNAME = -8;
constexpr int GCLP_HBRBACKGROUND = -10;
constexpr int GCLP_HCURSOR = -12;
constexpr int GCLP_HICON = -14;
constexpr int GCL_CBWNDEXTRA = -18;
constexpr int GCL_CBCLSEXTRA = -20;
constexpr int GCLP_WNDPROC = -24;
constexpr int GCL_STYLE = -26;
constexpr int GCW_ATOM = -32;

constexpr UINT CWP_ALL = 0x0000;
constexpr UINT CWP_SKIPINVISIBLE = 0x0001;
constexpr UINT CWP_SKIPDISABLED = 0x0002;
constexpr UINT CWP_SKIPTRANSPARENT = 0x0004;

// RedrawWindow flags.
constexpr UINT RDW_INVALIDATE = 0x0001;
// Most RDW_ flags come in opposite pairs, and leaving both out leaves that part of the state
// alone. RDW_INVALIDATE | RDW_UPDATENOW, 0x0101, acts like InvalidateRect followed by
// UpdateWindow, without asking for an erase.
constexpr UINT RDW_INTERNALPAINT = 0x0002;
constexpr UINT RDW_ERASE = 0x0004;
constexpr UINT RDW_VALIDATE = 0x0008;
constexpr UINT RDW_NOINTERNALPAINT = 0x0010;
constexpr UINT RDW_NOERASE = 0x0020;
constexpr UINT RDW_NOCHILDREN = 0x0040;
constexpr UINT RDW_ALLCHILDREN = 0x0080;
constexpr UINT RDW_UPDATENOW = 0x0100;
constexpr UINT RDW_ERASENOW = 0x0200;
constexpr UINT RDW_FRAME = 0x0400;
constexpr UINT RDW_NOFRAME = 0x0800;

// GetDCEx flags.
constexpr DWORD DCX_WINDOW = 0x00000001;
constexpr DWORD DCX_CACHE = 0x00000002;
constexpr DWORD DCX_CLIPCHILDREN = 0x00000008;
constexpr DWORD DCX_CLIPSIBLINGS = 0x00000010;
constexpr DWORD DCX_PARENTCLIP = 0x00000020;
// This flag and DCX_INTERSECTRGN say how GetDCEx uses hrgnClip: cut out of the visible area or
// limiting it.
constexpr DWORD DCX_EXCLUDERGN = 0x00000040;
constexpr DWORD DCX_INTERSECTRGN = 0x00000080;

// ---------------------------------------------------------------------------------------------
// Message retrieval

constexpr UINT PM_NOREMOVE = 0x0000;
// PM_NOREMOVE is zero, so removal is decided by this bit alone; PM_NOYIELD does not remove a
// message.
constexpr UINT PM_REMOVE = 0x0001;
constexpr UINT PM_NOYIELD = 0x0002;

// Queue status bits (GetQueueStatus, MsgWaitForMultipleObjects).
constexpr UINT QS_KEY = 0x0001;
constexpr UINT QS_MOUSEMOVE = 0x0002;
constexpr UINT QS_MOUSEBUTTON = 0x0004;
constexpr UINT QS_POSTMESSAGE = 0x0008;
constexpr UINT QS_TIMER = 0x0010;
constexpr UINT QS_PAINT = 0x0020;
constexpr UINT QS_SENDMESSAGE = 0x0040;
constexpr UINT QS_HOTKEY = 0x0080;
constexpr UINT QS_ALLPOSTMESSAGE = 0x0100;
constexpr UINT QS_RAWINPUT = 0x0400;
constexpr UINT QS_MOUSE = QS_MOUSEMOVE | QS_MOUSEBUTTON;
constexpr UINT QS_INPUT = QS_MOUSE | QS_KEY | QS_RAWINPUT;
// Comes to 0x04BF and leaves out QS_SENDMESSAGE. QS_ALLINPUT adds it and is 0x04FF, so use that
// one when a wait must also wake for messages sent by other threads.
constexpr UINT QS_ALLEVENTS = QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY;
constexpr UINT QS_ALLINPUT = QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY | QS_SENDMESSAGE;

constexpr DWORD MWMO_WAITALL = 0x0001;
constexpr DWORD MWMO_ALERTABLE = 0x0002;
// Makes the wait return for input that was already in the queue and has been looked at. Without it
// a thread that peeked at a message and left it there can sleep although the message is still
// waiting.
constexpr DWORD MWMO_INPUTAVAILABLE = 0x0004;

constexpr UINT SMTO_NORMAL = 0x0000;
constexpr UINT SMTO_BLOCK = 0x0001;
// Gives up on a receiver that has not looked at its queue for the time set by
// host::SetHungAppTimeout, 5000 ms by default.
constexpr UINT SMTO_ABORTIFHUNG = 0x0002;
constexpr UINT SMTO_NOTIMEOUTIFNOTHUNG = 0x0008;

// ---------------------------------------------------------------------------------------------
// Hooks

constexpr int WH_MSGFILTER = -1;
constexpr int WH_KEYBOARD = 2;
constexpr int WH_GETMESSAGE = 3;
constexpr int WH_CALLWNDPROC = 4;
constexpr int WH_CBT = 5;
constexpr int WH_MOUSE = 7;
constexpr int WH_CALLWNDPROCRET = 12;

constexpr int HC_ACTION = 0;
// Tells the hook that the message was only peeked at and stays in the queue, so the same message
// may come to it again.
constexpr int HC_NOREMOVE = 3;

constexpr int HCBT_MOVESIZE = 0;
constexpr int HCBT_MINMAX = 1;
constexpr int HCBT_QS = 2;
// For this code, as for others that announce an action, a non-zero answer from the hook refuses
// the action.
constexpr int HCBT_CREATEWND = 3;
constexpr int HCBT_DESTROYWND = 4;
constexpr int HCBT_ACTIVATE = 5;
constexpr int HCBT_CLICKSKIPPED = 6;
constexpr int HCBT_KEYSKIPPED = 7;
constexpr int HCBT_SYSCOMMAND = 8;
constexpr int HCBT_SETFOCUS = 9;

// ---------------------------------------------------------------------------------------------
// Virtual-key codes

constexpr BYTE VK_LBUTTON = 0x01;
constexpr BYTE VK_RBUTTON = 0x02;
constexpr BYTE VK_CANCEL = 0x03;
constexpr BYTE VK_MBUTTON = 0x04;
constexpr BYTE VK_BACK = 0x08;
constexpr BYTE VK_TAB = 0x09;
constexpr BYTE VK_CLEAR = 0x0C;
constexpr BYTE VK_RETURN = 0x0D;
constexpr BYTE VK_SHIFT = 0x10;
constexpr BYTE VK_CONTROL = 0x11;
// The Alt key.
constexpr BYTE VK_MENU = 0x12;
constexpr BYTE VK_PAUSE = 0x13;
constexpr BYTE VK_CAPITAL = 0x14;
constexpr BYTE VK_ESCAPE = 0x1B;
constexpr BYTE VK_SPACE = 0x20;
constexpr BYTE VK_PRIOR = 0x21;
constexpr BYTE VK_NEXT = 0x22;
constexpr BYTE VK_END = 0x23;
constexpr BYTE VK_HOME = 0x24;
constexpr BYTE VK_LEFT = 0x25;
constexpr BYTE VK_UP = 0x26;
constexpr BYTE VK_RIGHT = 0x27;
constexpr BYTE VK_DOWN = 0x28;
constexpr BYTE VK_SELECT = 0x29;
constexpr BYTE VK_PRINT = 0x2A;
constexpr BYTE VK_EXECUTE = 0x2B;
constexpr BYTE VK_SNAPSHOT = 0x2C;
constexpr BYTE VK_INSERT = 0x2D;
constexpr BYTE VK_DELETE = 0x2E;
constexpr BYTE VK_HELP = 0x2F;
// '0'..'9' and 'A'..'Z' are their ASCII codes.
constexpr BYTE VK_LWIN = 0x5B;
constexpr BYTE VK_RWIN = 0x5C;
constexpr BYTE VK_APPS = 0x5D;
// The keypad digits have codes of their own, apart from the '0' to '9' of the main row: 0x65 -
// VK_NUMPAD0 is 5, while the 5 of the main row is 0x35.
constexpr BYTE VK_NUMPAD0 = 0x60;
constexpr BYTE VK_NUMPAD1 = 0x61;
constexpr BYTE VK_NUMPAD2 = 0x62;
constexpr BYTE VK_NUMPAD3 = 0x63;
constexpr BYTE VK_NUMPAD4 = 0x64;
constexpr BYTE VK_NUMPAD5 = 0x65;
constexpr BYTE VK_NUMPAD6 = 0x66;
constexpr BYTE VK_NUMPAD7 = 0x67;
constexpr BYTE VK_NUMPAD8 = 0x68;
constexpr BYTE VK_NUMPAD9 = 0x69;
constexpr BYTE VK_MULTIPLY = 0x6A;
constexpr BYTE VK_ADD = 0x6B;
constexpr BYTE VK_SEPARATOR = 0x6C;
constexpr BYTE VK_SUBTRACT = 0x6D;
constexpr BYTE VK_DECIMAL = 0x6E;
constexpr BYTE VK_DIVIDE = 0x6F;
// The function keys are consecutive, so key n is VK_F1 + n - 1: F4 is 0x70 + 3 = 0x73.
constexpr BYTE VK_F1 = 0x70;
constexpr BYTE VK_F2 = 0x71;
constexpr BYTE VK_F3 = 0x72;
constexpr BYTE VK_F4 = 0x73;
constexpr BYTE VK_F5 = 0x74;
constexpr BYTE VK_F6 = 0x75;
constexpr BYTE VK_F7 = 0x76;
constexpr BYTE VK_F8 = 0x77;
constexpr BYTE VK_F9 = 0x78;
// Comes as WM_SYSKEYDOWN and WM_SYSKEYUP even without Alt, so a handler of WM_KEYDOWN alone does
// not see it.
constexpr BYTE VK_F10 = 0x79;
constexpr BYTE VK_F11 = 0x7A;
constexpr BYTE VK_F12 = 0x7B;
constexpr BYTE VK_NUMLOCK = 0x90;
constexpr BYTE VK_SCROLL = 0x91;
constexpr BYTE VK_LSHIFT = 0xA0;
constexpr BYTE VK_RSHIFT = 0xA1;
constexpr BYTE VK_LCONTROL = 0xA2;
constexpr BYTE VK_RCONTROL = 0xA3;
constexpr BYTE VK_LMENU = 0xA4;
constexpr BYTE VK_RMENU = 0xA5;
// The OEM codes name keys, and the characters beside them are those of a US keyboard. Take typed
// text from WM_CHAR and not from these codes.
constexpr BYTE VK_OEM_1 = 0xBA;       // ;:
constexpr BYTE VK_OEM_PLUS = 0xBB;    // =+
constexpr BYTE VK_OEM_COMMA = 0xBC;   // ,<
constexpr BYTE VK_OEM_MINUS = 0xBD;   // -_
constexpr BYTE VK_OEM_PERIOD = 0xBE;  // .>
constexpr BYTE VK_OEM_2 = 0xBF;       // /?
constexpr BYTE VK_OEM_3 = 0xC0;       // `~
constexpr BYTE VK_OEM_4 = 0xDB;       // [{
constexpr BYTE VK_OEM_5 = 0xDC;       // \|
constexpr BYTE VK_OEM_6 = 0xDD;       // ]}
constexpr BYTE VK_OEM_7 = 0xDE;       // '"

// Key-data bits of lParam in key messages.
constexpr LPARAM KF_REPEAT_MASK = 0x0000FFFF;
// Apply the KF_ bits to HIWORD(lParam), but KF_REPEAT_MASK to lParam itself. With lParam
// 0xC14B0001 the high word is 0xC14B: KF_UP, KF_REPEAT and KF_EXTENDED are set, the scan code is
// 0x4B and the repeat count is 1. KF_REPEAT means the key was down before, so a release carries it
// too.
constexpr DWORD KF_EXTENDED = 0x0100;  // in the high word
constexpr DWORD KF_ALTDOWN = 0x2000;
constexpr DWORD KF_REPEAT = 0x4000;
constexpr DWORD KF_UP = 0x8000;

// keybd_event flags.
constexpr DWORD KEYEVENTF_EXTENDEDKEY = 0x0001;
// Without this flag the event is a press. These values are for keybd_event only and differ from
// the KF_ bits: extended is 0x0001 here and 0x0100 there.
constexpr DWORD KEYEVENTF_KEYUP = 0x0002;

// MapVirtualKey kinds.
constexpr UINT MAPVK_VK_TO_VSC = 0;
constexpr UINT MAPVK_VSC_TO_VK = 1;
constexpr UINT MAPVK_VK_TO_CHAR = 2;

// MessageBeep kinds.
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONQUESTION = 0x00000020;
// The icon kinds are numbers in a four-bit field, not single bits: this one equals MB_ICONHAND |
// MB_ICONQUESTION. Compare (type & 0xF0) with the whole value.
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONASTERISK = 0x00000040;

// ---------------------------------------------------------------------------------------------
// Window classes

ATOM RegisterClass(const WNDCLASS* lpWndClass);
ATOM RegisterClassEx(const WNDCLASSEX* lpWndClassEx);
// Destroy the windows of the class first; a class still in use is not removed.
BOOL UnregisterClass(LPCSTR lpClassName, HINSTANCE hInstance);
BOOL GetClassInfo(HINSTANCE hInstance, LPCSTR lpClassName, WNDCLASS* lpWndClass);
BOOL GetClassInfoEx(HINSTANCE hInstance, LPCSTR lpClassName, WNDCLASSEX* lpWndClassEx);
int GetClassName(HWND hWnd, LPSTR lpClassName, int nMaxCount);
ULONG_PTR GetClassLongPtr(HWND hWnd, int nIndex);
// Returns 32 bits, so a pointer or handle such as the window procedure must be read with
// GetClassLongPtr.
DWORD GetClassLong(HWND hWnd, int nIndex);
// A process-wide message number for a name (0xC000 to 0xFFFF); the same name gives the same number.
UINT RegisterWindowMessage(LPCSTR lpString);


// ---------------------------------------------------------------------------------------------
// Windows

HWND CreateWindowEx(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X, int Y,
                     int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam);
// A real inline function that passes 0 for the extended style and hands on everything else
// unchanged. CreateWindowA and CreateWindowW are macros for it.
inline HWND CreateWindow(LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X, int Y, int nWidth,
                          int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam) {
  return CreateWindowEx(0, lpClassName, lpWindowName, dwStyle, X, Y, nWidth, nHeight, hWndParent, hMenu, hInstance,
                         lpParam);
}
// Takes the children down with the window, so destroying a frame is enough to clear up its labels.
// It must be called on the thread that owns the window.
BOOL DestroyWindow(HWND hWnd);
BOOL IsWindow(HWND hWnd);
BOOL IsWindowVisible(HWND hWnd);
BOOL IsWindowEnabled(HWND hWnd);
// Returns non-zero when the window was disabled before the call, which is not a sign of success or
// failure.
BOOL EnableWindow(HWND hWnd, BOOL bEnable);
BOOL IsChild(HWND hWndParent, HWND hWnd);
BOOL IsIconic(HWND hWnd);
BOOL IsZoomed(HWND hWnd);
// For a popup this gives the owner and not a parent; GetAncestor with GA_PARENT looks at parents
// only.
HWND GetParent(HWND hWnd);
// Leaves WS_CHILD and WS_POPUP as they are, so a caller that turns a top-level window into a child
// has to change the styles too.
HWND SetParent(HWND hWndChild, HWND hWndNewParent);
HWND GetAncestor(HWND hwnd, UINT gaFlags);
HWND GetWindow(HWND hWnd, UINT uCmd);
HWND GetTopWindow(HWND hWnd);
HWND GetNextWindow(HWND hWnd, UINT wCmd);
HWND GetDesktopWindow();
HWND GetDlgItem(HWND hDlg, int nIDDlgItem);
int GetDlgCtrlID(HWND hWnd);
DWORD GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId);
HWND FindWindow(LPCSTR lpClassName, LPCSTR lpWindowName);

BOOL SetWindowText(HWND hWnd, LPCSTR lpString);
// nMaxCount counts the terminating null, so a char text[64] passed with sizeof text takes at most
// 63 bytes. A longer title is cut.
int GetWindowText(HWND hWnd, LPSTR lpString, int nMaxCount);
// Leaves out the terminating null: add 1 when sizing a buffer for GetWindowText.
int GetWindowTextLength(HWND hWnd);

LONG GetWindowLong(HWND hWnd, int nIndex);
// Changing GWL_STYLE does not by itself recompute the frame; follow it with SetWindowPos and
// SWP_FRAMECHANGED.
LONG SetWindowLong(HWND hWnd, int nIndex, LONG dwNewLong);
LONG_PTR GetWindowLongPtr(HWND hWnd, int nIndex);
// Returns the previous value, so 0 may mean failure or simply that the field held 0. Replacing
// GWLP_WNDPROC gives back the earlier procedure, which the new one needs for CallWindowProc.
LONG_PTR SetWindowLongPtr(HWND hWnd, int nIndex, LONG_PTR dwNewLong);
// Use this to pass a message on to a replaced window procedure, and not a direct call through the
// stored value.
LRESULT CallWindowProc(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// Does real work for messages that look ignorable: the Alt key's menu request and closing with
// Alt+F4 come from here. A procedure that returns 0 for WM_SYSKEYDOWN or WM_SYSKEYUP loses them.
LRESULT DefWindowProc(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);

BOOL MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint);
BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags);
// The result tells whether the window was visible before, not whether the call worked.
BOOL ShowWindow(HWND hWnd, int nCmdShow);
BOOL BringWindowToTop(HWND hWnd);
// Left and top are always 0, so right and bottom are the width and height. GetWindowRect answers
// in screen coordinates instead, where a size needs a subtraction.
BOOL GetClientRect(HWND hWnd, LPRECT lpRect);
BOOL GetWindowRect(HWND hWnd, LPRECT lpRect);
// Takes the wanted client rectangle and grows it to the window rectangle. With a one-pixel border
// {0, 0, 100, 50} becomes {-1, -1, 101, 51}, so the size to create is 102 by 52, not right by
// bottom.
BOOL AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle);
BOOL AdjustWindowRect(LPRECT lpRect, DWORD dwStyle, BOOL bMenu);
// Adds the client origin on the screen. For a frameless popup at (10, 10) with a frameless child
// at (10, 10) inside it, the child's (0, 0) becomes (20, 20).
BOOL ClientToScreen(HWND hWnd, LPPOINT lpPoint);
BOOL ScreenToClient(HWND hWnd, LPPOINT lpPoint);
// A null window stands for the screen. A RECT can be converted as two points, with cPoints 2.
int MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints);
HWND WindowFromPoint(POINT Point);
// Looks at direct children only, and gives the parent itself when the point is inside it but on no
// child. WindowFromPoint searches the whole screen.
HWND ChildWindowFromPoint(HWND hWndParent, POINT Point);
HWND ChildWindowFromPointEx(HWND hwnd, POINT pt, UINT flags);
// Visits grandchildren as well, while EnumWindows visits top-level windows only. In both the
// callback returns FALSE to stop early.
BOOL EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam);
BOOL EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam);
BOOL EnumThreadWindows(DWORD dwThreadId, WNDENUMPROC lpfn, LPARAM lParam);
// The window takes the region over: the caller must not use or delete it afterwards.
int SetWindowRgn(HWND hWnd, HRGN hRgn, BOOL bRedraw);
// Copies the window region into hRgn; returns its kind, or ERROR (0) when the window has none.
int GetWindowRgn(HWND hWnd, HRGN hRgn);


// ---------------------------------------------------------------------------------------------
// Messages

BOOL PostMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// The message comes with a null hwnd, so the target's loop must pick it out before
// DispatchMessage. It fails when the target thread has no message queue yet.
BOOL PostThreadMessage(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam);
// Returns only after the receiving procedure has answered. When the window belongs to another
// thread, the caller waits for it, so holding the lock of host::GetWindowTreeLock here can
// deadlock both.
LRESULT SendMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// The return value tells whether an answer came; the answer itself is in *lpdwResult. After a
// timeout the receiver may still run the message, so an lParam pointing at the sender's stack is
// dangerous; host::SendMessageTimeoutWithOwner keeps such memory alive.
LRESULT SendMessageTimeout(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT fuFlags, UINT uTimeout,
                            PDWORD_PTR lpdwResult);
BOOL SendNotifyMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
BOOL InSendMessage();
// Lets a sender in another thread go on before the procedure returns. After it, memory that lParam
// points to may no longer exist.
BOOL ReplyMessage(LRESULT lResult);
void PostQuitMessage(int nExitCode);
// Returns 0 for WM_QUIT, -1 for a bad window filter, else non-zero.
BOOL GetMessage(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
// Returns at once, with FALSE when nothing matches. Both filter bounds 0 mean no filter; giving
// WM_PAINT twice asks for paint messages alone.
BOOL PeekMessage(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
BOOL WaitMessage();
// The high word tells which kinds are in the queue now, the low word which have arrived since the
// last check.
DWORD GetQueueStatus(UINT flags);
BOOL GetInputState();
// A result of WAIT_OBJECT_0 + nCount means a message is waiting: with two handles, 0 and 1 are the
// handles and 2 is the queue. With fWaitAll, the handles and a message must all be there before it
// returns.
DWORD MsgWaitForMultipleObjects(DWORD nCount, const HANDLE* pHandles, BOOL fWaitAll, DWORD dwMilliseconds,
                                DWORD dwWakeMask);
// Has no fWaitAll parameter; MWMO_WAITALL in dwFlags takes its place, so the arguments after
// pHandles do not line up with the call above.
DWORD MsgWaitForMultipleObjectsEx(DWORD nCount, const HANDLE* pHandles, DWORD dwMilliseconds, DWORD dwWakeMask,
                                  DWORD dwFlags);
// Adds a character message to the queue and leaves *lpMsg as it was. Call it before
// DispatchMessage, or typed keys give no WM_CHAR.
BOOL TranslateMessage(const MSG* lpMsg);
LRESULT DispatchMessage(const MSG* lpMsg);
// Milliseconds in a signed value that wraps round. Subtract two times as unsigned numbers instead
// of comparing them.
LONG GetMessageTime();
// A packed screen position: unpack it with GET_X_LPARAM and GET_Y_LPARAM, because LOWORD loses the
// sign.
DWORD GetMessagePos();


// Hooks run on the thread that installs them (dwThreadId 0 or the caller's own id).
HHOOK SetWindowsHookEx(int idHook, HOOKPROC lpfn, HINSTANCE hmod, DWORD dwThreadId);
BOOL UnhookWindowsHookEx(HHOOK hhk);
// A hook that does not call this cuts off the hooks installed before it. For a negative code the
// procedure should do nothing else and return this result.
LRESULT CallNextHookEx(HHOOK hhk, int nCode, WPARAM wParam, LPARAM lParam);

// Timers: WM_TIMER is generated when the queue is otherwise empty, once per due timer; a timer
// that falls due several times before it is read still gives one message.
UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc);
BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent);

// ---------------------------------------------------------------------------------------------
// Painting

BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);
BOOL InvalidateRgn(HWND hWnd, HRGN hRgn, BOOL bErase);
BOOL ValidateRect(HWND hWnd, const RECT* lpRect);
BOOL ValidateRgn(HWND hWnd, HRGN hRgn);
// When both are given, hrgnUpdate is used and lprcUpdate ignored; with both null the whole client
// area is meant.
BOOL RedrawWindow(HWND hWnd, const RECT* lprcUpdate, HRGN hrgnUpdate, UINT flags);
// Calls the window procedure with WM_PAINT directly, ahead of anything queued, and does nothing
// when the update region is empty.
BOOL UpdateWindow(HWND hWnd);
BOOL GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL bErase);
// hRgn must be an existing region, which is overwritten. Call it before BeginPaint, which empties
// the update region; it then gives the exact shape, where rcPaint gives only the box.
int GetUpdateRgn(HWND hWnd, HRGN hRgn, BOOL bErase);
// Belongs in a WM_PAINT handler, paired with EndPaint. It takes over the update region, so areas
// invalidated later lead to a new WM_PAINT.
HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint);
BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint);
// Pair it with ReleaseDC. A thread may keep the context while the window lives: its clipping
// follows the window tree, so when a covering window goes away, the same context draws there too.
HDC GetDC(HWND hWnd);
HDC GetDCEx(HWND hWnd, HRGN hrgnClip, DWORD flags);
HDC GetWindowDC(HWND hWnd);
int ReleaseDC(HWND hWnd, HDC hDC);
HWND WindowFromDC(HDC hDC);

// ---------------------------------------------------------------------------------------------
// Input

HWND SetFocus(HWND hWnd);
HWND GetFocus();
HWND SetActiveWindow(HWND hWnd);
HWND GetActiveWindow();
BOOL SetForegroundWindow(HWND hWnd);
HWND GetForegroundWindow();
// Mouse messages then go to this window even when the pointer is outside it, with coordinates that
// may be negative. Pair it with ReleaseCapture.
HWND SetCapture(HWND hWnd);
BOOL ReleaseCapture();
HWND GetCapture();
// High bit: down; low bit: toggled (Caps Lock, Num Lock on; for other keys every second press).
// As of the last key message the calling thread read.
SHORT GetKeyState(int nVirtKey);
// High bit: down now; low bit: pressed since the previous GetAsyncKeyState call for this key.
SHORT GetAsyncKeyState(int vKey);
// The buffer must have room for 256 bytes, one for each virtual key.
BOOL GetKeyboardState(PBYTE lpKeyState);
// Only tests call it; the program makes no such call.
BOOL SetKeyboardState(const BYTE* lpKeyState);
UINT MapVirtualKey(UINT uCode, UINT uMapType);
void keybd_event(BYTE bVk, BYTE bScan, DWORD dwFlags, ULONG_PTR dwExtraInfo);
BOOL GetCursorPos(LPPOINT lpPoint);
BOOL SetCursorPos(int X, int Y);
// Changes a counter and not a switch: two hiding calls need two showing calls before the cursor is
// back.
int ShowCursor(BOOL bShow);
HCURSOR GetCursor();
HCURSOR SetCursor(HCURSOR hCursor);

// A new caret starts hidden, so ShowCaret must follow. HideCaret calls add up, and each needs its
// own ShowCaret.
BOOL CreateCaret(HWND hWnd, HBITMAP hBitmap, int nWidth, int nHeight);
BOOL DestroyCaret();
BOOL ShowCaret(HWND hWnd);
BOOL HideCaret(HWND hWnd);
BOOL SetCaretPos(int X, int Y);
BOOL GetCaretPos(LPPOINT lpPoint);
UINT GetCaretBlinkTime();
BOOL SetCaretBlinkTime(UINT uMSeconds);

// Also calls the hook set with host::SetMessageBeepHook, through which the program can sound its
// own beeper.
BOOL MessageBeep(UINT uType);
UINT GetDoubleClickTime();

// ---------------------------------------------------------------------------------------------
// Metrics: the frames the window manager draws and computes client areas with.

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXDLGFRAME = 7;
constexpr int SM_CYDLGFRAME = 8;
constexpr int SM_CYVTHUMB = 9;
constexpr int SM_CXHTHUMB = 10;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CXCURSOR = 13;
constexpr int SM_CYCURSOR = 14;
constexpr int SM_CYMENU = 15;
constexpr int SM_CXFULLSCREEN = 16;
constexpr int SM_CYFULLSCREEN = 17;
// The arrow height of a vertical bar, not its width, which is SM_CXVSCROLL. Likewise SM_CXHSCROLL
// is the arrow width of a horizontal bar and SM_CYHSCROLL its height.
constexpr int SM_CYVSCROLL = 20;
constexpr int SM_CXHSCROLL = 21;
constexpr int SM_MOUSEPRESENT = 19;
constexpr int SM_CXMIN = 28;
constexpr int SM_CYMIN = 29;
constexpr int SM_CXFRAME = 32;
constexpr int SM_CYFRAME = 33;
constexpr int SM_CXDOUBLECLK = 36;
constexpr int SM_CYDOUBLECLK = 37;
constexpr int SM_CXFIXEDFRAME = SM_CXDLGFRAME;
constexpr int SM_CYFIXEDFRAME = SM_CYDLGFRAME;
constexpr int SM_CXSIZEFRAME = SM_CXFRAME;
constexpr int SM_CYSIZEFRAME = SM_CYFRAME;
constexpr int SM_CMOUSEBUTTONS = 43;
constexpr int SM_CXEDGE = 45;
constexpr int SM_CYEDGE = 46;
constexpr int SM_CXSMICON = 49;
constexpr int SM_CYSMICON = 50;
constexpr int SM_CYSMCAPTION = 51;

// 0 for an index it does not know.
int GetSystemMetrics(int nIndex);

// The A and W spellings of the text calls name the same (UTF-8) functions.
#define CallWindowProcA CallWindowProc
// The W names take narrow UTF-8 text too, so a wide L"..." literal does not compile with them. As
// macros, they also replace any member or local with the same spelling in code that includes this
// header.
#define CallWindowProcW CallWindowProc
#define CreateWindowA CreateWindow
#define CreateWindowW CreateWindow
#define CreateWindowExA CreateWindowEx
#define CreateWindowExW CreateWindowEx
#define DefWindowProcA DefWindowProc
#define DefWindowProcW DefWindowProc
#define DispatchMessageA DispatchMessage
#define DispatchMessageW DispatchMessage
#define FindWindowA FindWindow
#define FindWindowW FindWindow
#define GetClassInfoA GetClassInfo
#define GetClassInfoW GetClassInfo
#define GetClassInfoExA GetClassInfoEx
#define GetClassInfoExW GetClassInfoEx
#define GetClassLongA GetClassLong
#define GetClassLongW GetClassLong
#define GetClassLongPtrA GetClassLongPtr
#define GetClassLongPtrW GetClassLongPtr
#define GetClassNameA GetClassName
#define GetClassNameW GetClassName
#define GetMessageA GetMessage
#define GetMessageW GetMessage
#define GetWindowLongA GetWindowLong
#define GetWindowLongW GetWindowLong
#define GetWindowLongPtrA GetWindowLongPtr
#define GetWindowLongPtrW GetWindowLongPtr
#define GetWindowTextA GetWindowText
#define GetWindowTextW GetWindowText
#define GetWindowTextLengthA GetWindowTextLength
#define GetWindowTextLengthW GetWindowTextLength
#define MapVirtualKeyA MapVirtualKey
#define MapVirtualKeyW MapVirtualKey
#define PeekMessageA PeekMessage
#define PeekMessageW PeekMessage
#define PostMessageA PostMessage
#define PostMessageW PostMessage
#define PostThreadMessageA PostThreadMessage
#define PostThreadMessageW PostThreadMessage
#define RegisterClassA RegisterClass
#define RegisterClassW RegisterClass
#define RegisterClassExA RegisterClassEx
#define RegisterClassExW RegisterClassEx
#define RegisterWindowMessageA RegisterWindowMessage
#define RegisterWindowMessageW RegisterWindowMessage
#define SendMessageA SendMessage
#define SendMessageW SendMessage
#define SendMessageTimeoutA SendMessageTimeout
#define SendMessageTimeoutW SendMessageTimeout
#define SendNotifyMessageA SendNotifyMessage
#define SendNotifyMessageW SendNotifyMessage
#define SetWindowLongA SetWindowLong
#define SetWindowLongW SetWindowLong
#define SetWindowLongPtrA SetWindowLongPtr
#define SetWindowLongPtrW SetWindowLongPtr
#define SetWindowTextA SetWindowText
#define SetWindowTextW SetWindowText
#define SetWindowsHookExA SetWindowsHookEx
#define SetWindowsHookExW SetWindowsHookEx
#define UnregisterClassA UnregisterClass
#define UnregisterClassW UnregisterClass
