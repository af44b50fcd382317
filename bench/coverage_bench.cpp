// Cell writes of the coverage grid: a 10 × 4 m swath of 34 cm compaction cells written pass by
// pass through the typed accessors on a grid of 1,000,000 cells (10,000 blocks, all made
// beforehand), with the heap allocations per swath.

#include <benchmark/benchmark.h>

#include "Kelvor/coverage/CellTypes.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "bench/HeapAllocations.h"

namespace {

constexpr int kCellsPerSide = 1000;  // 1,000,000 cells of 34 cm
constexpr int kCell = 34;

void BM_SwathCellWrites(benchmark::State& state) {
  CDrivenTickClock clock;
  auto grid = CreateGridModel(6, kCell, 10);
  for (int by = 0; by < kCellsPerSide / 10; ++by)
    for (int bx = 0; bx < kCellsPerSide / 10; ++bx)
      grid->SetKZQCell(0, 0, 0, kNoValue, kNoValue, 0, {bx * 340 + 17, by * 340 + 17});
  // The swath: 10 m across (x), 4 m along (y), cell centres, moved on by 4 m each time round.
  const int across = 1000 / kCell + 1, along = 400 / kCell + 1;
  int32_t y0 = 0;
  int64_t cells = 0;
  const auto before = bench_heap::HeapAllocations();
  for (auto _ : state) {
    for (int j = 0; j < along; ++j)
      for (int i = 0; i < across; ++i)
        benchmark::DoNotOptimize(
            grid->UpdateKZQCell(500, 20, 1.5, 77, {10000 + i * kCell + 17, y0 + j * kCell + 17}, 0));
    cells += across * along;
    y0 = (y0 + 400) % (kCellsPerSide * kCell - 400);
  }
  state.counters["allocations_per_swath"] =
      static_cast<double>(bench_heap::HeapAllocations() - before) / static_cast<double>(state.iterations());
  state.counters["ns_per_cell"] =
      benchmark::Counter(static_cast<double>(cells), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SwathCellWrites)->Unit(benchmark::kMicrosecond);

}  // namespace
