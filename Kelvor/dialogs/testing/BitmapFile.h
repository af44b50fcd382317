#pragma once
// Tests and benchmarks: the bytes of a 24-bit bottom-up bitmap file, each pixel's colour
// (0xRRGGBB) given by a function of its column and row, as a slide or picture folder holds them.

#include <cstdint>
#include <functional>
#include <string>

namespace dialogs::testing {

inline std::string BitmapFile(int width, int height, const std::function<uint32_t(int x, int y)>& colour) {
  const int row = (width * 3 + 3) & ~3;
  const uint32_t size = 54 + row * height;
  std::string file(size, '\0');
  auto put = [&file](size_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) file[at + i] = static_cast<char>(value >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put(2, size, 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, width, 4);
  put(22, height, 4);
  put(26, 1, 2);
  put(28, 24, 2);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) put(54 + y * row + x * 3, colour(x, y) & 0xFFFFFF, 3);
  return file;
}

}  // namespace dialogs::testing
