// The quad-tree container against Boost.Geometry's R-tree (quadratic split, 16 entries a node)
// over the same random extents: inserting them all (for the quad tree, with the sort its first
// read makes), and window queries of three sizes. The
// quad tree's goal is queries within twice the R-tree's time. Sizes: 65,536 and 1,048,576
// extents in a 10 km square, each from 1 cm to 50 m a side.

#include <benchmark/benchmark.h>

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "NavigationEngineLib/spatial/QuadTreeContainer.h"

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using tPoint = bg::model::point<double, 2, bg::cs::cartesian>;
using tBox = bg::model::box<tPoint>;
using tValue = std::pair<tBox, int*>;

const CWorldRect kSite(0, 0, 10000, 10000);

struct CData {
  std::vector<CWorldRect> m_vecExtents;
  std::vector<int> m_vecItems;
};

const CData& Data(size_t count) {
  static std::map<size_t, std::unique_ptr<CData>> cache;
  auto& data = cache[count];
  if (!data) {
    data = std::make_unique<CData>();
    std::mt19937 random(1);
    std::uniform_real_distribution<double> where(0, 9950), power(-2, 1.7);
    for (size_t i = 0; i < count; ++i) {
      const double x = where(random), y = where(random);
      data->m_vecExtents.emplace_back(x, y, x + std::pow(10, power(random)), y + std::pow(10, power(random)));
    }
    data->m_vecItems.resize(count);
  }
  return *data;
}

std::vector<CWorldRect> Windows(double size) {
  std::mt19937 random(2);
  std::uniform_real_distribution<double> where(0, 10000 - size);
  std::vector<CWorldRect> windows;
  for (int i = 0; i < 256; ++i) {
    const double x = where(random), y = where(random);
    windows.emplace_back(x, y, x + size, y + size);
  }
  return windows;
}

tBox Box(const CWorldRect& r) { return tBox(tPoint(r.m_dMinX, r.m_dMinY), tPoint(r.m_dMaxX, r.m_dMaxY)); }

void QuadTreeInsert(benchmark::State& state) {
  const CData& data = Data(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    CQuadTreeContainer<int> tree(kSite);
    for (size_t i = 0; i < data.m_vecExtents.size(); ++i)
      tree.Insert(data.m_vecExtents[i], const_cast<int*>(&data.m_vecItems[i]));
    // The tree puts its entries in order on the first read: part of the cost of filling it.
    benchmark::DoNotOptimize(tree.GetTree().GetLevelEntries(0).size());
  }
}

void RTreeInsert(benchmark::State& state) {
  const CData& data = Data(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    bgi::rtree<tValue, bgi::quadratic<16>> tree;
    for (size_t i = 0; i < data.m_vecExtents.size(); ++i)
      tree.insert({Box(data.m_vecExtents[i]), const_cast<int*>(&data.m_vecItems[i])});
    benchmark::DoNotOptimize(tree.size());
  }
}

void QuadTreeQuery(benchmark::State& state) {
  const CData& data = Data(static_cast<size_t>(state.range(0)));
  CQuadTreeContainer<int> tree(kSite);
  for (size_t i = 0; i < data.m_vecExtents.size(); ++i)
    tree.Insert(data.m_vecExtents[i], const_cast<int*>(&data.m_vecItems[i]));
  const std::vector<CWorldRect> windows = Windows(static_cast<double>(state.range(1)));
  size_t found = 0, w = 0;
  for (auto _ : state) {
    std::unique_ptr<CQTreeIterator<const int>> query(tree.QueryConst(windows[w++ % windows.size()]));
    const int* item;
    while (query->Next(item)) ++found;
  }
  state.counters["found"] = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
}

void RTreeQuery(benchmark::State& state) {
  const CData& data = Data(static_cast<size_t>(state.range(0)));
  std::vector<tValue> values;
  for (size_t i = 0; i < data.m_vecExtents.size(); ++i)
    values.push_back({Box(data.m_vecExtents[i]), const_cast<int*>(&data.m_vecItems[i])});
  // Built by inserts, as the quad tree is: both hold what a design's reader added one by one.
  bgi::rtree<tValue, bgi::quadratic<16>> tree;
  for (const tValue& value : values) tree.insert(value);
  const std::vector<CWorldRect> windows = Windows(static_cast<double>(state.range(1)));
  size_t found = 0, w = 0;
  for (auto _ : state) {
    for (auto it = tree.qbegin(bgi::intersects(Box(windows[w++ % windows.size()]))); it != tree.qend(); ++it) ++found;
  }
  state.counters["found"] = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
}

}  // namespace

BENCHMARK(QuadTreeInsert)->Arg(65536)->Arg(1048576)->Unit(benchmark::kMillisecond);
BENCHMARK(RTreeInsert)->Arg(65536)->Arg(1048576)->Unit(benchmark::kMillisecond);
// Windows of 10 m, 100 m and 1 km a side.
BENCHMARK(QuadTreeQuery)->ArgsProduct({{65536, 1048576}, {10, 100, 1000}})->Unit(benchmark::kMicrosecond);
BENCHMARK(RTreeQuery)->ArgsProduct({{65536, 1048576}, {10, 100, 1000}})->Unit(benchmark::kMicrosecond);
