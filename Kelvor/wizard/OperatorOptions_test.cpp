/*
 * Checks how COperatorOptions turns one flag byte per option id, plus the machine's type,
 * compaction and control box, into selected and enabled options. Most tests build a byte list with
 * Flags and Stored, pass it to ApplyStoredForm and read the answers back; Load and Edit run
 * against a test registry. In a flag byte, bit 0 is the option's own choice and bit 1 leaves that
 * choice to the machine.
 */
#include "Kelvor/wizard/OperatorOptions.h"

#include <gtest/gtest.h>

#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "settings/RegistryBlob.h"

namespace {

SOperatorOptionsMachine Machine(int type, int compaction = 0, int controlBox = 2) {
  SOperatorOptionsMachine machine;
  machine.m_nMachineType = type;
  machine.m_nIntelligentCompaction = compaction;
  machine.m_nControlBoxType = controlBox;
  return machine;
}

// Every flag byte cleared but the ones given (id, flags).
std::vector<BYTE> Flags(std::initializer_list<std::pair<int, BYTE>> set) {
  std::vector<BYTE> flags(kOperatorOptionCount, 0);
  for (auto [id, value] : set) flags[static_cast<size_t>(id)] = value;
  return flags;
}
// The header word goes first, low byte before high: 0x0300 becomes 00 03, and the flag of id n
// then lies at byte 2 + n.
std::vector<BYTE> Stored(const std::vector<BYTE>& flags, WORD header = kOperatorOptionsHeader) {
  std::vector<BYTE> stored{static_cast<BYTE>(header & 0xFF), static_cast<BYTE>(header >> 8)};
  stored.insert(stored.end(), flags.begin(), flags.end());
  return stored;
}

TEST(OperatorOptions, ManagerModeEnablesAllButTheViewOptions) {
  COperatorOptions options(Machine(24));
  // All flags start cleared, so option 30 can be enabled below only through manager mode; once
  // that is off again, its softkey state falls from 255 to 0.
  options.ApplyStoredForm(Stored(Flags({})));
  options.SetManagerMode(true);
  for (int id = 0; id < kOperatorOptionCount; ++id) {
    const bool view = (id >= 121 && id <= 125) || id == 190 || id == 192;
    // Manager mode leaves the view options to their selection and must enable the rest. The check
    // below then pins the view options to false, as their flags are 0.
    EXPECT_EQ(options.IsEnabled(id), !view || options.IsSelected(id)) << id;
    if (view) {
      EXPECT_FALSE(options.IsEnabled(id)) << id;
    }
  }
  EXPECT_EQ(options.GetSoftkeyState(30), 255u);  // the manager sees what operators do not get
  options.SetManagerMode(false);
  EXPECT_FALSE(options.IsEnabled(30));
  EXPECT_EQ(options.GetSoftkeyState(30), 0u);
}

// A cleared parent switches off the options below it: 30 is selected with flags 0 and 30 set, but
// not with 30 alone. Option 19 heads a group and needs its own bit, its parent and at least one
// member, here 170. A flag of 2 asks the machine, so option 24 is off for type 24 and on for type
// 32.
TEST(OperatorOptions, SelectionFollowsFlagsParentsGroupsAndTheMachine) {
  struct Case {
    const char* m_pszName;
    int m_nMachineType;
    std::vector<BYTE> m_flags;
    int m_nId;
    bool m_bSelected;
  } cases[] = {
      {"own bit", 24, Flags({{0, 1}, {30, 1}}), 30, true},
      {"parent off", 24, Flags({{30, 1}}), 30, false},
      {"group on, all members off", 24, Flags({{0, 1}, {19, 1}}), 19, false},
      {"group on, one member on", 24, Flags({{0, 1}, {19, 1}, {170, 1}}), 19, true},
      {"group off, members on", 24, Flags({{0, 1}, {170, 1}}), 19, false},
      {"192 on a dozer", 23, Flags({{120, 1}, {192, 1}}), 192, false},
      {"192 on an excavator", 25, Flags({{120, 1}, {192, 1}}), 192, true},
      {"machine default: split view off a grader", 24, Flags({{120, 1}, {191, 2}}), 191, false},
      {"machine default: beeper on box 2", 24, Flags({{0, 1}, {52, 2}}), 52, true},
      {"machine default: map recording off a grader", 24, Flags({{0, 1}, {24, 2}}), 24, false},
      {"machine default: map recording on a compactor", 32, Flags({{0, 1}, {24, 2}}), 24, true},
      {"id without a record", 24, Flags({}), 2, true},
      {"id past the list", 24, Flags({}), 300, true},
  };
  for (const Case& c : cases) {
    COperatorOptions options(Machine(c.m_nMachineType));
    options.ApplyStoredForm(Stored(c.m_flags));
    EXPECT_EQ(options.IsSelected(c.m_nId), c.m_bSelected) << c.m_pszName;
  }
}

// The machine defaults, and the default list: the table's byte, with bit 0 of a machine-default
// option set to what the machine gives.
TEST(OperatorOptions, MachineDefaultsAndTheDefaultList) {
  struct Case {
    const char* what;
    SOperatorOptionsMachine machine;
    int id;
    bool selected;
  } cases[] = {
      {"lightbar scales, grader", Machine(24), 16, true},
      {"lightbar scales, compactor with compaction 1", Machine(32, 1), 16, false},
      {"guidance method choice, compactor with compaction 1", Machine(32, 1), 131, false},
      {"H. offset key, compactor with compaction 1", Machine(32, 1), 95, false},
      {"GPS key, compactor with compaction 1", Machine(32, 1), 139, false},
      {"lightbar scales, compactor with compaction 2", Machine(32, 2), 16, true},
      {"map recording, asphalt compactor", Machine(39), 24, true},
      {"KZQ and coverage, compactor", Machine(32), 153, true},
      {"KZQ and coverage, dozer", Machine(23), 153, false},
      {"beeper, control box 1", Machine(24, 0, 1), 52, false},
      {"split views, backhoe loader", Machine(37), 192, true},
  };
  for (const Case& c : cases) {
    COperatorOptions options(c.machine);
    // With the defaults in force the result depends on the machine alone: on type 32, compaction 1
    // turns option 16 off and compaction 2 leaves it on.
    options.ApplyStoredForm({});  // nothing stored: the defaults
    EXPECT_EQ(options.IsSelected(c.id), c.selected) << c.what;
  }
  // The list holds flag bytes, not answers: 3 is machine default (2) plus on (1), and 2 is machine
  // default with the machine saying no.
  COperatorOptions grader(Machine(24));
  std::vector<BYTE> list;
  grader.SetDefaults(&list);
  ASSERT_EQ(list.size(), static_cast<size_t>(kOperatorOptionCount));
  EXPECT_EQ(list[0], 1);
  EXPECT_EQ(list[10], 0);
  EXPECT_EQ(list[16], 3);  // machine default, on for a grader
  EXPECT_EQ(list[24], 2);  // machine default, off for a grader
  EXPECT_EQ(list[2], 0);   // no record
}

// Bytes beyond the option count are dropped, and ids beyond a short list keep the value they had.
// A wrong header changes nothing and returns false, whereas a list without a single flag byte
// restores the defaults and returns true, so that the caller knows to save them.
TEST(OperatorOptions, StoredListsOfEveryLength) {
  const std::vector<BYTE> cleared = Flags({{0, 1}});
  std::vector<BYTE> longer = Stored(cleared);
  longer.insert(longer.end(), {1, 1, 1});
  std::vector<BYTE> shorter = Stored(cleared);
  shorter.resize(2 + 10);  // ids 0 to 9 only
  struct Case {
    const char* m_pszName;
    std::vector<BYTE> m_stored;
    bool m_bDefaults;  // the defaults were restored (to be saved)
    bool m_b30, m_b228;
  } cases[] = {
      {"229 bytes", Stored(cleared), false, false, false},
      {"longer: the first 229 bytes", longer, false, false, false},
      {"shorter: later ids keep their values", shorter, false, true, true},
      {"wrong header: nothing loaded", Stored(cleared, 0x0300), false, true, true},
      {"empty: the defaults", {}, true, true, false},
      {"header only: the defaults", {0x00, 0x02}, true, true, false},
  };
  for (const Case& c : cases) {
    COperatorOptions options(Machine(24));
    // Options 0, 30 and 228 start on, so the outcomes can be told apart: a loaded list turns 30
    // off, an untouched one leaves both on, and the defaults keep 30 but turn 228 off.
    options.ApplyStoredForm(Stored(Flags({{0, 1}, {30, 1}, {228, 1}})));
    EXPECT_EQ(options.ApplyStoredForm(c.m_stored), c.m_bDefaults) << c.m_pszName;
    EXPECT_EQ(options.IsSelected(30), c.m_b30) << c.m_pszName;
    EXPECT_EQ(options.IsSelected(228), c.m_b228) << c.m_pszName;
    // Only a complete list under the right header must come back byte for byte, so the longer,
    // shorter and wrongly headed ones are passed over.
    if (c.m_stored.size() == 2 + kOperatorOptionCount && c.m_stored[1] == 0x02) {
      EXPECT_EQ(options.ToStoredForm(), c.m_stored) << c.m_pszName;
    }
  }
}

TEST(OperatorOptions, LoadSavesTheDefaultsWhenNothingIsStoredAndEditReportsTheChanges) {
  CMachineTestRegistry registry(24);
  COperatorOptions options(Machine(24));
  options.Load();
  EXPECT_TRUE(registry.Log().Contains("Setting Operator Options to default values as given options are empty"));
  CKelvorRegKey* key = GetSectionKey(ESection::eCommonApplication);
  const CRegistryBlob blob = key->GetBlob(regid::CommonApplication::OptionsConfigurationValues);
  ASSERT_EQ(blob.GetSize(), 2 + kOperatorOptionCount);
  EXPECT_EQ(blob.GetData()[1], 0x02);

  EXPECT_TRUE(options.Edit([](std::vector<BYTE>*) { return true; })->empty());
  // Returning false discards the edited list. The next edit clears 30 again and still reports it
  // as changed, which it could not do had this one been kept.
  EXPECT_TRUE(options
                  .Edit([](std::vector<BYTE>* flags) {
                    (*flags)[30] = 0;
                    return false;  // cancelled
                  })
                  ->empty());
  const auto changed = options.Edit([](std::vector<BYTE>* flags) {
    (*flags)[30] = 0;
    (*flags)[54] = 0;
    return true;
  });
  EXPECT_EQ(*changed, (std::vector<int>{30, 54}));
  EXPECT_FALSE(options.IsSelected(30));
}

// No list is applied here, so the constructor alone settles texts and parents from the machine:
// option 191 has text 77 on type 25 and none (0) on type 24.
TEST(OperatorOptions, StartUpTextsAndParents) {
  COperatorOptions excavator(Machine(25, 0, 1));
  EXPECT_EQ(excavator.FindRecord(191)->m_nTextId, 77);
  EXPECT_EQ(excavator.FindRecord(192)->m_nTextId, 76);
  EXPECT_EQ(excavator.FindRecord(207)->m_nTextId, 0);  // control box type 1
  EXPECT_EQ(excavator.FindRecord(132)->m_nTextId, 0);
  COperatorOptions grader(Machine(24));
  EXPECT_EQ(grader.FindRecord(191)->m_nTextId, 0);
  EXPECT_EQ(grader.FindRecord(207)->m_nTextId, 2133);
  EXPECT_EQ(grader.FindRecord(162)->m_pParent, grader.FindRecord(0));
  EXPECT_EQ(grader.FindRecord(115)->m_pParent, grader.FindRecord(162));
  EXPECT_EQ(grader.FindRecord(67)->m_pParent, nullptr);
  EXPECT_EQ(grader.FindRecord(7)->m_pParent, grader.FindRecord(131));
}

}  // namespace
