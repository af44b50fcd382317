// The paving program's shell: a start to stage 10 and the exit on an empty data root (headless,
// goal under 1 s), and a latest-value read from the UI thread while another thread publishes the
// positioning solution at 20 Hz (goal: no allocation, P99 under 2 us).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "Kavren/app/KavrenApp.h"
#include "Kavren/messages/LatestValues.h"
#include "Kavren/messages/ThreeDSolution.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/platform/Process.h"
#include "bench/HeapAllocations.h"
#include "host/file/SystemRoot.h"
#include "host/testing/TemporaryFolder.h"
#include "host/user/WinUser.h"
#include "settings/AppSettings.h"

namespace {

using namespace kavren;

// The program with its own store and no box that waits for a key.
class CBenchApp final : public CKavrenApp {
 public:
  explicit CBenchApp(store::CAppSettings& settings) : m_settings(settings) {}
  store::CAppSettings& GetSettingsStore() override { return m_settings; }

 protected:
  int ShowMessageBox(const std::string&, const std::string&, const std::string&) override { return IDOK; }

 private:
  store::CAppSettings& m_settings;
};

void DrainMessages() {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
}

void BM_StartToStageTenAndExit(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    host::testing::CTemporaryFolder root("quenrix-bench");
    host::SetSystemRoot(root.Path());
    store::CAppSettings settings;
    SetShutdownStarted(false);
    state.ResumeTiming();
    {
      CBenchApp app(settings);
      if (!app.DoInitInstance() || app.GetInitStage() != eStageRunning) state.SkipWithError("start-up failed");
      app.ExitInstance();
    }
    state.PauseTiming();
    DrainMessages();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartToStageTenAndExit)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_LatestSolutionReadWhilePublishedAt20Hz(benchmark::State& state) {
  GetLatestValueStore();
  std::atomic<bool> stop{false};
  std::thread publisher([&stop] {
    while (!stop.load()) {
      (new CMessage<C3DSolution>(std::make_shared<const C3DSolution>()))->Publish();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::vector<long long> latencies;
  latencies.reserve(1 << 22);
  unsigned long long allocations = 0;
  for (auto _ : state) {
    const unsigned long long before = bench_heap::HeapAllocations();
    const auto start = std::chrono::steady_clock::now();
    std::shared_ptr<const C3DSolution> solution = KeepLatestMessage::GetLatest<C3DSolution>(1000).Get();
    const auto end = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(solution);
    solution.reset();
    // Only the read's own allocations: the publisher's are on its thread, between reads.
    allocations += bench_heap::HeapAllocations() - before;
    if (latencies.size() < latencies.capacity())
      latencies.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count());
  }
  stop = true;
  publisher.join();
  DeleteLatestValueStore();
  std::sort(latencies.begin(), latencies.end());
  if (!latencies.empty()) {
    state.counters["median_us"] = latencies[latencies.size() / 2] / 1000.0;
    state.counters["p99_us"] = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)] / 1000.0;
  }
  // An upper bound: a publication on the other thread during a read counts too.
  state.counters["allocs_per_read"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LatestSolutionReadWhilePublishedAt20Hz)->MinTime(1.0);

}  // namespace
