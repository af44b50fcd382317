/*
 * Checks the list box entry in both its modes, the menu entry derived from it and the functor soft
 * key. Each list test opens an entry on the fixture's dialog, which binds and fills the list, then
 * moves the selection directly on the list box and looks at what the entry reports. Functions
 * handed to the entries record their arguments, so a test can tell an index from an identifier.
 */
#include "SharedLib/ui/entries/FreeListBoxEntry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SharedLib/ui/entries/FunctorSoftkey.h"
#include "SharedLib/ui/testing/ListBoxDialog.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/controls/Controls.h"
#include "host/resources/ResourceModule.h"

namespace {

constexpr int kList = 20;

// Counts the calls so that a test can show the entry did not proceed by itself.
class CNoProceed : public UI::CProceedObject {
 public:
  void Proceed() override { ++m_nProceeds; }
  void Abort() override {}
  int m_nProceeds = 0;
};

class FreeListBoxEntryTest : public ::testing::Test {
 protected:
  void Open(UI::CFreeListBoxEntry& entry) { m_list.Open(entry); }

  ui::testing::CToolkitScreen m_screen{3};
  // The identifiers the tests use stand for these three texts.
  ui::testing::CListBoxDialog m_list{kList, {{30001, "Metric"}, {30002, "US feet"}, {30003, "International feet"}}};
  // Refers into m_list, so it has to be declared after it.
  CWnd& m_dialog = m_list.m_window;
};

TEST_F(FreeListBoxEntryTest, IdentifierModeSelectsTheInitialValueAndAssignsTheSelection) {
  std::vector<int> assigned;
  UI::CFreeListBoxEntry entry(kList, {30001, 30002, 30003}, 30002, true, true, nullptr, {},
                              [&](int index) { assigned.push_back(index); });
  Open(entry);
  EXPECT_EQ(entry.GetListBox().GetCount(), 3);
  EXPECT_EQ(entry.GetSelectedText(), "US feet");
  EXPECT_EQ(entry.GetListBox().GetItemData(2), 30003u);
  EXPECT_FALSE(entry.HasChanged());
  entry.GetListBox().SetCurSel(2);
  EXPECT_TRUE(entry.HasChanged());
  entry.Apply();
  // The assign function gets the list index 2, not the item's data 30003.
  EXPECT_EQ(assigned, (std::vector<int>{2}));

  // With nothing selected there is no index to assign.
  entry.GetListBox().SetCurSel(-1);
  entry.Apply();
  EXPECT_EQ(assigned, (std::vector<int>{2}));
}

// Nothing is selected, so the selected data is -1, which is not 12345. The same state with
// tracking off reports no change.
TEST_F(FreeListBoxEntryTest, AnInitialValueThatMatchesNoItemOpensUnselectedAndCountsAsChanged) {
  UI::CFreeListBoxEntry tracking(kList, {30001, 30002}, 12345, true, true);
  Open(tracking);
  EXPECT_EQ(tracking.GetListBox().GetCurSel(), -1);
  EXPECT_EQ(tracking.GetSelectedText(), "");
  EXPECT_TRUE(tracking.HasChanged());
  // Both entries wrap the same control, so the first has to release it before the second can
  // subclass it.
  tracking.GetListBox().UnsubclassWindow();

  UI::CFreeListBoxEntry untracked(kList, {30001, 30002}, 12345, false, true);
  Open(untracked);
  EXPECT_FALSE(untracked.HasChanged());
}

// The initial value 30001 matches the first item, yet it must stay unselected.
TEST_F(FreeListBoxEntryTest, ANonSelectableListOnlyDisplays) {
  UI::CFreeListBoxEntry entry(kList, {30001, 30002}, 30001, false, false);
  Open(entry);
  CListBox& box = entry.GetListBox();
  EXPECT_EQ(box.GetCount(), 2);
  EXPECT_EQ(box.GetCurSel(), -1);
  EXPECT_FALSE(box.GetStyle() & WS_TABSTOP);
  EXPECT_TRUE(box.GetStyle() & LBS_NOSEL);
  // The list box is created anew to lose its selection, and the new window has to keep the
  // control's identifier.
  EXPECT_EQ(box.GetDlgCtrlID(), kList);
  entry.Show(false);
  EXPECT_FALSE(box.IsWindowVisible());
}

TEST_F(FreeListBoxEntryTest, TextModeSelectsTheCurrentTextAndComparesTexts) {
  UI::CFreeListBoxEntry entry(kList, {30001}, 30001, true, true);
  Open(entry);
  entry.FillTexts({"design A", "design B"}, "design B");
  EXPECT_EQ(entry.GetListBox().GetCount(), 2);
  EXPECT_EQ(entry.GetSelectedText(), "design B");
  // Item data is now the index of the text, no longer a resource identifier.
  EXPECT_EQ(entry.GetListBox().GetItemData(1), 1u);
  EXPECT_FALSE(entry.HasChanged());
  entry.GetListBox().SetCurSel(0);
  EXPECT_TRUE(entry.HasChanged());
}

// "Design10" begins with the wanted text and "design1" differs only in case; neither may be taken
// for "Design1". In the second fill "Design" is only a prefix, so nothing is selected and the
// entry counts as changed.
TEST_F(FreeListBoxEntryTest, FreeTextsSelectOnlyTheExactlyEqualText) {
  UI::CFreeListBoxEntry entry(kList, {}, 0, true, true);
  Open(entry);
  entry.FillTexts({"Design10", "design1", "Design1"}, "Design1");
  EXPECT_EQ(entry.GetListBox().GetCurSel(), 2);
  EXPECT_FALSE(entry.HasChanged());
  entry.FillTexts({"Design10", "design1"}, "Design");
  EXPECT_EQ(entry.GetListBox().GetCurSel(), -1);
  EXPECT_EQ(entry.GetSelectedText(), "");
  EXPECT_TRUE(entry.HasChanged());
}

TEST_F(FreeListBoxEntryTest, InitialisingAgainRefillsTheListRatherThanAppending) {
  UI::CFreeListBoxEntry entry(kList, {30001, 30002, 30003}, 30003, true, true);
  Open(entry);
  Open(entry);
  // Appending would have given 6 items.
  EXPECT_EQ(entry.GetListBox().GetCount(), 3);
  EXPECT_EQ(entry.GetListBox().GetCurSel(), 2);
  EXPECT_FALSE(entry.HasChanged());
}

// The first menu opens with 30002 selected and passes that on; the empty one passes kNoItem,
// 0xFFFF.
TEST_F(FreeListBoxEntryTest, TheProceedFunctionGetsTheSelectedDataOrNoItemForAnEmptyList) {
  std::vector<int> passed;
  CNoProceed proceed;
  auto record = [&](int data, UI::CProceedObject* object) {
    passed.push_back(data);
    EXPECT_EQ(object, &proceed);
  };
  UI::CFreeListBoxAssignSelectedOnProceed menu(kList, {30001, 30002}, record, 30002, false, true);
  Open(menu);
  menu.Proceed(&proceed);
  menu.GetListBox().UnsubclassWindow();
  UI::CFreeListBoxAssignSelectedOnProceed empty(kList, {}, record, 0, false, true);
  Open(empty);
  empty.Proceed(&proceed);
  EXPECT_EQ(passed, (std::vector<int>{30002, 0xFFFF}));
  EXPECT_EQ(proceed.m_nProceeds, 0);  // the function decides whether the dialog proceeds
}

TEST_F(FreeListBoxEntryTest, AfterFreeTextsTheProceedFunctionGetsTheItemIndex) {
  std::vector<int> passed;
  CNoProceed proceed;
  UI::CFreeListBoxAssignSelectedOnProceed menu(
      kList, {30001, 30002}, [&](int data, UI::CProceedObject*) { passed.push_back(data); }, 30001, true, true);
  Open(menu);
  menu.FillTexts({"a", "b", "c"}, "c");
  menu.Proceed(&proceed);
  // "c" is the third text, so its data is 2; the identifiers given at construction no longer
  // count.
  EXPECT_EQ(passed, (std::vector<int>{2}));
}

// Two presses and one release give two calls, so the release adds none.
TEST_F(FreeListBoxEntryTest, AFunctorSoftkeyCallsItsFunctionOncePerPress) {
  int calls = 0;
  auto key = UI::MakeFunctorSoftkey(
      "Restore\nDefaults", [&] { ++calls; }, 7);
  key->Pressed(m_dialog);
  key->Released(m_dialog);
  key->Pressed(m_dialog);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(key->GetCommandValue(), 7);
  EXPECT_EQ(key->GetBitmapId(), 0u);
  EXPECT_EQ(key->GetCaption(), "Restore\nDefaults");
}

}  // namespace
