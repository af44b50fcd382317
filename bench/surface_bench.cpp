// Triangulated surfaces: loading a TIN file of about 1,000,000 triangles (a Delaunay
// triangulation of 500,000 random points on a 2 km square) and the heap bytes the model holds per
// triangle; locating points on it with the triangle walk, along a machine path (a step of 0.1 to
// 1 m each epoch) and at random targets; loading and stitching the largest surface tile the tile
// format holds. Where CGAL was found at configuration, the same surface read from OFF into a
// Surface_mesh and Delaunay_triangulation_2::locate with the last face as hint (its walk) and
// Triangulation_hierarchy_2::locate (its hierarchy, for far jumps) are the yardstick; the heights
// of the walk's triangles at 1,000,000 random points are held against the planes of CGAL's faces
// there ("max_difference_m").
//
// The surfaces are made once by bench/make-surfaces.py (scipy) into QUENRIX_BENCH_DATA_DIR.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "NavigationEngineLib/surface/PagedTINModel.h"
#include "NavigationEngineLib/surface/TINFileReader.h"
#include "NavigationEngineLib/testing/ByteStream.h"
#include "bench/HeapBytes.h"
#include "host/file/SystemRoot.h"

#ifdef QUENRIX_HAVE_CGAL
#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/Surface_mesh/IO/OFF.h>
#include <CGAL/Triangulation_hierarchy_2.h>

#include <cstring>
#include <unordered_map>
#endif

namespace {

constexpr double kOriginE = 512000, kOriginN = 6700000;
constexpr double kSide = 2000;

const std::string& DataFolder() {
  static const std::string folder = [] {
    const std::string path = QUENRIX_BENCH_DATA_DIR;
    if (!std::filesystem::exists(path + "/tiles/1X0X0.ZRV")) {
      const std::string command =
          "/usr/bin/python3 " + std::string(QUENRIX_SOURCE_DIR) + "/bench/make-surfaces.py " + path;
      if (std::system(command.c_str()) != 0) std::abort();
    }
    host::SetSystemRoot(path);
    return path;
  }();
  return folder;
}

std::unique_ptr<CTINModel> LoadSurface() {
  DataFolder();
  CTINFileReader reader;
  auto model = std::make_unique<CTINModel>();
  if (!reader.ReadHeader("\\surface.tin")) return nullptr;
  reader.SetModelExtents(*model);
  if (!reader.ReadVertices(*model)) return nullptr;
  while (!reader.ReadNextTriangle(*model)) {
  }
  if (reader.HasError()) return nullptr;
  return model;
}

const CTINModel& Surface() {
  static const std::unique_ptr<CTINModel> model = LoadSurface();
  if (!model) std::abort();
  return *model;
}

// Local positions of a machine driving about the square: 0.1 to 1 m an epoch, turning slowly,
// kept 100 m inside the edges.
const std::vector<std::pair<double, double>>& MachinePath() {
  static const std::vector<std::pair<double, double>> path = [] {
    std::vector<std::pair<double, double>> points;
    std::mt19937 random(5);
    std::uniform_real_distribution<double> step(0.1, 1.0), turn(-0.05, 0.05);
    double x = kSide / 2, y = kSide / 2, heading = 0.3;
    for (int i = 0; i < 200000; ++i) {
      heading += turn(random);
      const double length = step(random);
      double nx = x + length * std::cos(heading), ny = y + length * std::sin(heading);
      if (nx < 100 || nx > kSide - 100 || ny < 100 || ny > kSide - 100) {
        heading += 3.14159;
        nx = x;
        ny = y;
      }
      x = nx;
      y = ny;
      points.emplace_back(x, y);
    }
    return points;
  }();
  return path;
}

const std::vector<std::pair<double, double>>& RandomTargets() {
  static const std::vector<std::pair<double, double>> targets = [] {
    std::vector<std::pair<double, double>> points;
    std::mt19937 random(9);
    std::uniform_real_distribution<double> coordinate(1, kSide - 1);
    for (int i = 0; i < 100000; ++i) points.emplace_back(coordinate(random), coordinate(random));
    return points;
  }();
  return targets;
}

void BM_LoadTIN(benchmark::State& state) {
  DataFolder();
  for (auto _ : state) {
    const long long before = bench_heap::HeapBytes();
    std::unique_ptr<CTINModel> model = LoadSurface();
    if (!model) {
      state.SkipWithError("the surface did not load");
      return;
    }
    // A first walk, so that anything made on first use belongs to the loaded surface's time and
    // bytes.
    CTINDesignLocationHandle handle;
    handle.m_nTriangleIndex = 0;
    benchmark::DoNotOptimize(model->Locate(handle, kOriginE + kSide / 2, kOriginN + kSide / 2));
    state.counters["triangles"] = static_cast<double>(model->GetTriangleCount());
    state.counters["heap_bytes_per_triangle"] =
        static_cast<double>(bench_heap::HeapBytes() - before) / static_cast<double>(model->GetTriangleCount());
    state.PauseTiming();
    model.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadTIN)->Unit(benchmark::kMillisecond)->Iterations(3);

void Walks(benchmark::State& state, const std::vector<std::pair<double, double>>& targets) {
  const CTINModel& model = Surface();
  CTINDesignLocationHandle handle;
  handle.m_nTriangleIndex = 0;
  size_t next = 0, missed = 0;
  for (auto _ : state) {
    const auto& [x, y] = targets[next];
    next = next + 1 == targets.size() ? 0 : next + 1;
    const uint32_t found = model.Locate(handle, kOriginE + x, kOriginN + y);
    if (found == CTINModel::kNoTriangle) ++missed;
    benchmark::DoNotOptimize(found);
  }
  state.counters["missed"] = static_cast<double>(missed);
}

void BM_WalkMachinePath(benchmark::State& state) { Walks(state, MachinePath()); }
BENCHMARK(BM_WalkMachinePath);

void BM_WalkRandomTargets(benchmark::State& state) { Walks(state, RandomTargets()); }
BENCHMARK(BM_WalkRandomTargets);

// The largest tile, loaded and stitched to its loaded neighbour east of it.
void BM_LoadAndStitchTile(benchmark::State& state) {
  auto read = [](const std::string& name) {
    std::ifstream in(DataFolder() + "/tiles/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  };
  const std::vector<uint8_t> west = read("0X0X0.ZRV"), east = read("1X0X0.ZRV");
  const std::atomic<bool> stop{false};
  CSharedTileOrigin origin;
  CPagedTINModel neighbour;
  CByteStream eastStream(east);
  if (LoadTile(neighbour, eastStream, origin, stop) != eTileLoaded) {
    state.SkipWithError("the neighbour did not load");
    return;
  }
  CPagedTINModel* const sides[4] = {nullptr, nullptr, &neighbour, nullptr};
  for (auto _ : state) {
    state.PauseTiming();
    CByteStream stream(west);
    auto tile = std::make_unique<CPagedTINModel>();
    state.ResumeTiming();
    const int loaded = LoadTile(*tile, stream, origin, stop);
    const int stitched = StitchNeighbours(*tile, sides);
    state.PauseTiming();
    if (loaded != eTileLoaded || stitched != 0) state.SkipWithError("the tile did not load or stitch");
    state.counters["triangles"] = static_cast<double>(tile->GetTriangleCount());
    state.counters["edges"] = static_cast<double>(tile->GetEdgeCount());
    ForgetTile(neighbour, *tile);
    ReleaseTile(*tile);
    tile.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadAndStitchTile)->Unit(benchmark::kMillisecond);

#ifdef QUENRIX_HAVE_CGAL

using CMeshKernel = CGAL::Simple_cartesian<double>;
using CMesh = CGAL::Surface_mesh<CMeshKernel::Point_3>;
using CDelaunayKernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using CDelaunay = CGAL::Delaunay_triangulation_2<CDelaunayKernel>;

void BM_CGAL_ReadOFFIntoSurfaceMesh(benchmark::State& state) {
  const std::string path = DataFolder() + "/surface.off";
  for (auto _ : state) {
    const long long before = bench_heap::HeapBytes();
    auto mesh = std::make_unique<CMesh>();
    std::ifstream in(path);
    if (!CGAL::IO::read_OFF(in, *mesh)) {
      state.SkipWithError("the OFF file did not read");
      return;
    }
    state.counters["triangles"] = static_cast<double>(mesh->number_of_faces());
    state.counters["heap_bytes_per_triangle"] =
        static_cast<double>(bench_heap::HeapBytes() - before) / static_cast<double>(mesh->number_of_faces());
    state.PauseTiming();
    mesh.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CGAL_ReadOFFIntoSurfaceMesh)->Unit(benchmark::kMillisecond)->Iterations(3);

const CDelaunay& Triangulation() {
  static const std::unique_ptr<CDelaunay> triangulation = [] {
    std::ifstream in(DataFolder() + "/surface.xyz");
    std::vector<CDelaunayKernel::Point_2> points;
    double x, y, z;
    while (in >> x >> y >> z) points.emplace_back(x, y);
    auto t = std::make_unique<CDelaunay>();
    t->insert(points.begin(), points.end());
    return t;
  }();
  return *triangulation;
}

void Locates(benchmark::State& state, const std::vector<std::pair<double, double>>& targets) {
  const CDelaunay& triangulation = Triangulation();
  CDelaunay::Face_handle hint = triangulation.finite_faces_begin();
  size_t next = 0;
  for (auto _ : state) {
    const auto& [x, y] = targets[next];
    next = next + 1 == targets.size() ? 0 : next + 1;
    hint = triangulation.locate(CDelaunayKernel::Point_2(x, y), hint);
    benchmark::DoNotOptimize(hint);
  }
}

void BM_CGAL_LocateMachinePath(benchmark::State& state) { Locates(state, MachinePath()); }
BENCHMARK(BM_CGAL_LocateMachinePath);

void BM_CGAL_LocateRandomTargets(benchmark::State& state) { Locates(state, RandomTargets()); }
BENCHMARK(BM_CGAL_LocateRandomTargets);

using CHierarchyVertex =
    CGAL::Triangulation_hierarchy_vertex_base_2<CGAL::Triangulation_vertex_base_2<CDelaunayKernel>>;
using CHierarchyData = CGAL::Triangulation_data_structure_2<CHierarchyVertex>;
using CHierarchy = CGAL::Triangulation_hierarchy_2<CGAL::Delaunay_triangulation_2<CDelaunayKernel, CHierarchyData>>;

const CHierarchy& Hierarchy() {
  static const std::unique_ptr<CHierarchy> hierarchy = [] {
    std::ifstream in(DataFolder() + "/surface.xyz");
    std::vector<CDelaunayKernel::Point_2> points;
    double x, y, z;
    while (in >> x >> y >> z) points.emplace_back(x, y);
    auto h = std::make_unique<CHierarchy>();
    h->insert(points.begin(), points.end());
    return h;
  }();
  return *hierarchy;
}

void BM_CGAL_HierarchyRandomTargets(benchmark::State& state) {
  const CHierarchy& hierarchy = Hierarchy();
  const auto& targets = RandomTargets();
  size_t next = 0;
  for (auto _ : state) {
    const auto& [x, y] = targets[next];
    next = next + 1 == targets.size() ? 0 : next + 1;
    benchmark::DoNotOptimize(hierarchy.locate(CDelaunayKernel::Point_2(x, y)));
  }
}
BENCHMARK(BM_CGAL_HierarchyRandomTargets);

// The height of the walk's triangle against the plane of the face CGAL locates, at 1,000,000
// random points of the square. CGAL triangulates the model's own vertices (the exact doubles the
// walk reads), so a face and a triangle that cover a point are the same three points; a point on
// an edge may lie in either of its two triangles, whose planes meet there.
void BM_HeightsAgainstCGAL(benchmark::State& state) {
  const CTINModel& model = Surface();
  const auto key = [](double x, double y) {
    uint64_t a, b;
    std::memcpy(&a, &x, sizeof a);
    std::memcpy(&b, &y, sizeof b);
    return a * 0x9E3779B97F4A7C15ull ^ b;
  };
  std::unordered_map<uint64_t, double> heights;
  std::vector<CDelaunayKernel::Point_2> points;
  const CChunkedArray<C3DCoord>& vertices = *model.GetVertices();
  for (size_t i = 0; i < vertices.GetCount(); ++i) {
    points.emplace_back(vertices[i].x, vertices[i].y);
    heights[key(vertices[i].x, vertices[i].y)] = vertices[i].z;
  }
  CHierarchy triangulation;
  triangulation.insert(points.begin(), points.end());
  const auto height = [&](const CDelaunayKernel::Point_2& p) { return heights.at(key(p.x(), p.y())); };
  double worst = 0;
  size_t compared = 0;
  for (auto _ : state) {
    std::mt19937 random(13);
    std::uniform_real_distribution<double> coordinate(1, kSide - 1);
    CTINDesignLocationHandle handle;
    handle.m_nTriangleIndex = 0;
    for (int i = 0; i < 1000000; ++i) {
      const double x = coordinate(random), y = coordinate(random);
      const uint32_t found = model.Locate(handle, kOriginE + x, kOriginN + y);
      const CHierarchy::Face_handle hint = triangulation.locate(CDelaunayKernel::Point_2(x, y));
      if (found == CTINModel::kNoTriangle || triangulation.is_infinite(hint)) continue;
      const double ours = model.HeightOnPlane(found, model.GetNormal(found), x, y);
      // The plane through the face's three points.
      const auto &a = hint->vertex(0)->point(), &b = hint->vertex(1)->point(), &c = hint->vertex(2)->point();
      const double za = height(a), zb = height(b), zc = height(c);
      const double det = (b.x() - a.x()) * (c.y() - a.y()) - (c.x() - a.x()) * (b.y() - a.y());
      const double wb = ((x - a.x()) * (c.y() - a.y()) - (c.x() - a.x()) * (y - a.y())) / det;
      const double wc = ((b.x() - a.x()) * (y - a.y()) - (x - a.x()) * (b.y() - a.y())) / det;
      const double theirs = za + wb * (zb - za) + wc * (zc - za);
      worst = std::max(worst, std::fabs(ours - theirs));
      ++compared;
    }
  }
  state.counters["max_difference_m"] = worst;
  state.counters["compared"] = static_cast<double>(compared);
}
BENCHMARK(BM_HeightsAgainstCGAL)->Unit(benchmark::kMillisecond)->Iterations(1);

#endif

}  // namespace
