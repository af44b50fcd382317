// The plan view's machine symbol: moving the symbol without rebuilding it (goal under 1 us), a
// rebuild after a heading step (goal under 10 us), and a whole frame of the dozer's symbol and
// markers on an 800x480 canvas, with the heap allocations a frame makes once warm (goal 0).

#include <benchmark/benchmark.h>

#include <memory>

#include "HeapAllocations.h"
#include "Kelvor/views/PlanViewMachineArtists.h"
#include "NavigationEngineLib/canvas/CanvasUnion.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "host/gdi/Gdi.h"
#include "host/gdi/Screen.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 480;

struct CBenchView {
  CBenchView() {
    host::GetScreen().Resize(kWidth, kHeight);
    m_window.Attach(host::CreateScreenDC(POINT{0, 0}, nullptr));
    m_pCanvas = std::make_unique<CCanvasUnion>(&m_window, CRect(0, 0, kWidth, kHeight));
    CVehicleArtistConfig config;
    config.m_nMachineClass = eDozer;
    config.m_dBladeWidth = 3.133;
    config.m_bShowOtherAntenna = true;
    m_pArtist = std::make_unique<CPlanViewDozerArtist>(m_pCanvas.get(), false, nullptr, config);
    CViewportTransform view;
    view.SetScreenRect(RECT{0, 0, kWidth, kHeight});
    view.SetUnitsPerPixel(200);  // 2 cm a pixel: 128 heading steps
    m_pArtist->SetView(view);
    auto position = std::make_shared<CMachinePosition>(0);
    position->LeftPosition = {6.4, -4.8, 0};
    position->RightPosition = {9.5, -4.8, 0};
    position->CentrePosition = {7.95, -4.8, 0};
    position->MachOrientation = 0.3;
    position->SetStatus(std::make_shared<CMachinePositionStatus>());
    m_pArtist->OnMachinePosition(position);
  }
  ~CBenchView() {
    m_pArtist.reset();
    m_pCanvas.reset();
    host::DeleteScreenDC(m_window.Detach());
  }
  CDC m_window;
  std::unique_ptr<CCanvasUnion> m_pCanvas;
  std::unique_ptr<CPlanViewDozerArtist> m_pArtist;
};

void BM_SymbolMove(benchmark::State& state) {
  CBenchView bench;
  bench.m_pArtist->PlaceSymbol({400, 240});
  int i = 0;
  for (auto _ : state) {
    bench.m_pArtist->PlaceSymbol({400 + (i & 7), 240});
    ++i;
  }
}
BENCHMARK(BM_SymbolMove);

void BM_SymbolRebuild(benchmark::State& state) {
  CBenchView bench;
  for (auto _ : state) {
    bench.m_pArtist->InvalidateSymbol();
    bench.m_pArtist->PlaceSymbol({400, 240});
  }
}
BENCHMARK(BM_SymbolRebuild);

void BM_SymbolFrame(benchmark::State& state) {
  CBenchView bench;
  CDC& dc = bench.m_pCanvas->GetCompositeDC();
  for (int warm = 0; warm < 4; ++warm) bench.m_pArtist->Draw(dc);
  const unsigned long long start = bench_heap::HeapAllocations();
  for (auto _ : state) {
    bench.m_pArtist->ClearDirtyRects();
    bench.m_pArtist->Draw(dc);
  }
  state.counters["allocations_per_frame"] =
      static_cast<double>(bench_heap::HeapAllocations() - start) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SymbolFrame);

// The artist's own share of a frame: placing the symbol and building the markers, no drawing.
void BM_SymbolShapes(benchmark::State& state) {
  CBenchView bench;
  bench.m_pArtist->PlaceSymbol({400, 240});
  bench.m_pArtist->BuildBladeShapes({360, 240}, {440, 240});
  const unsigned long long start = bench_heap::HeapAllocations();
  for (auto _ : state) {
    bench.m_pArtist->PlaceSymbol({400, 240});
    bench.m_pArtist->BuildBladeShapes({360, 240}, {440, 240});
  }
  state.counters["allocations_per_frame"] =
      static_cast<double>(bench_heap::HeapAllocations() - start) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SymbolShapes);

}  // namespace

BENCHMARK_MAIN();
