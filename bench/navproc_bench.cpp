// The navigation processor's queueing rule, which runs on the I/O manager thread for every
// machine position published (the target is well under 1 us).

#include <benchmark/benchmark.h>

#include "NavigationEngineLib/processor/PositionQueueGate.h"

namespace {

void BM_PositionQueueGateIdle(benchmark::State& state) {
  CPositionQueueGate gate;
  DWORD tick = 0;
  for (auto _ : state) {
    tick += 100;
    benchmark::DoNotOptimize(gate.OfferPosition(tick));
  }
}
BENCHMARK(BM_PositionQueueGateIdle);

void BM_PositionQueueGateGuiding(benchmark::State& state) {
  CPositionQueueGate gate;
  gate.SetGuidanceActive(true);
  DWORD tick = 0;
  for (auto _ : state) {
    tick += 100;
    benchmark::DoNotOptimize(gate.OfferPosition(tick));
  }
}
BENCHMARK(BM_PositionQueueGateGuiding);

}  // namespace

BENCHMARK_MAIN();
