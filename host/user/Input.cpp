// Keyboard and mouse input: focus, activation, capture, key state, injection and the caret.
//
// There is one input state for the process (focus, active window, capture), as if every thread
// shared one input queue: the program keeps its user interface on one thread, and other threads
// (a splash screen) only show windows.

#include <atomic>
#include <cstdlib>

#include "host/gdi/DeviceContext.h"
#include "host/kernel/Thread.h"
#include "host/kernel/Tick.h"
#include "host/user/MessageQueue.h"
#include "host/user/UserHost.h"
#include "host/user/Window.h"

namespace host {
namespace {

// --- Key state: 0x80 down, 0x01 toggled ----------------------------------------------------------

std::atomic<uint8_t> g_async[256];
// g_async changes as soon as input is injected; g_sync follows when UpdateSyncKeyState is given a
// message. GetKeyState therefore fits the message being handled, while GetAsyncKeyState tells the
// state now.
std::atomic<uint8_t> g_sync[256];
// Set by a press and cleared by the GetAsyncKeyState call that reports it. For a modifier it is
// kept under the generic code, such as VK_SHIFT.
std::atomic<bool> g_pressedSinceQuery[256];

std::atomic<LONG> g_cursorX{0}, g_cursorY{0};
// The buttons held at the last InjectMouse call, as MK_ bits; the next call compares against them
// to find presses and releases.
DWORD g_buttons = 0;  // under the tree lock

// Under the tree lock.
HWND g_focus = nullptr;
// These are handles, not pointers, and are looked up again at each use, so one whose window has
// gone counts as none.
HWND g_active = nullptr;
HWND g_capture = nullptr;
HCURSOR g_cursor = nullptr;
int g_cursorCount = 0;

// The previous press, kept to recognise a double click. A null hwnd means there is none to pair
// with.
struct LastClick {
  HWND hwnd = nullptr;
  // Holds the button's down message, such as WM_LBUTTONDOWN, not a key code.
  UINT button = 0;
  DWORD time = 0;
  POINT pt{};
};
LastClick g_lastClick;

// The single caret of the process, placed in client coordinates of hwnd. A null hwnd means that no
// caret exists.
struct Caret {
  HWND hwnd = nullptr;
  int width = 0;
  int height = 0;
  int x = 0;
  int y = 0;
  int hideCount = 1;  // a new caret is hidden
  // Whether the pixels are inverted on the screen at this moment. It must stay in step with them,
  // as one inversion too many would leave a mark.
  bool drawn = false;
};
Caret g_caret;

std::atomic<void (*)(UINT)> g_beepHook{nullptr};

struct KeyInfo {
  BYTE scan;
  // Tells apart keys that share a scan code: both Ctrl keys have 0x1D, and Home shares 0x47 with
  // the 7 of the number pad.
  bool extended;
};

// Gives the scan code of a key on a US keyboard. Keys next to each other in a row have consecutive
// codes, so the position in the row string is added to the row's first code: E is at index 2 of
// the first row and gets 0x10 + 2 = 0x12.
KeyInfo KeyInfoOf(BYTE vk) {
  static const char* const row1 = "QWERTYUIOP";
  static const char* const row2 = "ASDFGHJKL";
  static const char* const row3 = "ZXCVBNM";
  if (vk >= '1' && vk <= '9') return {static_cast<BYTE>(0x02 + vk - '1'), false};
  // The 0 key sits after 9, so it does not fit the formula above, which would give it 0x01, the
  // code of Escape.
  if (vk == '0') return {0x0B, false};
  for (int i = 0; row1[i]; ++i)
    if (vk == row1[i]) return {static_cast<BYTE>(0x10 + i), false};
  for (int i = 0; row2[i]; ++i)
    if (vk == row2[i]) return {static_cast<BYTE>(0x1E + i), false};
  for (int i = 0; row3[i]; ++i)
    if (vk == row3[i]) return {static_cast<BYTE>(0x2C + i), false};
  // F11 and F12 have their own cases below, because their codes do not follow on from F10.
  if (vk >= VK_F1 && vk <= VK_F10) return {static_cast<BYTE>(0x3B + vk - VK_F1), false};
  switch (vk) {
    case VK_ESCAPE: return {0x01, false};
    case VK_OEM_MINUS: return {0x0C, false};
    case VK_OEM_PLUS: return {0x0D, false};
    case VK_BACK: return {0x0E, false};
    case VK_TAB: return {0x0F, false};
    case VK_OEM_4: return {0x1A, false};
    case VK_OEM_6: return {0x1B, false};
    case VK_RETURN: return {0x1C, false};
    case VK_CONTROL: case VK_LCONTROL: return {0x1D, false};
    case VK_RCONTROL: return {0x1D, true};
    case VK_OEM_1: return {0x27, false};
    case VK_OEM_7: return {0x28, false};
    case VK_OEM_3: return {0x29, false};
    case VK_SHIFT: case VK_LSHIFT: return {0x2A, false};
    case VK_OEM_5: return {0x2B, false};
    case VK_OEM_COMMA: return {0x33, false};
    case VK_OEM_PERIOD: return {0x34, false};
    case VK_OEM_2: return {0x35, false};
    case VK_RSHIFT: return {0x36, false};
    case VK_MULTIPLY: return {0x37, false};
    case VK_MENU: case VK_LMENU: return {0x38, false};
    case VK_RMENU: return {0x38, true};
    case VK_SPACE: return {0x39, false};
    case VK_CAPITAL: return {0x3A, false};
    case VK_NUMLOCK: return {0x45, true};
    case VK_SCROLL: return {0x46, false};
    case VK_NUMPAD7: return {0x47, false};
    case VK_NUMPAD8: return {0x48, false};
    case VK_NUMPAD9: return {0x49, false};
    case VK_SUBTRACT: return {0x4A, false};
    case VK_NUMPAD4: return {0x4B, false};
    case VK_NUMPAD5: return {0x4C, false};
    case VK_NUMPAD6: return {0x4D, false};
    case VK_ADD: return {0x4E, false};
    case VK_NUMPAD1: return {0x4F, false};
    case VK_NUMPAD2: return {0x50, false};
    case VK_NUMPAD3: return {0x51, false};
    case VK_NUMPAD0: return {0x52, false};
    case VK_DECIMAL: return {0x53, false};
    case VK_F11: return {0x57, false};
    case VK_F12: return {0x58, false};
    case VK_HOME: return {0x47, true};
    case VK_UP: return {0x48, true};
    case VK_PRIOR: return {0x49, true};
    case VK_LEFT: return {0x4B, true};
    case VK_RIGHT: return {0x4D, true};
    case VK_END: return {0x4F, true};
    case VK_DOWN: return {0x50, true};
    case VK_NEXT: return {0x51, true};
    case VK_INSERT: return {0x52, true};
    case VK_DELETE: return {0x53, true};
    case VK_DIVIDE: return {0x35, true};
    case VK_LWIN: return {0x5B, true};
    case VK_RWIN: return {0x5C, true};
    case VK_APPS: return {0x5D, true};
    default: return {0, false};
  }
}

// The key messages carry the generic modifier codes; the state keeps both.
BYTE GenericVk(BYTE vk) {
  switch (vk) {
    case VK_LSHIFT: case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL: case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU: case VK_RMENU: return VK_MENU;
    default: return vk;
  }
}

// The way back from GenericVk. Right Shift is not marked as extended and is known by its scan code
// 0x36; Ctrl and Alt go by the extended flag. 0 means that the key has no sides.
BYTE SidedVk(BYTE vk, bool extended, BYTE scan) {
  switch (vk) {
    case VK_SHIFT: return scan == 0x36 ? VK_RSHIFT : VK_LSHIFT;
    case VK_CONTROL: return extended ? VK_RCONTROL : VK_LCONTROL;
    case VK_MENU: return extended ? VK_RMENU : VK_LMENU;
    default: return 0;
  }
}

// Callers ask for the toggle on the first press alone, so holding a key does not flip it. Caps
// Lock goes 0x00, 0x81 when pressed, 0x01 when released, then 0x80 and 0x00 the second time.
void SetState(std::atomic<uint8_t>* table, BYTE vk, bool down, bool toggle) {
  uint8_t v = table[vk].load();
  if (toggle) v ^= 0x01;
  v = down ? (v | 0x80) : (v & ~0x80);
  table[vk].store(v);
}

bool Down(std::atomic<uint8_t>* table, BYTE vk) { return (table[vk].load() & 0x80) != 0; }

// The range takes in WM_CHAR too, so characters are routed by focus just like key presses.
bool IsKeyMessage(UINT m) { return m >= WM_KEYFIRST && m <= WM_KEYLAST; }

// The queue that keyboard input goes to: the focus window's thread, else the active window's.
std::shared_ptr<CMessageQueue> KeyboardQueueLocked(HWND* target) {
  for (HWND h : {g_focus, g_active}) {
    if (CWindow* w = PeekWindowLocked(h); w && w->queue) {
      *target = h;
      // The shared pointer keeps the queue alive while the caller posts to it. *target is written
      // only together with a queue.
      return w->queue;
    }
  }
  return nullptr;
}

// Just the losing half of a focus change; SetFocus sends WM_SETFOCUS itself, after it has stored
// the new focus.
void SendFocusChange(HWND from, HWND to) {
  if (from && IsWindow(from)) SendMessage(from, WM_KILLFOCUS, reinterpret_cast<WPARAM>(to), 0);
}

void DrawCaretLocked() {
  // Inverting twice restores the pixels, so drawing and erasing are the same operation.
  HDC hdc = GetDC(g_caret.hwnd);
  if (!hdc) return;
  RECT rc{g_caret.x, g_caret.y, g_caret.x + g_caret.width, g_caret.y + g_caret.height};
  InvertRect(hdc, &rc);
  ReleaseDC(g_caret.hwnd, hdc);
  // Reached only when the pixels were inverted; without a DC the flag keeps its value.
  g_caret.drawn = !g_caret.drawn;
}

}  // namespace

// --- Hooks for the tree and the queue --------------------------------------------------------------

POINT CurrentCursorPos() { return POINT{g_cursorX.load(), g_cursorY.load()}; }

// Tells whether the message belongs to this queue, and for keys also fills in the window that
// receives it. A key posted while one window had the focus goes to another of the same queue if
// the focus has moved by the time it is read.
bool ResolveInputLocked(const CMessageQueue* queue, MSG& msg) {
  if (IsKeyMessage(msg.message)) {
    // Keys go to the window that has the focus when they are read; with no focus window to the
    // active window, as system keys.
    CWindow* focus = PeekWindowLocked(g_focus);
    if (focus && focus->queue.get() == queue) {
      msg.hwnd = g_focus;
      return true;
    }
    CWindow* active = PeekWindowLocked(g_active);
    if (active && active->queue.get() == queue) {
      msg.hwnd = g_active;
      if (msg.message == WM_KEYDOWN) msg.message = WM_SYSKEYDOWN;
      if (msg.message == WM_KEYUP) msg.message = WM_SYSKEYUP;
      // This is bit 29 of lParam. A plain F4 read without a focus window becomes WM_SYSKEYDOWN
      // with the bit clear, so OnSysKeyDown does not take it for Alt+F4.
      if (msg.message == WM_SYSKEYDOWN || msg.message == WM_SYSKEYUP)
        msg.lParam &= ~(static_cast<LPARAM>(KF_ALTDOWN) << 16);
      return true;
    }
    return false;
  }
  CWindow* w = PeekWindowLocked(msg.hwnd);
  // Mouse messages keep the window chosen when they were posted; it only has to exist still and
  // belong to this queue.
  return w && w->queue.get() == queue;
}

void UpdateSyncKeyState(const MSG& msg) {
  const UINT m = msg.message;
  if (m == WM_KEYDOWN || m == WM_KEYUP || m == WM_SYSKEYDOWN || m == WM_SYSKEYUP) {
    const BYTE vk = static_cast<BYTE>(msg.wParam);
    const bool down = m == WM_KEYDOWN || m == WM_SYSKEYDOWN;
    // Bit 30 says that the key was down already, so auto-repeat does not flip the toggle bit.
    const bool wasDown = (msg.lParam & (1L << 30)) != 0;
    const bool toggle = down && !wasDown;
    SetState(g_sync, vk, down, toggle);
    const BYTE scan = static_cast<BYTE>((msg.lParam >> 16) & 0xFF);
    // The message carries the generic code alone, so the side is worked out from the extended bit
    // and the scan code, and both entries are updated.
    if (BYTE sided = SidedVk(vk, (msg.lParam & (1L << 24)) != 0, scan)) SetState(g_sync, sided, down, toggle);
    return;
  }
  struct {
    UINT down, up, dbl;
    BYTE vk;
  } static const buttons[] = {{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, VK_LBUTTON},
                              {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, VK_RBUTTON},
                              {WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK, VK_MBUTTON}};
  for (const auto& b : buttons) {
    // The second press of a double click comes as its own message and must count as a press too.
    if (m == b.down || m == b.dbl) SetState(g_sync, b.vk, true, !Down(g_sync, b.vk));
    if (m == b.up) SetState(g_sync, b.vk, false, false);
  }
}

// Answers whether the message should still be delivered. Anything but a button press in a client
// area passes untouched.
bool MouseActivate(const MSG& msg) {
  const UINT m = msg.message;
  if (m != WM_LBUTTONDOWN && m != WM_RBUTTONDOWN && m != WM_MBUTTONDOWN && m != WM_LBUTTONDBLCLK &&
      m != WM_RBUTTONDBLCLK && m != WM_MBUTTONDBLCLK)
    return true;
  HWND top;
  {
    CTreeGuard guard(TreeLock());
    CWindow* w = PeekWindowLocked(msg.hwnd);
    if (!w) return false;
    top = TopLevelOf(w)->hwnd;
    // A window that is active already is not asked again.
    if (top == g_active) return true;
  }
  LRESULT answer = SendMessage(msg.hwnd, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top), MAKELPARAM(HTCLIENT, m));
  // An answer of 0 counts as consent. ActivateWindow is called after the lock was released, since
  // it sends messages.
  if (answer == MA_ACTIVATE || answer == MA_ACTIVATEANDEAT || answer == 0) ActivateWindow(top, true);
  // The two "eat" answers swallow the click; MA_ACTIVATEANDEAT still activates the window first.
  return answer != MA_ACTIVATEANDEAT && answer != MA_NOACTIVATEANDEAT;
}

// Works from g_sync, so the modifiers are those in force at the message being handled, not those
// held now. 0 means that the key gives no character.
UINT CharFromKey(BYTE vk) {
  const bool shift = Down(g_sync, VK_SHIFT);
  const bool ctrl = Down(g_sync, VK_CONTROL);
  const bool alt = Down(g_sync, VK_MENU);
  const bool caps = (g_sync[VK_CAPITAL].load() & 1) != 0;
  // Ctrl together with Alt is left to the ordinary table below instead of giving a control code.
  if (ctrl && !alt) {
    // Ctrl+C gives 0x43 - 0x41 + 1 = 3.
    if (vk >= 'A' && vk <= 'Z') return vk - 'A' + 1;
    switch (vk) {
      case VK_OEM_4: return 0x1B;
      case VK_OEM_5: return 0x1C;
      case VK_OEM_6: return 0x1D;
      case VK_BACK: return 0x7F;
      case VK_RETURN: return 0x0A;
      default: return 0;
    }
  }
  // Shift and Caps Lock cancel each other: either alone gives a capital, both together a small
  // letter.
  if (vk >= 'A' && vk <= 'Z') return (shift != caps) ? vk : vk - 'A' + 'a';
  // The string is indexed by the digit, so it starts with the sign over 0: Shift+2 takes index 2,
  // '@'. Caps Lock has no effect here.
  if (vk >= '0' && vk <= '9') return shift ? static_cast<UINT>(")!@#$%^&*("[vk - '0']) : vk;
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return '0' + (vk - VK_NUMPAD0);
  struct {
    BYTE vk;
    char plain, shifted;
  } static const table[] = {{VK_SPACE, ' ', ' '},       {VK_RETURN, '\r', '\r'},    {VK_BACK, '\b', '\b'},
                            {VK_TAB, '\t', '\t'},       {VK_ESCAPE, 0x1B, 0x1B},    {VK_MULTIPLY, '*', '*'},
                            {VK_ADD, '+', '+'},         {VK_SUBTRACT, '-', '-'},    {VK_DECIMAL, '.', '.'},
                            {VK_DIVIDE, '/', '/'},      {VK_OEM_1, ';', ':'},       {VK_OEM_PLUS, '=', '+'},
                            {VK_OEM_COMMA, ',', '<'},   {VK_OEM_MINUS, '-', '_'},   {VK_OEM_PERIOD, '.', '>'},
                            {VK_OEM_2, '/', '?'},       {VK_OEM_3, '`', '~'},       {VK_OEM_4, '[', '{'},
                            {VK_OEM_5, '\\', '|'},      {VK_OEM_6, ']', '}'},       {VK_OEM_7, '\'', '"'}};
  for (const auto& e : table)
    if (e.vk == vk) return static_cast<UINT>(static_cast<unsigned char>(shift ? e.shifted : e.plain));
  return 0;
}

// Returns the window that was active before. The order matters: the hook may refuse while nothing
// has changed yet, the old window is told, g_active changes, a focus left behind is removed, and
// only then is the new window raised and told. No lock is held while messages are sent.
HWND ActivateWindow(HWND hwnd, bool byMouse) {
  HWND old, oldFocus;
  {
    CTreeGuard guard(TreeLock());
    CWindow* w = hwnd ? FindWindowLocked(hwnd) : nullptr;
    if (hwnd && !w) return nullptr;
    if (w) hwnd = TopLevelOf(w)->hwnd;
    old = g_active;
    // Returning early also ends the back and forth between this function and SetFocus, which call
    // each other.
    if (old == hwnd) return old;
    oldFocus = g_focus;
  }
  if (HasHooks(WH_CBT)) {
    CBTACTIVATESTRUCT cbt{byMouse ? TRUE : FALSE, old};
    if (CallHooks(WH_CBT, HCBT_ACTIVATE, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(&cbt)))
      return nullptr;
  }
  // The hook ran without the lock, so the old window may have gone in the meantime.
  if (old && IsWindow(old)) {
    SendMessage(old, WM_NCACTIVATE, FALSE, 0);
    SendMessage(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(hwnd));
  }
  bool focusLeaves = false;
  {
    CTreeGuard guard(TreeLock());
    g_active = hwnd;
    CWindow* focus = PeekWindowLocked(g_focus);
    CWindow* w = PeekWindowLocked(hwnd);
    // The focus does not stay in a window that is no longer active.
    if (focus && (!w || (focus != w && !IsDescendant(w, focus)))) focusLeaves = true;
  }
  // A null focus activates nothing, so this does not lead back into ActivateWindow.
  if (focusLeaves) SetFocus(nullptr);
  if (!hwnd) return old;
  // SWP_NOACTIVATE is needed because raising the window would otherwise ask for another
  // activation.
  SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SendMessage(hwnd, WM_NCACTIVATE, TRUE, 0);
  SendMessage(hwnd, WM_ACTIVATE, MAKEWPARAM(byMouse ? WA_CLICKACTIVE : WA_ACTIVE, 0), reinterpret_cast<LPARAM>(old));
  (void)oldFocus;
  return old;
}

void ActivateOtherWindow(HWND leaving) {
  HWND next = nullptr;
  {
    CTreeGuard guard(TreeLock());
    // Hiding a window that is not active leaves the activation alone.
    if (g_active != leaving) return;
    auto usable = [leaving](CWindow* c) {
      return c && c->hwnd != leaving && (c->style & WS_VISIBLE) && !(c->style & WS_DISABLED) &&
             !(c->exStyle & WS_EX_NOACTIVATE) && c->state != EWindowState::Destroying;
    };
    CWindow* w = PeekWindowLocked(leaving);
    // The owner comes first, so closing a dialog leads back to the window it belongs to. Without a
    // usable owner the first usable top-level window in the list is taken; with none at all, next
    // stays null and ActivateWindow just deactivates.
    if (w && usable(PeekWindowLocked(w->owner))) {
      next = w->owner;
    } else {
      for (CWindow* c : DesktopLocked()->children) {
        if (usable(c)) {
          next = c->hwnd;
          break;
        }
      }
    }
  }
  ActivateWindow(next, false);
}

void InputWindowHidden(HWND hwnd) {
  HWND focusParent = nullptr;
  bool moveFocus = false, releaseCapture = false;
  {
    CTreeGuard guard(TreeLock());
    CWindow* w = PeekWindowLocked(hwnd);
    if (!w) return;
    CWindow* focus = PeekWindowLocked(g_focus);
    // The focus moves to the parent only when a child is hidden. For a top-level window the change
    // of activation below takes the focus away.
    if (focus && (focus == w || IsDescendant(w, focus)) && !IsTopLevel(w)) {
      moveFocus = true;
      focusParent = w->parent->hwnd;
    }
    CWindow* capture = PeekWindowLocked(g_capture);
    releaseCapture = capture && (capture == w || IsDescendant(w, capture));
  }
  // What to do was decided under the lock; the calls come after it, because they send messages.
  if (releaseCapture) ReleaseCapture();
  if (moveFocus) SetFocus(focusParent);
  ActivateOtherWindow(hwnd);
}

void InputWindowDestroyed(HWND hwnd) {
  // The window must still be in the tree here, as the focus, capture and caret may sit in one of
  // its descendants.
  InputWindowHidden(hwnd);
  bool caret = false;
  {
    CTreeGuard guard(TreeLock());
    CWindow* w = PeekWindowLocked(hwnd);
    CWindow* owner = PeekWindowLocked(g_caret.hwnd);
    caret = w && owner && (owner == w || IsDescendant(w, owner));
  }
  if (caret) DestroyCaret();
}

// Drops the last references without sending messages or erasing the caret, so the proper handover
// has to happen before, in InputWindowDestroyed.
void InputForgetWindowLocked(CWindow* w) {
  if (g_focus == w->hwnd) g_focus = nullptr;
  if (g_active == w->hwnd) g_active = nullptr;
  if (g_capture == w->hwnd) g_capture = nullptr;
  if (g_lastClick.hwnd == w->hwnd) g_lastClick = LastClick{};
  if (g_caret.hwnd == w->hwnd) g_caret = Caret{};
}

// --- Injection ----------------------------------------------------------------------------------

void InjectKey(BYTE vk, bool down, bool alt) {
  const BYTE generic = GenericVk(vk);
  KeyInfo info = KeyInfoOf(vk);
  const bool wasDown = Down(g_async, generic);
  // Read before the state changes: when Alt itself is released, altNow is already false.
  const bool altBefore = alt || Down(g_async, VK_MENU);
  const bool toggle = down && !wasDown;
  SetState(g_async, generic, down, toggle);
  if (down) g_pressedSinceQuery[generic].store(true);
  // A sided code from the caller is kept. A generic one gets its side from the scan code, so
  // VK_SHIFT with 0x2A also marks VK_LSHIFT.
  BYTE sided = vk != generic ? vk : SidedVk(generic, info.extended, info.scan);
  if (sided) SetState(g_async, sided, down, toggle);

  const bool altNow = alt || Down(g_async, VK_MENU);
  const bool ctrl = Down(g_async, VK_CONTROL);
  // A press looks at Alt after the change, a release at Alt before it. Alt and F10 are system keys
  // in any case; for other keys Ctrl held with Alt makes them ordinary again.
  const bool system = generic == VK_MENU || generic == VK_F10 || ((down ? altNow : altBefore) && !ctrl);
  UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
  DWORD high = info.scan | (info.extended ? KF_EXTENDED : 0);
  if (system && (down ? altNow : altBefore) && !(generic == VK_MENU && !down)) high |= KF_ALTDOWN;
  if (!down || wasDown) high |= KF_REPEAT;
  if (!down) high |= KF_UP;
  // The repeat count is 1. Pressing A, scan code 0x1E, gives 0x001E0001; its release adds
  // KF_REPEAT and KF_UP and gives 0xC01E0001.
  LPARAM lParam = static_cast<LPARAM>(static_cast<DWORD>(1 | (high << 16)));

  CTreeGuard guard(TreeLock());
  HWND target = nullptr;
  auto queue = KeyboardQueueLocked(&target);
  // With no window to receive it the message is dropped, but the key state above has changed all
  // the same.
  if (!queue) return;
  queue->PostInput(MSG{target, message, generic, lParam, GetTickCount(), CurrentCursorPos()});
}

// Posts the character without any key press around it, so the key state stays as it was.
void InjectChar(UINT codePoint) {
  CTreeGuard guard(TreeLock());
  HWND target = nullptr;
  auto queue = KeyboardQueueLocked(&target);
  if (!queue) return;
  queue->PostInput(MSG{target, WM_CHAR, codePoint, 1, GetTickCount(), CurrentCursorPos()});
}

void InjectMouse(int x, int y, DWORD buttons) {
  const POINT pt{x, y};
  // Compared before the new position is stored, or no move would ever be seen.
  const bool moved = x != g_cursorX.load() || y != g_cursorY.load();
  g_cursorX.store(x);
  g_cursorY.store(y);
  struct {
    DWORD mk;
    BYTE vk;
    UINT down, up, dbl;
  } static const kinds[] = {{MK_LBUTTON, VK_LBUTTON, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK},
                            {MK_RBUTTON, VK_RBUTTON, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK},
                            {MK_MBUTTON, VK_MBUTTON, WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK}};
  // Only the button bits are taken from the caller; Shift and Ctrl are added later from the key
  // state.
  buttons &= MK_LBUTTON | MK_RBUTTON | MK_MBUTTON;
  for (const auto& k : kinds) {
    bool down = (buttons & k.mk) != 0;
    if (down != Down(g_async, k.vk)) {
      SetState(g_async, k.vk, down, down);
      if (down) g_pressedSinceQuery[k.vk].store(true);
    }
  }

  HWND target;
  {
    CTreeGuard guard(TreeLock());
    target = g_capture;
  }
  if (!target) target = WindowFromPoint(pt);

  CTreeGuard guard(TreeLock());
  const DWORD previous = g_buttons;
  // Stored before the early returns, so a button pressed where no window takes it is not reported
  // as a fresh press once the pointer reaches another window.
  g_buttons = buttons;
  CWindow* w = PeekWindowLocked(target);
  if (!w || !w->queue) return;
  // A disabled window (or one inside a disabled window) takes no pointer input.
  if (!g_capture)
    for (CWindow* c = w; c && c->parent; c = c->parent)
      if (c->style & WS_DISABLED) return;
  POINT o = ClientOriginLocked(w);
  const RECT client = ClientRectScreenLocked(w);
  // A captured pointer counts as inside the client area wherever it is, so the window can get
  // negative client coordinates.
  const bool inClient = g_capture || (x >= client.left && x < client.right && y >= client.top && y < client.bottom);
  WPARAM keys = buttons | (Down(g_async, VK_SHIFT) ? MK_SHIFT : 0) | (Down(g_async, VK_CONTROL) ? MK_CONTROL : 0);
  LPARAM clientPos = MAKELPARAM(x - o.x, y - o.y);
  LPARAM screenPos = MAKELPARAM(x, y);
  const DWORD now = GetTickCount();
  // Picks the client or the non-client form of a message. A nonClient of 0 means there is no such
  // form and nothing is posted.
  auto post = [&](UINT client, UINT nonClient) {
    if (inClient)
      w->queue->PostInput(MSG{w->hwnd, client, keys, clientPos, now, pt});
    else if (nonClient)
      w->queue->PostInput(MSG{w->hwnd, nonClient, static_cast<WPARAM>(HTCAPTION), screenPos, now, pt});
  };
  // The move goes first, so the window knows the new position before it sees a press there.
  if (moved) post(WM_MOUSEMOVE, WM_NCMOUSEMOVE);
  for (const auto& k : kinds) {
    const bool was = (previous & k.mk) != 0, is = (buttons & k.mk) != 0;
    if (was == is) continue;
    if (is) {
      // Two presses close together in time and place make a double click for classes that ask.
      bool dbl = (w->cls->style & CS_DBLCLKS) && g_lastClick.hwnd == w->hwnd && g_lastClick.button == k.down &&
                 now - g_lastClick.time <= kDoubleClickTime && std::abs(g_lastClick.pt.x - x) <= kDoubleClickSize / 2 &&
                 std::abs(g_lastClick.pt.y - y) <= kDoubleClickSize / 2;
      // A double click clears the record, so a third quick press is a plain one instead of a
      // second double click.
      g_lastClick = dbl ? LastClick{} : LastClick{w->hwnd, k.down, now, pt};
      post(dbl ? k.dbl : k.down, k.down == WM_LBUTTONDOWN ? WM_NCLBUTTONDOWN : k.down == WM_RBUTTONDOWN ? WM_NCRBUTTONDOWN : 0);
    } else {
      post(k.up, k.up == WM_LBUTTONUP ? WM_NCLBUTTONUP : k.up == WM_RBUTTONUP ? WM_NCRBUTTONUP : 0);
    }
  }
}

// g_buttons is cleared along with the button entries of g_async, as InjectMouse compares against
// both. Focus, activation, capture and caret stay.
void ResetInputState() {
  for (int i = 0; i < 256; ++i) {
    g_async[i].store(0);
    g_sync[i].store(0);
    g_pressedSinceQuery[i].store(false);
  }
  CTreeGuard guard(TreeLock());
  g_buttons = 0;
  g_lastClick = LastClick{};
}

// Each output may be null, and none is written when there is no caret. Visibility goes by the hide
// count, not by whether pixels are drawn.
bool GetCaretState(HWND* hwnd, RECT* rect, bool* visible) {
  CTreeGuard guard(TreeLock());
  if (!PeekWindowLocked(g_caret.hwnd)) return false;
  if (hwnd) *hwnd = g_caret.hwnd;
  if (rect) *rect = RECT{g_caret.x, g_caret.y, g_caret.x + g_caret.width, g_caret.y + g_caret.height};
  if (visible) *visible = g_caret.hideCount == 0;
  return true;
}

void SetMessageBeepHook(void (*hook)(UINT type)) { g_beepHook.store(hook); }

}  // namespace host

using namespace host;

// --- Focus, activation, capture ---------------------------------------------------------------------

HWND SetFocus(HWND hWnd) {
  HWND old, top = nullptr;
  {
    CTreeGuard guard(TreeLock());
    old = g_focus;
    if (hWnd) {
      CWindow* w = FindWindowLocked(hWnd);
      if (!w) return nullptr;
      // One disabled window anywhere up the chain keeps the focus away, even if the window itself
      // is enabled.
      for (CWindow* c = w; c && c->parent; c = c->parent)
        if (c->style & WS_DISABLED) {
          SetLastError(ERROR_ACCESS_DENIED);
          return nullptr;
        }
      top = TopLevelOf(w)->hwnd;
    }
  }
  if (hWnd == old) return old;
  if (HasHooks(WH_CBT) &&
      CallHooks(WH_CBT, HCBT_SETFOCUS, reinterpret_cast<WPARAM>(hWnd), reinterpret_cast<LPARAM>(old)))
    return nullptr;
  // The focus lives in the active window: a window of another top-level window activates it.
  if (top && top != GetActiveWindow()) {
    ActivateWindow(top, false);
    CTreeGuard guard(TreeLock());
    // Activation sends messages that can move the focus; the default WM_ACTIVATE handler gives it
    // to the top-level window. So the old focus is read again, and if hWnd has it by now the work
    // is done.
    old = g_focus;
    if (old == hWnd) return old;
  }
  SendFocusChange(old, hWnd);
  {
    CTreeGuard guard(TreeLock());
    // The window may have gone while the old one handled WM_KILLFOCUS.
    if (hWnd && !PeekWindowLocked(hWnd)) {
      g_focus = nullptr;
      return old;
    }
    // Stored before WM_SETFOCUS is sent, so GetFocus in that handler already answers the new
    // window.
    g_focus = hWnd;
  }
  if (hWnd) SendMessage(hWnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  // Windows answers the previous focus window; null for none.
  return old;
}

HWND GetFocus() {
  CTreeGuard guard(TreeLock());
  return PeekWindowLocked(g_focus) ? g_focus : nullptr;
}

HWND SetActiveWindow(HWND hWnd) {
  if (hWnd && !IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // Read beforehand, since ActivateWindow also returns null when a hook refuses.
  HWND old = GetActiveWindow();
  ActivateWindow(hWnd, false);
  return old;
}

HWND GetActiveWindow() {
  CTreeGuard guard(TreeLock());
  return PeekWindowLocked(g_active) ? g_active : nullptr;
}

BOOL SetForegroundWindow(HWND hWnd) {
  if (!IsWindow(hWnd)) return FALSE;
  ActivateWindow(hWnd, false);
  return TRUE;
}

HWND GetForegroundWindow() { return GetActiveWindow(); }

HWND SetCapture(HWND hWnd) {
  HWND old;
  {
    CTreeGuard guard(TreeLock());
    if (!FindWindowLocked(hWnd)) return nullptr;
    old = PeekWindowLocked(g_capture) ? g_capture : nullptr;
    // Set before WM_CAPTURECHANGED goes out, so the window losing the capture already sees the new
    // owner in GetCapture.
    g_capture = hWnd;
  }
  if (old && old != hWnd) SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hWnd));
  return old;
}

BOOL ReleaseCapture() {
  HWND old;
  {
    CTreeGuard guard(TreeLock());
    old = PeekWindowLocked(g_capture) ? g_capture : nullptr;
    g_capture = nullptr;
  }
  if (old) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() {
  CTreeGuard guard(TreeLock());
  return PeekWindowLocked(g_capture) ? g_capture : nullptr;
}

// --- Key state ----------------------------------------------------------------------------------------

SHORT GetKeyState(int nVirtKey) {
  if (nVirtKey < 0 || nVirtKey > 255) return 0;
  uint8_t v = g_sync[nVirtKey].load();
  // 0xFF80 sets the sign bit of the SHORT, so a held key reads as negative; held and toggled gives
  // 0xFF81.
  return static_cast<SHORT>(((v & 0x80) ? 0xFF80 : 0) | (v & 1));
}

SHORT GetAsyncKeyState(int vKey) {
  if (vKey < 0 || vKey > 255) return 0;
  // Reads and clears in one step, so a press is reported to one query only.
  bool pressed = g_pressedSinceQuery[vKey].exchange(false);
  return static_cast<SHORT>((Down(g_async, static_cast<BYTE>(vKey)) ? 0x8000 : 0) | (pressed ? 1 : 0));
}

BOOL GetKeyboardState(PBYTE lpKeyState) {
  if (!lpKeyState) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  for (int i = 0; i < 256; ++i) lpKeyState[i] = g_sync[i].load() & 0x81;
  return TRUE;
}

BOOL SetKeyboardState(const BYTE* lpKeyState) {
  if (!lpKeyState) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Changes the message-side state alone; GetAsyncKeyState is not affected.
  for (int i = 0; i < 256; ++i) g_sync[i].store(lpKeyState[i] & 0x81);
  return TRUE;
}

UINT MapVirtualKey(UINT uCode, UINT uMapType) {
  switch (uMapType) {
    // A code above 255 would be cut to its low byte and match another key: 0x141 would read as A.
    case MAPVK_VK_TO_VSC: return uCode < 256 ? KeyInfoOf(static_cast<BYTE>(uCode)).scan : 0;
    case MAPVK_VSC_TO_VK:
      for (UINT vk = 1; vk < 256; ++vk) {
        KeyInfo info = KeyInfoOf(static_cast<BYTE>(vk));
        // Extended keys are passed over, so 0x47 gives VK_NUMPAD7 and not VK_HOME; sided codes are
        // too, so 0x2A gives VK_SHIFT.
        if (info.scan == uCode && !info.extended && vk == GenericVk(static_cast<BYTE>(vk))) return vk;
      }
      return 0;
    case MAPVK_VK_TO_CHAR:
      if (uCode >= 'A' && uCode <= 'Z') return uCode;
      if (uCode >= '0' && uCode <= '9') return uCode;
      if (uCode == VK_SPACE) return ' ';
      return 0;
    default: return 0;
  }
}

void keybd_event(BYTE bVk, BYTE, DWORD dwFlags, ULONG_PTR) { InjectKey(bVk, !(dwFlags & KEYEVENTF_KEYUP)); }

BOOL GetCursorPos(LPPOINT lpPoint) {
  if (!lpPoint) return FALSE;
  *lpPoint = CurrentCursorPos();
  return TRUE;
}

// Posts no mouse message; the next InjectMouse measures movement from this position.
BOOL SetCursorPos(int X, int Y) {
  g_cursorX.store(X);
  g_cursorY.store(Y);
  return TRUE;
}

int ShowCursor(BOOL bShow) {
  CTreeGuard guard(TreeLock());
  return bShow ? ++g_cursorCount : --g_cursorCount;
}

HCURSOR GetCursor() {
  CTreeGuard guard(TreeLock());
  return g_cursor;
}

HCURSOR SetCursor(HCURSOR hCursor) {
  CTreeGuard guard(TreeLock());
  HCURSOR old = g_cursor;
  g_cursor = hCursor;
  return old;
}

// --- Caret ----------------------------------------------------------------------------------------------

BOOL CreateCaret(HWND hWnd, HBITMAP, int nWidth, int nHeight) {
  // There is one caret, so the old one is erased first, while its place and size are still known.
  // It is gone even if the creation below fails.
  DestroyCaret();
  CTreeGuard guard(TreeLock());
  CWindow* w = FindWindowLocked(hWnd);
  if (!w) return FALSE;
  if (w->threadId != GetCurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  g_caret = Caret{};
  g_caret.hwnd = hWnd;
  g_caret.width = nWidth > 0 ? nWidth : kBorderWidth;
  g_caret.height = nHeight > 0 ? nHeight : kBorderWidth;
  return TRUE;
}

BOOL DestroyCaret() {
  CTreeGuard guard(TreeLock());
  if (!g_caret.hwnd) return FALSE;
  // Erased before the record is cleared, because DrawCaretLocked takes the rectangle from it.
  if (g_caret.drawn && PeekWindowLocked(g_caret.hwnd)) DrawCaretLocked();
  g_caret = Caret{};
  return TRUE;
}

BOOL ShowCaret(HWND hWnd) {
  CTreeGuard guard(TreeLock());
  if (!g_caret.hwnd || (hWnd && hWnd != g_caret.hwnd)) return FALSE;
  // Each HideCaret needs its own ShowCaret: with a count of 2 the second call draws. The count
  // does not go below 0, so extra calls are not saved up.
  if (g_caret.hideCount > 0 && --g_caret.hideCount == 0 && !g_caret.drawn) DrawCaretLocked();
  return TRUE;
}

BOOL HideCaret(HWND hWnd) {
  CTreeGuard guard(TreeLock());
  if (!g_caret.hwnd || (hWnd && hWnd != g_caret.hwnd)) return FALSE;
  // Only the step from 0 to 1 erases; deeper hiding just counts.
  if (g_caret.hideCount++ == 0 && g_caret.drawn) DrawCaretLocked();
  return TRUE;
}

BOOL SetCaretPos(int X, int Y) {
  CTreeGuard guard(TreeLock());
  if (!g_caret.hwnd) return FALSE;
  if (g_caret.x == X && g_caret.y == Y) return TRUE;
  const bool wasDrawn = g_caret.drawn;
  // Erasing must happen at the old position, where the same pixels are inverted back, before the
  // new one is stored.
  if (wasDrawn) DrawCaretLocked();
  g_caret.x = X;
  g_caret.y = Y;
  if (wasDrawn) DrawCaretLocked();
  return TRUE;
}

BOOL GetCaretPos(LPPOINT lpPoint) {
  CTreeGuard guard(TreeLock());
  if (!lpPoint || !g_caret.hwnd) return FALSE;
  *lpPoint = POINT{g_caret.x, g_caret.y};
  return TRUE;
}

// The caret does not blink: what shows on the screen depends only on what the program did.
UINT GetCaretBlinkTime() { return INFINITE; }
BOOL SetCaretBlinkTime(UINT) { return TRUE; }

BOOL MessageBeep(UINT uType) {
  // The pointer is loaded once, so the one tested is the one called even if another thread changes
  // the hook.
  if (auto hook = g_beepHook.load()) hook(uType);
  return TRUE;
}

// The same limit that InjectMouse applies when it pairs two presses.
UINT GetDoubleClickTime() { return kDoubleClickTime; }
