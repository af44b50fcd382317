/*
 * Tests a list box entry that shows a stored integer as one of three captioned items and writes
 * the operator's choice back. The store is a plain map behind a policy whose Read and Write both
 * tolerate a null store and an unknown name, and it logs accepted writes so that a needless one
 * shows up. Each test opens an entry on the fixture's dialog, moves the selection in code, then
 * calls Apply and, where callbacks matter, NotifyIfChanged. The checks cover the selection, the
 * write log and the change counter.
 */
#include "SharedLib/ui/entries/ListBoxEntry.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "SharedLib/ui/testing/ListBoxDialog.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"

namespace {

constexpr int kList = 20;

// A settings store of named integers, with every write it takes.
struct SStore {
  std::map<std::string, int> m_values;
  std::vector<int> m_writes;
};
struct SPolicy {
  static bool Read(SStore* store, const std::string& name, int* value) {
    // With a null store the empty iterator is only a placeholder: the test below returns before
    // comparing it.
    const auto found = store ? store->m_values.find(name) : std::map<std::string, int>::iterator{};
    if (!store || found == store->m_values.end()) return false;
    *value = found->second;
    return true;
  }
  static void Write(SStore* store, const std::string& name, int value) {
    // The name must exist already, since operator[] below would otherwise create the setting.
    if (!store || !store->m_values.count(name)) return;
    store->m_values[name] = value;
    store->m_writes.push_back(value);
  }
};
using CEntry = UI::CListBoxEntry<SStore, std::string, SPolicy>;

class CCountChanges : public UI::CSomethingChanged {
 public:
  void Changed() override { ++m_nChanges; }
  int m_nChanges = 0;
};

class ListBoxEntryTest : public ::testing::Test {
 protected:
  std::unique_ptr<CEntry> Open(SStore* store, const std::string& name) {
    // Pairs of caption id and stored value. Values and positions differ on purpose of the checks:
    // value 1 is at position 2 and value 2 at position 1, so confusing the two fails.
    auto entry = std::make_unique<CEntry>(kList, std::vector<std::pair<UINT, int>>{{30001, 0}, {30002, 2}, {30003, 1}},
                                          store, name, m_changes);
    m_list.Open(*entry);
    return entry;
  }
  static std::string Selected(CEntry& entry) {
    const int selected = entry.GetListBox().GetCurSel();
    if (selected < 0) return "";
    CString text;
    entry.GetListBox().GetText(selected, text);
    return std::string(text);
  }

  ui::testing::CToolkitScreen m_screen{3};
  ui::testing::CListBoxDialog m_list{kList, {{30001, "Left"}, {30002, "Center"}, {30003, "Right"}}};
  std::shared_ptr<CCountChanges> m_changes = std::make_shared<CCountChanges>();
};

// The items in their order, the stored value's item selected; a change is written and announced,
// choosing the stored value again is neither.
TEST_F(ListBoxEntryTest, SelectsTheStoredValueAndWritesOnlyAChangedOne) {
  SStore store{{{"BladeFocus", 1}}, {}};
  auto entry = Open(&store, "BladeFocus");
  ASSERT_EQ(entry->GetListBox().GetCount(), 3);
  CString text;
  entry->GetListBox().GetText(1, text);
  EXPECT_EQ(std::string(text), "Center");
  EXPECT_EQ(Selected(*entry), "Right");
  EXPECT_FALSE(entry->HasChanged());
  entry->Apply();
  entry->NotifyIfChanged();
  EXPECT_TRUE(store.m_writes.empty());
  EXPECT_EQ(m_changes->m_nChanges, 0);

  entry->GetListBox().SetCurSel(1);
  EXPECT_TRUE(entry->HasChanged());
  entry->Apply();
  entry->NotifyIfChanged();
  // Position 1 was chosen, yet 2 is written: the item's value, not its position.
  EXPECT_EQ(store.m_writes, std::vector<int>{2});
  EXPECT_EQ(m_changes->m_nChanges, 1);

  // Nothing selected: no change, nothing written.
  entry->GetListBox().SetCurSel(-1);
  EXPECT_FALSE(entry->HasChanged());
  entry->Apply();
  EXPECT_EQ(store.m_writes, std::vector<int>{2});
}

// A value no item stands for opens with nothing selected; a setting that does not exist (or no
// store at all) reads as 0 and is never written.
TEST_F(ListBoxEntryTest, AnUnknownValueSelectsNothingAndAMissingSettingReadsZeroAndIsNotWritten) {
  SStore store{{{"BladeFocus", 7}}, {}};
  auto unknown = Open(&store, "BladeFocus");
  EXPECT_EQ(unknown->GetListBox().GetCurSel(), -1);
  EXPECT_FALSE(unknown->HasChanged());
  // Lets go of the list box before further entries open on the same fixture dialog, as this entry
  // lives on to the end of the test.
  unknown->GetListBox().UnsubclassWindow();

  for (SStore* where : {&store, static_cast<SStore*>(nullptr)}) {
    auto missing = Open(where, "NoSuchFocus");
    // Read returns false and leaves its output alone, so the 0 comes from the entry; 0 is also the
    // value of "Left".
    EXPECT_EQ(missing->GetValueRead(), 0);
    EXPECT_EQ(Selected(*missing), "Left");
    // Position 2 stands for value 1, which differs from the 0 read, so this is a real change that
    // still must not reach the store.
    missing->GetListBox().SetCurSel(2);
    missing->Apply();
    missing->GetListBox().UnsubclassWindow();
  }
  EXPECT_TRUE(store.m_writes.empty());
  EXPECT_EQ(store.m_values.count("NoSuchFocus"), 0u);
}

}  // namespace
