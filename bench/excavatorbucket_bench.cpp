// The excavator bucket as the position calculators read it every cycle (the current bucket by
// the stored name, then all its values at one revision), and the bucket selection dialog's
// listing and sorting of 100 stored buckets.
//
// Figures: time per cycle read (p50, p99 in microseconds; the read must stay under 2 us) and
// heap allocations per read (none); time to list and sort 100 buckets.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/wizard/BucketSelection.h"
#include "Kelvor/wizard/BucketWizard.h"
#include "bench/HeapAllocations.h"

namespace {

void StoreBuckets(int count) {
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "BUCKET%02d", (i * 37) % count);  // stored out of order
    CBucketParameters p;
    p.LengthGJ = 1.4 + i * 0.001;
    p.TiltMechanismStyle = 1;
    p.WriteToBucket(CExcavatorBucket::kBucketsPath, name, nullptr);
  }
}

void BM_CurrentBucketValuesPerCycle(benchmark::State& state) {
  StoreBuckets(100);
  SetCurrentBucketName("BUCKET42", nullptr);
  constexpr int kReads = 100000;
  std::vector<double> durations;
  durations.reserve(kReads);
  double sum = 0;
  unsigned long long heap = 0;
  for (auto _ : state) {
    GetCurrentExcavatorBucket().GetValues();  // the first read looks the bucket up
    const unsigned long long before = bench_heap::HeapAllocations();
    for (int i = 0; i < kReads; ++i) {
      const auto start = std::chrono::steady_clock::now();
      const CExcavatorBucketValues values = GetCurrentExcavatorBucket().GetValues();
      const auto end = std::chrono::steady_clock::now();
      sum += values.LengthGJ;
      durations.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    heap = bench_heap::HeapAllocations() - before;
  }
  benchmark::DoNotOptimize(sum);
  std::sort(durations.begin(), durations.end());
  state.counters["p50_us"] = durations[durations.size() / 2];
  state.counters["p99_us"] = durations[durations.size() * 99 / 100];
  state.counters["heap_per_read"] = static_cast<double>(heap) / kReads;
}
BENCHMARK(BM_CurrentBucketValuesPerCycle)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ListAndSortHundredBuckets(benchmark::State& state) {
  StoreBuckets(100);
  CBucketSelection selection([](const std::u16string&, std::u16string*) { return 2; },
                             [](const std::string&, const std::string&, const std::string&) { return true; });
  for (auto _ : state) {
    selection.FillBucketList(u"BUCKET42");
    benchmark::DoNotOptimize(selection.GetSelected());
  }
  state.counters["buckets"] = static_cast<double>(selection.GetItems().size());
}
BENCHMARK(BM_ListAndSortHundredBuckets)->Unit(benchmark::kMicrosecond);

}  // namespace
