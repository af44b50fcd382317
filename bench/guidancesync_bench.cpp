// The guidance cycle while the office synchronisation runs: the grade program's navigation
// processor per machine position on a loaded dual slope plane design (as bench/navigationcycle
// runs it), first alone, then while an FTP synchronisation run uploads 10,000 files in 1,000
// folders to python3-pyftpdlib on loopback in a thread of its own, as the FTP manager's run
// thread does beside the guidance.
//
// Reports each benchmark's 99th percentile and median per cycle ("p99_us", "median_us") and the
// cycles timed; the second also the run's own time ("run_s") and the files it sent ("uploaded").
// Goal: the p99 during the run within 5 % of the p99 alone.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "Kelvor/navigation/KelvorNavigationProcessor.h"
#include "Kelvor/sync/FTPClient.h"
#include "Kelvor/sync/SyncTree.h"
#include "Kelvor/sync/testing/OfficeServer.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "SharedLib/time/VirtualTick.h"
#include "bench/PlaneDesignProcessor.h"
#include "host/file/SystemRoot.h"
#include "host/testing/TemporaryFolder.h"

namespace {

constexpr int kFolders = 1000;
constexpr int kFilesPerFolder = 10;
constexpr size_t kCyclesAlone = 4000000;  // about as many as the run lasts
constexpr size_t kWarmUpCycles = 1000;    // left out of the figures

CDrivenTickClock g_clock;

// One data root for both: the design in "\JXData", the synchronised tree in "\Sync".
class CBenchRoot {
 public:
  CBenchRoot() : m_strSaved(host::GetSystemRoot()) {
    host::SetSystemRoot(m_folder.Path());
    std::filesystem::create_directories(m_folder.Path() + "/JXData");
    std::filesystem::create_directories(m_folder.Path() + "/Sync");
    FTP::SetLocalRoot("\\Sync\\");
  }
  ~CBenchRoot() { host::SetSystemRoot(m_strSaved); }
  std::string Local() const { return m_folder.Path() + "/Sync"; }

 private:
  host::testing::CTemporaryFolder m_folder{"quenrix-guidancesync"};
  std::string m_strSaved;
};

std::unique_ptr<CKelvorNavigationProcessor> MakeLoadedProcessor() {
  std::unique_ptr<CKelvorNavigationProcessor> processor = MakePlaneDesignProcessor();
  return processor && processor->IsDesignLoaded() ? std::move(processor) : nullptr;
}

// Cycles, one position each, until `more` says stop; the time of each in microseconds.
template <class More>
std::vector<double> TimeCycles(CKelvorNavigationProcessor& processor, More more) {
  std::vector<double> times;
  times.reserve(1 << 22);
  size_t planes = 0;
  double y = 0;
  while (more(times.size())) {
    g_clock.Advance(100);  // positions 100 ms apart, as the machine sends them
    y += 0.15;
    const auto message = MakePlaneBenchPosition(std::fmod(y, 1000));
    const auto start = std::chrono::steady_clock::now();
    processor.QueueMessage(message);
    processor.ProcessNextMessage();
    const auto end = std::chrono::steady_clock::now();
    planes += processor.IsDesignPlaneAvailable() ? 1 : 0;
    if (times.size() < times.capacity())
      times.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }
  if (planes == 0) times.clear();  // no cycle reached the design: nothing was measured
  return times;
}

void Report(benchmark::State& state, std::vector<double> times) {
  if (times.size() <= kWarmUpCycles) return;
  times.erase(times.begin(), times.begin() + kWarmUpCycles);
  std::sort(times.begin(), times.end());
  state.counters["p99_us"] = times[times.size() * 99 / 100];
  state.counters["median_us"] = times[times.size() / 2];
  state.counters["cycles"] = static_cast<double>(times.size());
}

void BM_GuidanceCycleAlone(benchmark::State& state) {
  CBenchRoot root;
  std::unique_ptr<CKelvorNavigationProcessor> processor = MakeLoadedProcessor();
  if (!processor) {
    state.SkipWithError("the plane design did not load");
    return;
  }
  for (auto _ : state) Report(state, TimeCycles(*processor, [](size_t n) { return n < kCyclesAlone; }));
}
BENCHMARK(BM_GuidanceCycleAlone)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_GuidanceCycleDuringA10000FileRun(benchmark::State& state) {
  CBenchRoot root;
  std::unique_ptr<CKelvorNavigationProcessor> processor = MakeLoadedProcessor();
  if (!processor) {
    state.SkipWithError("the plane design did not load");
    return;
  }
  for (int f = 0; f < kFolders; ++f) {
    const std::string folder = root.Local() + "/Folder " + std::to_string(f);
    std::filesystem::create_directories(folder);
    for (int i = 0; i < kFilesPerFolder; ++i)
      std::ofstream(folder + "/file " + std::to_string(i) + ".txt") << f << ' ' << i;
  }
  FTP::testing::COfficeServer server;
  std::filesystem::create_directories(server.Root() + "/WQX/org/fs/M1/Site Machine Data");
  FTP::COpenControlArgs args;
  args.m_strHost = "127.0.0.1";
  args.m_nPort = server.Port();
  args.m_strOrganisation = "org";
  args.m_strFilespace = "fs";
  args.m_strMachineName = "M1";
  args.m_strUser = "machine";
  args.m_strPassword = FTP::testing::kOfficePassword;
  for (auto _ : state) {
    std::atomic<bool> running{true};
    FTP::EError result = FTP::eSuccess;
    int uploaded = 0;
    double seconds = 0;
    std::thread run([&] {
      const auto start = std::chrono::steady_clock::now();
      FTP::Event event;
      event.m_Control.m_fnReconnect = [&] { return FTP::OpenControl(event, event.m_Control, args, nullptr); };
      auto tree = FTP::SyncFolder::CreateRoot();
      result = FTP::OpenControl(event, event.m_Control, args, nullptr);
      if (result == FTP::eSuccess) {
        tree->ScanLocal(event);
        result = tree->ScanRemote(event, event.m_Control);
      }
      if (result == FTP::eSuccess) {
        tree->CalculateAction();
        tree->NumberActions(&uploaded);
        result = tree->Synchronise(event, event.m_Control);
      }
      event.CloseSockets();
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      running = false;
    });
    std::vector<double> times = TimeCycles(*processor, [&](size_t) { return running.load(); });
    run.join();
    if (result != FTP::eSuccess) state.SkipWithError("the synchronisation run failed");
    state.counters["run_s"] = seconds;
    state.counters["uploaded"] = uploaded;
    Report(state, std::move(times));
  }
  server.Stop();
}
BENCHMARK(BM_GuidanceCycleDuringA10000FileRun)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
