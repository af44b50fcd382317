// A demonstration slide shown full screen on the 800x480 screen, as the slide viewer does it at
// every slide change: the 24-bit bitmap file read and decoded, made a bitmap, selected into the memory
// context and copied to the full-screen viewer window, which is then painted. Goal: under 50 ms.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "Kelvor/dialogs/testing/BitmapFile.h"
#include "SharedLib/bitmap/BitmapFile.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/testing/TemporaryFolder.h"

namespace {

// Each pixel value is x * 3 + y * 7, from 0 up to 5750 at (799, 479), so neighbouring pixels
// differ.
std::string BitmapFile(int width, int height) {
  return dialogs::testing::BitmapFile(width, height, [](int x, int y) { return static_cast<uint32_t>(x * 3 + y * 7); });
}

// UpdateWindow sends WM_PAINT straight here without a message queue, so the copy to the window
// falls inside the timed iteration.
LRESULT ViewerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    // BeginPaint also validates the update region; without it the window would stay due for
    // painting.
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
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the loop reads it.
  std::ofstream(path, std::ios::binary) << BitmapFile(800, 480);
  WNDCLASS viewer{};
  viewer.lpfnWndProc = ViewerProc;
  viewer.lpszClassName = "BitmapViewerBench";
  ::RegisterClass(&viewer);
  HDC memory = ::CreateCompatibleDC(nullptr);
  HWND window = ::CreateWindowEx(0, "BitmapViewerBench", "", WS_POPUP | WS_VISIBLE, 0, 0, 800, 480, nullptr, nullptr,
                                 nullptr, nullptr);
  ::SetWindowLongPtr(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(memory));
  // The bitmap the context came with; it goes back in before the last slide is deleted, as GDI
  // does not delete a bitmap still selected into a context.
  HGDIOBJ previous = nullptr;
  HBITMAP shown = nullptr;
  for (auto _ : state) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CBitmapFilePixels pixels;
    // Any result but 0 is a failure; break, not return, so that the clean-up after the loop still
    // runs.
    if (DecodeBitmapFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &pixels) != 0) {
      state.SkipWithError("the slide does not read");
      break;
    }
    HBITMAP bitmap = CreateBitmapFromPixels(pixels);
    HGDIOBJ replaced = ::SelectObject(memory, bitmap);
    // Kept from the first pass only: later passes get the preceding slide back here, which is the
    // one in shown.
    if (!previous) previous = replaced;
    // Safe to delete only now that the new slide has taken its place in the context.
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
