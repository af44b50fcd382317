// The run screen's drawing core: clipping a long polyline against an 800 x 480 view, and one frame
// of a moving foreground artist over a full background (compose and copy of the dirty rectangles).
//
// Figures: time per call and heap allocations per call after the first ("allocs_per_call").
// Goals: the clipped polyline of 100,000 points, half inside, under 2 ms with no allocation after
// the first call; the frame under 1 ms.

#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "HeapAllocations.h"
#include "NavigationEngineLib/canvas/CanvasUnion.h"
#include "ShellLib/runscreen/NonThreadedArtist.h"
#include "ShellLib/runscreen/ScratchPoints.h"
#include "host/gdi/Gdi.h"
#include "host/gdi/Screen.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 480;
constexpr int32_t kUnitsPerPixel = 100;

// Draws what its callback asks, or only counts the points of each run when told not to draw.
class CBenchArtist : public CNonThreadedForegroundArtist {
 public:
  CBenchArtist(CCanvasUnion* canvas, bool draws) : CNonThreadedForegroundArtist(canvas, nullptr), m_bDraws(draws) {}
  CIntegerRect& GetIntegerBounds(CIntegerRect& bounds) override {
    bounds = GetView().GetVisibleRect();
    return bounds;
  }
  bool SetIntegerSpace(const CIntegerSpace& space) override {
    StoreIntegerSpace(space);
    return true;
  }
  void Draw(CDC& dc) override {
    if (m_draw) m_draw(dc);
  }
  void DrawPolyline(CDC& dc, const CIntegerPoint* pixels, int count) override {
    m_nPoints += count;
    if (m_bDraws) CNonThreadedForegroundArtist::DrawPolyline(dc, pixels, count);
  }
  std::function<void(CDC&)> m_draw;
  const bool m_bDraws;
  long long m_nPoints = 0;
};

struct CScene {
  CScene() {
    host::GetScreen().Resize(kWidth, kHeight);
    m_window.Attach(host::CreateScreenDC(POINT{0, 0}, nullptr));
    m_pCanvas = std::make_unique<CCanvasUnion>(&m_window, CRect(0, 0, kWidth, kHeight));
    m_view.SetScreenRect(RECT{0, 0, kWidth, kHeight});
    m_view.SetUnitsPerPixel(kUnitsPerPixel);
  }
  ~CScene() {
    m_pCanvas.reset();
    host::DeleteScreenDC(m_window.Detach());
  }
  CDC m_window;
  std::unique_ptr<CCanvasUnion> m_pCanvas;
  CViewportTransform m_view;
};

// 100,000 points of a wave that runs across the view and swings above and below it, about half of
// them inside; half a pixel between neighbours, as linework at a working zoom.
std::vector<CIntegerPoint> HalfInside() {
  std::vector<CIntegerPoint> points;
  points.reserve(100000);
  for (int i = 0; i < 100000; ++i) {
    const double x = (i * 0.008), y = 240 + 340 * std::sin(i * 6.283185307 / 4000);
    points.push_back({static_cast<int32_t>(x * kUnitsPerPixel), static_cast<int32_t>(-y * kUnitsPerPixel)});
  }
  return points;
}

void RunClippedPolyline(benchmark::State& state, bool draws) {
  CScene scene;
  CBenchArtist artist(scene.m_pCanvas.get(), draws);
  artist.SetView(scene.m_view);
  const std::vector<CIntegerPoint> points = HalfInside();
  CDC& dc = scene.m_pCanvas->GetCompositeDC();
  artist.SelectPen(&dc, 0, 1);
  artist.DrawClippedPolyline(dc, points.data(), static_cast<int>(points.size()), scene.m_view.GetVisibleRect());
  const unsigned long long before = bench_heap::HeapAllocations();
  long long calls = 0;
  for (auto _ : state) {
    artist.DrawClippedPolyline(dc, points.data(), static_cast<int>(points.size()), scene.m_view.GetVisibleRect());
    ++calls;
  }
  const unsigned long long allocations = bench_heap::HeapAllocations() - before;
  artist.RestorePen(&dc);
  ReleaseScratchPoints();
  state.counters["allocs_per_call"] = calls ? double(allocations) / double(calls) : 0.0;
  state.counters["points_drawn_per_call"] = calls ? double(artist.m_nPoints) / double(calls + 1) : 0.0;
}

// Clipping and transformation alone, the device context left out.
void BM_ClippedPolyline_HalfInside_ClipOnly(benchmark::State& state) { RunClippedPolyline(state, false); }
// The same drawn into the canvas's composite bitmap.
void BM_ClippedPolyline_HalfInside_Drawn(benchmark::State& state) { RunClippedPolyline(state, true); }

// A background of grid lines (drawn once) and one foreground artist, a 40-pixel cross that moves
// 3 pixels a frame: each frame restores, draws, composes and copies its dirty rectangles.
void BM_MovingForegroundFrame(benchmark::State& state) {
  CScene scene;
  CBenchArtist background(scene.m_pCanvas.get(), true);
  CBenchArtist moving(scene.m_pCanvas.get(), true);
  background.SetView(scene.m_view);
  moving.SetView(scene.m_view);
  background.m_draw = [&](CDC& dc) {
    background.SelectPen(&dc, 0, 1);
    for (int x = 0; x < kWidth; x += 20) {
      const CIntegerPoint line[2] = {{x, 0}, {x, kHeight}};
      background.DrawPolyline(dc, line, 2);
    }
    for (int y = 0; y < kHeight; y += 20) {
      const CIntegerPoint line[2] = {{0, y}, {kWidth, y}};
      background.DrawPolyline(dc, line, 2);
    }
    background.RestorePen(&dc);
  };
  int step = 0;
  moving.m_draw = [&](CDC& dc) {
    const int x = 40 + (step * 3) % (kWidth - 80), y = 40 + (step * 2) % (kHeight - 80);
    moving.SelectPen(&dc, 9, 3);
    const CIntegerPoint across[2] = {{x - 20, y}, {x + 20, y}};
    const CIntegerPoint down[2] = {{x, y - 20}, {x, y + 20}};
    moving.DrawPolyline(dc, across, 2);
    moving.DrawPolyline(dc, down, 2);
    moving.RestorePen(&dc);
  };
  scene.m_pCanvas->AddLayer(CCanvasUnion::kBackground, &background);
  scene.m_pCanvas->AddLayer(CCanvasUnion::kForeground, &moving);
  scene.m_pCanvas->Render();
  scene.m_pCanvas->Present();
  for (auto _ : state) {
    ++step;
    scene.m_pCanvas->Render();
    scene.m_pCanvas->Present();
  }
  scene.m_pCanvas->RemoveLayer(CCanvasUnion::kForeground, &moving);
  scene.m_pCanvas->RemoveLayer(CCanvasUnion::kBackground, &background);
}

BENCHMARK(BM_ClippedPolyline_HalfInside_ClipOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClippedPolyline_HalfInside_Drawn)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MovingForegroundFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
