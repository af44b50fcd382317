// Key store figures: a read at the latest revision (every module does it each cycle) while
// readers and a committer run side by side, and commits per second.

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

#include "settings/KeyID.h"

namespace {

store::CAppSettings& BenchStore() {
  static store::CAppSettings* s_store = [] {
    auto* settings = new store::CAppSettings;
    store::CKeyID<int> key;
    // A store of realistic size: lookups are by index, so only the history length matters.
    for (int i = 0; i < 2000; ++i)
      key.Initialise(*settings, "Machine.Bench.Key" + std::to_string(i), store::MakeIntegerKeyAttributes(0, 0, 1 << 30));
    return settings;
  }();
  return *s_store;
}

std::atomic<bool> g_bStopCommitter{false};
std::thread g_committer;

// One committer writes a key in a loop (quiet, so the trace does not dominate) and prunes now
// and then as the system monitor does.
void StartCommitter() {
  g_bStopCommitter = false;
  g_committer = std::thread([] {
    store::CAppSettings& settings = BenchStore();
    store::CKeyID<int> key;
    key.Find(settings, "Machine.Bench.Key7");
    int value = 0;
    while (!g_bStopCommitter) {
      {
        store::CChangeSet changes(true);
        key.SetValue(++value & 0xFFFF, &changes);
      }
      if (value % 256 == 0) settings.PruneHistory(settings.GetRevision() - 64);
    }
  });
}

void StopCommitter() {
  g_bStopCommitter = true;
  if (g_committer.joinable()) g_committer.join();
}

void BM_ReadLatestWhileCommitting(benchmark::State& state) {
  store::CAppSettings& settings = BenchStore();
  if (state.thread_index() == 0) StartCommitter();
  store::CKeyID<int> key;
  key.Find(settings, "Machine.Bench.Key7");
  for (auto _ : state) benchmark::DoNotOptimize(key.GetValue(store::LATEST_REVISION));
  if (state.thread_index() == 0) StopCommitter();
}
BENCHMARK(BM_ReadLatestWhileCommitting)->Threads(4)->UseRealTime();

void BM_Commit(benchmark::State& state) {
  store::CAppSettings& settings = BenchStore();
  store::CKeyID<int> key;
  key.Find(settings, "Machine.Bench.Key9");
  int value = 0;
  for (auto _ : state) {
    store::CChangeSet changes(true);
    key.SetValue(++value & 0xFFFF, &changes);
    changes.Commit();
    if (value % 256 == 0) settings.PruneHistory(settings.GetRevision() - 64);
  }
  state.counters["commits/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Commit);

}  // namespace
