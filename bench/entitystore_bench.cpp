// Nearest-entity search on a quad-tree entity store of 65,536 polylines of 10 vertices in a 10 km
// square, with a 10 m window (the point +- 5 m) and over the whole plane; beside it Boost.Geometry's
// R-tree nearest query over the same segments. The windowed search's goal is under 20 us. The
// query points lie within 3 m of a random vertex, where a machine near the linework would be.

#include <benchmark/benchmark.h>

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <memory>
#include <random>
#include <vector>

#include "NavigationEngineLib/entities/GraphicalEntityStore.h"
#include "NavigationEngineLib/entities/PolylineEntity.h"

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using tPoint = bg::model::point<double, 2, bg::cs::cartesian>;
using tSegment = bg::model::segment<tPoint>;
using tValue = std::pair<tSegment, int>;

constexpr int kPolylines = 65536;
constexpr int kVertices = 10;
constexpr int32_t kSite = 100000000;  // 10 km in 0.1 mm units

struct CData {
  std::vector<std::vector<CIntegerPoint>> m_vecPolylines;
  std::vector<CIntegerPoint> m_vecQueries;
};

const CData& Data() {
  static const CData data = [] {
    CData d;
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> where(0, kSite - 500000), step(-30000, 30000), near(-30000, 30000);
    for (int i = 0; i < kPolylines; ++i) {
      std::vector<CIntegerPoint> points;
      CIntegerPoint p{where(random), where(random)};
      for (int v = 0; v < kVertices; ++v) {
        points.push_back(p);
        p += CIntegerPoint{step(random) + 20000, step(random)};
      }
      d.m_vecPolylines.push_back(std::move(points));
    }
    std::uniform_int_distribution<int> pick(0, kPolylines - 1), vertex(0, kVertices - 1);
    for (int q = 0; q < 1024; ++q)
      d.m_vecQueries.push_back(
          d.m_vecPolylines[static_cast<size_t>(pick(random))][static_cast<size_t>(vertex(random))] +
          CIntegerPoint{near(random), near(random)});
    return d;
  }();
  return data;
}

std::unique_ptr<CGraphicalEntityStore> Store() {
  auto store = std::make_unique<CGraphicalEntityStore>(7, false);
  for (const auto& points : Data().m_vecPolylines) {
    auto* polyline = new CPolylineEntity;
    for (const CIntegerPoint& p : points) polyline->AddPoint(p);
    store->AddEntity(polyline);
  }
  return store;
}

void StoreNearest(benchmark::State& state) {
  static std::unique_ptr<CGraphicalEntityStore> store = Store();
  const int32_t halfSize = static_cast<int32_t>(state.range(0));
  const auto& queries = Data().m_vecQueries;
  size_t q = 0, found = 0;
  for (auto _ : state) {
    const double distance =
        store->GetDistanceToNearestEntity(queries[q++ % queries.size()], halfSize, nullptr, 0, nullptr);
    found += distance != 1e308;
    benchmark::DoNotOptimize(distance);
  }
  state.counters["found"] = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
}

void RTreeNearest(benchmark::State& state) {
  static const auto tree = [] {
    std::vector<tValue> values;
    int id = 0;
    for (const auto& points : Data().m_vecPolylines) {
      for (size_t v = 1; v < points.size(); ++v)
        values.push_back({tSegment(tPoint(points[v - 1].x, points[v - 1].y), tPoint(points[v].x, points[v].y)), id});
      ++id;
    }
    return std::make_unique<bgi::rtree<tValue, bgi::quadratic<16>>>(values);  // bulk loaded
  }();
  const auto& queries = Data().m_vecQueries;
  size_t q = 0;
  for (auto _ : state) {
    const CIntegerPoint& p = queries[q++ % queries.size()];
    std::vector<tValue> nearest;
    tree->query(bgi::nearest(tPoint(p.x, p.y), 1), std::back_inserter(nearest));
    benchmark::DoNotOptimize(nearest.data());
  }
}

}  // namespace

// A 10 m window and the whole plane.
BENCHMARK(StoreNearest)->Arg(50000)->Arg(CGraphicalEntityStore::kWholePlane)->Unit(benchmark::kMicrosecond);
BENCHMARK(RTreeNearest)->Unit(benchmark::kMicrosecond);
