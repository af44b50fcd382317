/*
 * These tests run list box recreation, selection reporting, slider keys and tick-cross tree items
 * against live windows. The fixture creates a parent window for each test, and the controls are
 * its children, since the parent receives their WM_COMMAND and WM_HSCROLL notifications. Sending
 * such a message to the parent with the control's handle in lParam exercises the route back to the
 * child. Messages are sent rather than posted, so a handler has finished before the next
 * expectation reads its result.
 */
#include "SharedLib/ui/controls/ModifiedListBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SharedLib/ui/controls/ModifiedSliderCtrl.h"
#include "SharedLib/ui/controls/TickCrossList.h"
#include "host/controls/Controls.h"
#include "host/testing/ScreenSize.h"
#include "host/user/UserHost.h"

namespace {

class ListControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_parent.CreateEx(0, nullptr, "Parent", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0);
  }
  void TearDown() override {
    m_parent.DestroyWindow();
    host::DeleteTempMaps();
  }
  // LB_GETTEXT takes no buffer size, so items read through here must fit in 63 bytes plus the
  // terminator.
  static std::string Text(const CListBox& box, int index) {
    char text[64] = {};
    box.GetText(index, text);
    return text;
  }

  // Declared before the parent, so the screen size is in force before the window object exists and
  // outlasts it.
  host::testing::CScreenSizeForTest m_screenSize{320, 240};
  CWnd m_parent;
};

TEST_F(ListControlsTest, RecreatingASortedSingleSelectionListKeepsTheSelectedText) {
  // The statics are created on either side of the list box, so a recreated window that merely
  // landed at the top or bottom of the z-order fails the GetWindow checks at the end.
  CStatic before, after;
  before.Create("", WS_CHILD, CRect(0, 0, 1, 1), &m_parent, 299);
  CListBox box;
  ASSERT_TRUE(box.Create(WS_CHILD | WS_VISIBLE, CRect(10, 20, 110, 120), &m_parent, 300));
  after.Create("", WS_CHILD, CRect(0, 0, 1, 1), &m_parent, 301);
  // The first letter serves as item data, which lets each item be recognised after its index
  // changes.
  for (const char* text : {"pear", "apple", "fig"}) box.SetItemData(box.AddString(text), text[0]);
  box.SetCurSel(1);  // apple
  box.SetFont(m_parent.GetFont());
  // Sorting is switched on with the items already in place as pear, apple, fig. After recreation
  // apple moves from index 1 to 0, so a selection restored by index would wrongly land on fig.
  box.ModifyStyle(0, LBS_SORT);
  const HWND old = box.m_hWnd;
  ASSERT_TRUE(RecreateListBox(&box, nullptr));
  EXPECT_NE(box.m_hWnd, old);
  EXPECT_FALSE(::IsWindow(old));
  EXPECT_EQ(box.GetDlgCtrlID(), 300);
  EXPECT_EQ((std::vector<std::string>{Text(box, 0), Text(box, 1), Text(box, 2)}),
            (std::vector<std::string>{"apple", "fig", "pear"}));
  EXPECT_EQ(box.GetCurSel(), 0);
  // Pear went from index 0 to 2, and its data must have moved with it.
  EXPECT_EQ(box.GetItemData(2), static_cast<DWORD_PTR>('p'));
  CRect place;
  box.GetWindowRect(&place);
  m_parent.ScreenToClient(&place);
  EXPECT_EQ(place, CRect(10, 20, 110, 120));
  // Back in its place in the z-order, between the statics (the newer one above it).
  EXPECT_EQ(::GetWindow(box.m_hWnd, GW_HWNDPREV), after.m_hWnd);
  EXPECT_EQ(::GetWindow(box.m_hWnd, GW_HWNDNEXT), before.m_hWnd);
}

TEST_F(ListControlsTest, RecreatingAMultipleSelectionListKeepsEverySelection) {
  CListBox box;
  ASSERT_TRUE(box.Create(WS_CHILD | WS_VISIBLE | LBS_MULTIPLESEL, CRect(10, 20, 110, 120), &m_parent, 300));
  for (const char* text : {"a", "b", "c", "d"}) box.AddString(text);
  box.SetSel(1);
  box.SetSel(3);
  ASSERT_TRUE(RecreateListBox(&box, nullptr));
  EXPECT_EQ(box.GetSelCount(), 2);
  EXPECT_GT(box.GetSel(1), 0);
  EXPECT_GT(box.GetSel(3), 0);

  // This object was never given a window, so there is nothing to recreate and the answer must be
  // false.
  CListBox windowless;
  EXPECT_FALSE(RecreateListBox(&windowless, nullptr));
}

TEST_F(ListControlsTest, TheModifiedListBoxReportsSelectionChanges) {
  std::vector<int> reported;
  CModifiedListBox box([&](int index) { reported.push_back(index); });
  ASSERT_TRUE(box.Create(WS_CHILD | WS_VISIBLE | LBS_NOTIFY, CRect(10, 20, 110, 120), &m_parent, 300));
  for (const char* text : {"a", "b", "c"}) box.AddString(text);
  box.SetFocus();
  box.SetCurSel(0);
  box.SendMessage(WM_KEYDOWN, VK_DOWN, 1);
  host::PumpMessages();
  // The notification is also sent by hand, so the test does not depend on how many the key press
  // produced; that is why only the last report is compared.
  m_parent.SendMessage(WM_COMMAND, MAKEWPARAM(300, LBN_SELCHANGE), reinterpret_cast<LPARAM>(box.m_hWnd));
  ASSERT_FALSE(reported.empty());
  EXPECT_EQ(reported.back(), 1);
  // Setting the selection from code sends no LBN_SELCHANGE, so it has to be sent here; a cleared
  // selection is reported as -1.
  box.SetCurSel(-1);
  m_parent.SendMessage(WM_COMMAND, MAKEWPARAM(300, LBN_SELCHANGE), reinterpret_cast<LPARAM>(box.m_hWnd));
  EXPECT_EQ(reported.back(), -1);

  CModifiedListBox silent;  // no function object: nothing to call
  ASSERT_TRUE(silent.Create(WS_CHILD | WS_VISIBLE, CRect(120, 20, 220, 120), &m_parent, 301));
  // There is no expectation to check: the test passes if the notification returns without calling
  // an empty function object.
  m_parent.SendMessage(WM_COMMAND, MAKEWPARAM(301, LBN_SELCHANGE), reinterpret_cast<LPARAM>(silent.m_hWnd));
}

// Keeps the arguments of each report in call order, so tests can tell key reports from scroll
// reports.
class CRecordingSlider : public CModifiedSliderCtrl {
 public:
  void OnPositionChanged(UINT code, int position) override { m_changes.emplace_back(code, position); }
  std::vector<std::pair<UINT, int>> m_changes;
};

TEST_F(ListControlsTest, ASliderKeyMovesByItsRepeatCount) {
  CRecordingSlider slider;
  ASSERT_TRUE(slider.Create(WS_CHILD | WS_VISIBLE, CRect(10, 150, 200, 180), &m_parent, 302));
  slider.SetRange(0, 100);
  slider.SetPos(50);
  // The low word of lParam is the repeat count, so a count of 3 takes 50 to 53, and Down with 2
  // then gives 51.
  slider.SendMessage(WM_KEYDOWN, VK_RIGHT, 3);
  EXPECT_EQ(slider.GetPos(), 53);
  EXPECT_FALSE(slider.IsKeyReleased());
  slider.SendMessage(WM_KEYDOWN, VK_DOWN, 2);
  EXPECT_EQ(slider.GetPos(), 51);
  slider.SendMessage(WM_KEYUP, VK_DOWN, 1);
  EXPECT_TRUE(slider.IsKeyReleased());
  ASSERT_GE(slider.m_changes.size(), 2u);
  // Key reports carry zeros, not the new position; a receiver has to ask the slider with GetPos.
  EXPECT_EQ(slider.m_changes[0], (std::pair<UINT, int>{0, 0}));
  EXPECT_EQ(slider.m_changes[1], (std::pair<UINT, int>{0, 0}));
  // The scroll code travels in the low word and the position, 40, in the high word.
  m_parent.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 40), reinterpret_cast<LPARAM>(slider.m_hWnd));
  EXPECT_EQ(slider.m_changes.back(), (std::pair<UINT, int>{SB_THUMBPOSITION, 40}));
}

TEST_F(ListControlsTest, TickCrossItemsTakeTheNextImageAsSelectedImage) {
  CTreeCtrl tree;
  ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 200, 140), &m_parent, 303));
  UI::CTickCrossList list(tree);
  // The second argument is item data and the third the image, so b has data 2, image 4 and
  // selected image 5.
  const HTREEITEM b = list.InsertItem("b", 2, 4, false);
  const HTREEITEM a = list.InsertItem("a", 1, 6, true);
  EXPECT_EQ(tree.GetRootItem(), a);  // sorted in front of b
  int image = 0, selected = 0;
  tree.GetItemImage(b, image, selected);
  EXPECT_EQ(selected, 5);
  list.SetItemImage(b, 8);
  tree.GetItemImage(b, image, selected);
  EXPECT_EQ((std::pair<int, int>{image, selected}), (std::pair<int, int>{8, 9}));
  // The pair holds the item data and the normal image, not the selected one.
  EXPECT_EQ(list.GetItemImage(a), (std::pair<DWORD_PTR, int>{1, 6}));
}

}  // namespace
