#pragma once
// Tests only: the whole screen's colours as they are now, row by row, read under the screen's
// lock so that a view drawing on its own thread is not caught halfway through a primitive.

#include <mutex>
#include <vector>

#include "host/gdi/Screen.h"

namespace host::testing {

inline std::vector<COLORREF> ScreenColours() {
  CScreen& screen = GetScreen();
  std::lock_guard<std::recursive_mutex> guard(screen.GetLock());
  std::vector<COLORREF> colours;
  colours.reserve(static_cast<size_t>(screen.GetWidth()) * screen.GetHeight());
  for (int y = 0; y < screen.GetHeight(); ++y)
    for (int x = 0; x < screen.GetWidth(); ++x) colours.push_back(screen.GetPixelColour(x, y));
  return colours;
}

}  // namespace host::testing
