/*
 * Checks which text identifier each machine kind gets, from the raw rows up to the loaded string.
 * Some tests pass a row and a machine type straight to SelectForMachineType, which needs no
 * machine. Others set a type in the test registry, create the machine and go through
 * GetBrandStringId or LoadBrandedString. The substitution table is shared by the whole process, so
 * it has to be emptied and filled again around each test that depends on its contents.
 */
#include "Kelvor/runscreen/MachineTypeSubstitution.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/ui/testing/StringResources.h"

namespace {

// The registry member is constructed before SetUp and destroyed after TearDown, so it is there for
// both registration and reset. A test that calls RunOn leaves a machine behind and ends with
// DeleteMachine.
class MachineTypeSubstitutionTest : public ::testing::Test {
 protected:
  // The reset comes first because registrations made by an earlier test in the same process would
  // otherwise still be in the table.
  void SetUp() override {
    ResetSubstitutionsForTest();
    RegisterMachineTypeSubstitutions();
  }
  void TearDown() override { ResetSubstitutionsForTest(); }
  // The type must be in the registry before the machine is created again. The table is not
  // registered anew, so a changed result comes from the lookup itself.
  void RunOn(int machineType) {
    m_registry.SetMachineType(machineType);
    RecreateMachine();
  }
  CMachineTestRegistry m_registry{23};
};

// Calls the selection directly, with the towed-scraper flag as an argument. Type 27 with base 1222
// shows its effect: 1222 without the flag, 2414 with it. Types outside the known range, such as 40
// and 0, take the default column.
TEST_F(MachineTypeSubstitutionTest, EachMachineTypeTakesItsColumn) {
  struct Case {
    int type;
    bool towedException;
    uint32_t base, expected;
  } cases[] = {
      {36, false, 1459, 4462},                           // miller: "Cutting Tool Wear"
      {23, false, 1185, 1185},                           // dozer
      {24, false, 1185, 2441},                           // grader
      {25, false, 1185, 1213},                           // excavator: "Bucket Tip:\n"
      {37, false, 1185, 1213},                           // backhoe loader
      {32, false, 1185, 3341},                           // soil compactor: "Drum:\n"
      {39, false, 1185, 3341},                           // asphalt compactor
      {33, false, 2308, 1259},                           // supervisor's truck
      {27, false, 1222, 1222},                           // towed scraper: dozer texts
      {27, true, 1222, 2414},                            // towed scraper under the exception: default texts
      {40, false, 1185, 2442},                           // outside 23..39: default
      {0, false, 1936, 2420},  {23, false, 2666, 3618},  // a dozer's own variant
      {25, false, 2156, 0},                              // an excavator has no such text
      {24, false, 69, 26},                               // a position-status code
  };
  size_t count = 0;
  const CMachineKindRow* rows = GetMachineKindRows(&count);
  // Has to be an ASSERT, since the next lines index up to row 131.
  ASSERT_EQ(count, 132u);
  EXPECT_EQ(rows[0].m_nBase, 69u);
  EXPECT_EQ(rows[131].m_nBase, 2890u);
  for (const Case& c : cases) {
    const CMachineKindRow* row =
        std::find_if(rows, rows + count, [&](const CMachineKindRow& r) { return r.m_nBase == c.base; });
    // Stops the test before the end pointer would be dereferenced for a base that has no row.
    ASSERT_NE(row, rows + count) << c.base;
    EXPECT_EQ(SelectForMachineType(*row, c.type, c.towedException), c.expected) << c.type << " " << c.base;
  }
}

// The rows in their order of registration, and every column of the rows that tell the kinds apart.
TEST_F(MachineTypeSubstitutionTest, TheRowsComeInTheirOrderAndEachKindHasItsOwnIdentifiers) {
  // Only the leading rows are listed here, which is why the count is checked with "at least" and
  // the loop runs over this array and not over the table.
  const uint32_t order[] = {69,   65,   70,    1925, 1635, 1583, 1943, 1222, 3002, 2447, 1229, 1228, 2062, 1937, 1936,
                            1459, 1185, 2308,  2574, 2997, 1391, 1653, 2076, 2077, 1557, 1559, 1569, 2791, 3050, 3048,
                            4260, 2263, 20592, 2262, 2902, 2903, 2911, 1766, 1769, 1786, 1777, 1825, 1810, 2004, 1852,
                            2657, 2658, 2659,  2660, 2661, 2662, 3143, 2663, 3146, 2665, 3140, 1964, 1966, 256,  1968,
                            1979, 1991, 2174,  2011, 4101, 2013, 2567, 2564, 2862, 2858, 1993, 2952, 1973, 1971, 2282,
                            2280, 2878, 2877,  1827, 1826, 2393, 2394, 1839, 1840, 1841, 1842, 1847, 1848, 1851, 2156,
                            3012, 2831, 2967,  2971, 3066, 1219, 1183, 3154, 3184, 3187, 3196, 3238, 3262, 3266, 2992,
                            2984, 1169, 1233,  2985, 3159, 1667, 2505, 3090, 3092, 3004, 2666, 2783, 4022};
  size_t count = 0;
  const CMachineKindRow* rows = GetMachineKindRows(&count);
  ASSERT_GE(count, std::size(order));
  for (size_t i = 0; i < std::size(order); ++i) EXPECT_EQ(rows[i].m_nBase, order[i]) << i;
  // The base is not always the dozer's text: row 2666 gives a dozer 3618 and the other kinds 2666,
  // and row 20592 keeps its base for the miller alone. Row 5221 gives its base in every column.
  const CMachineKindRow telling[] = {
      {1185, {1185, 2441, 1213, 2442, 2442, 3341, 3341}},
      {1222, {1222, 2413, 2414, 2414, 2414, 3279, 3279}},
      {1936, {1936, 2419, 2420, 2420, 2420, 3276, 3287}},
      {2308, {2308, 2443, 2309, 2444, 1259, 3309, 3309}},
      {2574, {2574, 2575, 2576, 3041, 3041, 3041, 151}},
      {1459, {1459, 2427, 2428, 2428, 2428, 2428, 4462}},
      {2009, {2009, 2009, 2009, 2009, 2009, 2009, 5163}},
      {2156, {2156, 2157, 0, 2162, 2162, 2162, 2162}},
      {2666, {3618, 2666, 2666, 2666, 2666, 2666, 2666}},
      {20592, {2260, 1709, 1710, 3007, 1711, 3007, 20592}},
      {69, {69, 26, 34, 34, 34, 34, 34}},
      {65, {65, 31, 35, 35, 35, 106, 106}},
      {70, {70, 71, 72, 72, 72, 72, 72}},
      {5221, {5221, 5221, 5221, 5221, 5221, 5221, 5221}},
  };
  // One machine type of each column.
  const int types[7] = {23, 24, 25, 26, 33, 32, 36};
  // The position in the types array is the column number, so its order must stay that of
  // EMachineKindColumn. For base 1185, position 5 is type 32 and must give 3341.
  for (const CMachineKindRow& expected : telling) {
    const CMachineKindRow* row =
        std::find_if(rows, rows + count, [&](const CMachineKindRow& r) { return r.m_nBase == expected.m_nBase; });
    ASSERT_NE(row, rows + count) << expected.m_nBase;
    for (int column = 0; column < 7; ++column)
      EXPECT_EQ(SelectForMachineType(*row, types[column], false), expected.m_anIds[column])
          << expected.m_nBase << " column " << column;
  }
  // The configuration table: the wizard's machine type picks the column.
  const CMachineKindRow configuration[] = {
      {1557, {1557, 1558, 1557, 1557, 1557, 1557, 1558}}, {1559, {1559, 1560, 1559, 1559, 1559, 1559, 1560}},
      {1569, {1569, 1570, 1569, 1569, 1569, 4024, 4024}}, {2886, {2886, 2886, 2886, 2886, 2886, 4032, 4032}},
      {2888, {2888, 2888, 2888, 2888, 2888, 4034, 4034}}, {2887, {2887, 2887, 2887, 2887, 2887, 4033, 4033}},
      {2890, {2890, 2890, 2890, 2890, 2890, 5268, 5268}},
  };
  // Here the type goes in as an argument and no machine is created. Base 1569 gives 1570 for type
  // 24 and 4024 for types 32 and 36.
  for (const CMachineKindRow& expected : configuration)
    for (int column = 0; column < 7; ++column)
      EXPECT_EQ(LookupForMachineType(expected.m_nBase, types[column]), expected.m_anIds[column])
          << expected.m_nBase << " column " << column;
}

// The table is filled once, in SetUp, and the machine changes twice afterwards. An identifier
// remembered from registration or from the first lookup would fail here.
TEST_F(MachineTypeSubstitutionTest, LookupsFollowTheMachineAtCallTime) {
  RunOn(36);
  EXPECT_EQ(GetBrandStringId(1459), 4462u);
  EXPECT_EQ(GetBrandStringId(1234), 1234u);  // no row
  RunOn(25);
  EXPECT_EQ(GetBrandStringId(1185), 1213u);
  // The running machine is an excavator at this point, yet type 32 gets the compactor text: the
  // wizard's lookup goes by its argument alone.
  EXPECT_EQ(LookupForMachineType(1569, 32), 4024u);
  EXPECT_EQ(LookupForMachineType(1569, 24), 1570u);
  // Row 1185 has the grader text 2441, but that row belongs to the machine-kind table, so the
  // configuration lookup hands the base back.
  EXPECT_EQ(LookupForMachineType(1185, 24), 1185u);  // not a configuration row
  DeleteMachine();
}

// For an excavator, row 2156 holds 0, and the load must stop there without asking the resources
// for a string.
TEST_F(MachineTypeSubstitutionTest, AMachineKindWithoutTheTextLoadsNothing) {
  host::SetCurrentResourceModule(ui::testing::MakeResourceModule({{2156, "Blade Rotation"}}));
  RunOn(25);
  // The test compares counts before and after, so lines already in the log do not matter.
  const size_t missingBefore = m_registry.Log().Count("ResourceId missing");
  EXPECT_EQ(LoadBrandedString(2156), "");
  EXPECT_EQ(m_registry.Log().Count("ResourceId missing"), missingBefore);
  // The same base on a dozer does load its text, which shows that the empty result came from the
  // machine kind and not from the test's resource module.
  RunOn(23);
  EXPECT_EQ(LoadBrandedString(2156), "Blade Rotation");
  DeleteMachine();
  // Takes the test's module out again so that later tests do not load from it. The checks above
  // are EXPECTs, so this line is reached even when one fails.
  host::SetCurrentResourceModule(nullptr);
}

// Every identifier that a row names for a text of its own is in the program's string table.
TEST_F(MachineTypeSubstitutionTest, NamedVariantsAreInTheStringTable) {
  std::set<uint32_t> strings;
  const std::filesystem::path resources = std::filesystem::path(QUENRIX_TESTDATA_DIR) / ".." / "Kelvor" / "resources";
  // Matches only lines that begin with "string", a number and a space, and captures the number.
  const std::regex line(R"(^string (\d+) )");
  for (const auto& file : std::filesystem::directory_iterator(resources)) {
    if (file.path().extension() != ".qrc") continue;
    std::ifstream in(file.path());
    std::string text;
    std::smatch match;
    while (std::getline(in, text))
      if (std::regex_search(text, match, line)) strings.insert(static_cast<uint32_t>(std::stoul(match[1])));
  }
  size_t count = 0;
  const CMachineKindRow* rows = GetMachineKindRows(&count);
  // The rows whose every variant the program names (the others keep their base identifier).
  const std::set<uint32_t> named = {1557, 1559, 1569, 2886, 2888, 2887, 2890, 1185,  1222,
                                    1936, 2308, 2574, 1459, 2009, 2156, 2666, 20592, 5221};
  size_t checked = 0;
  for (size_t i = 0; i < count; ++i) {
    const CMachineKindRow& row = rows[i];
    // Skips the rows outside the list, so a variant missing from the resources there is not
    // reported by this test.
    if (!named.count(row.m_nBase)) continue;
    for (uint32_t id : row.m_anIds) {
      // An identifier of 0 means that the kind has no text, so there is nothing to look up.
      if (id == 0) continue;
      EXPECT_TRUE(strings.count(id)) << "row " << row.m_nBase << " names string " << id;
      ++checked;
    }
  }
  // Keeps the test from passing on rows it never found. The 18 listed rows have 7 columns each,
  // 126 in all, less the single 0 in the excavator column of row 2156, which leaves 125. Adding a
  // base to the list changes this number.
  EXPECT_EQ(checked, 7u * 18u - 1u);
}

}  // namespace

namespace {

// The setting changes after registration, so the selectors must read it at each lookup. With it
// off the base comes back; with it on 1316 becomes 5639, and 3177 and 3179 share 5640.
TEST_F(MachineTypeSubstitutionTest, TheDesignTextsFollowIs3DLiteAtEachLookup) {
  struct Case {
    uint32_t base, lite;
  } cases[] = {{1316, 5639}, {1182, 5642}, {3177, 5640}, {3179, 5640}, {3178, 5641}};
  for (bool lite : {false, true}) {
    m_registry.Set(ESection::eMachineApplication, regid::MachineApplication::Is3DLite, lite);
    for (const Case& c : cases) EXPECT_EQ(GetBrandStringId(c.base), lite ? c.lite : c.base) << c.base << " " << lite;
  }
  EXPECT_EQ(GetBrandStringId(1366), 5632u) << "the radio choice without a text of its own";
  EXPECT_EQ(GetBrandStringId(1367), 1367u);
}

// Uses no fixture, so it empties the table itself before and after.
TEST(TextSubstitution, UnregisteredNumbersComeBackAndLateRegistrationsAreFound) {
  ResetSubstitutionsForTest();
  EXPECT_EQ(GetBrandStringId(1316), 1316u) << "an empty table";
  RegisterSubstitution(4000, [] { return 4001u; });
  EXPECT_EQ(GetBrandStringId(4000), 4001u);
  // 3999 is smaller than the 4000 already registered, so adding it at the end breaks the order
  // until the table is sorted again.
  RegisterSubstitution(3999, [] { return 1u; });  // after lookups began: sorted again
  EXPECT_EQ(GetBrandStringId(3999), 1u);
  EXPECT_EQ(GetBrandStringId(5000), 5000u) << "beyond the table";
  ResetSubstitutionsForTest();
}

}  // namespace
