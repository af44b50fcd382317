/*
 * Drives a CCustomList through window messages and checks its selection, scrolling, painting,
 * window class and description. The fixture creates a visible parent; MakeList creates a child
 * window and attaches the list to it, Add fills it with rows that record their keys and draws, and
 * Key, Scroll and Paint act on the window. Tests paint before they read whether a row is fully
 * visible or where it lies, because those values are stored per row and come from the last layout.
 * m_hList holds one window at a time, and TearDown destroys it unless it has been set to null.
 */
#include "SharedLib/ui/controls/CustomList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "SharedLib/ui/controls/EnumEdit.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/controls/Controls.h"
#include "host/resources/Icon.h"
#include "host/testing/ScreenReference.h"
#include "host/user/UserHost.h"

namespace {

// A row of a fixed height that records the keys it gets.
class CTestItem : public CCustomListItem {
 public:
  CTestItem(std::string text, int height, bool selectable = true)
      : m_strText(std::move(text)), m_nHeight(height), m_bSelectable(selectable) {}
  int GetHeight() override { return m_nHeight; }
  void Draw(HDC, const CRect&, const CRect&) override { ++m_nDraws; }
  bool RefreshRect(const CRect&) override { return false; }
  bool OnMouse(const CRect&, int, int, UINT) override { return false; }
  bool IsSelected() override { return m_bSelected; }
  bool IsSelectable() override { return m_bSelectable; }
  void SetSelected(bool selected) override { m_bSelected = selected; }
  std::string GetText() override { return m_strText; }
  // Returning false asks for no redraw, so handing over a key adds nothing to m_nDraws by itself.
  bool OnKey(UINT key) override {
    m_keys.push_back(key);
    return false;
  }

  std::string m_strText;
  int m_nHeight;
  bool m_bSelectable;
  bool m_bSelected = false;
  // Goes up once for each Draw call, whatever part of the row is repainted, so a test can tell
  // which rows a paint reached.
  int m_nDraws = 0;
  std::vector<UINT> m_keys;
};

// The lists are locals of the test bodies and are destroyed before TearDown runs; the window
// handle is kept here because it outlives them.
class CustomListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Runs for every test. A repeated registration fails without effect, so the result is not
    // checked.
    RegisterCustomListWindowClass();
    // The parent must be visible itself: IsWindowVisible also looks at the ancestors, and the
    // scroll bar checks rely on it.
    m_parent.CreateEx(0, nullptr, "Parent", WS_POPUP | WS_VISIBLE, CRect(0, 0, 800, 480), nullptr, 0);
  }
  void TearDown() override {
    if (m_hList) ::DestroyWindow(m_hList);
    m_parent.DestroyWindow();
  }
  // A list whose item area is 104 pixels high (the window 108).
  void MakeList(CCustomList& list, const CRect& rect = CRect(20, 20, 320, 128), UINT id = 0x1234) {
    // For a child window the menu argument carries the control identifier, hence the cast of id to
    // HMENU.
    m_hList =
        CreateWindowEx(0, "CustomList", "", WS_CHILD | WS_VISIBLE, rect.left, rect.top, rect.Width(), rect.Height(),
                       m_parent.m_hWnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_TRUE(m_hList);
    list.Attach(m_hList);
  }
  // The list takes ownership of the row. The returned pointer stays good while the list holds the
  // row, because the row is a heap object of its own that does not move when the list's vector
  // grows.
  static CTestItem* Add(CCustomList& list, const char* text, int height = 20, bool selectable = true) {
    auto item = std::make_unique<CTestItem>(text, height, selectable);
    CTestItem* raw = item.get();
    list.AddItem(std::move(item));
    return raw;
  }
  // Invalidates the whole client area without erasing; UpdateWindow then sends the paint message
  // at once instead of leaving it to the queue. Each call therefore draws every row in view once
  // more.
  void Paint() {
    ::InvalidateRect(m_hList, nullptr, FALSE);
    ::UpdateWindow(m_hList);
  }
  void Key(UINT key) {
    ::SendMessage(m_hList, WM_KEYDOWN, key, 1);
    host::PumpMessages();  // the scroll requests the list posted to itself
    Paint();
  }
  // The low word of wParam holds the request and the high word the thumb position, which matters
  // only to the thumb requests.
  void Scroll(WORD request, WORD thumb = 0) { ::SendMessage(m_hList, WM_VSCROLL, MAKEWPARAM(request, thumb), 0); }
  // Searches from row 0 and gives -1 when nothing is selected. It stops at the first selected row,
  // so a second one further down would not show in the result.
  int SelectedIndex(CCustomList& list) {
    int index = 0;
    return list.FindSelectedItem(&index) ? index : -1;
  }

  // Requests as pairs of scroll code and thumb position, then the expected scroll position in
  // pixels and the expected index of the first drawn row.
  struct ScrollCase {
    const char* m_name;
    std::vector<std::pair<WORD, WORD>> m_requests;
    int m_nPosition;
    int m_nFirstDrawn;
  };
  // A list of rows of these heights, painted after each request of each case.
  template <size_t N>
  void ExpectScrolls(const std::vector<int>& heights, const ScrollCase (&cases)[N]) {
    // Each case gets a new list and window, so no scroll position carries over from the case
    // before.
    for (const ScrollCase& c : cases) {
      CCustomList list(RGB(255, 255, 255));
      MakeList(list);
      for (int height : heights) Add(list, "row", height);
      // Gives the rows their first layout, so that the first request already knows which rows are
      // wholly shown.
      Paint();
      for (const auto& [request, thumb] : c.m_requests) {
        Scroll(request, thumb);
        Paint();
      }
      EXPECT_EQ(list.GetScrollPosition(), c.m_nPosition) << c.m_name;
      EXPECT_EQ(list.GetFirstDrawn(), c.m_nFirstDrawn) << c.m_name;
      // The bar's range ends a view before the total height; the end lies 10 pixels further.
      const int barEnd = list.GetTotalHeight() - list.GetItemArea().Height();
      // With twenty rows of 20 pixels the range ends at 400 - 104 = 296, so the bar reads 296
      // while the list stands at 306.
      EXPECT_EQ(GetScrollPos(list.GetScrollBar(), SB_CTL), std::min(c.m_nPosition, barEnd)) << c.m_name;
      ::DestroyWindow(m_hList);
      // Keeps TearDown from destroying the window a second time after the last case.
      m_hList = nullptr;
    }
  }

  // Members are destroyed in reverse order, so the screen, declared first, outlasts the parent
  // window object.
  ui::testing::CToolkitScreen m_screen{3};
  CWnd m_parent;
  HWND m_hList = nullptr;
};

TEST_F(CustomListTest, UpAndDownPassHeadingsStopAtTheEndsAndHandTheKeyToTheItem) {
  CCustomList list(RGB(255, 255, 255));
  MakeList(list);
  Add(list, "heading", 20, false);
  CTestItem* first = Add(list, "first");
  Add(list, "middle heading", 20, false);
  for (int i = 0; i < 8; ++i) Add(list, "row");
  CTestItem* last = Add(list, "last");
  Add(list, "trailing heading", 20, false);
  // The selection lives in the rows, so setting the flag on one of them is enough to give the list
  // a starting point.
  first->SetSelected(true);
  Paint();

  Key(VK_UP);  // nothing selectable above
  EXPECT_EQ(SelectedIndex(list), 1);
  EXPECT_EQ(first->m_keys, (std::vector<UINT>{VK_UP}));
  Key(VK_DOWN);  // over the heading
  EXPECT_EQ(SelectedIndex(list), 3);
  EXPECT_FALSE(first->IsSelected());
  // From row 3, eight presses reach row 11. The other twelve must leave the selection there, since
  // only a heading follows.
  for (int i = 0; i < 20; ++i) Key(VK_DOWN);
  EXPECT_EQ(SelectedIndex(list), 11);
  EXPECT_TRUE(last->IsSelected());
  // The selected row was scrolled into view on the way down.
  EXPECT_TRUE(list.IsFullyVisible(11));
  EXPECT_GT(list.GetScrollPosition(), 0);
  // Nine presses lead from row 11 back to row 1 over the heading at 2; the rest must change
  // nothing.
  for (int i = 0; i < 20; ++i) Key(VK_UP);
  EXPECT_EQ(SelectedIndex(list), 1);
  EXPECT_TRUE(list.IsFullyVisible(1));

  // Each move told the parent: the low 8 bits of the identifier + 0x100.
  ::SendMessage(m_hList, WM_KEYDOWN, VK_DOWN, 1);
  // The key above was sent directly because Key also pumps the queue, which would take the
  // notification away before this loop can look for it. The loop empties the queue of commands,
  // and the last one taken decides the result.
  MSG message{};
  bool notified = false;
  while (::PeekMessage(&message, m_parent.m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE))
    notified = message.wParam == 0x134 && reinterpret_cast<HWND>(message.lParam) == m_hList;
  EXPECT_TRUE(notified);
}

TEST_F(CustomListTest, ScrollRequests) {
  // Twenty rows of 20 pixels in a view of 104: the end is at 400 - 104 + 10 = 306.
  const ScrollCase cases[] = {
      {"line down", {{SB_LINEDOWN, 0}}, 20, 1},
      {"line down then up", {{SB_LINEDOWN, 0}, {SB_LINEDOWN, 0}, {SB_LINEUP, 0}}, 20, 1},
      {"line up at the second row goes to the top", {{SB_LINEDOWN, 0}, {SB_LINEUP, 0}}, 0, 0},
      {"page down moves a view less a row", {{SB_PAGEDOWN, 0}}, 100, 5},
      {"page down twice then up", {{SB_PAGEDOWN, 0}, {SB_PAGEDOWN, 0}, {SB_PAGEUP, 0}}, 100, 5},
      {"page up at the top stays", {{SB_PAGEUP, 0}}, 0, 0},
      {"thumb to a row's top", {{SB_THUMBPOSITION, 60}}, 60, 3},
      {"thumb inside a row goes to its end", {{SB_THUMBPOSITION, 65}}, 80, 4},
      {"thumb past the end", {{SB_THUMBPOSITION, 390}}, 306, 15},
      {"bottom", {{SB_BOTTOM, 0}}, 306, 15},
      {"bottom then top", {{SB_BOTTOM, 0}, {SB_TOP, 0}}, 0, 0},
      {"page down to the end", {{SB_PAGEDOWN, 0}, {SB_PAGEDOWN, 0}, {SB_PAGEDOWN, 0}, {SB_PAGEDOWN, 0}}, 306, 15},
      {"thumb tracking does nothing", {{SB_THUMBTRACK, 200}}, 0, 0},
  };
  // Row 15 spans 300 to 320, so at the end position 306 it is the first row drawn, with 6 pixels
  // cut off. Pages of 100 pixels reach 300 after three requests, and the fourth stops at 306.
  ExpectScrolls(std::vector<int>(20, 20), cases);
}

TEST_F(CustomListTest, ScrollingRowsOfDifferentHeights) {
  // Rows of 30, 10, 50, 20, 40, 25, 35, 15, 45 and 30 pixels (tops 0, 30, 40, 90, 110, 150, 175,
  // 210, 225, 270; 300 in all) in a view of 104.
  const ScrollCase cases[] = {
      {"thumb inside the third row", {{SB_THUMBPOSITION, 35}}, 40, 2},
      {"line up brings the row before in", {{SB_THUMBPOSITION, 35}, {SB_LINEUP, 0}}, 30, 1},
      {"line up onto a row taller than the position goes to the top",
       {{SB_THUMBPOSITION, 35}, {SB_LINEUP, 0}, {SB_LINEUP, 0}},
       0,
       0},
      // From row 3 the first row not wholly shown is row 6 (35): 90 + 35 = 125 lies in row 4.
      {"line down by the first row not wholly shown", {{SB_THUMBPOSITION, 90}, {SB_LINEDOWN, 0}}, 125, 4},
      {"line up on a cut row goes to its top", {{SB_THUMBPOSITION, 90}, {SB_LINEDOWN, 0}, {SB_LINEUP, 0}}, 110, 4},
      {"page up", {{SB_THUMBPOSITION, 90}, {SB_LINEDOWN, 0}, {SB_LINEUP, 0}, {SB_PAGEUP, 0}}, 40, 2},
      {"page down", {{SB_THUMBPOSITION, 35}, {SB_PAGEDOWN, 0}}, 110, 4},
      // 300 - 104 + 10; rows 6 to 9 and the 10 blank pixels are the first to pass the view.
      {"bottom", {{SB_BOTTOM, 0}}, 206, 6},
      {"line up from the end", {{SB_BOTTOM, 0}, {SB_LINEUP, 0}}, 175, 6},
  };
  // Page down from 40 shows the view up to 144, which cuts row 4 (110 to 150), so that row comes
  // to the top at 110. At the bottom, rows 7 to 9 with the blank pixels take 15 + 45 + 30 + 10 =
  // 100 and still fit in 104; row 6 brings the sum to 135, so it is the cut first row.
  ExpectScrolls({30, 10, 50, 20, 40, 25, 35, 15, 45, 30}, cases);
}

TEST_F(CustomListTest, TheEndLeavesTenPixelsAndAListThatFitsStaysAtTheTop) {
  CCustomList list(RGB(255, 255, 255));
  MakeList(list);
  std::vector<CTestItem*> rows;
  for (int i = 0; i < 20; ++i) rows.push_back(Add(list, "row"));
  EXPECT_TRUE(::IsWindowVisible(list.GetScrollBar()));
  list.ScrollToEnd();
  Paint();
  const CRect area = list.GetItemArea();
  // The last row ends at 400 - 306 = 94 in a view of 104.
  EXPECT_EQ(list.GetItemRect(19).bottom, area.bottom - 10);
  EXPECT_TRUE(list.IsFullyVisible(19));

  for (int count : {0, 3}) {
    // The first pass destroys the window of the outer list; in the second the handle is already
    // null and the destroy call merely fails. Three rows take 60 of the 104 pixels, so neither
    // count needs the scroll bar.
    CCustomList small(RGB(255, 255, 255));
    ::DestroyWindow(m_hList);
    MakeList(small);
    for (int i = 0; i < count; ++i) Add(small, "row");
    EXPECT_FALSE(::IsWindowVisible(small.GetScrollBar())) << count;
    small.ScrollToEnd();
    EXPECT_EQ(small.GetScrollPosition(), 0) << count;
    EXPECT_EQ(small.GetFirstDrawn(), 0) << count;
    Scroll(SB_BOTTOM);
    EXPECT_EQ(small.GetScrollPosition(), 0) << count;
    Paint();
    // An empty list has no row 0, and GetItemRect would throw from the vector's at().
    if (count) {
      EXPECT_EQ(small.GetItemRect(0).top, small.GetItemArea().top);
    }
    ::DestroyWindow(m_hList);
    m_hList = nullptr;
  }
}

TEST_F(CustomListTest, EnsureVisibleBringsARowBelowToTheBottomAndOneAboveToTheTop) {
  CCustomList list(RGB(255, 255, 255));
  MakeList(list);
  for (int i = 0; i < 20; ++i) Add(list, "row");
  Paint();
  // Row 10 ends at 220, so an exact fit at the bottom would start at 220 - 104 = 116, inside row
  // 5. The expected first row 6 means that the view starts no earlier than 120.
  list.EnsureVisible(10);
  Paint();
  EXPECT_TRUE(list.IsFullyVisible(10));
  EXPECT_EQ(list.GetFirstDrawn(), 6);  // rows 6 to 10 fill 100 of the 104 pixels
  list.EnsureVisible(2);
  Paint();
  EXPECT_EQ(list.GetFirstDrawn(), 2);
  EXPECT_EQ(list.GetItemRect(2).top, list.GetItemArea().top);
}

TEST_F(CustomListTest, OnlyTheRowsThatMeetTheUpdateRectangleAreDrawn) {
  CCustomList list(RGB(255, 255, 255));
  MakeList(list);
  std::vector<CTestItem*> rows;
  for (int i = 0; i < 20; ++i) rows.push_back(Add(list, "row"));
  Paint();
  // Rows 0 to 4 fill 100 pixels and row 5 shows in the last 4, so six rows are drawn, each once:
  // adding rows paints nothing before the Paint call.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(rows[static_cast<size_t>(i)]->m_nDraws, i < 6 ? 1 : 0) << i;
  list.InvalidateItem(1);
  ::UpdateWindow(m_hList);
  EXPECT_EQ(rows[1]->m_nDraws, 2);
  EXPECT_EQ(rows[0]->m_nDraws, 1);
}

TEST_F(CustomListTest, TheWindowClassRedrawsOnResizeShowsTheArrowAndPaintsItsOwnBackground) {
  WNDCLASS info{};
  // SetUp has registered the class, so its settings can be read without creating a list.
  ASSERT_TRUE(GetClassInfo(nullptr, "CustomList", &info));
  EXPECT_EQ(info.style, static_cast<UINT>(CS_HREDRAW | CS_VREDRAW));
  EXPECT_EQ(info.hCursor, LoadCursor(nullptr, IDC_ARROW));
  EXPECT_EQ(info.hIcon, nullptr);
  EXPECT_EQ(info.hbrBackground, reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(5)));
}

TEST_F(CustomListTest, DescriptionAndScreen) {
  CCustomList list(RGB(255, 255, 255));
  MakeList(list, CRect(20, 20, 420, 200));
  list.AddItem(std::make_unique<CCustomListMastPositionsItem>(1, "A", "1", 0));
  auto selected = std::make_unique<CCustomListMastPositionsItem>(2, "B", "2", 7);
  selected->SetSelected(true);
  EXPECT_EQ(selected->GetOwnerValue(), 7u);
  list.AddItem(std::move(selected));
  list.AddItem(std::make_unique<CCustomListMastPositionsItem>(0, "C", "", 0));
  std::string className, content;
  // The answer comes back through the two strings whose addresses travel in wParam and lParam;
  // they need to live only for the duration of the send.
  EXPECT_EQ(::SendMessage(m_hList, WM_DESCRIBE_CONTROL, reinterpret_cast<WPARAM>(&className),
                          reinterpret_cast<LPARAM>(&content)),
            1);
  EXPECT_EQ(className, "CCustomList");
  // The row count comes first, then the text of each row, with a "*" after the selected one. The
  // heading has no value but keeps the colon that GetText adds.
  EXPECT_EQ(content, "3,A:1, B:2, *, C:");
  // With this answer a dialog leaves the arrow keys to the list instead of moving the focus with
  // them.
  EXPECT_EQ(::SendMessage(m_hList, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS);

  // Pending paints and posted messages must be finished before the screen is compared with the
  // reference picture.
  m_parent.UpdateWindow();
  host::PumpMessages();
  host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/ui/controls/custom_list_800x480.png");
}

}  // namespace
