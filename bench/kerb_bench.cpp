// The kerb-and-gutter machine's orientation filter: one yaw update of the 3x3 Kalman filter
// (predict, correct with heading and gyro, publish the pooled diagnostics record), as the running
// positioning does once per gyro reading, with a heading and with the gyro alone.
// Goal: the update under 2 µs with no heap allocation once warm.

#include <benchmark/benchmark.h>

#include <cmath>

#include "Kavren/kerb/OrientationKalmanFilter.h"
#include "bench/HeapAllocations.h"

namespace {

void KalmanUpdate(benchmark::State& state) {
  C3x3OrientationKalmanFilter filter(1e-6, 1e-5, 1e-8, 4e-4);
  filter.Reset(1.0, 1e-4, 0.01, 1e-6);
  for (int i = 0; i < 100; ++i) filter.UpdateWithAngle(1.0, 1e-4, 0.012, 0.1);  // warm the pools
  const unsigned long long before = bench_heap::HeapAllocations();
  unsigned step = 0;
  for (auto _ : state) {
    // Headings that scatter about a steady course, as a standing machine's compass gives them.
    const double angle = 1.0 + 1e-3 * static_cast<double>(step++ % 7);
    benchmark::DoNotOptimize(filter.UpdateWithAngle(angle, 1e-4, 0.012, 0.1));
  }
  state.counters["allocations/update"] = benchmark::Counter(static_cast<double>(bench_heap::HeapAllocations() - before),
                                                            benchmark::Counter::kAvgIterations);
}
BENCHMARK(KalmanUpdate);

void KalmanUpdateWithoutAngle(benchmark::State& state) {
  C3x3OrientationKalmanFilter filter(1e-6, 1e-5, 1e-8, 4e-4);
  filter.Reset(1.0, 1e-4, 0.01, 1e-6);
  for (int i = 0; i < 100; ++i) filter.UpdateWithAngle(kNoValue, 1e-4, 0.012, 0.1);
  const unsigned long long before = bench_heap::HeapAllocations();
  for (auto _ : state) benchmark::DoNotOptimize(filter.UpdateWithAngle(kNoValue, 1e-4, 0.012, 0.1));
  state.counters["allocations/update"] = benchmark::Counter(static_cast<double>(bench_heap::HeapAllocations() - before),
                                                            benchmark::Counter::kAvgIterations);
}
BENCHMARK(KalmanUpdateWithoutAngle);

}  // namespace
