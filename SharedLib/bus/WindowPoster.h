#pragma once
// The window calls that the windowed message handler needs: whether a window still exists, and
// posting a window message to it. By default they go to the host window system; tests may
// install a poster of their own. The window procedure for kQueuedBusMessage calls
// CWindowedMessageHandler::OnQueuedBusMessage of the window's handler on the UI thread.

#include "host/win/WinTypes.h"

// The window system's window handle (HWND), carried as the opaque value it is.
using WindowHandle = void*;

// Posted once for every bus message queued to a windowed handler; wParam is the message's
// address (informational only), lParam is 0.
constexpr UINT kQueuedBusMessage = 0x9000;

class CWindowPoster {
 public:
  virtual bool IsWindow(WindowHandle window) const = 0;
  // False when the message could not be posted (the window is gone or its queue is full).
  virtual bool PostMessage(WindowHandle window, UINT message, UINT_PTR wParam, LONG_PTR lParam) = 0;

 protected:
  ~CWindowPoster() = default;
};

// Installs the process's poster (null: back to the host window system). For tests: the program
// keeps the host window system's.
void SetWindowPoster(CWindowPoster* poster);
CWindowPoster* GetWindowPoster();
