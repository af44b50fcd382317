#include "SharedLib/bitmap/ReplaceColour.h"

#include "host/gdi/Gdi.h"

void ReplaceColour(HDC dc, int width, int height, COLORREF from, COLORREF to) {
  if (!dc || from == to) return;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (::GetPixel(dc, x, y) == from) ::SetPixel(dc, x, y, to);
}
