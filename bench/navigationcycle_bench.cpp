// The grade program's navigation processor per machine position: the queueing rule as the
// publisher runs it (the whole enqueue override: the message-type test and the gate) and the
// guidance cycle on a loaded dual slope plane design (design plane with over-cut protection).
// Targets: the queueing rule well under 1 us, the cycle's 99th percentile under 50 us.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <vector>

#include <stdlib.h>

#include "Kelvor/navigation/KelvorNavigationProcessor.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "bench/PlaneDesignProcessor.h"
#include "host/file/SystemRoot.h"

namespace {

// A dual slope plane design file in a data folder of its own, loaded through the program's
// engine.
std::unique_ptr<CKelvorNavigationProcessor> MakeLoadedProcessor(const std::string& folder) {
  host::SetSystemRoot(folder);
  std::filesystem::create_directories(folder + "/JXData");
  return MakePlaneDesignProcessor();
}

// An idle processor: most positions are dropped by the rule.
void BM_QueueingRuleIdle(benchmark::State& state) {
  CDrivenTickClock clock;
  CKelvorNavigationProcessor processor(nullptr, false, std::make_shared<CPlaneBenchServices>());
  const auto message = MakePlaneBenchPosition(0);
  for (auto _ : state) {
    clock.Advance(100);
    processor.QueueMessage(message);
    if (processor.GetQueueLength() > 0) {
      state.PauseTiming();
      processor.ProcessNextMessage();
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_QueueingRuleIdle);

// Positions offered, taken and run through the cycle one by one.
void BM_PositionCycle(benchmark::State& state) {
  CDrivenTickClock clock;
  char folder[] = "/tmp/navigationcycle-bench.XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  std::unique_ptr<CKelvorNavigationProcessor> processor = MakeLoadedProcessor(folder);
  if (!processor || !processor->IsDesignLoaded()) {
    state.SkipWithError("the plane design did not load");
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return;
  }
  size_t planes = 0;
  std::vector<double> times;
  times.reserve(1 << 20);
  double y = 0;
  for (auto _ : state) {
    clock.Advance(100);
    const double us = TimePlaneBenchCycle(*processor, &y, &planes);
    if (times.size() < times.capacity()) times.push_back(us);
  }
  if (!times.empty()) {
    std::sort(times.begin(), times.end());
    state.counters["p99_us"] = times[times.size() * 99 / 100];
    state.counters["median_us"] = times[times.size() / 2];
    state.counters["planes"] = benchmark::Counter(static_cast<double>(planes), benchmark::Counter::kAvgIterations);
  }
  processor.reset();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_PositionCycle);

}  // namespace
