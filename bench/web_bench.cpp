// The web interface under load: wrk fetches the status document from the server on loopback, with
// the server idle and while a 100 MB upload is posted and unpacked. Reported per run: the requests
// per second and the 99th-percentile latency that wrk measured (its own figures, counters
// "requests_per_s" and "p99_ms"). Without wrk the runs are skipped, saying so.
//
// The guidance cycle beside it: the navigation processor's cycle per machine position on a loaded
// dual slope plane design, in seven pairs of rounds of 200000 cycles, one with the web server idle
// and one while wrk loads it; the medians of the rounds' 99th percentiles side by side and their
// ratio. Serving the web pages must leave the cycle's 99th percentile within 5% of the idle one.
// The cycle runs on the program's own tick, as in the program: a driven tick (argument 1, for
// comparison) wakes the server's thread at every cycle and swamps the percentiles.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "Kelvor/web/KelvorWebServer.h"
#include "Kelvor/web/testing/WebTesting.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "bench/PlaneDesignProcessor.h"
#include "host/file/SystemRoot.h"
#include "host/testing/Eventually.h"
#include "host/testing/TemporaryFolder.h"

namespace {

namespace fs = std::filesystem;

// wrk's latency figure ("1.23ms", "850.00us", "1.02s") in milliseconds.
double Milliseconds(const std::string& text) {
  const double value = std::atof(text.c_str());
  if (text.find("us") != std::string::npos) return value / 1000;
  if (text.find("ms") != std::string::npos) return value;
  return value * 1000;
}

void StatusUnderLoad(benchmark::State& state, bool uploading) {
  if (std::system("command -v wrk >/dev/null 2>&1") != 0) {
    state.SkipWithError("wrk is not installed (tools/setup --bench installs it)");
    return;
  }
  host::testing::CTemporaryFolder disk("web-bench");
  fs::create_directory(disk.File("www"));
  www::SKelvorWebOptions options;
  options.m_server = {disk.File("www"), "0"};
  options.m_uploadFile = disk.File("uploaded");
  options.m_diskFolder = disk.Path();
  www::SWebServices services;
  services.m_identity = [] { return www::SWebIdentity{"Maker", "Display", "Product", "1234", "Linux", "1.0", "1.0"}; };
  www::CKelvorwwwThread server(nullptr, options, services);
  if (!server.Start() || !host::testing::Eventually([&] { return server.GetListeningPort() != 0; })) {
    state.SkipWithError("the web server did not start");
    return;
  }
  const std::string url = "http://127.0.0.1:" + std::to_string(server.GetListeningPort());
  if (uploading) {
    const std::string script = disk.File("uploads.sh");
    std::ofstream(script) << "head -c 100000000 /dev/zero > " << disk.File("big.bin") << "\n"
                          << "while [ -d " << disk.Path() << " ] && [ ! -e " << disk.File("stop")
                          << " ]; do curl -s -o /dev/null -F file=@" << disk.File("big.bin") << " " << url
                          << "/__FileUpload; done\ntouch " << disk.File("done") << "\n";
    std::system(("sh " + script + " &").c_str());
  }
  for (auto _ : state) {
    const std::string report = web_testing::Shell("wrk -t2 -c16 -d3s --latency " + url + "/__Status.json 2>&1");
    const size_t rate = report.find("Requests/sec:");
    const size_t p99 = report.find(" 99% ");
    if (rate == std::string::npos || p99 == std::string::npos) {
      state.SkipWithError("wrk gave no figures");
      break;
    }
    state.counters["requests_per_s"] = std::atof(report.c_str() + rate + 13);
    std::string latency = report.substr(p99 + 5);
    latency = latency.substr(latency.find_first_not_of(' '));
    state.counters["p99_ms"] = Milliseconds(latency.substr(0, latency.find_first_of(" \n")));
  }
  std::ofstream(disk.File("stop")) << "";
  if (uploading) host::testing::Eventually([&] { return fs::exists(disk.File("done")); }, 120000);
  if (uploading)
    host::testing::Eventually(
        [&] {
          std::lock_guard<std::mutex> lock(server.GetUploadState()->m_lock);
          return !server.GetUploadState()->m_pActive;
        },
        60000);
  server.Die(5000);
}

void BM_StatusDocumentIdle(benchmark::State& state) { StatusUnderLoad(state, false); }
void BM_StatusDocumentDuringUpload(benchmark::State& state) { StatusUnderLoad(state, true); }

BENCHMARK(BM_StatusDocumentIdle)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_StatusDocumentDuringUpload)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The 99th percentile and the median of cycle times, sorted in place.
struct SCycleFigures {
  double m_dP99 = 0;
  double m_dMedian = 0;
  double m_dPreemptions = 0;  // the cycling thread's involuntary context switches in the round
};
SCycleFigures Percentiles(std::vector<double>& times) {
  std::sort(times.begin(), times.end());
  if (times.empty()) return {};
  return {times[times.size() * 99 / 100], times[times.size() / 2], 0};
}

double MedianOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// Idle and loaded in one run: rounds of cycles alternate between the server idle and wrk loading it,
// so the machine's other work weighs on both alike. Counters: the medians over the rounds of each
// round's 99th percentile and median ("idle_p99_us", "loaded_p99_us", ...) and "p99_ratio", loaded
// over idle. Argument 1 drives the tick by hand instead, 100 ms a cycle, as this benchmark did at
// first, for the comparison.
void BM_GuidanceCycleBesideTheServer(benchmark::State& state) {
  const bool drivenTick = state.range(0) != 0;
  constexpr int kRounds = 7;
  constexpr size_t kCyclesPerRound = 200000;
  if (std::system("command -v wrk >/dev/null 2>&1") != 0) {
    state.SkipWithError("wrk is not installed (tools/setup --bench installs it)");
    return;
  }
  host::testing::CTemporaryFolder disk("web-guidance-bench");
  fs::create_directory(disk.File("www"));
  fs::create_directories(disk.File("JXData"));
  std::optional<CDrivenTickClock> clock;
  if (drivenTick) clock.emplace();
  const std::string root = host::GetSystemRoot();
  host::SetSystemRoot(disk.Path());
  std::unique_ptr<CKelvorNavigationProcessor> processor = MakePlaneDesignProcessor();
  if (!processor || !processor->IsDesignLoaded()) {
    host::SetSystemRoot(root);
    state.SkipWithError("the plane design did not load");
    return;
  }
  www::SKelvorWebOptions options;
  options.m_server = {disk.File("www"), "0"};
  options.m_uploadFile = disk.File("uploaded");
  options.m_diskFolder = disk.Path();
  www::SWebServices services;
  services.m_identity = [] { return www::SWebIdentity{"Maker", "Display", "Product", "1234", "Linux", "1.0", "1.0"}; };
  www::CKelvorwwwThread server(nullptr, options, services);
  if (!server.Start() || !host::testing::Eventually([&] { return server.GetListeningPort() != 0; })) {
    processor.reset();
    host::SetSystemRoot(root);
    state.SkipWithError("the web server did not start");
    return;
  }
  const std::string url = "http://127.0.0.1:" + std::to_string(server.GetListeningPort()) + "/__Status.json";
  const std::string pidFile = disk.File("wrk.pid");
  std::vector<double> times;
  times.reserve(kCyclesPerRound);
  size_t planes = 0;
  size_t cycles = 0;
  double y = 0;
  auto preemptions = [] {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_nivcsw);
  };
  auto runRound = [&] {
    times.clear();
    const double preemptedBefore = preemptions();
    for (size_t i = 0; i < kCyclesPerRound; ++i) {
      if (clock) clock->Advance(100);
      times.push_back(TimePlaneBenchCycle(*processor, &y, &planes));
    }
    cycles += kCyclesPerRound;
    SCycleFigures figures = Percentiles(times);
    figures.m_dPreemptions = preemptions() - preemptedBefore;
    return figures;
  };
  std::vector<double> idleP99, loadedP99, idleMedian, loadedMedian, idlePreempted, loadedPreempted;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      const SCycleFigures idle = runRound();
      idleP99.push_back(idle.m_dP99);
      idleMedian.push_back(idle.m_dMedian);
      idlePreempted.push_back(idle.m_dPreemptions);
      fs::remove(pidFile);
      std::system(("wrk -t2 -c16 -d60s " + url + " >/dev/null 2>&1 & echo $! > " + pidFile).c_str());
      host::testing::Eventually([&] { return fs::exists(pidFile); });
      std::this_thread::sleep_for(std::chrono::milliseconds(300));  // wrk's connections open
      const SCycleFigures loaded = runRound();
      std::system(("kill $(cat " + pidFile + ") 2>/dev/null").c_str());
      std::this_thread::sleep_for(std::chrono::milliseconds(300));  // wrk's connections close
      loadedP99.push_back(loaded.m_dP99);
      loadedMedian.push_back(loaded.m_dMedian);
      loadedPreempted.push_back(loaded.m_dPreemptions);
    }
  }
  state.counters["idle_p99_us"] = MedianOf(idleP99);
  state.counters["loaded_p99_us"] = MedianOf(loadedP99);
  state.counters["idle_median_us"] = MedianOf(idleMedian);
  state.counters["loaded_median_us"] = MedianOf(loadedMedian);
  state.counters["idle_preemptions"] = MedianOf(idlePreempted);
  state.counters["loaded_preemptions"] = MedianOf(loadedPreempted);
  if (MedianOf(idleP99) > 0) state.counters["p99_ratio"] = MedianOf(loadedP99) / MedianOf(idleP99);
  if (cycles > 0) state.counters["planes"] = static_cast<double>(planes) / static_cast<double>(cycles);
  server.Die(5000);
  processor.reset();
  host::SetSystemRoot(root);
}
BENCHMARK(BM_GuidanceCycleBesideTheServer)
    ->ArgName("driven_tick")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
