// The registry settings editor's snapshot of a 5000-value hive (50 keys of 100 values of mixed
// types): building the tree with a copy of every value, and sorting each key's values by name as
// the list shows them. Goal: under 100 ms for both.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "Kelvor/dialogs/service/RegistryTree.h"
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

}  // namespace

BENCHMARK_MAIN();
