// The paving program's settings file: a save and a load of a full file (every declared key and
// twenty moulds) on a temporary root, and a key read as of the latest revision the way the I/O
// manager thread reads its settings, with the heap allocations per read counted.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Kavren/settings/Mold.h"
#include "Kavren/settings/PavingKeys.h"
#include "Kavren/settings/SettingsFile.h"
#include "bench/HeapAllocations.h"
#include "host/file/SystemRoot.h"
#include "host/testing/TemporaryFolder.h"

namespace {

using namespace kavren;

// A root of its own with the persist folder, a store with every key and twenty moulds.
struct CFullSettings {
  CFullSettings() : m_folder("quenrix-bench") {
    host::SetSystemRoot(m_folder.Path());
    std::filesystem::create_directories(m_folder.Path() + "/_Disk/Persist");
    DeclareKeys(m_store);
    for (int i = 0; i < 20; ++i) {
      CMold mould("Mould " + std::to_string(i));
      mould.Initialise(m_store);
      mould.Point1.SetValue(C3DCoord{i * 0.1, 0.25, -0.5}, nullptr);
    }
    GetPavingKeys().KerbCurrentMoldName.SetValue("Mould 3", nullptr);
  }
  ~CFullSettings() { ReleasePavingKeys(m_store); }

  host::testing::CTemporaryFolder m_folder;
  store::CAppSettings m_store;
};

void BM_SaveFullSettingsFile(benchmark::State& state) {
  CFullSettings settings;
  const std::string path = GetSettingsPersistPath("");
  for (auto _ : state)
    if (!SavePersistentSettings(settings.m_store, path)) state.SkipWithError("the save failed");
  state.counters["keys"] = static_cast<double>(settings.m_store.FindKeys("Machine.*").size() +
                                               settings.m_store.FindKeys("Display.*").size());
}
BENCHMARK(BM_SaveFullSettingsFile)->Unit(benchmark::kMillisecond);

void BM_LoadFullSettingsFile(benchmark::State& state) {
  CFullSettings settings;
  const std::string path = GetSettingsPersistPath("");
  SavePersistentSettings(settings.m_store, path);
  for (auto _ : state) {
    // Each load is a run's start: a store of its own.
    state.PauseTiming();
    auto store = std::make_unique<store::CAppSettings>();
    state.ResumeTiming();
    if (!LoadPersistentSettings(*store, path)) state.SkipWithError("the load failed");
    state.PauseTiming();
    ReleasePavingKeys(*store);
    store.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadFullSettingsFile)->Unit(benchmark::kMillisecond);

template <class TRead>
void ReadLatest(benchmark::State& state, TRead read) {
  CFullSettings settings;
  const unsigned long long before = bench_heap::HeapAllocations();
  size_t reads = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(read());
    ++reads;
  }
  const unsigned long long allocations = bench_heap::HeapAllocations() - before;
  state.counters["allocs_per_read"] = reads ? static_cast<double>(allocations) / static_cast<double>(reads) : 0.0;
}

void BM_ReadDoubleKeyLatest(benchmark::State& state) {
  ReadLatest(state, [] { return GetPavingKeys().CurrentSlope.Gain.GetValue(store::LATEST_REVISION); });
}
BENCHMARK(BM_ReadDoubleKeyLatest);

void BM_ReadIntKeyLatest(benchmark::State& state) {
  ReadLatest(state, [] { return GetPavingKeys().PaverMastSelected.GetValue(store::LATEST_REVISION); });
}
BENCHMARK(BM_ReadIntKeyLatest);

void BM_ReadCoordKeyLatest(benchmark::State& state) {
  ReadLatest(state, [] { return GetMoldWorkingCopy().Point1.GetValue(store::LATEST_REVISION); });
}
BENCHMARK(BM_ReadCoordKeyLatest);

}  // namespace
