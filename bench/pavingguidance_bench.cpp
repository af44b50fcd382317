// The paver's guidance back end: the navigation processor's step per solved position (the
// design-plane approximation and the cross-section on the plane design's pages, as at 10 Hz with
// the cross-section view shown), its 99th percentile reported as "p99_us" and, alone, its heap
// allocations per step (goal: none); the design loader's
// load of a 50 MB paged design with 5 MB of linework beside it; and the step again while such
// loads run on another thread. Designs are written to a temporary root.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "HeapAllocations.h"
#include "Kavren/guidance/DesignLoaderThread.h"
#include "Kavren/guidance/KavrenNavigationProcessor.h"
#include "Kavren/guidance/testing/PavingDesigns.h"
#include "Kavren/messages/DesignPlaneApproximation.h"
#include "Kavren/messages/LoadDesignMessage.h"
#include "Kavren/messages/NavigationEngineMessage.h"
#include "Kavren/messages/ThreeDSolution.h"
#include "Kavren/settings/PavingKeys.h"
#include "NavigationEngineLib/engines/ZJWNavigationEngine.h"
#include "NavigationEngineLib/paging/PagedEntry.h"
#include "host/file/SystemRoot.h"
#include "host/testing/TemporaryFolder.h"
#include "settings/AppSettings.h"

namespace {

using namespace kavren;
using kavren::testing::kPlaneOriginE;
using kavren::testing::kPlaneOriginN;

void Write(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// A root with the plane design, the big design and its linework, and a store with the paver's keys.
struct CPaverSite {
  CPaverSite() : m_folder("quenrix-bench") {
    host::SetSystemRoot(m_folder.Path());
    DeclareKeys(m_store);
    CPavingKeys& keys = GetPavingKeys();
    keys.MachineType.Set(ePaver, nullptr);
    keys.PaverMastSelected.SetValue(1, nullptr);
    keys.PaverLeftMast.MastCentreBackToScreedTrailingEdge.SetValue(1.0, nullptr);
    keys.PaverDesignPlaneCreationPointInwardsDistance.SetValue(0.5, nullptr);
    keys.PaverScreedWidth.SetValue(4.0, nullptr);
    Write(m_folder.Path() + "/Data/Plane/plane.JXD", kavren::testing::PagedDesign());
    WriteBigDesign();
  }
  ~CPaverSite() { ReleasePavingKeys(m_store); }

  // 50 MB of pages (the plane's pages again under further keys) and 5 MB of linework.
  void WriteBigDesign() {
    lwk::CContainer container(kavren::testing::PagedIndex());
    const std::vector<uint8_t> tile = kavren::testing::ReadPlaneTile("1X1X0.ZRV");
    size_t bytes = 0;
    for (int x = 0; bytes < 50u * 1024 * 1024; ++x)
      for (int y = 0; y < 100; ++y, bytes += tile.size())
        container.Page(std::to_string(x) + "X" + std::to_string(y) + "X0.ZRV", tile);
    container.Page("BOUNDARY-0.LWK", kavren::testing::PolylineStream({{0, 0, 0, 100}, {200, 0, 200, 104}}));
    Write(m_folder.Path() + "/Data/Big/big.JXD", container.Flat());
    std::vector<std::pair<std::string, std::vector<uint8_t>>> streams;
    size_t lineworkBytes = 0;
    for (int tileNumber = 0; lineworkBytes < 5u * 1024 * 1024; ++tileNumber) {
      std::vector<kavren::testing::CLinePoint> points;
      for (int i = 0; i < 2500; ++i) points.push_back({i * 0.08, tileNumber * 0.5, i * 0.08, 100 + i * 0.001});
      streams.emplace_back(std::to_string(tileNumber) + "X0.LWK", kavren::testing::PolylineStream(points));
      lineworkBytes += streams.back().second.size();
    }
    Write(m_folder.Path() + "/Data/Big/kerbs.jxl", kavren::testing::LineworkDesign({}, streams));
  }

  host::testing::CTemporaryFolder m_folder;
  store::CAppSettings m_store;
};

// The processor on the plane design with every page in memory.
struct CLoadedProcessor {
  CLoadedProcessor() {
    SKavrenNavigationSources sources;
    sources.m_currentScreen = [] { return 1; };
    m_pProcessor = std::make_unique<CKavrenNavigationProcessor>(nullptr, std::move(sources));
    auto engine = std::make_shared<CZJWNavigationEngine>();
    if (engine->LoadDesign("\\Data\\Plane\\plane.JXD") != 0 || !engine->ContinueLoading()) std::abort();
    m_pProcessor->ProcessMessage(std::make_shared<const CNavigationEngineMessage>(engine));
    const std::atomic<bool> stop{false};
    for (int x = 0; x < 3; ++x)
      for (int y = 0; y < 3; ++y)
        m_pProcessor->ProcessMessage(std::shared_ptr<const CPagedEntry>(
            engine->GetScheme()->LoadPage(CPageKey{int16_t(x), int16_t(y), 0, ePageSurfaceTile, 0}, stop)));
  }
  // A paver driving north-east across the design, 0.2 m a step (2 m/s at 10 Hz).
  std::shared_ptr<const C3DSolution> Solution(int step) const {
    auto solution = std::make_shared<C3DSolution>();
    const double along = 20 + std::fmod(step * 0.2, 140);
    const double theta = 0.7;
    solution->m_dHeading = theta;
    const double x = kPlaneOriginE + along * std::sin(theta), y = kPlaneOriginN + along * std::cos(theta);
    const double ex = std::cos(theta) * 2, ey = -std::sin(theta) * 2;
    solution->m_points[13] = {x - ex, y - ey, 101};
    solution->m_points[14] = {x + ex, y + ey, 101};
    solution->m_points[4] = solution->m_points[13];
    solution->m_points[6] = solution->m_points[14];
    solution->m_points[15] = {x, y, 101};
    solution->m_frames.resize(1);
    solution->m_frames[0].m_origin = {x, y, 101};
    solution->m_frames[0].m_yAxis = {std::sin(theta), std::cos(theta), 0.01};
    return solution;
  }
  std::unique_ptr<CKavrenNavigationProcessor> m_pProcessor;
};

// countAllocations: the process's heap allocations during the steps once warm, per step, as
// "allocations_per_step" (only where no other thread allocates meanwhile).
constexpr size_t kWarmSteps = 100;
void RunSteps(benchmark::State& state, CLoadedProcessor& processor, bool countAllocations) {
  std::vector<double> micros;
  micros.reserve(static_cast<size_t>(state.max_iterations));
  unsigned long long allocations = 0;
  size_t step = 0;
  for (auto _ : state) {
    const auto solution = processor.Solution(static_cast<int>(step++));
    const unsigned long long before = bench_heap::HeapAllocations();
    const auto started = std::chrono::steady_clock::now();
    processor.m_pProcessor->ProcessMessage(solution);
    const auto ended = std::chrono::steady_clock::now();
    if (step > kWarmSteps) allocations += bench_heap::HeapAllocations() - before;
    micros.push_back(std::chrono::duration<double, std::micro>(ended - started).count());
  }
  if (countAllocations && micros.size() > kWarmSteps)
    state.counters["allocations_per_step"] =
        static_cast<double>(allocations) / static_cast<double>(micros.size() - kWarmSteps);
  // The steps measured must be the full ones: both planes found.
  if (processor.m_pProcessor->ComputePlanes(*processor.Solution(static_cast<int>(step))).m_nStatus != 1)
    state.SkipWithError("the plane design gave no planes");
  std::sort(micros.begin(), micros.end());
  if (!micros.empty()) state.counters["p99_us"] = micros[micros.size() * 99 / 100];
}

void BM_PaverProcessorStep(benchmark::State& state) {
  CPaverSite site;
  CLoadedProcessor processor;
  RunSteps(state, processor, true);
}
BENCHMARK(BM_PaverProcessorStep)->Iterations(200000);

unsigned LoadBig(CDesignLoaderThread& loader) {
  loader.ProcessMessage(
      std::make_shared<const CLoadDesignMessage>("\\Data\\Big\\big.JXD", CLoadDesignMessage::eWithoutHandshake, 6));
  return GetPavingKeys().CurrentDesign.GetValue().empty() ? 1 : 0;
}

void BM_LoadPagedDesignWithLinework(benchmark::State& state) {
  CPaverSite site;
  SDesignLoaderSources sources;
  sources.m_dataRoot = [] { return std::string("\\Data"); };
  CDesignLoaderThread loader(nullptr, sources);
  for (auto _ : state)
    if (LoadBig(loader) != 0) state.SkipWithError("the design did not load");
  state.counters["design_MB"] =
      static_cast<double>(std::filesystem::file_size(site.m_folder.Path() + "/Data/Big/big.JXD")) / 1048576;
  state.counters["linework_MB"] =
      static_cast<double>(std::filesystem::file_size(site.m_folder.Path() + "/Data/Big/kerbs.jxl")) / 1048576;
}
BENCHMARK(BM_LoadPagedDesignWithLinework)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PaverProcessorStepDuringLoads(benchmark::State& state) {
  CPaverSite site;
  CLoadedProcessor processor;
  SDesignLoaderSources sources;
  sources.m_dataRoot = [] { return std::string("\\Data"); };
  CDesignLoaderThread loader(nullptr, sources);
  std::atomic<bool> done{false};
  std::atomic<int> loadCount{0};
  std::thread loads([&] {
    while (!done.load()) {
      LoadBig(loader);
      ++loadCount;
    }
  });
  RunSteps(state, processor, false);
  done = true;
  loads.join();
  state.counters["loads"] = loadCount.load();
}
// Enough steps to span several loads.
BENCHMARK(BM_PaverProcessorStepDuringLoads)->Iterations(200000);

}  // namespace
