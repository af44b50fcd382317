// The sensor combination keys and their stored form, and stepping through a list with
// switched-off entries, on a machine given by its offered combinations.

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <tuple>
#include <vector>

#include "Kelvor/runscreen/SensorComboList.h"

namespace {

using Triple = std::tuple<int, int, int>;

std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
  std::vector<uint8_t> bytes;
  for (uint32_t w : words)
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(w >> (8 * i)));
  return bytes;
}

class SensorComboWordsTest : public ::testing::Test {
 protected:
  void SetUp() override { CSensorComboList::SwitchedOff().clear(); }
  void TearDown() override { CSensorComboList::SwitchedOff().clear(); }
  // A 2D machine offering exactly these combinations; current is the given one.
  static SSensorComboMachine Machine(std::set<Triple> offered, Triple current) {
    SSensorComboMachine machine;
    machine.m_b2DSystem = true;
    std::tie(machine.m_nMethod, machine.m_nLeft, machine.m_nRight) = current;
    machine.m_offered = [offered](int m, int l, int r) { return offered.count({m, l, r}) > 0; };
    machine.m_name = [](int method) { return 1000u + static_cast<unsigned>(method); };
    return machine;
  }
  static std::vector<Triple> Listed(const CSensorComboList& list) {
    std::vector<Triple> listed;
    for (const auto& e : list.GetEntries()) listed.emplace_back(e.m_nMethod, e.m_nLeft, e.m_nRight);
    return listed;
  }
};

TEST_F(SensorComboWordsTest, KeysAndTheirValidity) {
  EXPECT_EQ(CSensorComboList::MakeKey(9, 3, 3), 0x090303u);
  EXPECT_EQ(CSensorComboList::MakeKey(19, 1, 4), 0x130401u);
  const struct {
    uint32_t key;
    bool valid;
  } cases[] = {{0x130404, true},  {0x140000, false}, {0x000005, false}, {0x000500, false},
               {0x090003, false}, {0x090300, false}, {0x090101, true},  {0x0A0003, true}};
  for (const auto& c : cases) EXPECT_EQ(CSensorComboList::IsValidKey(c.key), c.valid) << std::hex << c.key;
}

TEST_F(SensorComboWordsTest, TheStoredValue) {
  EXPECT_EQ(CSensorComboList::DecodeValue(Words({0xAA02FEED, 0x00090303})),
            (std::map<uint32_t, bool>{{0x090303, true}}));
  // Invalid keys inside a good value are skipped; a bad value is dropped whole.
  EXPECT_EQ(CSensorComboList::DecodeValue(Words({0xAA02FEED, 0x00090003, 0x00010102})),
            (std::map<uint32_t, bool>{{0x010102, true}}));
  EXPECT_TRUE(CSensorComboList::DecodeValue(Words({0xAA02FEED})).empty());
  EXPECT_TRUE(CSensorComboList::DecodeValue(Words({0xAA02FEEE, 0x00010102})).empty());
  std::vector<uint8_t> odd = Words({0xAA02FEED, 0x00010102});
  odd.push_back(0);
  EXPECT_TRUE(CSensorComboList::DecodeValue(odd).empty());
  // Only switched-off keys are written, ascending, after the magic.
  EXPECT_EQ(CSensorComboList::EncodeValue({{0x090303, true}, {0x010102, true}, {0x020000, false}}),
            Words({0xAA02FEED, 0x010102, 0x090303}));
  EXPECT_EQ(CSensorComboList::EncodeValue({}), Words({0xAA02FEED}));
}

TEST_F(SensorComboWordsTest, StepsSkipSwitchedOffEntriesAndWrapOnce) {
  const Triple a{7, 1, 3}, b{7, 3, 1}, c{8, 3, 3};
  CSensorComboList list([&] { return Machine({a, b, c}, a); });
  list.Load(true, Words({0xAA02FEED, CSensorComboList::MakeKey(7, 3, 1)}));
  ASSERT_EQ(Listed(list), (std::vector<Triple>{a, b, c}));
  EXPECT_FALSE(list.GetEntries()[1].m_bAllowed);
  int m = 0, l = 0, r = 0;
  ASSERT_TRUE(list.GetNext(7, 1, 3, &m, &l, &r));
  EXPECT_EQ(Triple(m, l, r), c);
  ASSERT_TRUE(list.GetNext(8, 3, 3, &m, &l, &r));
  EXPECT_EQ(Triple(m, l, r), a);
  // Not in the list.
  EXPECT_FALSE(list.GetNext(5, 0, 0, &m, &l, &r));
  // GetFirst steps on from the last entry.
  ASSERT_TRUE(list.GetFirst(&m, &l, &r));
  EXPECT_EQ(Triple(m, l, r), a);
  // Not enabled: every entry counts, the last steps to the first.
  CSensorComboList open([&] { return Machine({a, b, c}, a); });
  open.Load(false, Words({0xAA02FEED, CSensorComboList::MakeKey(7, 3, 1)}));
  EXPECT_TRUE(open.IsAllowed(7, 3, 1));
  ASSERT_TRUE(open.GetNext(7, 1, 3, &m, &l, &r));
  EXPECT_EQ(Triple(m, l, r), b);
  ASSERT_TRUE(open.GetNext(8, 3, 3, &m, &l, &r));
  EXPECT_EQ(Triple(m, l, r), a);
}

TEST_F(SensorComboWordsTest, OnlyEntryAndLoneAllowedEntry) {
  const Triple a{7, 1, 3};
  CSensorComboList list([&] { return Machine({a}, a); });
  list.Load(true, {});
  int m = 0, l = 0, r = 0;
  EXPECT_FALSE(list.GetNext(7, 1, 3, &m, &l, &r));
  // GetNext fails on one entry; GetFirst then gives the last entry itself.
  ASSERT_TRUE(list.GetFirst(&m, &l, &r));
  EXPECT_EQ(Triple(m, l, r), a);
  list.SetAllowed(7, 1, 3, false);
  list.Rebuild();
  EXPECT_FALSE(list.GetFirst(&m, &l, &r));
}

TEST_F(SensorComboWordsTest, BuildOrderAndTheCurrentCombination) {
  // Offered in another order than built: method, then left, then right ascending.
  const Triple current{12, 4, 4};
  CSensorComboList list([&] { return Machine({{8, 3, 3}, {7, 3, 1}, {7, 1, 3}}, current); });
  list.Load(true, {});
  EXPECT_EQ(Listed(list), (std::vector<Triple>{{7, 1, 3}, {7, 3, 1}, {8, 3, 3}, current}));
  EXPECT_EQ(list.GetEntries().back().m_nName, 1012u);
  // Method 9 with a missing side is never switched off.
  list.SetAllowed(9, 0, 3, false);
  EXPECT_TRUE(CSensorComboList::SwitchedOff().empty());
  // Not a 2D system, or an excavator: no list.
  for (const bool excavator : {false, true}) {
    CSensorComboList none([&] {
      SSensorComboMachine machine = Machine({{7, 1, 3}}, {7, 1, 3});
      machine.m_b2DSystem = excavator;
      machine.m_bExcavator = excavator;
      return machine;
    });
    none.Load(true, {});
    EXPECT_TRUE(none.GetEntries().empty());
    int m = 0, l = 0, r = 0;
    EXPECT_FALSE(none.GetFirst(&m, &l, &r));
  }
}

}  // namespace
