#pragma once
// Window classes, window records and the window tree. Internal to the window manager.
//
// One recursive lock (the tree lock) guards every window record, the tree, the class registry
// and the input state (focus, activation, capture, caret). It is never held while a window
// procedure or hook runs, nor while waiting for another thread, so any thread may take it to
// read rectangles and visible regions (see UserHost.h).

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/user/PixmanRegion.h"
#include "host/user/WinUser.h"

namespace host {

class CMessageQueue;

struct CWindowClass {
  std::string name;
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HICON iconSmall = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  std::string menuName;
  int cbWndExtra = 0;
  std::vector<BYTE> extra;  // cbClsExtra bytes
  int windows = 0;          // live windows of the class; a class with windows cannot go
};

enum class EWindowState { Creating, Alive, Destroying };

struct CWindow {
  HWND hwnd = nullptr;
  std::shared_ptr<CWindowClass> cls;
  DWORD style = 0;
  DWORD exStyle = 0;
  LONG_PTR id = 0;  // control id of a child; the menu handle of a top-level window
  std::string text;
  // Both in the parent's client coordinates (screen coordinates for top-level windows).
  RECT rcWindow{};
  RECT rcClient{};
  CWindow* parent = nullptr;  // the desktop for top-level windows; null only for the desktop
  HWND owner = nullptr;
  std::vector<CWindow*> children;  // z-order, topmost first
  DWORD threadId = 0;
  std::shared_ptr<CMessageQueue> queue;  // null for the desktop
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  LONG_PTR userData = 0;
  std::vector<BYTE> extra;  // cbWndExtra bytes
  HFONT font = nullptr;
  bool hasRegion = false;
  CPixmanRegion region;  // window region, window coordinates
  CPixmanRegion update;  // update region, client coordinates
  bool erasePending = false;
  bool internalPaint = false;
  bool ncPaintPending = false;
  bool needsPaint = false;  // counted in queue->m_paintCount
  bool inBeginPaint = false;
  unsigned paintSerial = 0;  // raised whenever the window is validated
  EWindowState state = EWindowState::Creating;
  bool altAlone = false;  // DefWindowProc: Alt went down and no other key followed yet
  bool ncActive = false;  // the caption shows active (WM_NCACTIVATE)
};

std::recursive_mutex& TreeLock();
using CTreeGuard = std::lock_guard<std::recursive_mutex>;

// The record of a live window, or null (last error ERROR_INVALID_WINDOW_HANDLE) for a destroyed,
// stale or made-up handle. Under the tree lock.
CWindow* FindWindowLocked(HWND hwnd);
// Same without touching the last error.
CWindow* PeekWindowLocked(HWND hwnd);
CWindow* DesktopLocked();

// Geometry, under the tree lock. Screen coordinates unless said otherwise.
POINT ClientOriginLocked(const CWindow* w);
RECT WindowRectLocked(const CWindow* w);
RECT ClientRectScreenLocked(const CWindow* w);
bool IsVisibleLocked(const CWindow* w);  // the window and all its ancestors are visible
bool IsTopLevel(const CWindow* w);
CWindow* TopLevelOf(CWindow* w);
bool IsDescendant(const CWindow* ancestor, const CWindow* w);

// What a visible region covers.
enum EVisibleFlags : unsigned {
  kVisibleClient = 0,        // the client area (else the whole window)
  kVisibleWindow = 1,
  kVisibleClipChildren = 2,  // minus the visible children
  kVisibleClipSiblings = 4,  // minus overlapping siblings above, also for child windows
};
// The part of the window that shows on the screen: its rectangle (and window region) clipped
// by every ancestor's client area, minus the siblings above it and above each ancestor.
CPixmanRegion VisibleRegionLocked(const CWindow* w, unsigned flags);

// Marks part of the screen as uncovered: every window showing there gets it added to its update
// region (with erase), and the bare desktop there is painted.
void ExposeScreenLocked(const CPixmanRegion& screen);

// Adds to a window's update region (client coordinates), with its children when the window
// does not clip them. Wakes the owning thread.
void InvalidateLocked(CWindow* w, const CPixmanRegion& client, bool erase, bool children);
void ValidateLocked(CWindow* w, const CPixmanRegion* client);
void UpdatePaintFlagLocked(CWindow* w);

// Live screen DCs of windows get their visible regions recomputed after the tree changed.
void RefreshWindowDCsLocked();
void ForgetWindowDCsLocked(HWND hwnd);

// Calls the window's procedure on the calling thread (which must own it).
LRESULT CallWindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Hooks (Message.cpp). Return the hook chain's answer, 0 when there is no hook.
LRESULT CallHooks(int idHook, int code, WPARAM wParam, LPARAM lParam);
bool HasHooks(int idHook);

// Input state (Input.cpp), told by the tree when windows go away or change.
void InputWindowHidden(HWND hwnd);
void InputWindowDestroyed(HWND hwnd);
void InputForgetWindowLocked(CWindow* w);
// Activates the best remaining top-level window after `leaving` lost its place.
void ActivateOtherWindow(HWND leaving);
// Activation with the cause, for SetWindowPos, ShowWindow and mouse clicks.
HWND ActivateWindow(HWND hwnd, bool byMouse);

// Input queue processing (Input.cpp). Under the tree lock: fixes the window of an input message
// as it is read (keys go to the focus window of the reading thread); false drops it.
bool ResolveInputLocked(const CMessageQueue* queue, MSG& msg);
// The reading thread's key state follows the key and button messages it removes.
void UpdateSyncKeyState(const MSG& msg);
// A button going down on a window whose top-level window is not active activates it first
// (WM_MOUSEACTIVATE); false when the window asked for the click to be eaten.
bool MouseActivate(const MSG& msg);
// The character a key gives with the current shift state, 0 for none.
UINT CharFromKey(BYTE vk);
POINT CurrentCursorPos();

// The tick timers run on.
DWORD TimerNow();
// The thread ended: its windows leave the tree without messages.
void ForgetThreadWindows(DWORD threadId);

// Non-client metrics from the styles: the insets of the client area inside the window.
RECT NonClientInsets(DWORD style, DWORD exStyle);
constexpr int kCaptionHeight = 19;  // caption band including its bottom line
constexpr int kSmallCaptionHeight = 15;
constexpr int kBorderWidth = 1;
constexpr int kDialogFrameWidth = 3;
constexpr int kFrameWidth = 4;
constexpr int kEdgeWidth = 2;
constexpr int kScrollBarWidth = 16;
constexpr int kMenuHeight = 19;
constexpr UINT kDoubleClickTime = 500;  // ms
constexpr int kDoubleClickSize = 4;     // pixels, the box the second click must fall in

// Flags SetWindowPos adds for WM_WINDOWPOSCHANGED when the client area kept its size or place,
// so that no WM_SIZE or WM_MOVE follows.
constexpr UINT kSwpNoClientSize = 0x0800;
constexpr UINT kSwpNoClientMove = 0x1000;

}  // namespace host
