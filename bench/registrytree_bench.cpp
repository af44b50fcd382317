// The registry settings editor's snapshot of a 5000-value hive (50 keys of 100 values of mixed
// types): building the tree with a copy of every value, and sorting each key's values by name as
// the list shows them. Goal: under 100 ms for both. And its Restore Defaults over a settings
// store of 5000 keys, none at its default, in one change set. Goal: under 1 s.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "Kelvor/dialogs/service/EditRegistrySettingsDialog.h"
#include "Kelvor/dialogs/service/RegistryTree.h"
#include "settings/AppSettings.h"
#include "settings/KeyID.h"
#include "settings/RegKey.h"
#include "settings/testing/SettingsTestSupport.h"

namespace {

void BM_TreeBuildAndSortOf5000Values(benchmark::State& state) {
  CTemporaryHive hive;
  CKelvorRegKey root("Kelvor", nullptr);
  std::deque<std::string> names;
  std::deque<CRegEntryID> ids;
  for (int k = 0; k < 50; ++k) {
    names.push_back("Key" + std::to_string(k));
    CKelvorRegKey* key = root.CreateSubKey(names.back().c_str());
    for (int v = 0; v < 100; ++v) {
      names.push_back("Value" + std::to_string((v * 37) % 100));
      ids.emplace_back(names.back().c_str());
      switch (v % 4) {
        case 0: key->AddEntry<BYTE>(ids.back(), 5, 0, 100, 0, 200); break;
        case 1: key->AddEntry<LONG>(ids.back(), -5, -10, 10, -20, 20); break;
        case 2: key->AddEntry<double>(ids.back(), 1.5, -10, 10, -100, 100); break;
        default: key->AddEntry<std::string>(ids.back(), std::string("text")); break;
      }
    }
  }
  root.CreateAndValidate(false);
  for (auto _ : state) {
    service::CRegistryBranch tree(&root, std::string(), true);
    size_t rows = 0;
    for (const auto& branch : tree.GetBranches()) {
      std::vector<const service::CRegistryEntry*> entries;
      for (const auto& entry : branch->GetEntries()) entries.push_back(entry.get());
      std::stable_sort(entries.begin(), entries.end(),
                       [](const auto* a, const auto* b) { return a->GetName() < b->GetName(); });
      rows += entries.size();
    }
    benchmark::DoNotOptimize(rows);
  }
}
BENCHMARK(BM_TreeBuildAndSortOf5000Values)->Unit(benchmark::kMillisecond);

void BM_RestoreDefaultsOf5000StoreKeys(benchmark::State& state) {
  store::CAppSettings settings;
  std::vector<store::CKeyID<double>> doubles;
  std::vector<store::CKeyID<int>> integers;
  for (int i = 0; i < 2500; ++i) {
    doubles.emplace_back();
    doubles.back().Initialise(settings, "Bench.Double" + std::to_string(i),
                              store::MakeKeyAttributes(1.5, -100, 100, 1e308, 1e308));
    integers.emplace_back();
    integers.back().Initialise(settings, "Bench.Int" + std::to_string(i), store::MakeIntegerKeyAttributes(5, 0, 1000));
  }
  for (auto _ : state) {
    state.PauseTiming();
    {
      store::CChangeSet changes;
      for (size_t i = 0; i < doubles.size(); ++i) {
        doubles[i].SetValue(2.5, &changes);
        integers[i].SetValue(7, &changes);
      }
    }
    state.ResumeTiming();
    service::RestoreStoreDefaults(settings);
  }
  if (doubles.front().GetValue() != 1.5 || integers.back().GetValue() != 5) state.SkipWithError("not restored");
}
BENCHMARK(BM_RestoreDefaultsOf5000StoreKeys)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
