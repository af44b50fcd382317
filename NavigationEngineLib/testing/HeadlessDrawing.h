#pragma once
// Tests only: draws into a white memory bitmap of the screen's size and copies it onto the
// screen image, which host/testing/ScreenReference.h then compares with a reference picture.

#include <functional>

#include "host/gdi/Gdi.h"
#include "host/mfc/DC.h"

inline void DrawHeadless(int width, int height, const std::function<void(CDC& dc)>& draw) {
  HDC window = host::CreateScreenDC(POINT{0, 0}, nullptr);
  HDC memory = CreateCompatibleDC(window);
  HBITMAP frame = CreateCompatibleBitmap(window, width, height);
  HGDIOBJ old = SelectObject(memory, frame);
  RECT all{0, 0, width, height};
  FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  CDC dc;
  dc.Attach(memory);
  draw(dc);
  dc.Detach();
  BitBlt(window, 0, 0, width, height, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteObject(frame);
  DeleteDC(memory);
  host::DeleteScreenDC(window);
}
