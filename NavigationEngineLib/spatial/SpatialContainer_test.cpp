#include "NavigationEngineLib/spatial/SpatialContainer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "NavigationEngineLib/spatial/QuadTreeContainer.h"
#include "NavigationEngineLib/spatial/VectorContainer.h"

namespace {

struct CItem {
  CWorldRect m_extents;
  int m_nId = 0;
};

template <typename T>
std::vector<T*> Drain(CSpatialIterator<T>* iterator) {
  std::unique_ptr<CSpatialIterator<T>> owned(iterator);
  std::vector<T*> items;
  T* item = nullptr;
  while (owned->Next(item)) items.push_back(item);
  EXPECT_EQ(item, nullptr);
  return items;
}

const CWorldRect kTreeExtents(0, 0, 1000, 1000);

// The extents of the leaf cells (x1, y1) to (x2, y2) of a tree over kTreeExtents.
CWorldRect Cells(uint32_t x1, uint32_t y1, uint32_t x2, uint32_t y2) {
  const double size = 1000.0 / 536870913.0;
  auto at = [&](uint32_t cell) { return 500 + (static_cast<double>(cell) - 268435456.0 + 0.5) * size; };
  return CWorldRect(at(x1), at(y1), at(x2), at(y2));
}

TEST(QuadTreeKeyTest, LevelsFollowTheSpanOfTheLeafCells) {
  Plimvar::tQuadTreeFrame frame;
  frame.SetExtents(kTreeExtents);
  const uint64_t one = frame.CellKeyOf(Cells(1000, 2000, 1001, 2001));
  EXPECT_EQ(Plimvar::LevelOfKey(one), 29);
  EXPECT_EQ(one, Plimvar::InterleaveCellBits(1000, 2000) | 29);
  const uint64_t two = frame.CellKeyOf(Cells(1000, 2000, 1002, 2001));
  EXPECT_EQ(Plimvar::LevelOfKey(two), 28);
  EXPECT_EQ(two, Plimvar::InterleaveCellBits(1000, 2000) | 28);  // 1000 and 2000 are even: nothing cleared
  EXPECT_EQ(frame.CellKeyOf(Cells(1001, 2001, 1003, 2001)), Plimvar::InterleaveCellBits(1000, 2000) | 28);
  // Two cells of level 1 span almost the whole tree; the tree's own corners lie half a cell
  // beyond its last leaf cells (the cell size divides by 2^29 + 1).
  EXPECT_EQ(frame.CellKeyOf(CWorldRect(1, 1, 999, 999)), uint64_t{1});
  EXPECT_EQ(frame.CellKeyOf(kTreeExtents), Plimvar::kInvalidCellKey);

  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  for (const CWorldRect& bad : {CWorldRect(-1e9, 0, 1, 1), CWorldRect(0, 0, 1e9, 1), CWorldRect(nan, 0, 1, 1),
                                CWorldRect(0, 0, inf, 1), CWorldRect(5, 5, 4, 6), CWorldRect()})
    EXPECT_EQ(frame.CellKeyOf(bad), Plimvar::kInvalidCellKey);
  // A tree of zero size or of values that are not finite has no cells at all.
  for (const CWorldRect& degenerate : {CWorldRect(5, 5, 5, 5), CWorldRect(0, 0, nan, 1), CWorldRect(0, 0, inf, inf)}) {
    Plimvar::tQuadTreeFrame none;
    none.SetExtents(degenerate);
    EXPECT_EQ(none.CellKeyOf(CWorldRect(5, 5, 5, 5)), Plimvar::kInvalidCellKey);
    EXPECT_EQ(none.LeafKeyOf(5, 5), Plimvar::kInvalidCellKey);
  }
}

// The brute-force answer: every entry whose 2 x 2 block meets the window's leaf cells, and every
// entry of the invalid key, in key order (the enumeration's order).
std::vector<const CItem*> Oracle(const CQuadTreeContainer<CItem>& tree, const CWorldRect& window) {
  const Plimvar::tQuadTreeFrame& frame = tree.GetTree().GetFrame();
  uint32_t wx1, wy1, wx2, wy2;
  const bool everything = !frame.LeafCellOf(window.m_dMinX, window.m_dMinY, &wx1, &wy1) ||
                          !frame.LeafCellOf(window.m_dMaxX, window.m_dMaxY, &wx2, &wy2);
  std::vector<const CItem*> expected;
  for (const CItem* item : Drain(tree.EnumerateConst())) {
    const uint64_t key = frame.CellKeyOf(item->m_extents);
    if (everything || key == Plimvar::kInvalidCellKey) {
      expected.push_back(item);
      continue;
    }
    uint32_t x, y;
    Plimvar::SplitCellBits(key, &x, &y);
    const uint64_t span = (uint64_t{2} << (29 - Plimvar::LevelOfKey(key))) - 1;
    const uint64_t xEnd = std::min<uint64_t>(x + span, 536870911), yEnd = std::min<uint64_t>(y + span, 536870911);
    if (x <= wx2 && xEnd >= wx1 && y <= wy2 && yEnd >= wy1) expected.push_back(item);
  }
  return expected;
}

CWorldRect RandomExtents(std::mt19937& random, double low, double high) {
  std::uniform_real_distribution<double> where(low, high), power(-4, 2.7);
  const double x = where(random), y = where(random);
  return CWorldRect(x, y, x + std::pow(10, power(random)), y + std::pow(10, power(random)));
}

TEST(QuadTreeContainerTest, WindowQueriesMatchABruteForceOracle) {
  std::mt19937 random(47);
  std::vector<CItem> items(3000);
  CQuadTreeContainer<CItem> tree(kTreeExtents);
  for (size_t i = 0; i < items.size(); ++i) {
    // Some reach outside the tree, and take the invalid key.
    items[i] = {RandomExtents(random, -50, 1050), static_cast<int>(i)};
    tree.Insert(items[i].m_extents, &items[i]);
  }
  EXPECT_EQ(tree.GetCount(), items.size());
  size_t invalid = 0;
  for (const CItem& item : items)
    invalid += tree.GetTree().GetFrame().CellKeyOf(item.m_extents) == Plimvar::kInvalidCellKey;
  ASSERT_GT(invalid, 10u);

  for (int q = 0; q < 300; ++q) {
    // Windows from a single leaf cell to larger than the tree; some with a corner outside it.
    const CWorldRect window = q % 10 == 0 ? RandomExtents(random, -100, 1100) : RandomExtents(random, 0, 990);
    const std::vector<const CItem*> found = Drain(tree.QueryConst(window));
    ASSERT_EQ(found, Oracle(tree, window)) << "query " << q;
    // A superset of the items that truly meet the window.
    for (const CItem& item : items) {
      if (!item.m_extents.Intersects(window)) continue;
      ASSERT_NE(std::find(found.begin(), found.end(), &item), found.end()) << "query " << q << ", item " << item.m_nId;
    }
  }
  // An out-of-range window returns everything.
  EXPECT_EQ(Drain(tree.Query(CWorldRect(-1e9, -1e9, 1e9, 1e9))).size(), items.size());
}

// A tree filled out of order and then read by several threads at once: the first reads put it
// in order once, and every reader sees the same answer.
TEST(QuadTreeContainerTest, ThreadsSharingAFreshTreeReadTheSame) {
  std::mt19937 random(7);
  std::vector<CItem> items(2000);
  CQuadTreeContainer<CItem> reference(kTreeExtents), shared(kTreeExtents);
  for (CItem& item : items) {
    item.m_extents = RandomExtents(random, 0, 990);
    reference.Insert(item.m_extents, &item);
    shared.Insert(item.m_extents, &item);
  }
  const CWorldRect window(100, 100, 400, 300);
  const std::vector<const CItem*> expected = Drain(reference.QueryConst(window));
  std::vector<std::vector<const CItem*>> found(4);
  std::vector<std::thread> readers;
  for (auto& result : found)
    readers.emplace_back([&shared, &window, &result] { result = Drain(shared.QueryConst(window)); });
  for (std::thread& reader : readers) reader.join();
  for (const auto& result : found) EXPECT_EQ(result, expected);
}

TEST(QuadTreeContainerTest, RemovalsEnumerationAndReCentringAfterClear) {
  CItem a{CWorldRect(10, 10, 11, 11), 1}, b{CWorldRect(500, 500, 501, 501), 2}, c{CWorldRect(-5, 0, 1, 1), 3};
  CQuadTreeContainer<CItem> tree(kTreeExtents);
  tree.Insert(a.m_extents, &a);
  tree.Insert(b.m_extents, &b);
  tree.Insert(a.m_extents, &a);  // twice under one key
  tree.Insert(CWorldRect(700, 700, 701, 701), &a);
  tree.Insert(c.m_extents, &c);  // outside: the invalid key, which sorts last
  std::vector<CItem*> all = Drain(tree.Enumerate());
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all.back(), &c);
  EXPECT_EQ(Drain(tree.Query(CWorldRect(600, 600, 601, 601))), std::vector<CItem*>{&c});

  EXPECT_TRUE(tree.RemoveWithExtents(a.m_extents, &a));  // only the first entry under that key
  EXPECT_EQ(tree.GetCount(), 4u);
  EXPECT_FALSE(tree.RemoveWithExtents(CWorldRect(300, 300, 301, 301), &a));
  EXPECT_TRUE(tree.Remove(&a));  // every remaining entry of a
  EXPECT_EQ(tree.GetCount(), 2u);
  EXPECT_FALSE(tree.Remove(&a));

  // After Clear the first insertion centres the tree on its extents; the cell size stays.
  const double cellSize = tree.GetTree().GetFrame().m_dCellSize;
  tree.Clear();
  EXPECT_EQ(tree.GetCount(), 0u);
  CItem far{CWorldRect(5000, 7000, 5002, 7002), 4};
  tree.Insert(far.m_extents, &far);
  EXPECT_DOUBLE_EQ(tree.GetTree().GetFrame().m_dCentreX, 5001);
  EXPECT_DOUBLE_EQ(tree.GetTree().GetFrame().m_dCentreY, 7001);
  EXPECT_EQ(tree.GetTree().GetFrame().m_dCellSize, cellSize);
  EXPECT_NE(tree.GetTree().GetFrame().CellKeyOf(far.m_extents), Plimvar::kInvalidCellKey);
  EXPECT_EQ(Drain(tree.Query(CWorldRect(4990, 6990, 4995, 6995))), std::vector<CItem*>{});
  EXPECT_EQ(Drain(tree.Query(CWorldRect(5001, 7001, 5001.5, 7001.5))), std::vector<CItem*>{&far});

  // A tree of zero size files everything under the invalid key, and returns it from every query.
  CQuadTreeContainer<CItem> point(CWorldRect(5, 5, 5, 5));
  point.Insert(a.m_extents, &a);
  EXPECT_EQ(Drain(point.Query(CWorldRect(0, 0, 1, 1))), std::vector<CItem*>{&a});
}

TEST(VectorContainerTest, InsertionOrderNoRemovalAndIterationAround) {
  CItem items[3] = {{{}, 0}, {{}, 1}, {{}, 2}};
  CVectorContainer<CItem> vector;
  for (CItem& item : items) vector.Insert(CWorldRect(), &item);
  EXPECT_FALSE(vector.Remove(&items[1]));
  EXPECT_FALSE(vector.RemoveWithExtents(CWorldRect(), &items[1]));
  EXPECT_EQ(vector.GetCount(), 3u);
  EXPECT_EQ(Drain(vector.Query(CWorldRect(1e6, 1e6, 1e6, 1e6))),
            (std::vector<CItem*>{&items[0], &items[1], &items[2]}));

  struct Case {
    int stopAt;
    std::vector<int> around;
  } cases[] = {{1, {1, 0, 2}}, {0, {0, 1, 2}}, {2, {2, 1, 0}}};
  for (const Case& c : cases) {
    std::unique_ptr<CSpatialIterator<CItem>> walk(vector.Enumerate());
    auto* position = static_cast<CVectorIterator<CItem>*>(walk.get());
    CItem* item = nullptr;
    for (int i = 0; i <= c.stopAt; ++i) ASSERT_TRUE(position->Next(item));
    std::vector<int> ids;
    for (CItem* found : Drain<CItem>(vector.IterateAround(*position))) ids.push_back(found->m_nId);
    EXPECT_EQ(ids, c.around) << c.stopAt;
  }
  // Outward over five: p, p - 1, p + 1, p - 2, p + 2, then the longer side alone.
  CItem more[6] = {{{}, 0}, {{}, 1}, {{}, 2}, {{}, 3}, {{}, 4}, {{}, 5}};
  CVectorContainer<CItem> six;
  for (CItem& item : more) six.Insert(CWorldRect(), &item);
  std::unique_ptr<CSpatialIterator<CItem>> walk(six.Enumerate());
  auto* position = static_cast<CVectorIterator<CItem>*>(walk.get());
  CItem* item = nullptr;
  for (int i = 0; i < 2; ++i) position->Next(item);
  std::vector<int> ids;
  for (CItem* found : Drain<CItem>(six.IterateAround(*position))) ids.push_back(found->m_nId);
  EXPECT_EQ(ids, (std::vector<int>{1, 0, 2, 3, 4, 5}));

  vector.Clear();
  EXPECT_EQ(vector.GetCount(), 0u);
}

}  // namespace
