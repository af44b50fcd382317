// The web interface under load: wrk fetches the status document from the server on loopback, with
// the server idle and while a 100 MB upload is posted and unpacked. Reported per run: the requests
// per second and the 99th-percentile latency that wrk measured (its own figures, counters
// "requests_per_s" and "p99_ms"). Without wrk the runs are skipped, saying so.
//
// The guidance cycle beside it: the navigation processor's cycle per machine position on a loaded
// dual slope plane design, with the web server idle (0) and while wrk loads it (1); counters
// "p99_us" and "median_us". Serving the web pages must leave the cycle's 99th percentile within 5%.
// A cycle takes about a microsecond, so each run takes 400000 of them for a percentile that other
// work on the machine does not swamp; compare the two with --benchmark_repetitions, the process
// on cores of its own (taskset), and the medians of the runs' percentiles.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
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

void BM_GuidanceCycleBesideTheServer(benchmark::State& state) {
  const bool loaded = state.range(0) != 0;
  if (loaded && std::system("command -v wrk >/dev/null 2>&1") != 0) {
    state.SkipWithError("wrk is not installed (tools/setup --bench installs it)");
    return;
  }
  host::testing::CTemporaryFolder disk("web-guidance-bench");
  fs::create_directory(disk.File("www"));
  fs::create_directories(disk.File("JXData"));
  CDrivenTickClock clock;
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
  const std::string pidFile = disk.File("wrk.pid");
  if (loaded) {
    const std::string url = "http://127.0.0.1:" + std::to_string(server.GetListeningPort()) + "/__Status.json";
    std::system(("wrk -t2 -c16 -d60s " + url + " >/dev/null 2>&1 & echo $! > " + pidFile).c_str());
    host::testing::Eventually([&] { return fs::exists(pidFile); });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // wrk's connections open
  }
  std::vector<double> times;
  times.reserve(static_cast<size_t>(state.max_iterations));
  size_t planes = 0;
  double y = 0;
  for (auto _ : state) {
    clock.Advance(100);
    y += 0.15;
    const auto message = MakePlaneBenchPosition(std::fmod(y, 1000));
    const auto start = std::chrono::steady_clock::now();
    processor->QueueMessage(message);
    processor->ProcessNextMessage();
    const auto end = std::chrono::steady_clock::now();
    planes += processor->IsDesignPlaneAvailable() ? 1 : 0;
    times.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }
  if (loaded) std::system(("kill $(cat " + pidFile + ") 2>/dev/null").c_str());
  std::sort(times.begin(), times.end());
  if (!times.empty()) {
    state.counters["p99_us"] = times[times.size() * 99 / 100];
    state.counters["median_us"] = times[times.size() / 2];
    state.counters["planes"] = benchmark::Counter(static_cast<double>(planes), benchmark::Counter::kAvgIterations);
  }
  server.Die(5000);
  processor.reset();
  host::SetSystemRoot(root);
}
BENCHMARK(BM_GuidanceCycleBesideTheServer)->Arg(0)->Arg(1)->Iterations(400000)->UseRealTime();

}  // namespace
