#pragma once
// A standard control's window procedure as a table of messages, each with a small handler. The
// control's state record is made on WM_NCCREATE (before that message's own row, if any, runs) and
// freed on WM_NCDESTROY; a message without a row goes to DefWindowProc.

#include <cstddef>

#include "host/controls/Controls.h"

namespace host {

// One message to a control, as its handlers read it.
template <typename State>
struct SControlCall {
  HWND hwnd;
  State* s;  // null before WM_NCCREATE and after WM_NCDESTROY
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT Default() const { return DefWindowProc(hwnd, message, wParam, lParam); }
};

template <typename State>
struct SControlMessage {
  UINT message;
  LRESULT (*handler)(const SControlCall<State>& c);
};

// The handlers of a control that draws itself whole with Paint(hwnd, hdc): no background of
// its own to erase, WM_PAINT inside BeginPaint, and WM_PRINTCLIENT into the DC given.
template <typename State>
LRESULT SkipErase(const SControlCall<State>&) {
  return 1;
}

template <typename State, void (*Paint)(HWND, HDC)>
LRESULT PaintWhole(const SControlCall<State>& c) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(c.hwnd, &ps);
  if (hdc) Paint(c.hwnd, hdc);
  EndPaint(c.hwnd, &ps);
  return 0;
}

template <typename State, void (*Paint)(HWND, HDC)>
LRESULT PrintWhole(const SControlCall<State>& c) {
  Paint(c.hwnd, reinterpret_cast<HDC>(c.wParam));
  return 0;
}

template <typename State, std::size_t N>
LRESULT DispatchControlMessage(const SControlMessage<State> (&rows)[N], HWND hwnd, UINT message, WPARAM wParam,
                               LPARAM lParam) {
  if (message == WM_NCCREATE) SetWindowLongPtr(hwnd, 0, reinterpret_cast<LONG_PTR>(new State()));
  const SControlCall<State> call{hwnd, ControlState<State>(hwnd), message, wParam, lParam};
  if (message == WM_NCDESTROY) {
    delete call.s;
    SetWindowLongPtr(hwnd, 0, 0);
    return call.Default();
  }
  for (const SControlMessage<State>& row : rows) {
    if (row.message == message) return row.handler(call);
  }
  return call.Default();
}

}  // namespace host
