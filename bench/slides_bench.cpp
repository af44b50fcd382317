// A demonstration slide shown full screen on the 800x480 screen, as the slide viewer does it at
// every slide change: the 24-bit bitmap file read and decoded, made a bitmap, selected into the memory
// context and copied to the full-screen viewer window, which is then painted. Goal: under 50 ms.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "SharedLib/bitmap/BitmapFile.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/testing/TemporaryFolder.h"

namespace {

std::string BitmapFile(int width, int height) {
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
    for (int x = 0; x < width; ++x) put(54 + y * row + x * 3, static_cast<uint32_t>(x * 3 + y * 7) & 0xFFFFFF, 3);
  return file;
}

LRESULT ViewerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(window, &paint);
    auto memory = reinterpret_cast<HDC>(::GetWindowLongPtr(window, GWLP_USERDATA));
    ::BitBlt(dc, 0, 0, 800, 480, memory, 0, 0, SRCCOPY);
    ::EndPaint(window, &paint);
    return 0;
  }
  return ::DefWindowProc(window, message, wParam, lParam);
}

void BM_FullScreenSlide(benchmark::State& state) {
  ui::testing::CToolkitScreen screen(3);
  host::testing::CTemporaryFolder folder("slides-bench");
  const std::string path = folder.File("2_Cut.bmp");
  std::ofstream(path, std::ios::binary) << BitmapFile(800, 480);
  WNDCLASS viewer{};
  viewer.lpfnWndProc = ViewerProc;
  viewer.lpszClassName = "BitmapViewerBench";
  ::RegisterClass(&viewer);
  HDC memory = ::CreateCompatibleDC(nullptr);
  HWND window = ::CreateWindowEx(0, "BitmapViewerBench", "", WS_POPUP | WS_VISIBLE, 0, 0, 800, 480, nullptr, nullptr,
                                 nullptr, nullptr);
  ::SetWindowLongPtr(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(memory));
  HGDIOBJ previous = nullptr;
  HBITMAP shown = nullptr;
  for (auto _ : state) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CBitmapFilePixels pixels;
    if (DecodeBitmapFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &pixels) != 0) {
      state.SkipWithError("the slide does not read");
      break;
    }
    HBITMAP bitmap = CreateBitmapFromPixels(pixels);
    HGDIOBJ replaced = ::SelectObject(memory, bitmap);
    if (!previous) previous = replaced;
    if (shown) ::DeleteObject(shown);
    shown = bitmap;
    ::InvalidateRect(window, nullptr, FALSE);
    ::UpdateWindow(window);
  }
  ::SelectObject(memory, previous);
  if (shown) ::DeleteObject(shown);
  ::DestroyWindow(window);
  ::DeleteDC(memory);
  ::UnregisterClass("BitmapViewerBench", nullptr);
}
BENCHMARK(BM_FullScreenSlide)->Unit(benchmark::kMillisecond);

}  // namespace
