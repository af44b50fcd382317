// The text items dialog headless: ticking into a full view, unticking, items the configuration
// cannot show, the texts' suffixes, and the one change set and announcement of OK.

#include "Kelvor/dialogs/preferences/TextItemsDialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "Kelvor/dialogs/preferences/testing/PreferencesTest.h"
#include "settings/schema/InfoScreenKeys.h"

namespace preferences {
namespace {

using namespace testing;
using CDialog = CTextItemsDialog;

CDialog* Front() { return CModalScript::FrontPage<CDialog>(); }

// Highlights the tree item of an item number.
void Highlight(int number) {
  // The tree is flat, so walking the siblings from the root item reaches every entry. The item
  // number is kept as the tree item's data.
  CTreeCtrl& tree = Front()->GetItems().GetTree();
  for (HTREEITEM item = tree.GetRootItem(); item; item = tree.GetNextSiblingItem(item))
    if (static_cast<int>(tree.GetItemData(item)) == number) {
      tree.SelectItem(item);
      return;
    }
  // This records a failure but does not stop the step, so a key pressed afterwards acts on
  // whatever was highlighted before.
  ADD_FAILURE() << "no tree item for " << number;
}
// Returns the image index shown beside an item: 0 for unticked, 2 for ticked. An item missing from
// the tree gives -1, so it cannot pass for an unticked one.
int Image(int number) {
  CTreeCtrl& tree = Front()->GetItems().GetTree();
  for (HTREEITEM item = tree.GetRootItem(); item; item = tree.GetNextSiblingItem(item))
    if (static_cast<int>(tree.GetItemData(item)) == number) {
      int image = 0, selected = 0;
      tree.GetItemImage(item, image, selected);
      return image;
    }
  return -1;
}
// Reads the rows from the list box window instead of the selection vector, so it checks what
// Refresh really displayed. LB_GETTEXT takes no buffer size; the array has to be longer than any
// row.
std::vector<std::string> ListRows() {
  std::vector<std::string> rows;
  HWND list = ::GetDlgItem(Front()->m_hWnd, CTextItemsTickList::kList);
  const int count = static_cast<int>(::SendMessage(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    char text[128] = {};
    ::SendMessage(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
    rows.push_back(text);
  }
  return rows;
}
std::vector<std::string> TreeTexts() {
  std::vector<std::string> texts;
  CTreeCtrl& tree = Front()->GetItems().GetTree();
  for (HTREEITEM item = tree.GetRootItem(); item; item = tree.GetNextSiblingItem(item))
    texts.push_back(static_cast<const char*>(tree.GetItemText(item)));
  return texts;
}

class TextItemsDialogTest : public CPreferencesTest {
 protected:
  // The line keys are declared before each test because Store, Stored and the dialog all reach
  // them through GetInfoScreenLineKey.
  void SetUp() override {
    CSectionBuildContext::Facts facts;
    facts.m_readMastMountingLocation = [] { return BYTE{1}; };
    CSectionBuildContext context(facts, nullptr);
    DeclareInfoScreenKeys(context);
  }
  // Offers views 0, 1, 5 and 6, which take soft key indexes 1 to 4 after the tick key. View 3 is
  // not offered but is still loaded and written, which the dropped-item test uses.
  static STextItemsFacts ThreeD() {
    STextItemsFacts facts;
    facts.m_abOffered = {true, true, false, false, false, true, true};
    facts.m_bPositioningMast = true;
    return facts;
  }
  // Writes every line of the view, with 0 after the given items, so nothing remains from an
  // earlier value. Items beyond the view's line count are ignored.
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
  INT_PTR RunDialog(const STextItemsFacts& facts, std::vector<CScriptStep> steps) {
    return Run([&] { return ShowTextItemsDialog(facts); }, std::move(steps));
  }
};

// View 0 starts full with five items and view 1 with three, so one run covers both the refused
// tick and the closing up.
TEST_F(TextItemsDialogTest, TickingAndUntickingKeepTheLinesClosedUpAndAFullViewTakesNoMore) {
  Store(0, {1, 2, 3, 4, 5});
  Store(1, {10, 12, 13});
  RunDialog(ThreeD(), {Up("open", [] {
              CTextItemsTickList& items = Front()->GetItems();
              EXPECT_EQ(items.GetEditedView(), 0);
              EXPECT_EQ(ListRows(), (std::vector<std::string>{"Northing (3D)", "Easting (3D)", "Elevation (3D)",
                                                              "Station (3D)", "MA Offset (3D)"}));
              // Full: a further item changes nothing, not even the changed flag.
              Highlight(10);
              // Index 0 is the tick key. View 0 has no empty line left, so Toggle returns before
              // it changes anything.
              Front()->SoftkeyReleased(0);
              EXPECT_EQ(Image(10), 0);
              EXPECT_FALSE(items.HasChanged());
              EXPECT_EQ(items.GetSelection(0), (std::vector<int>{1, 2, 3, 4, 5}));
              // The cross-section view: unticking the first of three moves the others up.
              Front()->SoftkeyReleased(2);
              // Index 2 is the second offered view, view 1. Its stored items include 10, so the
              // tree now shows 10 ticked although it was unticked a moment ago in view 0.
              EXPECT_EQ(items.GetEditedView(), 1);
              EXPECT_EQ(Image(10), 2);
              Highlight(10);
              Front()->SoftkeyReleased(0);
              // Taking 10 out of {10, 12, 13, 0, 0} moves 12 and 13 up and adds a zero at the end.
              EXPECT_EQ(items.GetSelection(1), (std::vector<int>{12, 13, 0, 0, 0}));
              EXPECT_EQ(Image(10), 0);
              // Items 12 and 13 carry no dimension tag, so their rows have no suffix, unlike those
              // of view 0.
              EXPECT_EQ(ListRows(), (std::vector<std::string>{"Cut/Fill Left", "Cut/Fill Right"}));
              Highlight(16);
              Front()->SoftkeyReleased(0);
              // Item 16 lands in the first empty line, after 13: new items go to the end of the
              // filled lines, not to their numeric place.
              EXPECT_EQ(items.GetSelection(1), (std::vector<int>{12, 13, 16, 0, 0}));
              EXPECT_EQ(Text(CTextItemsTickList::kTitle), "Cross-section Items");
              CModalScript::Key(VK_RETURN);
            })});
  EXPECT_EQ(Stored(1), (std::vector<int>{12, 13, 16, 0, 0}));
  EXPECT_EQ(Stored(0), (std::vector<int>{1, 2, 3, 4, 5}));
  // One OK gives one announcement, although the lines of six views are written.
  EXPECT_EQ(Changes(), (std::vector<std::pair<int, unsigned int>>{{14, 0}}));
}

TEST_F(TextItemsDialogTest, AnItemTheConfigurationCannotShowIsDroppedFromEveryViewOnOk) {
  // Item 20, "Laser Strike", is put into three kinds of view: 5 is offered, 3 is not offered but
  // is written, and 4 is neither loaded nor written.
  Store(5, {1, 20, 2, 3});
  Store(3, {20, 12});
  Store(4, {20, 1});
  STextItemsFacts facts = ThreeD();
  facts.m_available = [](int item) { return item != 20; };
  RunDialog(facts, {Up("open", [] {
              Front()->GetItems().SelectView(5);
              EXPECT_EQ(Image(1), 2);
              // Dropping 20 closes the gap between 1 and 2, and the rest of the ten lines is
              // padded with zeros.
              EXPECT_EQ(Front()->GetItems().GetSelection(5), (std::vector<int>{1, 2, 3, 0, 0, 0, 0, 0, 0, 0}));
              for (const std::string& text : TreeTexts()) EXPECT_NE(text, "Laser Strike");
              CModalScript::Key(VK_RETURN);
            })});
  // Nothing was ticked in this run, so the new values come from the closing up at load, which OK
  // writes back.
  EXPECT_EQ(Stored(5), (std::vector<int>{1, 2, 3, 0, 0, 0, 0, 0, 0, 0}));
  // This view has no soft key in the run, yet 20 is gone and 12 has moved to the first line.
  EXPECT_EQ(Stored(3), (std::vector<int>{12, 0, 0, 0, 0}));
  // The level view is never written.
  EXPECT_EQ(Stored(4), (std::vector<int>{20, 1, 0, 0, 0}));
}

TEST_F(TextItemsDialogTest, EscWritesNothing) {
  Store(0, {1});
  RunDialog(ThreeD(), {Up("open",
                          [] {
                            // Item 2 is not in the stored view, so the key ticks it and sets the
                            // changed flag. Esc is then followed by a box, which the second step
                            // answers with Enter; the tests that press Esc without a change script
                            // no such box.
                            Highlight(2);
                            Front()->SoftkeyReleased(0);
                            CModalScript::Key(VK_ESCAPE);
                          }),
                       BoxTitled(" ", [] { CModalScript::Key(VK_RETURN); })});
  EXPECT_EQ(Stored(0), (std::vector<int>{1, 0, 0, 0, 0}));
  EXPECT_TRUE(Changes().empty());
}

TEST_F(TextItemsDialogTest, TextsAreSortedAndCarryTheirSuffixExceptOnControlBoxType2) {
  STextItemsFacts facts = ThreeD();
  // The four items are chosen so that text order differs from number order: the tree must show 12,
  // 2, 1, 36.
  facts.m_available = [](int item) { return item == 1 || item == 36 || item == 12 || item == 2; };
  RunDialog(facts, {Up("open", [] {
              EXPECT_EQ(TreeTexts(), (std::vector<std::string>{"Cut/Fill Left", "Easting (3D)", "Northing (3D)",
                                                               "Sonic Dist. Left (2D)"}));
              CModalScript::Key(VK_ESCAPE);
            })});
  facts.m_bNoDimensionSuffix = true;
  EXPECT_EQ(GetTextItemText(1, facts), "Northing");
  EXPECT_EQ(GetTextItemText(36, facts), "Sonic Dist. Left");
  // "?" is reached in two ways: 28 is a placeholder row inside the table, while 71 lies past its
  // end and is caught by the range check.
  EXPECT_EQ(GetTextItemText(28, facts), "?");
  EXPECT_EQ(GetTextItemText(71, facts), "?");
}

TEST_F(TextItemsDialogTest, TextsThatFollowTheSetUpComeFromTheBrandLookupOfTheirBaseStrings) {
  STextItemsFacts facts = ThreeD();
  // Without suffixes the expected texts can be compared bare; otherwise item 14 would read "Target
  // Elevation (3D)".
  facts.m_bNoDimensionSuffix = true;
  // A set-up that words a few of the texts its own way; the rest it has no text for.
  const std::map<UINT, std::string> brand = {
      {1569, "Drum Slope"}, {1316, "Target Elevation"}, {3178, "Target XSlope"}, {3177, "Target Grade"}, {3345, "CMV"}};
  // Records each string number the lookup is asked for, so the test can also show when it is not
  // asked.
  std::vector<UINT> asked;
  facts.m_brandText = [&](UINT id) {
    asked.push_back(id);
    const auto found = brand.find(id);
    // The empty string is the answer for "no text of its own". Number 1557 takes this path, so
    // item 33 keeps "Blade Rotation".
    return found == brand.end() ? std::string() : found->second;
  };
  const struct {
    int item;
    bool crossSlope;
    const char* text;
  } cases[] = {
      {8, false, "Drum Slope"},
      {8, true, "Cross Slope"},
      {14, false, "Target Elevation"},
      {33, false, "Blade Rotation"},
      {34, false, "Target XSlope"},
      {35, false, "Target Grade"},
      {38, false, "CMV"},
      {1, false, "Northing"},
  };
  for (const auto& c : cases) {
    facts.m_bCrossSlopeMode = c.crossSlope;
    EXPECT_EQ(GetTextItemText(c.item, facts), c.text) << c.item;
  }
  // The cross-slope wording and the items without a set-up text ask for none.
  EXPECT_EQ(asked, (std::vector<UINT>{1569, 1316, 1557, 3178, 3177, 3345}));
  // Assigning null empties the function, and the base wording must come back without a call.
  facts.m_brandText = nullptr;
  EXPECT_EQ(GetTextItemText(14, facts), "Design Elevation");
}

TEST_F(TextItemsDialogTest, WithNoViewOfferedTheFirstViewOfTheMachineIsEdited) {
  STextItemsFacts facts;
  RunDialog(facts, {Up("open", [] {
              // With no offered view and no positioning mast, the fallback is view 1.
              EXPECT_EQ(Front()->GetItems().GetEditedView(), 1);
              // The tick key holds index 0; as no view key follows it, index 1 is already a blank
              // key.
              EXPECT_EQ(CModalScript::SoftkeyCaption(1), "");
              CModalScript::Key(VK_ESCAPE);
            })});
}

TEST_F(TextItemsDialogTest, Screens) {
  Store(0, {1, 2, 3});
  for (LONG type : {2, 3}) {
    UseScreen(type);
    RunDialog(ThreeD(), {Up("open", [type] {
                ExpectScreen(type == 2 ? "text_items_480.png" : "text_items_800.png");
                CModalScript::Key(VK_ESCAPE);
              })});
  }
}

// Adding an item to a stored selection with a gap must not overwrite a filled line.
TEST_F(TextItemsDialogTest, AddingToAStoredSelectionWithAGapKeepsEveryFilledLine) {
  // Loading closes this up to {1, 2, 3, 0, 0}, so ticking 10 gives {1, 2, 3, 10, 0}. If the gap
  // were kept, the first zero would no longer mark the end of the filled lines.
  Store(1, {1, 0, 2, 3, 0});
  STextItemsFacts facts;
  facts.m_abOffered = {false, true, false, false, false, false, false};
  Run([&] { return ShowTextItemsDialog(facts); }, {Up("open", [] {
        EXPECT_EQ(Front()->GetItems().GetEditedView(), 1);
        Highlight(10);
        Front()->SoftkeyReleased(0);
        const std::vector<int>& list = Front()->GetItems().GetSelection(1);
        ASSERT_EQ(list.size(), 5u);
        // Only membership is checked, not the line order, both here and in the stored values after
        // OK.
        for (int item : {1, 2, 3, 10}) EXPECT_NE(std::find(list.begin(), list.end(), item), list.end()) << item;
        CModalScript::Key(VK_RETURN);
      })});
  std::vector<int> stored = Stored(1);
  for (int item : {1, 2, 3, 10}) EXPECT_NE(std::find(stored.begin(), stored.end(), item), stored.end()) << item;
}

TEST_F(TextItemsDialogTest, EachViewShowsItsTitleAndHint) {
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
          // The view is selected directly instead of by soft key, so a wrong key position cannot
          // disturb the title and hint checks.
          Front()->GetItems().SelectView(c.view);
          EXPECT_EQ(Text(CTextItemsTickList::kTitle), c.title) << c.view;
          EXPECT_EQ(Text(CTextItemsTickList::kHint), c.hint) << c.view;
        }
        // Soft key 1 ticks, the offered views follow in ascending index.
        EXPECT_EQ(CModalScript::SoftkeyCaption(1), "Plan\nView");
        EXPECT_EQ(CModalScript::SoftkeyCaption(2), "Cross-\nsection");
        EXPECT_EQ(CModalScript::SoftkeyCaption(3), "Text View\n1");
        EXPECT_EQ(CModalScript::SoftkeyCaption(4), "Text View\n2");
        // Switching views does not set the changed flag, so Esc closes the dialog with no further
        // box to answer.
        CModalScript::Key(VK_ESCAPE);
      })});
}

TEST_F(TextItemsDialogTest, WithNoViewOfferedAMastMachineEditsThePlanView) {
  STextItemsFacts facts;
  facts.m_bPositioningMast = true;
  Run([&] { return ShowTextItemsDialog(facts); }, {Up("open", [] {
        // The counterpart of the test without a mast: the same empty offer, but the mast moves the
        // fallback from view 1 to view 0.
        EXPECT_EQ(Front()->GetItems().GetEditedView(), 0);
        CModalScript::Key(VK_ESCAPE);
      })});
}

// Needs no fixture, since the text depends only on the item number and the facts passed in. All
// flags start false, so the first group shows the base wording with suffixes on.
TEST(TextItemsWords, TextsThatFollowTheMachine) {
  STextItemsFacts facts;
  EXPECT_EQ(GetTextItemText(7, facts), "Mainfall");
  EXPECT_EQ(GetTextItemText(8, facts), "Blade Slope");
  EXPECT_EQ(GetTextItemText(18, facts), "Cut/Fill Center");
  // Item 42 is never offered in the tree but still has its text.
  EXPECT_EQ(GetTextItemText(42, facts), "Moisture");
  // Items 69 and 70 are the last two rows, so these checks would notice a table that had slipped
  // by one.
  EXPECT_EQ(GetTextItemText(70, facts), "Sonic Dist. Right (2D)");
  EXPECT_EQ(GetTextItemText(69, facts), "Target XSlope Right");
  EXPECT_EQ(GetTextItemText(0, facts), "?");
  facts.m_bExcavator = true;
  facts.m_bCrossSlopeMode = true;  // an excavator never shows "Cross Slope"
  EXPECT_EQ(GetTextItemText(7, facts), "Pitch");
  EXPECT_EQ(GetTextItemText(8, facts), "Blade Slope");
  facts.m_bPositioningMast = true;
  facts.m_bMastAtLocation4 = true;
  // The short text needs both the mast and location 4; with neither set, the check above gave
  // "Cut/Fill Center".
  EXPECT_EQ(GetTextItemText(18, facts), "Cut/Fill");
}

}  // namespace
}  // namespace preferences
