// Full repaints of an 800x480 screen image: text, polygons and blits, as a frame of the run screen
// would draw them.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "host/gdi/Gdi.h"

namespace {

// Draws a synthetic run screen into an off-screen 800x480 bitmap and copies the result to the
// screen in one blit, so that the cost of a full frame can be timed. CFrameResources creates the
// device contexts, bitmaps, fonts, pen and brush once per benchmark call, which keeps their
// creation out of the timed loops. The first benchmark times whole frames, the second only the
// final copy of a frame drawn beforehand, and the third a single line of text.
struct CFrameResources {
  HDC m_window = nullptr;
  HDC m_memory = nullptr;
  HBITMAP m_frame = nullptr;
  HGDIOBJ m_oldFrame = nullptr;
  HDC m_iconDc = nullptr;
  HBITMAP m_icon = nullptr;
  HGDIOBJ m_oldIcon = nullptr;
  HFONT m_small = nullptr;
  HFONT m_large = nullptr;
  HPEN m_pen = nullptr;
  HBRUSH m_brush = nullptr;

  CFrameResources() {
    host::GetScreen().Resize(800, 480);
    m_window = host::CreateScreenDC(POINT{0, 0}, nullptr);
    m_memory = CreateCompatibleDC(m_window);
    m_frame = CreateCompatibleBitmap(m_window, 800, 480);
    m_oldFrame = SelectObject(m_memory, m_frame);
    m_iconDc = CreateCompatibleDC(m_window);
    m_icon = CreateCompatibleBitmap(m_window, 32, 32);
    m_oldIcon = SelectObject(m_iconDc, m_icon);
    // White is the mask colour of the later TransparentBlt, so only the black disc is copied and
    // the corners let the frame show through.
    PatBlt(m_iconDc, 0, 0, 32, 32, WHITENESS);
    SelectObject(m_iconDc, GetStockObject(BLACK_BRUSH));
    Ellipse(m_iconDc, 4, 4, 28, 28);
    m_small = CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Tahoma");
    m_large = CreateFont(-28, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    m_pen = CreatePen(PS_SOLID, 2, RGB(0, 0, 128));
    m_brush = CreateSolidBrush(RGB(255, 255, 0));
  }
  ~CFrameResources() {
    // A bitmap can't be deleted while it is selected into a device context, so the original ones
    // go back first. Deleting the contexts then releases the fonts, pen and brush still selected
    // there, before DeleteObject is called on them.
    SelectObject(m_memory, m_oldFrame);
    SelectObject(m_iconDc, m_oldIcon);
    DeleteDC(m_memory);
    DeleteDC(m_iconDc);
    DeleteObject(m_frame);
    DeleteObject(m_icon);
    for (HGDIOBJ o : {static_cast<HGDIOBJ>(m_small), static_cast<HGDIOBJ>(m_large), static_cast<HGDIOBJ>(m_pen),
                      static_cast<HGDIOBJ>(m_brush)})
      DeleteObject(o);
    host::DeleteScreenDC(m_window);
  }

  void DrawFrame(int frame) {
    HDC dc = m_memory;
    RECT all{0, 0, 800, 480};
    FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
    // A cross-section view: 40 polygons and a polyline of 200 points.
    SelectObject(dc, m_pen);
    SelectObject(dc, m_brush);
    for (int i = 0; i < 40; ++i) {
      // Four rows of ten polygons; the frame number shifts them down by 0 to 6 pixels, so
      // successive frames differ. For i = 23 and frame 8, x is 170 and y is 141.
      int x = 20 + (i % 10) * 50, y = 20 + (i / 10) * 60 + (frame % 7);
      POINT pts[] = {{x, y + 40}, {x + 20, y}, {x + 40, y + 40}, {x + 30, y + 50}, {x + 10, y + 50}};
      Polygon(dc, pts, 5);
    }
    POINT line[200];
    for (int i = 0; i < 200; ++i) line[i] = POINT{i * 4, 300 + ((i * 37 + frame) % 40)};
    Polyline(dc, line, 200);
    // Soft-key captions and value lines: 60 texts.
    SelectObject(dc, m_small);
    SetBkMode(dc, TRANSPARENT);
    char text[32];
    for (int i = 0; i < 48; ++i) {
      // Two columns of 24 rows, 18 pixels apart: the last cell, i = 47, spans x 660 to 798 and y
      // 424 to 442.
      RECT cell{520 + (i % 2) * 140, 10 + (i / 2) * 18, 520 + (i % 2) * 140 + 138, 10 + (i / 2) * 18 + 18};
      std::snprintf(text, sizeof(text), "Value %d: %.3f", i, (frame + i) * 0.125);
      DrawText(dc, text, -1, &cell, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    SelectObject(dc, m_large);
    for (int i = 0; i < 12; ++i) {
      std::snprintf(text, sizeof(text), "%+.2f", (frame - i) * 0.01);
      TextOut(dc, 20 + (i % 6) * 80, 360 + (i / 6) * 40, text, static_cast<int>(std::strlen(text)));
    }
    // Icons blitted with a mask colour, then the whole frame to the screen.
    for (int i = 0; i < 20; ++i)
      TransparentBlt(dc, 20 + i * 38, 440, 32, 32, m_iconDc, 0, 0, 32, 32, RGB(255, 255, 255));
    // The screen lock is taken only for this copy; the drawing above goes to the off-screen bitmap
    // without it.
    std::lock_guard<std::recursive_mutex> guard(host::GetScreen().GetLock());
    BitBlt(m_window, 0, 0, 800, 480, dc, 0, 0, SRCCOPY);
  }
};

void BM_FullRepaint800x480(benchmark::State& state) {
  CFrameResources resources;
  int frame = 0;
  for (auto _ : state) {
    resources.DrawFrame(frame++);
    host::GetScreen().TakeDamage();
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("frames");
}
BENCHMARK(BM_FullRepaint800x480)->Unit(benchmark::kMillisecond);

void BM_BlitFullScreen(benchmark::State& state) {
  CFrameResources resources;
  resources.DrawFrame(0);
  for (auto _ : state) {
    std::lock_guard<std::recursive_mutex> guard(host::GetScreen().GetLock());
    BitBlt(resources.m_window, 0, 0, 800, 480, resources.m_memory, 0, 0, SRCCOPY);
  }
}
BENCHMARK(BM_BlitFullScreen)->Unit(benchmark::kMillisecond);

void BM_DrawTextLine(benchmark::State& state) {
  CFrameResources resources;
  SelectObject(resources.m_memory, resources.m_small);
  RECT cell{0, 0, 200, 18};
  for (auto _ : state) DrawText(resources.m_memory, "Value 12: 3.125", -1, &cell, DT_SINGLELINE | DT_VCENTER);
}
BENCHMARK(BM_DrawTextLine)->Unit(benchmark::kMicrosecond);

}  // namespace
