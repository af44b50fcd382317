// The text items dialog from the operator's side: a stored selection with an empty line between
// filled ones, the titles and hints of the views, the texts that follow the machine, and the view
// edited first.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kelvor/dialogs/preferences/TextItemsDialog.h"
#include "Kelvor/dialogs/preferences/testing/PreferencesTest.h"
#include "settings/schema/InfoScreenKeys.h"

namespace preferences {
namespace {

using namespace testing;

CTextItemsDialog* Front() { return CModalScript::FrontPage<CTextItemsDialog>(); }

void Highlight(int number) {
  CTreeCtrl& tree = Front()->GetItems().GetTree();
  for (HTREEITEM item = tree.GetRootItem(); item; item = tree.GetNextSiblingItem(item))
    if (static_cast<int>(tree.GetItemData(item)) == number) {
      tree.SelectItem(item);
      return;
    }
  ADD_FAILURE() << "no tree item for " << number;
}

class TextItemsWordsTest : public CPreferencesTest {
 protected:
  void SetUp() override {
    CSectionBuildContext::Facts facts;
    facts.m_readMastMountingLocation = [] { return BYTE{1}; };
    CSectionBuildContext context(facts, nullptr);
    DeclareInfoScreenKeys(context);
  }
  void Store(int view, std::vector<int> items) {
    for (int line = 0; line < GetTextViewLineCount(view); ++line)
      GetInfoScreenLineKey(view, line).SetValue(line < static_cast<int>(items.size()) ? items[line] : 0, nullptr);
  }
  std::vector<int> Stored(int view) {
    std::vector<int> items;
    for (int line = 0; line < GetTextViewLineCount(view); ++line)
      items.push_back(GetInfoScreenLineKey(view, line).GetValue());
    return items;
  }
};

// Adding an item to a stored selection with a gap must not overwrite a filled line.
TEST_F(TextItemsWordsTest, AddingToAStoredSelectionWithAGapKeepsEveryFilledLine) {
  Store(1, {1, 0, 2, 3, 0});
  STextItemsFacts facts;
  facts.m_abOffered = {false, true, false, false, false, false, false};
  Run([&] { return ShowTextItemsDialog(facts); }, {Up("open", [] {
        EXPECT_EQ(Front()->GetItems().GetEditedView(), 1);
        Highlight(10);
        Front()->SoftkeyReleased(0);
        const std::vector<int>& list = Front()->GetItems().GetSelection(1);
        ASSERT_EQ(list.size(), 5u);
        for (int item : {1, 2, 3, 10}) EXPECT_NE(std::find(list.begin(), list.end(), item), list.end()) << item;
        CModalScript::Key(VK_RETURN);
      })});
  std::vector<int> stored = Stored(1);
  for (int item : {1, 2, 3, 10}) EXPECT_NE(std::find(stored.begin(), stored.end(), item), stored.end()) << item;
}

TEST_F(TextItemsWordsTest, EachViewShowsItsTitleAndHint) {
  STextItemsFacts facts;
  facts.m_abOffered = {true, true, false, false, false, true, true};
  facts.m_bPositioningMast = true;
  Run([&] { return ShowTextItemsDialog(facts); }, {Up("open", [] {
        const struct {
          int view;
          const char* title;
          const char* hint;
        } cases[] = {
            {0, "Plan View Items",
             "Select 1 - 3 items for display across the bottom of the plan view, or 4 - 5 items for display down "
             "the side."},
            {1, "Cross-section Items",
             "Select 1 - 3 items for display across the bottom of the cross-section, or 4 - 5 items for display "
             "down the side."},
            {5, "Text View 1 Items", "Select up to 10 items for display on full screen text view."},
            {6, "Text View 2 Items", "Select up to 10 items for display on full screen text view."},
        };
        for (const auto& c : cases) {
          Front()->GetItems().SelectView(c.view);
          EXPECT_EQ(Text(CTextItemsTickList::kTitle), c.title) << c.view;
          EXPECT_EQ(Text(CTextItemsTickList::kHint), c.hint) << c.view;
        }
        // Soft key 1 ticks, the offered views follow in ascending index.
        EXPECT_EQ(CModalScript::SoftkeyCaption(1), "Plan\nView");
        EXPECT_EQ(CModalScript::SoftkeyCaption(2), "Cross-\nsection");
        EXPECT_EQ(CModalScript::SoftkeyCaption(3), "Text View\n1");
        EXPECT_EQ(CModalScript::SoftkeyCaption(4), "Text View\n2");
        CModalScript::Key(VK_ESCAPE);
      })});
}

TEST_F(TextItemsWordsTest, WithNoViewOfferedAMastMachineEditsThePlanView) {
  STextItemsFacts facts;
  facts.m_bPositioningMast = true;
  Run([&] { return ShowTextItemsDialog(facts); }, {Up("open", [] {
        EXPECT_EQ(Front()->GetItems().GetEditedView(), 0);
        CModalScript::Key(VK_ESCAPE);
      })});
}

TEST(TextItemsWords, TextsThatFollowTheMachine) {
  STextItemsFacts facts;
  EXPECT_EQ(GetTextItemText(7, facts), "Mainfall");
  EXPECT_EQ(GetTextItemText(8, facts), "Blade Slope");
  EXPECT_EQ(GetTextItemText(18, facts), "Cut/Fill Center");
  EXPECT_EQ(GetTextItemText(42, facts), "Moisture");
  EXPECT_EQ(GetTextItemText(70, facts), "Sonic Dist. Right (2D)");
  EXPECT_EQ(GetTextItemText(69, facts), "Target XSlope Right");
  EXPECT_EQ(GetTextItemText(0, facts), "?");
  facts.m_bExcavator = true;
  facts.m_bCrossSlopeMode = true;  // an excavator never shows "Cross Slope"
  EXPECT_EQ(GetTextItemText(7, facts), "Pitch");
  EXPECT_EQ(GetTextItemText(8, facts), "Blade Slope");
  facts.m_bPositioningMast = true;
  facts.m_bMastAtLocation4 = true;
  EXPECT_EQ(GetTextItemText(18, facts), "Cut/Fill");
}

}  // namespace
}  // namespace preferences
