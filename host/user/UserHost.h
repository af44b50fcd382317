#pragma once
// The window manager's own helpers for the rest of the host: input injection (the presenter and
// tests), the tree lock and visible regions (threads that draw windows themselves), and a pump
// for tests.

#include <memory>
#include <mutex>

#include "host/user/WinUser.h"

namespace host {

// --- Input injection ---------------------------------------------------------------------------
// A key going down or up, as the keyboard would deliver it: the key state is updated at once
// (GetAsyncKeyState), and the message goes to the input queue of the thread that owns the focus
// window (WM_KEYDOWN/WM_KEYUP, or WM_SYSKEYDOWN/WM_SYSKEYUP when Alt is held or the key is Alt
// or F10) with the key data in lParam. `alt` sends the key as if Alt were held, whatever the
// state of VK_MENU. Injecting a key that is already down is an auto-repeat.
void InjectKey(BYTE vk, bool down, bool alt = false);
// A typed character (a Unicode code point) as WM_CHAR to the focus window's thread.
void InjectChar(UINT codePoint);
// The pointer at (x, y) in screen coordinates with these buttons held (MK_LBUTTON, MK_RBUTTON,
// MK_MBUTTON): a move when the position changed, then a button message for each button whose
// state changed, to the capture window or else the window under the point.
void InjectMouse(int x, int y, DWORD buttons);

// MessageBeep calls this (nothing by default), so the program can route beeps to its beeper.
void SetMessageBeepHook(void (*hook)(UINT type));

// --- Sending ----------------------------------------------------------------------------------
// SendMessageTimeout for a message whose lParam points into memory of the sender's: `owner`, which
// holds that memory, is held by the message in flight until the receiving window procedure has
// returned (or the message is dropped unrun), so a sender that gave up may let go of its share and
// a late answer still writes into memory that is owned.
BOOL SendMessageTimeoutWithOwner(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT fuFlags, UINT uTimeout,
                                 PDWORD_PTR lpdwResult, std::shared_ptr<void> owner);

// How long a thread may go without looking at its message queue, while it is not waiting for
// messages, before it counts as hung (SMTO_ABORTIFHUNG): milliseconds, 5000 by default as on
// Windows.
constexpr DWORD kDefaultHungAppTimeoutMs = 5000;
// For tests: the program keeps the default.
void SetHungAppTimeout(DWORD ms);
DWORD GetHungAppTimeout();

// --- Drawing from other threads ----------------------------------------------------------------
// The lock that guards the window tree. A thread that draws a window itself may hold it across
// a blit so that the window neither moves nor gets covered meanwhile. Never send a message or
// wait for another thread while holding it. Lock order: tree, then the screen lock.
std::recursive_mutex& GetWindowTreeLock();
// The part of the screen where the window shows (screen coordinates): its client area, or with
// wholeWindow its whole rectangle, minus what covers it; minus its children when it has
// WS_CLIPCHILDREN. A new region the caller deletes; null for a bad window.
HRGN CreateVisibleRegion(HWND hwnd, bool wholeWindow);

// --- Tests and tools -----------------------------------------------------------------------------
// Reads and dispatches (with TranslateMessage) every message waiting for the calling thread,
// paint and due timers included, until none is left or WM_QUIT comes (which is left in place
// for the caller's loop: *quit set). Returns the number of messages dispatched.
int PumpMessages(bool* quit = nullptr);

// The caret: its window, rectangle (client coordinates) and whether it shows. False when none.
bool GetCaretState(HWND* hwnd, RECT* rect, bool* visible);

// Clears the key state tables (down and toggle bits of every key) and the pointer buttons.
void ResetInputState();

// The number of live windows (the desktop not counted) and of installed hooks, for the tests'
// check that a test leaves none behind.
size_t CountLiveWindows();
size_t CountInstalledHooks();

}  // namespace host
