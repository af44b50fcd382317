// The text-items dialog: full screens, removing from the middle, switching screens, the kinds of
// each machine, unknown stored kinds, and what OK and Esc write.

#include "Kavren/setup/TextItemsDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kavren/setup/testing/SetupDialogTest.h"

namespace setup {
namespace {

using namespace testing;

// Front is dereferenced unchecked, so this may be called only inside a script step, while the
// text-items dialog is the front one.
CTextItemsTickList& Items() { return Front<CTextItemsDialog>()->GetItems(); }

// Walks the root items, whose item data is the kind, and selects the match so that the next
// Press(0) toggles it. A missing kind is recorded as a failure but does not end the step, so a
// Press(0) after it would act on whatever was selected before.
void Highlight(int kind) {
  CTreeCtrl& tree = Items().GetTree();
  for (HTREEITEM item = tree.GetRootItem(); item; item = tree.GetNextSiblingItem(item))
    if (static_cast<int>(tree.GetItemData(item)) == kind) {
      tree.SelectItem(item);
      return;
    }
  ADD_FAILURE() << "no tree item for " << kind;
}
// Gives the image index of the kind's tree item. The tests below read 2 as on the current screen
// and 0 as not on it; -1 means that the tree has no such item.
int Image(int kind) {
  CTreeCtrl& tree = Items().GetTree();
  for (HTREEITEM item = tree.GetRootItem(); item; item = tree.GetNextSiblingItem(item))
    if (static_cast<int>(tree.GetItemData(item)) == kind) {
      int image = 0, selected = 0;
      tree.GetItemImage(item, image, selected);
      return image;
    }
  return -1;
}
std::vector<std::string> ListRows() {
  std::vector<std::string> rows;
  HWND list = ::GetDlgItem(FrontWnd()->m_hWnd, CTextItemsTickList::kList);
  const int count = static_cast<int>(::SendMessage(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    // LB_GETTEXT takes no buffer length, so the buffer has to be longer than the longest row,
    // terminator included.
    char text[128] = {};
    ::SendMessage(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
    rows.push_back(text);
  }
  return rows;
}

class TextItemsDialogTest : public CSetupDialogTest {
 protected:
  // Writes each slot of the list, with 0 past the given kinds, so no earlier value is left behind:
  // {1} in a five-slot list becomes 1, 0, 0, 0, 0. Kinds beyond the last slot are dropped.
  void Store(int list, std::vector<int> kinds) {
    const kavren::CInfoLineList& keys = Keys().InfoLines[list];
    for (size_t i = 0; i < keys.size(); ++i)
      keys[i].SetValue(static_cast<kavren::EInfoScreenDisplayLineType>(i < kinds.size() ? kinds[i] : 0), nullptr);
  }
  // Returns the empty slots too, so expected values must carry their trailing zeros up to the
  // list's full length.
  std::vector<int> Stored(int list) {
    std::vector<int> kinds;
    for (const auto& key : Keys().InfoLines[list]) kinds.push_back(key.GetValue());
    return kinds;
  }
  // The steps run while the dialog is modal. The machine type and the stored lists are therefore
  // set before this call, and what was written is checked after it.
  INT_PTR RunItems(std::vector<CScriptStep> steps) {
    return Run(
        [] {
          ShowTextItems();
          return INT_PTR{0};
        },
        std::move(steps));
  }
};

TEST_F(TextItemsDialogTest, ItemNamesByKind) {
  const char* const names[] = {"Northing",
                               "Easting",
                               "Elevation",
                               "Station",
                               "MA Offset",
                               "Orientation",
                               "Mainfall",
                               "Offline",
                               "Cross Slope",
                               "Speed",
                               "Raise / Lower Front",
                               "Raise / Lower Rear",
                               "Raise / Lower Left",
                               "Raise / Lower Right",
                               "Design Elevation",
                               "Design Slope",
                               "Design Mainfall",
                               "Front Steering",
                               "ZWJ Distance",
                               "AutoAdjust Offset",
                               "2D Offset"};
  // Kinds count from 1 and the array from 0, hence kind - 1. The two checks below take the values
  // just outside either end.
  for (int kind = 1; kind <= 21; ++kind) EXPECT_EQ(GetTextItemName(kind), names[kind - 1]) << kind;
  EXPECT_EQ(GetTextItemName(0), "Unknown");
  EXPECT_EQ(GetTextItemName(22), "Unknown");
}

TEST_F(TextItemsDialogTest, AFullScreenTakesNoMoreARemovedItemClosesUpAndOkWritesEveryScreen) {
  Keys().MachineType.SetValue(kavren::ePaver, nullptr);
  // Five kinds fill the plan view, which has five slots, so the toggle of kind 10 below finds no
  // room.
  Store(kavren::eInfoPlanView, {1, 2, 3, 4, 5});
  Store(kavren::eInfoCrossSectionView, {9, 15, 16});
  RunItems({Up("open", [] {
    EXPECT_EQ(ListRows(), (std::vector<std::string>{"Northing", "Easting", "Elevation", "Station", "MA Offset"}));
    Highlight(10);
    Press(0);
    EXPECT_EQ(Image(10), 0);
    // A refused toggle does not count as a change either.
    EXPECT_FALSE(Items().HasChanged());
    // The cross-section screen: removing the second of three moves the third up.
    Press(2);
    EXPECT_EQ(Text(CTextItemsTickList::kTitle), "Cross-section Items");
    EXPECT_EQ(Image(15), 2);
    // Kind 1 is stored for the plan view but not for this screen, so the images follow the screen
    // on show, not all the lists together.
    EXPECT_EQ(Image(1), 0);
    Highlight(15);
    Press(0);
    // List 1 is the cross-section. Taking 15 out of 9, 15, 16 moves 16 to the second slot and
    // leaves zeros behind it, so there is no gap in the middle.
    EXPECT_EQ(Items().GetList(1), (std::vector<int>{9, 16, 0, 0, 0}));
    EXPECT_EQ(ListRows(), (std::vector<std::string>{"Cross Slope", "Design Slope"}));
    // Text view 1 takes ten.
    Press(3);
    EXPECT_EQ(Text(CTextItemsTickList::kHint), "Select up to 10 items for display on full screen text view.");
    // Eleven kinds are toggled for ten slots. The last one, 14, is refused and is absent from the
    // list checked below.
    for (int kind : {1, 2, 3, 4, 5, 6, 8, 9, 10, 13, 14}) {
      Highlight(kind);
      Press(0);
    }
    EXPECT_EQ(Items().GetList(5), (std::vector<int>{1, 2, 3, 4, 5, 6, 8, 9, 10, 13}));
    CModalScript::Key(VK_RETURN);
  })});
  // Text view 1 was on show when Return was pressed, yet the cross-section's edit is written as
  // well.
  EXPECT_EQ(Stored(kavren::eInfoCrossSectionView), (std::vector<int>{9, 16, 0, 0, 0}));
  EXPECT_EQ(Stored(kavren::eInfoTextView1), (std::vector<int>{1, 2, 3, 4, 5, 6, 8, 9, 10, 13}));
  // Two screens changed, but one OK sends a single notice.
  EXPECT_EQ(Changes(), (std::vector<std::pair<int, unsigned int>>{{14, 0}}));
}

TEST_F(TextItemsDialogTest, EachMachineOffersItsOwnKindsAndAStoredKindItDoesNotOfferIsKept) {
  Keys().MachineType.SetValue(kavren::eKerbAndGutterMachine, nullptr);
  Store(kavren::eInfoPlanView, {13, 1});
  RunItems({Up("open", [] {
    EXPECT_EQ(Image(7), 0);    // kerb-and-gutter only
    EXPECT_EQ(Image(13), -1);  // paver only: no tree item
    // The rows come from the stored kinds and not from the tree, so kind 13 is still listed by
    // name although it has no tree item.
    EXPECT_EQ(ListRows(), (std::vector<std::string>{"Raise / Lower Left", "Northing"}));
    // On a paver the same key leads to the cross-section.
    EXPECT_EQ(CModalScript::SoftkeyCaption(2), "Profile\nView");
    CModalScript::Key(VK_RETURN);
  })});
  // OK without a toggle still writes and announces.
  EXPECT_EQ(Stored(kavren::eInfoPlanView), (std::vector<int>{13, 1, 0, 0, 0}));
  EXPECT_EQ(Changes(), (std::vector<std::pair<int, unsigned int>>{{14, 0}}));
  EXPECT_EQ(GetTextItemName(22), "Unknown");
}

// The toggle changes only the dialog's own lists. With a change open, Esc brings up a box whose
// title is a single space, and Return there closes the dialog without storing kind 2.
TEST_F(TextItemsDialogTest, EscAsksAndWritesNothing) {
  Store(kavren::eInfoPlanView, {1});
  RunItems({Up("toggle",
               [] {
                 Highlight(2);
                 Press(0);
                 CModalScript::Key(VK_ESCAPE);
               }),
            BoxTitled(" ", [] { CModalScript::Key(VK_RETURN); })});
  EXPECT_EQ(Stored(kavren::eInfoPlanView), (std::vector<int>{1, 0, 0, 0, 0}));
  EXPECT_TRUE(Changes().empty());
}

TEST_F(TextItemsDialogTest, Screen) {
  Store(kavren::eInfoPlanView, {4, 5, 9});
  RunItems({Up("open", [] {
    ExpectScreen("text_items.png");
    // No box step follows, because Esc asks nothing when no item was toggled.
    CModalScript::Key(VK_ESCAPE);
  })});
}

// The kinds' names, "Unknown" outside the table; the cross-section and text view screens' titles
// and explanations.
TEST_F(TextItemsDialogTest, NamesTitlesAndExplanations) {
  const std::pair<int, const char*> names[] = {{1, "Northing"},
                                               {2, "Easting"},
                                               {5, "MA Offset"},
                                               {8, "Offline"},
                                               {11, "Raise / Lower Front"},
                                               {14, "Raise / Lower Right"},
                                               {17, "Design Mainfall"},
                                               {19, "ZWJ Distance"},
                                               {21, "2D Offset"},
                                               {0, "Unknown"},
                                               {22, "Unknown"}};
  for (const auto& [kind, name] : names) EXPECT_EQ(GetTextItemName(kind), name) << kind;
  Keys().MachineType.SetValue(kavren::ePaver, nullptr);
  RunItems({Up("open", [] {
    // Soft-key positions count from 0 at F1, so F3 is the key at position 2, and F4 and F5 are
    // positions 3 and 4.
    CModalScript::Key(VK_F3);
    EXPECT_EQ(Text(CTextItemsTickList::kTitle), "Cross-section Items");
    EXPECT_EQ(Text(CTextItemsTickList::kHint),
              "Select 1 - 3 items for display across the bottom of the cross-section, or 4 - 5 items for display down "
              "the side.");
    CModalScript::Key(VK_F4);
    EXPECT_EQ(Text(CTextItemsTickList::kTitle), "Text View 1 Items");
    EXPECT_EQ(Text(CTextItemsTickList::kHint), "Select up to 10 items for display on full screen text view.");
    CModalScript::Key(VK_F5);
    EXPECT_EQ(Text(CTextItemsTickList::kTitle), "Text View 2 Items");
    CModalScript::Key(VK_ESCAPE);
  })});
}

}  // namespace
}  // namespace setup
