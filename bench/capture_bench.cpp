// Screenshot capture of the 800x480 screen into the 8-bit palettised bitmap: the copy, the colour
// count and the reduction to the 256 most frequent colours. Goal: under 30 ms a capture.

#include <benchmark/benchmark.h>

#include "SharedLib/bitmap/BitmapSaver.h"
#include "host/gdi/Gdi.h"

namespace {

// A run screen's colours: a background, panels, a coloured band and lines of text.
void PaintRunScreen(HDC dc) {
  RECT all{0, 0, 800, 480};
  FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
  const COLORREF panels[] = {RGB(255, 255, 255), RGB(30, 60, 220), RGB(20, 160, 60), RGB(200, 30, 30)};
  for (int i = 0; i < 4; ++i) {
    RECT panel{10 + i * 195, 40, 195 + i * 195, 380};
    HBRUSH brush = CreateSolidBrush(panels[i]);
    FillRect(dc, &panel, brush);
    DeleteObject(brush);
  }
  SetBkMode(dc, TRANSPARENT);
  for (int line = 0; line < 12; ++line) {
    RECT text{20, 50 + line * 26, 780, 76 + line * 26};
    DrawText(dc, "Cut 0.125 m  Fill 0.040 m  Station 1+250.000  Offset -3.500", -1, &text, DT_LEFT | DT_NOPREFIX);
  }
}

// A shaded picture of many more than 256 colours, where the reduction maps most pixels.
void PaintShadedScreen(HDC dc) {
  for (int y = 0; y < 480; y += 4)
    for (int x = 0; x < 800; x += 4) {
      RECT cell{x, y, x + 4, y + 4};
      HBRUSH brush = CreateSolidBrush(RGB(x * 255 / 800, y * 255 / 480, (x + y) & 0xFF));
      FillRect(dc, &cell, brush);
      DeleteObject(brush);
    }
}

template <class Paint>
void Capture(benchmark::State& state, Paint paint) {
  host::GetScreen().Resize(800, 480);
  HDC screen = host::CreateScreenDC(POINT{0, 0}, nullptr);
  paint(screen);
  host::DeleteScreenDC(screen);
  for (auto _ : state) {
    CQM_BitmapSaver saver(nullptr, 0, 0, 800, 480);
    benchmark::DoNotOptimize(saver.Capture());
  }
}

void BM_Capture800x480RunScreen(benchmark::State& state) { Capture(state, PaintRunScreen); }
BENCHMARK(BM_Capture800x480RunScreen)->Unit(benchmark::kMillisecond);

void BM_Capture800x480Shaded(benchmark::State& state) { Capture(state, PaintShadedScreen); }
BENCHMARK(BM_Capture800x480Shaded)->Unit(benchmark::kMillisecond);

}  // namespace
