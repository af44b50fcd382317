#include "SharedLib/tables/MappedIdTable.h"

#include <gtest/gtest.h>

#include "SharedLib/tables/DisplayTables.h"

namespace {

CMappedIdTable MakeTable(std::initializer_list<uint32_t> ids) {
  CMappedIdTable table;
  for (uint32_t id : ids) table.m_entries.push_back({id, [id] { return id * 10; }});
  table.m_defaultFunction = [](uint32_t id) { return id + 1000000; };
  SortMappedIds(&table);
  return table;
}

TEST(MappedIdTableTest, EntriesAnswerTheirIdsAndTheDefaultTheRest) {
  CMappedIdTable table = MakeTable({40, 10, 30, 20});
  EXPECT_TRUE(table.m_bSorted);
  EXPECT_EQ(table.m_entries.front().m_nId, 10u);
  struct Case {
    uint32_t id, expected;
  } cases[] = {{10, 100}, {20, 200}, {30, 300}, {40, 400}, {5, 1000005}, {25, 1000025}, {41, 1000041},
               {0, 1000000}, {0xFFFFFFFF, 0xFFFFFFFF + 1000000u}};
  for (const Case& c : cases) EXPECT_EQ(ResolveMappedId(table, c.id), c.expected) << c.id;

  CMappedIdTable empty = MakeTable({});
  EXPECT_EQ(ResolveMappedId(empty, 7), 1000007u);
}

TEST(MappedIdTableTest, BinarySearchFindsEveryEntryOfALargeTable) {
  CMappedIdTable table;
  for (uint32_t id = 3000; id > 0; id -= 3) table.m_entries.push_back({id, [id] { return id * 10; }});
  table.m_defaultFunction = [](uint32_t) { return 0u; };
  SortMappedIds(&table);
  for (uint32_t id = 0; id <= 3001; ++id) ASSERT_EQ(ResolveMappedId(table, id), id % 3 == 0 && id ? id * 10 : 0) << id;
}

TEST(MappedIdTableTest, TableWithoutFunctionsAnswersTheIdItself) {
  CMappedIdTable table;
  table.m_entries.push_back({5, nullptr});
  SortMappedIds(&table);
  EXPECT_EQ(ResolveMappedId(table, 5), 5u);
  EXPECT_EQ(ResolveMappedId(table, 9), 9u);
}

TEST(DisplayTablesTest, LookupsFallBackWithoutTables) {
  InstallDisplayTables(nullptr, nullptr, nullptr);
  EXPECT_EQ(MapDisplayResourceId(100), 100u);
  EXPECT_EQ(GetDisplayImageWidth(100, 16), 16u);
  EXPECT_EQ(GetDisplayImageHeight(100, 16), 16u);

  static const DisplayTablePair ids[] = {{100, 109}, {200, 201}, {100, 777}, {0, 0}, {300, 301}};
  static const DisplayTablePair widths[] = {{109, 32}, {0, 0}};
  InstallDisplayTables(ids, widths, nullptr);
  EXPECT_EQ(MapDisplayResourceId(100), 109u);  // the first matching pair
  EXPECT_EQ(MapDisplayResourceId(200), 201u);
  EXPECT_EQ(MapDisplayResourceId(300), 300u);  // after the end marker
  EXPECT_EQ(MapDisplayResourceId(5), 5u);
  EXPECT_EQ(GetDisplayImageWidth(109, 16), 32u);
  EXPECT_EQ(GetDisplayImageWidth(100, 16), 16u);
  EXPECT_EQ(GetDisplayImageHeight(109, 16), 16u);
  InstallDisplayTables(nullptr, nullptr, nullptr);
  EXPECT_EQ(MapDisplayResourceId(100), 100u);
}

}  // namespace
