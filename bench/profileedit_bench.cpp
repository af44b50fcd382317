// The 2D excavator profile editor's edits on a profile of 200 vertices: a split, a vertex move, a
// delete and a recorded point, each on a fresh copy with the cursor in the middle. Goal: under
// 50 us each, so that the editor keeps up with the position rate.

#include <benchmark/benchmark.h>

#include "Kelvor/dialogs/profiles/Drawn2DHexProfile.h"

namespace {

CDrawn2DHexProfile MakeProfile() {
  CDrawn2DHexProfile profile("Bench");
  CDistanceUnitsDescriptor metres;
  MakeDistanceUnitsDescriptor(eMetres, false, &metres);
  profile.SetDistanceUnit(metres);
  for (int i = 0; i < 200; ++i) profile.InsertSegmentFromDisplay({0.5, i % 2 ? -0.1 : 0.1}, true);
  profile.SetOriginPosition({0, 0, 0});
  profile.SetCursor(100);
  return profile;
}

template <class Edit>
void RunEdit(benchmark::State& state, Edit edit) {
  const CDrawn2DHexProfile original = MakeProfile();
  for (auto _ : state) {
    state.PauseTiming();
    CDrawn2DHexProfile profile = original;
    state.ResumeTiming();
    benchmark::DoNotOptimize(edit(profile));
  }
}

void BM_Split(benchmark::State& state) {
  RunEdit(state, [](CDrawn2DHexProfile& p) { return p.SplitOrExtend(); });
}
void BM_Move(benchmark::State& state) {
  RunEdit(state, [](CDrawn2DHexProfile& p) { return p.MoveCursorVertex({0.01, 0.01}, true); });
}
void BM_Delete(benchmark::State& state) {
  RunEdit(state, [](CDrawn2DHexProfile& p) { return p.DeleteCursorVertex(); });
}
void BM_RecordInTheMiddle(benchmark::State& state) {
  RunEdit(state, [](CDrawn2DHexProfile& p) {
    p.UpdateCurrentPosition({0, 75.25, 0.05});
    return p.RecordCurrentPosition();
  });
}

BENCHMARK(BM_Split)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Move)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Delete)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordInTheMiddle)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
