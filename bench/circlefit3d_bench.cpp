// The 3D circle fit of the measure-up wizards, re-run for each new point of a swing.
//
// RefitPerPoint/N: a buffer that already holds N - 1 points of a slightly noisy, tilted swing
// gets one more point and is fitted again whole (plane, projection, circle, residual and arc), as
// the wizard does for every reading. The goal is under 1 ms per added point at 2000 points.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "SharedLib/numeric/CircleFit3D.h"

namespace {

C3DCoord SwingPoint(int index, int count, std::mt19937* random) {
  std::normal_distribution<double> noise(0.0, 0.003);
  const double angle = 1.5 * kPi * index / count;
  const double x = 5.2 * std::cos(angle), y = 5.2 * std::sin(angle);
  return {412.5 + x + noise(*random), -87.25 + y + noise(*random), 100 + 0.03 * x - 0.05 * y + noise(*random)};
}

void RefitPerPoint(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::mt19937 random(93);
  CORPointBuffer points(static_cast<size_t>(count));
  for (int i = 0; i + 1 < count; ++i) points.push_back(SwingPoint(i, count, &random));
  const C3DCoord last = SwingPoint(count - 1, count, &random);
  CircleFit3DScratch scratch;
  for (auto _ : state) {
    points.push_back(last);
    FittedCircle3D fit = FitCircle3D(points, true, &scratch);
    benchmark::DoNotOptimize(fit);
    points.pop_back();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RefitPerPoint)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
