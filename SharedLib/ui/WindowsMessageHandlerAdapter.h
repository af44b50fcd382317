#pragma once
// A window class of the window system that is also a windowed bus handler: every bus message
// queued for the window arrives as window message kQueuedBusMessage on the window's thread, which
// processes exactly one queued message.

#include <cstdio>
#include <string>

#include "SharedLib/bus/WindowedMessageHandler.h"
#include "host/mfc/Wnd.h"

template <class TWnd>
class CWindowsMessageHandlerAdapter : public TWnd, public CWindowedMessageHandler {
 public:
  using TWnd::TWnd;

  WindowHandle GetWindowHandle() const override { return this->m_hWnd; }

  std::string GetName() const override {
    char name[32];
    std::snprintf(name, sizeof name, "Window (%x)",
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(this->m_hWnd)));
    return name;
  }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == kQueuedBusMessage) return OnQueuedBusMessage(wParam, lParam);
    return TWnd::WindowProc(message, wParam, lParam);
  }
};
