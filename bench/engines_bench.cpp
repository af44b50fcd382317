// The surface navigation engines at machine rate. Per position (a machine driving a 2 km path in
// steps of 0.1 to 1 m, its 4 m blade across its heading): the design elevation under the left
// tip, the centre and the right tip through one location handle each, the design plane normal
// through the three and the stationing; reported as the median, 99th percentile and largest
// time per position ("p50_us", "p99_us", "max_us"). Loading: the time of LoadDesign and of each
// ContinueLoading slice ("load_design_ms", "slice_p99_ms", "slice_max_ms").
//
// Surfaces, written once into the build folder: a TIN of about 1,000,000 triangles (a 708 x 708
// grid of 2.825 m cells, vertices jittered, heights rolling) and a DTM of 1000 x 1000 nodes 2 m
// apart (the most nodes the DTM reader takes). Where CGAL was found, Delaunay_triangulation_2
// over the TIN's vertices locates the same path with the last face as hint, the yardstick.
// The TIN engine's cross-section per position (a 40 m section across the blade, into one record
// recycled position after position as the navigation processor recycles the records it
// publishes) with the heap allocations it makes ("allocations_per_position", from the
// allocator's count once one pass of the path has grown the buffers).
// The paged ZJW design is the 4 x 4 pages of 100 m of the surface fixtures; the machine drives
// 2 km inside its 3 x 3 loaded pages, and the page load is timed as the paging thread and the
// processor share it ("page_load_ms": reading one page, "page_link_ms": stitching it in).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "NavigationEngineLib/engines/DTMNavigationEngine.h"
#include "NavigationEngineLib/engines/TINNavigationEngine.h"
#include "NavigationEngineLib/engines/ZJWNavigationEngine.h"
#include "NavigationEngineLib/guidance/SectionDesignEntities.h"
#include "NavigationEngineLib/testing/LineworkBytes.h"
#include "NavigationEngineLib/testing/TINFileBytes.h"
#include "bench/HeapAllocations.h"
#include "host/file/SystemRoot.h"

#ifdef QUENRIX_HAVE_CGAL
#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#endif

namespace {

constexpr double kOriginE = 512000, kOriginN = 6700000;
constexpr double kSide = 2000;
constexpr size_t kTINCells = 708;
constexpr uint32_t kDTMNodes = 1000;
constexpr double kDTMSpacing = 2;

double Height(double x, double y) { return 120 + 3 * std::sin(x / 150) + 2 * std::cos(y / 90) + 0.01 * x; }

TINTesting::CTINSource TINSource() {
  TINTesting::CTINSource source;
  const double cell = kSide / kTINCells;
  std::mt19937 random(1);
  std::uniform_real_distribution<double> jitter(-0.2 * cell, 0.2 * cell);
  for (size_t j = 0; j <= kTINCells; ++j)
    for (size_t i = 0; i <= kTINCells; ++i) {
      const bool inner = i > 0 && j > 0 && i < kTINCells && j < kTINCells;
      const double x = double(i) * cell + (inner ? jitter(random) : 0);
      const double y = double(j) * cell + (inner ? jitter(random) : 0);
      source.m_vecVertices.push_back({x, y, Height(x, y)});
    }
  const auto at = [](size_t i, size_t j) { return j * (kTINCells + 1) + i; };
  for (size_t j = 0; j < kTINCells; ++j)
    for (size_t i = 0; i < kTINCells; ++i) {
      source.m_vecTriangles.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
      source.m_vecTriangles.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
    }
  return source;
}

const std::string& DataFolder() {
  static const std::string folder = [] {
    const std::string path = QUENRIX_BENCH_DATA_DIR;
    std::filesystem::create_directories(path);
    if (!std::filesystem::exists(path + "/surface.vqy")) {
      const std::string bytes = TINTesting::TINFileBytes(TINSource(), kOriginE, kOriginN);
      std::ofstream(path + "/surface.vqy", std::ios::binary) << bytes;
    }
    if (!std::filesystem::exists(path + "/grid.dtx")) {
      std::ofstream out(path + "/grid.dtx", std::ios::binary);
      out << "DTM 1.0\r\nBench grid\r\n" << kDTMNodes << "\r\n" << kDTMNodes << "\r\n";
      char line[64];
      std::snprintf(line, sizeof line, "%.3f\r\n%.3f\r\n0\r\n%.3f\r\n%.3f\r\n", kOriginN, kOriginE, kDTMSpacing,
                    kDTMSpacing);
      out << line;
      for (uint32_t j = 0; j < kDTMNodes; ++j)
        for (uint32_t i = 0; i < kDTMNodes; ++i) {
          std::snprintf(line, sizeof line, "%.3f\r\n", Height(i * kDTMSpacing, j * kDTMSpacing));
          out << line;
        }
    }
    host::SetSystemRoot(path);
    return path;
  }();
  return folder;
}

struct CBladePosition {
  C3DCoord m_left, m_centre, m_right;
};

// 2 km of driving, kept 100 m inside the surfaces' edges, in world coordinates.
const std::vector<CBladePosition>& MachinePath() {
  static const std::vector<CBladePosition> path = [] {
    std::vector<CBladePosition> positions;
    std::mt19937 random(5);
    std::uniform_real_distribution<double> step(0.1, 1.0), turn(-0.05, 0.05);
    double x = kSide / 2, y = kSide / 2, heading = 0.3, driven = 0;
    while (driven < 2000) {
      heading += turn(random);
      const double length = step(random);
      const double nx = x + length * std::sin(heading), ny = y + length * std::cos(heading);
      if (nx < 100 || nx > kSide - 100 || ny < 100 || ny > kSide - 100) {
        heading += 3.14159;
        continue;
      }
      x = nx;
      y = ny;
      driven += length;
      const double ax = 2 * std::cos(heading), ay = -2 * std::sin(heading);  // half the blade, to the right
      positions.push_back({{kOriginE + x - ax, kOriginN + y - ay, 0},
                           {kOriginE + x, kOriginN + y, 0},
                           {kOriginE + x + ax, kOriginN + y + ay, 0}});
    }
    return positions;
  }();
  return path;
}

template <class TStep>
void TimeSteps(benchmark::State& state, size_t count, TStep step) {
  std::vector<double> durations;
  durations.reserve(count);
  for (auto _ : state) {
    durations.clear();
    for (size_t i = 0; i < count; ++i) {
      const auto start = std::chrono::steady_clock::now();
      step(i);
      durations.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
  }
  std::sort(durations.begin(), durations.end());
  state.counters["p50_us"] = durations[durations.size() / 2];
  state.counters["p99_us"] = durations[durations.size() * 99 / 100];
  state.counters["max_us"] = durations.back();
  state.counters["positions"] = static_cast<double>(count);
}

// Loads the engine, timing LoadDesign and every slice; false when it does not load.
bool Load(CNavigationEngine& engine, const char* path, benchmark::State* state) {
  const auto start = std::chrono::steady_clock::now();
  if (engine.LoadDesign(path) != 0) return false;
  const double loadMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::vector<double> slices;
  while (!engine.m_bLoaded) {
    const auto sliceStart = std::chrono::steady_clock::now();
    if (!engine.ContinueLoading()) return false;
    slices.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sliceStart).count());
  }
  if (state != nullptr) {
    std::sort(slices.begin(), slices.end());
    state->counters["load_design_ms"] = loadMs;
    state->counters["slices"] = static_cast<double>(slices.size());
    state->counters["slice_p99_ms"] = slices[slices.size() * 99 / 100];
    state->counters["slice_max_ms"] = slices.back();
  }
  return true;
}

CTINNavigationEngine& TINEngine() {
  static const std::unique_ptr<CTINNavigationEngine> engine = [] {
    DataFolder();
    auto e = std::make_unique<CTINNavigationEngine>();
    if (!Load(*e, "\\surface.vqy", nullptr)) std::abort();
    return e;
  }();
  return *engine;
}

CDTMNavigationEngine& DTMEngine() {
  static const std::unique_ptr<CDTMNavigationEngine> engine = [] {
    DataFolder();
    auto e = std::make_unique<CDTMNavigationEngine>();
    if (!Load(*e, "\\grid.dtx", nullptr)) std::abort();
    return e;
  }();
  return *engine;
}

void Guidance(benchmark::State& state, CNavigationEngine& engine) {
  const std::vector<CBladePosition>& path = MachinePath();
  const auto left = engine.CreateLocationHandle(), centre = engine.CreateLocationHandle(),
             right = engine.CreateLocationHandle();
  TimeSteps(state, path.size(), [&](size_t i) {
    const CBladePosition& p = path[i];
    benchmark::DoNotOptimize(engine.GetDesignElevation(p.m_left, left.get()));
    benchmark::DoNotOptimize(engine.GetDesignElevation(p.m_centre, centre.get()));
    benchmark::DoNotOptimize(engine.GetDesignElevation(p.m_right, right.get()));
    C3DCoord normal, reference;
    benchmark::DoNotOptimize(engine.GetDesignPlaneNormal(p.m_centre, centre.get(), nullptr, nullptr, p.m_left,
                                                         left.get(), p.m_right, right.get(), normal, reference));
    benchmark::DoNotOptimize(engine.GetStationingAndOffset(p.m_centre, centre.get(), 0));
  });
}

void BM_TINEngine_Load(benchmark::State& state) {
  DataFolder();
  for (auto _ : state) {
    CTINNavigationEngine engine;
    if (!Load(engine, "\\surface.vqy", &state)) state.SkipWithError("the TIN did not load");
  }
}
BENCHMARK(BM_TINEngine_Load)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TINEngine_GuidancePerPosition(benchmark::State& state) { Guidance(state, TINEngine()); }
BENCHMARK(BM_TINEngine_GuidancePerPosition)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TINEngine_SectionPerPosition(benchmark::State& state) {
  CTINNavigationEngine& engine = TINEngine();
  const std::vector<CBladePosition>& path = MachinePath();
  const auto handle = engine.CreateLocationHandle();
  // One record, recycled for every position as the navigation processor recycles its own.
  CSectionDesignEntities record;
  unsigned long long allocations = 0;  // the sections' own, not the timing's
  const auto section = [&](size_t i) {
    const unsigned long long before = bench_heap::HeapAllocations();
    record.Recycle(static_cast<DWORD>(i));
    const CBladePosition& p = path[i];
    record.m_dDirection = std::atan2(p.m_right.x - p.m_left.x, p.m_right.y - p.m_left.y);
    engine.BuildCrossSection(record, p.m_centre, handle.get(), 20);
    benchmark::DoNotOptimize(record.m_Polylines.data());
    allocations += bench_heap::HeapAllocations() - before;
  };
  // Warm: one pass of the path grows the buffers to its longest section.
  for (size_t i = 0; i < path.size(); ++i) section(i);
  allocations = 0;
  TimeSteps(state, path.size(), section);
  state.counters["allocations_per_position"] =
      static_cast<double>(allocations) / static_cast<double>(path.size() * state.iterations());
}
BENCHMARK(BM_TINEngine_SectionPerPosition)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DTMEngine_Load(benchmark::State& state) {
  DataFolder();
  for (auto _ : state) {
    CDTMNavigationEngine engine;
    if (!Load(engine, "\\grid.dtx", &state)) state.SkipWithError("the DTM did not load");
  }
}
BENCHMARK(BM_DTMEngine_Load)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DTMEngine_GuidancePerPosition(benchmark::State& state) { Guidance(state, DTMEngine()); }
BENCHMARK(BM_DTMEngine_GuidancePerPosition)->Unit(benchmark::kMillisecond)->Iterations(3);

// The pages of the surface fixture in a flat container, with its index (version 1.4, one surface).
const char* ZJWDesign() {
  DataFolder();
  const std::string host = DataFolder() + "/paged.zjw";
  if (!std::filesystem::exists(host)) {
    CContainerBytes index;
    index.Text("VKQINDEX").Byte(1).Byte(4).I32(512000).I32(6700000).U16(100).U16(1);
    index.Byte(0).U16(0).U16(0).Name("Design").U16(0);
    lwk::CContainer container(index.Get());
    for (int x = 0; x < 4; ++x)
      for (int y = 0; y < 4; ++y) {
        const std::string name = std::to_string(x) + "X" + std::to_string(y) + "X0.ZRV";
        std::ifstream in(std::string(QUENRIX_TESTDATA_DIR) + "/surface/tiles-convex/" + name, std::ios::binary);
        container.Page(name, std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
      }
    std::ofstream(host, std::ios::binary) << container.Flat();
  }
  return "\\paged.zjw";
}

// 2 km inside the pages (0..2, 0..2), 10 m from their outer edges.
std::vector<CBladePosition> PagedPath() {
  std::vector<CBladePosition> positions;
  std::mt19937 random(9);
  std::uniform_real_distribution<double> step(0.1, 1.0), turn(-0.05, 0.05);
  double x = 150, y = 150, heading = 0.3, driven = 0;
  while (driven < 2000) {
    heading += turn(random);
    const double length = step(random);
    const double nx = x + length * std::sin(heading), ny = y + length * std::cos(heading);
    if (nx < 70 || nx > 290 || ny < 70 || ny > 290) {
      heading += 3.14159;
      continue;
    }
    x = nx;
    y = ny;
    driven += length;
    const double ax = 2 * std::cos(heading), ay = -2 * std::sin(heading);
    positions.push_back(
        {{512000 + x - ax, 6700000 + y - ay, 0}, {512000 + x, 6700000 + y, 0}, {512000 + x + ax, 6700000 + y + ay, 0}});
  }
  return positions;
}

void BM_ZJWEngine_LoadAndPages(benchmark::State& state) {
  std::vector<double> reads, links;
  for (auto _ : state) {
    CZJWNavigationEngine engine;
    if (!Load(engine, ZJWDesign(), &state)) std::abort();
    const std::atomic<bool> stop{false};
    for (int x = 0; x < 3; ++x)
      for (int y = 0; y < 3; ++y) {
        const auto start = std::chrono::steady_clock::now();
        auto page = engine.GetScheme()->LoadPage(CPageKey{int16_t(x), int16_t(y), 0, ePageSurfaceTile, 0}, stop);
        const auto read = std::chrono::steady_clock::now();
        engine.OnPagedEntry(page);
        reads.push_back(std::chrono::duration<double, std::milli>(read - start).count());
        links.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - read).count());
      }
  }
  state.counters["page_load_ms"] = *std::max_element(reads.begin(), reads.end());
  state.counters["page_link_ms"] = *std::max_element(links.begin(), links.end());
}
BENCHMARK(BM_ZJWEngine_LoadAndPages)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ZJWEngine_GuidancePerPosition(benchmark::State& state) {
  CZJWNavigationEngine engine;
  if (!Load(engine, ZJWDesign(), nullptr)) std::abort();
  const std::atomic<bool> stop{false};
  for (int x = 0; x < 3; ++x)
    for (int y = 0; y < 3; ++y)
      engine.OnPagedEntry(engine.GetScheme()->LoadPage(CPageKey{int16_t(x), int16_t(y), 0, ePageSurfaceTile, 0}, stop));
  const std::vector<CBladePosition> path = PagedPath();
  const auto left = engine.CreateLocationHandle(), centre = engine.CreateLocationHandle(),
             right = engine.CreateLocationHandle();
  TimeSteps(state, path.size(), [&](size_t i) {
    const CBladePosition& p = path[i];
    benchmark::DoNotOptimize(engine.GetDesignElevation(p.m_left, left.get()));
    benchmark::DoNotOptimize(engine.GetDesignElevation(p.m_centre, centre.get()));
    benchmark::DoNotOptimize(engine.GetDesignElevation(p.m_right, right.get()));
    C3DCoord normal, reference;
    benchmark::DoNotOptimize(engine.GetDesignPlaneNormal(p.m_centre, centre.get(), nullptr, nullptr, p.m_left,
                                                         left.get(), p.m_right, right.get(), normal, reference));
    benchmark::DoNotOptimize(engine.GetStationingAndOffset(p.m_centre, centre.get(), 0));
  });
}
BENCHMARK(BM_ZJWEngine_GuidancePerPosition)->Unit(benchmark::kMillisecond)->Iterations(3);

#ifdef QUENRIX_HAVE_CGAL

using CKernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using CDelaunay = CGAL::Delaunay_triangulation_2<CKernel>;

// The yardstick: three located queries a position, each from the last face of its point.
void BM_CGAL_LocateThreePointsPerPosition(benchmark::State& state) {
  static const std::unique_ptr<CDelaunay> triangulation = [] {
    std::vector<CKernel::Point_2> points;
    for (const C3DCoord& v : TINSource().m_vecVertices) points.emplace_back(v.x + kOriginE, v.y + kOriginN);
    auto t = std::make_unique<CDelaunay>();
    t->insert(points.begin(), points.end());
    return t;
  }();
  const std::vector<CBladePosition>& path = MachinePath();
  CDelaunay::Face_handle hints[3] = {triangulation->finite_faces_begin(), triangulation->finite_faces_begin(),
                                     triangulation->finite_faces_begin()};
  TimeSteps(state, path.size(), [&](size_t i) {
    const CBladePosition& p = path[i];
    const C3DCoord* points[3] = {&p.m_left, &p.m_centre, &p.m_right};
    for (int k = 0; k < 3; ++k) {
      hints[k] = triangulation->locate(CKernel::Point_2(points[k]->x, points[k]->y), hints[k]);
      benchmark::DoNotOptimize(hints[k]);
    }
  });
}
BENCHMARK(BM_CGAL_LocateThreePointsPerPosition)->Unit(benchmark::kMillisecond)->Iterations(3);

#endif

}  // namespace
