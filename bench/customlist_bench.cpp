// The custom list on the 800x480 screen: 500 two-column rows, paged down to the end and back up
// with a repaint after every step. Goal: under 3 ms a step. The rows measure their font at every
// height query: the benchmark counts those measurements per step and times one on its own, to
// show what caching the row height would save.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "SharedLib/ui/controls/CustomList.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/controls/Controls.h"

namespace {

int64_t g_nMeasurements = 0;

// A row that counts its font measurements.
class CCountingItem : public CCustomListMastPositionsItem {
 public:
  using CCustomListMastPositionsItem::CCustomListMastPositionsItem;
  int GetHeight() override {
    ++g_nMeasurements;
    return CCustomListMastPositionsItem::GetHeight();
  }
};

void BM_PageThroughFiveHundredRowsWithRepaint(benchmark::State& state) {
  ui::testing::CToolkitScreen screen(3);
  RegisterCustomListWindowClass();
  CCustomList list(RGB(255, 255, 255));
  const HWND window = CreateWindowEx(0, "CustomList", "", WS_CHILD | WS_VISIBLE, 0, 0, 800, 480,
                                     screen.GetWindow()->m_hWnd, reinterpret_cast<HMENU>(1), nullptr, nullptr);
  list.Attach(window);
  for (int i = 0; i < 500; ++i) {
    auto item = std::make_unique<CCountingItem>(i % 10 == 0 ? 0 : 1, "Position " + std::to_string(i),
                                                std::to_string(i * 0.125) + " m", i);
    if (i == 1) item->SetSelected(true);
    list.AddItem(std::move(item));
  }
  ::UpdateWindow(window);
  WORD request = SB_PAGEDOWN;
  int64_t steps = 0;
  g_nMeasurements = 0;
  for (auto _ : state) {
    const int before = list.GetScrollPosition();
    ::SendMessage(window, WM_VSCROLL, request, 0);
    ::UpdateWindow(window);
    ++steps;
    // At either end the direction turns.
    if (list.GetScrollPosition() == before) request = request == SB_PAGEDOWN ? SB_PAGEUP : SB_PAGEDOWN;
  }
  state.SetItemsProcessed(steps);
  state.counters["measurements_per_step"] = static_cast<double>(g_nMeasurements) / static_cast<double>(steps);
  ::DestroyWindow(window);
}
BENCHMARK(BM_PageThroughFiveHundredRowsWithRepaint)->Unit(benchmark::kMicrosecond);

void BM_RowHeightMeasurement(benchmark::State& state) {
  ui::testing::CToolkitScreen screen(3);
  for (auto _ : state) benchmark::DoNotOptimize(GetCustomListRowHeight());
}
BENCHMARK(BM_RowHeightMeasurement);

}  // namespace
