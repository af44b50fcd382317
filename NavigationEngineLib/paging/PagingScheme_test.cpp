#include "NavigationEngineLib/paging/PagingScheme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>

#include "SharedLib/numeric/Numeric.h"

namespace {

// A scheme with the grid of the gridded base and no pages of its own.
class CTestScheme : public CGriddedPagingScheme {
 public:
  CTestScheme(int32_t originX, int32_t originY, int32_t size, int ring)
      : CGriddedPagingScheme(originX, originY, size, "\\none.zjw", ring, nullptr) {}
  uint32_t GetEntryTag() const override { return 77; }
  std::shared_ptr<CPagedEntry> CreateLoadEntry(const CPageKey&, const std::atomic<bool>&, bool) override {
    return nullptr;
  }
  std::shared_ptr<CPagedEntry> CreateUnloadEntry(const CPageKey&) override { return nullptr; }
  CSimpleStream* OpenBoundaryStream(uint16_t) override { return nullptr; }
  bool HasBoundary() const override { return false; }
};

CPageKey Key(int16_t x, int16_t y, uint16_t id = 0) {
  CPageKey key;
  key.x = x;
  key.y = y;
  key.id = id;
  key.kind = ePageSurfaceTile;
  return key;
}

// The wanted keys by (column offset, row offset) from the current key.
std::map<std::pair<int, int>, int> Priorities(const CTestScheme& scheme, const CPageKey& current, double x, double y,
                                              double heading) {
  std::set<CPageKey> keys;
  scheme.CollectWantedKeys(current, x, y, heading, keys);
  std::map<std::pair<int, int>, int> priorities;
  for (const CPageKey& key : keys) {
    EXPECT_EQ(current.id, key.id);
    EXPECT_EQ(ePageSurfaceTile, key.kind);
    priorities[{key.x - current.x, key.y - current.y}] = key.priority;
  }
  return priorities;
}

TEST(GriddedPagingScheme, WantedKeysAndPrioritiesByHeading) {
  const CTestScheme scheme(1000, 2000, 100, 3);
  const CPageKey current = Key(2, 3, 9);
  // The centre of the current cell: (1250, 2350).
  auto none = Priorities(scheme, current, 1250, 2350, kNoValue);
  ASSERT_EQ(9u, none.size());
  for (const auto& [offset, priority] : none) EXPECT_EQ(0, priority);

  // Heading north: the cell ahead 0, the cells at 45 degrees (45 + 1) / 10 = 4, abeam 9,
  // behind-diagonal 13, behind 18.
  const std::map<std::pair<int, int>, int> north = {{{0, 0}, 0},   {{0, 1}, 0},    {{1, 1}, 4},
                                                    {{-1, 1}, 4},  {{1, 0}, 9},    {{-1, 0}, 9},
                                                    {{1, -1}, 13}, {{-1, -1}, 13}, {{0, -1}, 18}};
  EXPECT_EQ(north, Priorities(scheme, current, 1250, 2350, 0));
  // The same heading given as -2 pi, and east as 5 pi / 2.
  EXPECT_EQ(north, Priorities(scheme, current, 1250, 2350, -2 * std::numbers::pi));
  const auto east = Priorities(scheme, current, 1250, 2350, 2.5 * std::numbers::pi);
  EXPECT_EQ(0, east.at({1, 0}));
  EXPECT_EQ(18, east.at({-1, 0}));

  const CTestScheme wide(0, 0, 50, 5);
  const auto ring = Priorities(wide, Key(0, 0), 25, 25, 0);
  ASSERT_EQ(25u, ring.size());
  EXPECT_EQ(20, ring.at({0, 2}));   // straight ahead in the second ring
  EXPECT_EQ(38, ring.at({0, -2}));  // straight behind
  // Off the centre of its cell, heading north-east: each bearing is taken from the position.
  const CTestScheme offCentre(0, 0, 100, 5);
  const std::map<std::pair<int, int>, int> northEast = {
      {{-2, -2}, 37}, {{-2, -1}, 35}, {{-2, 0}, 33}, {{-2, 1}, 30}, {{-2, 2}, 28}, {{-1, -2}, 36}, {{-1, -1}, 17},
      {{-1, 0}, 12},  {{-1, 1}, 8},   {{-1, 2}, 27}, {{0, -2}, 33}, {{0, -1}, 14}, {{0, 0}, 0},    {{0, 1}, 5},
      {{0, 2}, 24},   {{1, -2}, 30},  {{1, -1}, 8},  {{1, 0}, 3},   {{1, 1}, 0},   {{1, 2}, 22},   {{2, -2}, 28},
      {{2, -1}, 26},  {{2, 0}, 23},   {{2, 1}, 21},  {{2, 2}, 20}};
  EXPECT_EQ(northEast, Priorities(offCentre, Key(0, 0), 60, 30, std::numbers::pi / 4));

  // Lower priorities come first in the set; equal ones follow the key order.
  std::set<CPageKey> keys;
  wide.CollectWantedKeys(Key(0, 0), 25, 25, kNoValue, keys);
  EXPECT_EQ(0, keys.begin()->priority);
  EXPECT_EQ(20, keys.rbegin()->priority);
}

TEST(GriddedPagingScheme, KeysAndKeyAreas) {
  const CTestScheme scheme(1000, 2000, 100, 3);
  CPageKey key;
  ASSERT_TRUE(scheme.KeyAt(999.99, 2000, 4, key));  // just west of the origin
  EXPECT_EQ(-1, key.x);
  EXPECT_EQ(0, key.y);
  EXPECT_EQ(4, key.id);
  EXPECT_EQ(ePageSurfaceTile, key.kind);
  ASSERT_TRUE(scheme.KeyAt(1000 + 100.0 * 32767 + 50, 2000 - 100.0 * 32768, 0, key));
  EXPECT_EQ(32767, key.x);
  EXPECT_EQ(-32768, key.y);
  // Beyond the 16-bit tile numbers no tile is wanted, instead of one far away.
  EXPECT_FALSE(scheme.KeyAt(1000 + 100.0 * 32768, 2000, 0, key));
  EXPECT_FALSE(scheme.KeyAt(1000, 2000 - 100.0 * 32769, 0, key));
  EXPECT_FALSE(scheme.KeyAt(std::nan(""), 2000, 0, key));

  // A quarter cell round every side counts: 0.2 cells beyond the edge is inside, 0.3 is not.
  const CPageKey cell = Key(2, 3);
  EXPECT_TRUE(scheme.IsInsideKeyArea(cell, 1300 + 20, 2350));
  EXPECT_FALSE(scheme.IsInsideKeyArea(cell, 1300 + 30, 2350));
  EXPECT_TRUE(scheme.IsInsideKeyArea(cell, 1200 - 25, 2300 - 25));  // the corner, edges included
  EXPECT_FALSE(scheme.IsInsideKeyArea(cell, 1250, 2300 - 30));

  EXPECT_EQ("(2,3)[7]", scheme.DescribeKey(Key(2, 3, 7)));
  CPageKey alignment;
  alignment.kind = ePageAlignment;
  alignment.id = 12;
  EXPECT_EQ("(ID:12)", scheme.DescribeKey(alignment));
}

TEST(GriddedPagingScheme, LineworkKeysAtCornersAndGridLines) {
  const CTestScheme scheme(-500, 300, 100, 5);
  struct Case {
    double x, y;
    std::vector<std::pair<int, int>> keys;
  };
  const Case cases[] = {
      {-450, 350, {{0, 0}}},
      {-400, 350, {{0, 0}, {1, 0}}},                            // on a column line
      {-400, 400, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},            // on a corner
      {-400.0004, 399.9996, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},  // 0.0004 m off still counts
      {-400.001, 350, {{0, 0}}},
      {-510, 290, {{-1, -1}}},
  };
  for (const Case& c : cases) {
    std::vector<CPageKey> keys;
    scheme.CollectLineworkKeysAt(c.x, c.y, keys, nullptr);
    std::vector<std::pair<int, int>> found;
    for (const CPageKey& key : keys) {
      EXPECT_EQ(ePageLineworkTile, key.kind);
      found.emplace_back(key.x, key.y);
    }
    EXPECT_EQ(c.keys, found) << c.x << ", " << c.y;
    EXPECT_EQ(c.keys.size() > 1, scheme.IsOnGridLine(c.x, c.y)) << c.x << ", " << c.y;
  }
  std::vector<CPageKey> keys;
  CPageKey excluded;
  excluded.x = 1;
  excluded.kind = ePageLineworkTile;
  scheme.CollectLineworkKeysAt(-400, 400, keys, &excluded);
  EXPECT_EQ(3u, keys.size());
}

TEST(GriddedPagingScheme, ACellSizeOfZeroOrLessPagesNothing) {
  for (int32_t size : {0, -100}) {
    const CTestScheme scheme(0, 0, size, 3);
    EXPECT_FALSE(scheme.IsUsable());
    CPageKey key;
    EXPECT_FALSE(scheme.KeyAt(10, 10, 0, key));
    std::set<CPageKey> wanted;
    scheme.CollectWantedKeys(Key(0, 0), 10, 10, 0, wanted);
    EXPECT_TRUE(wanted.empty());
    std::vector<CPageKey> linework;
    scheme.CollectLineworkKeysAt(10, 10, linework, nullptr);
    EXPECT_TRUE(linework.empty());
    EXPECT_FALSE(scheme.IsOnGridLine(0, 0));
  }
}

TEST(PagingScheme, IdsAreDistinctAndEntriesCarryThem) {
  CTestScheme first(0, 0, 10, 3);
  CTestScheme second(0, 0, 10, 3);
  EXPECT_NE(0u, first.GetId());
  EXPECT_NE(first.GetId(), second.GetId());
  const auto all = second.CreateUnloadAllEntry();
  ASSERT_NE(nullptr, all);
  EXPECT_EQ("Unload all", all->m_strName);
  EXPECT_EQ(ePagedEntryUnloadAll, all->m_eAction);
  EXPECT_EQ(second.GetId(), all->m_nSchemeId);
  EXPECT_EQ(77u, all->m_nTag);
  EXPECT_EQ(0u, all->m_nResult);
  CPageKey key = Key(1, 2);
  key.priority = 9;
  const CPagedEntry entry("(1,2)[0]", first.GetId(), ePagedEntryLoad, key, 0);
  EXPECT_EQ(0, entry.m_key.priority);
  std::vector<CPageKey> fixed(3);
  EXPECT_EQ(0, first.CollectFixedKeys(0, 0, fixed));
  EXPECT_TRUE(fixed.empty());
  EXPECT_FALSE(first.IsStorageOpen());
  EXPECT_NE(0, first.OpenStorage(false));  // no such container
  EXPECT_FALSE(first.IsStorageOpen());
}

}  // namespace
