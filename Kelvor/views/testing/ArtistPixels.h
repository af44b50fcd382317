#pragma once
// Tests only: draws one artist on white into a canvas's composite image, shows it on the headless
// screen and reads the screen's pixels back, so that two frames can be compared pixel for pixel.

#include <cstddef>
#include <vector>

#include "NavigationEngineLib/canvas/CanvasUnion.h"
#include "ShellLib/runscreen/NonThreadedArtist.h"
#include "host/gdi/Gdi.h"
#include "host/gdi/Screen.h"

namespace views::testing {

inline std::vector<COLORREF> DrawOnWhite(CNonThreadedArtist& artist, CCanvasUnion& canvas, CDC& window, int width,
                                         int height) {
  CDC& dc = canvas.GetCompositeDC();
  RECT all{0, 0, width, height};
  FillRect(dc.GetSafeHdc(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  artist.Draw(dc);
  BitBlt(window.GetSafeHdc(), 0, 0, width, height, dc.GetSafeHdc(), 0, 0, SRCCOPY);
  std::vector<COLORREF> pixels;
  pixels.reserve(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels.push_back(host::GetScreen().GetPixelColour(x, y));
  return pixels;
}

// The pixels that are not white.
inline size_t Inked(const std::vector<COLORREF>& pixels) {
  size_t n = 0;
  for (COLORREF pixel : pixels) n += pixel != RGB(255, 255, 255);
  return n;
}

}  // namespace views::testing
