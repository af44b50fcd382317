/*
 * Checks the layout arithmetic, showing, painting and lifetime of one screen with recording
 * display windows on a real main window, without a display manager. Add makes a display window and
 * hands its managed window to the screen, so the order of the Add calls is the order of layout;
 * Placed reads back where the real window ended up. A table at the end covers the joining of
 * rectangles in CQM_MultiRect, which uses none of the fixture.
 */
#include "SharedLib/ui/DisplayScreen.h"

#include <gtest/gtest.h>

#include "SharedLib/ui/MultiRect.h"
#include "SharedLib/ui/testing/RecordingDisplayWindow.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"

namespace {

using ui::testing::CRecordingDisplayWindow;

class DisplayScreenTest : public ::testing::Test {
 protected:
  // Returns the display window, which the fixture owns; the screen owns the managed one.
  CRecordingDisplayWindow* Add(const std::string& name, int kind, int size = 0) {
    m_windows.push_back(std::make_unique<CRecordingDisplayWindow>(name, kind, size, &m_journal));
    CRecordingDisplayWindow* window = m_windows.back().get();
    // Made as drawn by the UI thread, as PaintScreen skips the others.
    m_screenRecord.AddWindow(std::unique_ptr<CManagedWindow>(window->CreateManagedWindow(&m_screen.m_frame, true)));
    return window;
  }
  // Where the window sits in the main window's client area.
  CRect Placed(CDisplayWindow* window) {
    // GetWindowRect gives screen coordinates, so they are converted to compare with the area given
    // to LayoutScreen.
    CRect rect;
    window->GetManagedWindow()->GetWindowRect(&rect);
    m_screen.m_frame.ScreenToClient(&rect);
    return rect;
  }

  ui::testing::CToolkitScreen m_screen{2};
  std::string m_journal;
  // The display windows outlive the screen, as the program's do.
  std::vector<std::unique_ptr<CRecordingDisplayWindow>> m_windows;
  // Declared last and so destroyed first, deleting its managed windows while the display windows
  // and the main window still exist.
  CDisplayScreen m_screenRecord;
};

// The first filling window is added before the strips on purpose: it must still wait for what they
// leave.
TEST_F(DisplayScreenTest, StripsComeFirstAndTwoFillingWindowsShareTheRestWithAPixelBetween) {
  CDisplayWindow* first = Add("first", CDisplayWindow::eLayoutFirstFilling);
  CDisplayWindow* top = Add("top", CDisplayWindow::eLayoutTopStrip, 30);
  CDisplayWindow* left = Add("left", CDisplayWindow::eLayoutLeftStrip, 100);
  CDisplayWindow* second = Add("second", CDisplayWindow::eLayoutSecondFilling);
  CDisplayWindow* hidden = Add("hidden", CDisplayWindow::eLayoutNotPlaced);

  ASSERT_TRUE(m_screenRecord.LayoutScreen(CRect(0, 0, 640, 480)));
  EXPECT_TRUE(m_screenRecord.IsLaidOut());
  EXPECT_EQ(Placed(top), CRect(0, 0, 640, 30));
  EXPECT_EQ(Placed(left), CRect(0, 30, 100, 480));
  // The strips leave 100 to 640 across, so the middle is 100 + 540 / 2 = 370.
  EXPECT_EQ(Placed(first), CRect(100, 30, 370, 480));
  EXPECT_EQ(Placed(second), CRect(371, 30, 640, 480));
  // One pixel narrower than the first window's 270, because the second starts at 371.
  EXPECT_EQ(second->GetSizeRect(), CRect(0, 0, 269, 450));
  EXPECT_EQ(hidden->GetSizeRect(), CRect());

  std::string text;
  m_screenRecord.DescribeScreen(&text);
  // Listed in the order of addition, not in the order of placement.
  EXPECT_EQ(text, "first 270x450\ntop 640x30\nleft 100x450\nsecond 269x450\nhidden 0x0\n");
}

// A second filling window with no first one gets the whole rest, not the right half.
TEST_F(DisplayScreenTest, RightAndBottomStripsAndALoneFillingWindowTakingAllThatIsLeft) {
  CDisplayWindow* right = Add("right", CDisplayWindow::eLayoutRightStrip, 50);
  CDisplayWindow* bottom = Add("bottom", CDisplayWindow::eLayoutBottomStrip, 20);
  CDisplayWindow* fill = Add("fill", CDisplayWindow::eLayoutSecondFilling);
  ASSERT_TRUE(m_screenRecord.LayoutScreen(CRect(0, 0, 640, 480)));
  EXPECT_EQ(Placed(right), CRect(590, 0, 640, 480));
  // Ends at 590 because the right strip was cut off before it; added the other way round, it would
  // span the full 640.
  EXPECT_EQ(Placed(bottom), CRect(0, 460, 590, 480));
  EXPECT_EQ(Placed(fill), CRect(0, 0, 590, 460));
}

TEST_F(DisplayScreenTest, AnUnknownKindFailsTheLayoutAndLeavesThePlacedWindowsWhereTheyAre) {
  CDisplayWindow* top = Add("top", CDisplayWindow::eLayoutTopStrip, 30);
  Add("bad", CDisplayWindow::eLayoutUnset);
  CDisplayWindow* after = Add("after", CDisplayWindow::eLayoutLeftStrip, 100);
  EXPECT_FALSE(m_screenRecord.LayoutScreen(CRect(0, 0, 640, 480)));
  EXPECT_EQ(Placed(top), CRect(0, 0, 640, 30));
  // The layout stops at the unknown kind, so a window added after it is never reached and keeps
  // its empty size.
  EXPECT_EQ(after->GetSizeRect(), CRect());
}

// Only one window of each filling kind is remembered during a layout, and the last one wins.
TEST_F(DisplayScreenTest, ALaterFillingWindowOfTheSameKindTakesThePlaceOfTheEarlierOne) {
  CDisplayWindow* early = Add("early", CDisplayWindow::eLayoutFirstFilling);
  CDisplayWindow* late = Add("late", CDisplayWindow::eLayoutFirstFilling);
  ASSERT_TRUE(m_screenRecord.LayoutScreen(CRect(0, 0, 640, 480)));
  EXPECT_EQ(Placed(late), CRect(0, 0, 640, 480));
  EXPECT_EQ(early->GetSizeRect(), CRect());  // never placed
}

TEST_F(DisplayScreenTest, ShowingHidesTheWindowsThatAreNotPlacedAndTellsOnlyTheOthers) {
  CDisplayWindow* view = Add("view", CDisplayWindow::eLayoutFirstFilling);
  CDisplayWindow* hidden = Add("hidden", CDisplayWindow::eLayoutNotPlaced);
  ASSERT_TRUE(m_screenRecord.LayoutScreen(CRect(0, 0, 640, 480)));

  m_screenRecord.ShowScreen(SW_SHOW);
  EXPECT_EQ(m_journal, "show view");
  EXPECT_TRUE(view->IsWindowShown());
  // The display window's own flag and the real window's visibility are separate states, so both
  // are checked.
  EXPECT_TRUE(::IsWindowVisible(view->GetManagedWindow()->m_hWnd));
  EXPECT_FALSE(hidden->IsWindowShown());
  EXPECT_FALSE(::IsWindowVisible(hidden->GetManagedWindow()->m_hWnd));

  m_screenRecord.ShowScreen(SW_SHOWNA);  // neither OnShow nor OnHide, and not "shown"
  EXPECT_EQ(m_journal, "show view");
  // Only SW_SHOW counts as shown, so another show command turns the flag off.
  EXPECT_FALSE(view->IsWindowShown());

  m_screenRecord.ShowScreen(SW_HIDE);
  // The window that is not placed was hidden too, but gets no OnHide.
  EXPECT_EQ(m_journal, "show view, hide view");
}

TEST_F(DisplayScreenTest, PaintingReachesOnlyShownWindowsAndTheScreenAdvanceStopsAtTheFirstTaker) {
  CRecordingDisplayWindow* a = Add("a", CDisplayWindow::eLayoutFirstFilling);
  CRecordingDisplayWindow* b = Add("b", CDisplayWindow::eLayoutSecondFilling);
  CRecordingDisplayWindow* c = Add("c", CDisplayWindow::eLayoutNotPlaced);
  ASSERT_TRUE(m_screenRecord.LayoutScreen(CRect(0, 0, 640, 480)));
  m_screenRecord.ShowScreen(SW_SHOW);
  // The window that is not placed was hidden by ShowScreen, so it is skipped.
  m_screenRecord.PaintScreen();
  EXPECT_EQ(a->m_nPaints, 1);
  EXPECT_EQ(b->m_nPaints, 1);
  EXPECT_EQ(c->m_nPaints, 0);

  m_journal.clear();
  b->m_bTakesAdvance = true;
  // The offer goes in order and ends at b, so c is not asked.
  EXPECT_TRUE(m_screenRecord.OfferScreenAdvance());
  EXPECT_EQ(m_journal, "advance a, advance b");
  b->m_bTakesAdvance = false;
  m_journal.clear();
  EXPECT_FALSE(m_screenRecord.OfferScreenAdvance());
  // Unlike showing, the offer does not look at the layout: even the window that is not placed is
  // asked.
  EXPECT_EQ(m_journal, "advance a, advance b, advance c");
}

TEST_F(DisplayScreenTest, EachSideOutlivingTheOtherLeavesNoPointerToIt) {
  CRecordingDisplayWindow* early = Add("early", CDisplayWindow::eLayoutFirstFilling);
  ASSERT_TRUE(m_screenRecord.LayoutScreen(CRect(0, 0, 640, 480)));
  m_screenRecord.ShowScreen(SW_SHOW);
  // Takes the device context now, so the display window's destructor has one to release.
  ASSERT_NE(early->GetDC(), nullptr);
  CManagedWindow* managed = early->GetManagedWindow();
  // No manager added this window, so nothing takes the managed window off the screen and it stays
  // behind alone.
  m_windows.clear();  // the display window goes first: its managed window paints nothing
  EXPECT_EQ(managed->GetDisplayWindow(), nullptr);
  ::InvalidateRect(managed->m_hWnd, nullptr, TRUE);
  // Delivers the paint request to a managed window with no display window, which must only fill
  // its background.
  host::PumpMessages();
  m_screenRecord.PaintScreen();

  auto late = std::make_unique<CRecordingDisplayWindow>("late", CDisplayWindow::eLayoutFirstFilling, 0, nullptr);
  // No screen owns this one, so the test deletes it itself.
  delete late->CreateManagedWindow(&m_screen.m_frame, true);  // the managed window goes first
  EXPECT_EQ(late->GetManagedWindow(), nullptr);
  EXPECT_EQ(late->GetDC(), nullptr);
  EXPECT_FALSE(late->IsWindowShown());
}

struct MultiRectCase {
  const char* m_pszName;
  // How many percent the union may exceed the two areas together and still join. Touching squares
  // of 100 each have a union of 200: at 0 that is not below 200, at 1 it is below 202.
  int m_nThreshold;
  std::vector<CRect> m_vecAdded;
  std::vector<CRect> m_vecExpected;
  CRect m_rcBounds;
};

// In the last row the third rectangle joins the first, since 200 is below 2 x 200, while the
// distant one stays separate with a union of 1100.
TEST(MultiRectTest, RectanglesJoinWhenTheirUnionIsSmallEnough) {
  const MultiRectCase cases[] = {
      {"inside a stored one", 0, {{0, 0, 100, 100}, {10, 10, 20, 20}}, {{0, 0, 100, 100}}, {0, 0, 100, 100}},
      {"far apart",
       50,
       {{0, 0, 10, 10}, {200, 200, 210, 210}},
       {{0, 0, 10, 10}, {200, 200, 210, 210}},
       {0, 0, 210, 210}},
      // 150 < 100 + 100: the overlap makes the union smaller than the two areas together.
      {"overlapping, threshold 0", 0, {{0, 0, 10, 10}, {5, 0, 15, 10}}, {{0, 0, 15, 10}}, {0, 0, 15, 10}},
      // Side by side the union is exactly the sum: not smaller, so they stay apart.
      {"touching, threshold 0",
       0,
       {{0, 0, 10, 10}, {10, 0, 20, 10}},
       {{0, 0, 10, 10}, {10, 0, 20, 10}},
       {0, 0, 20, 10}},
      {"touching, threshold 1", 1, {{0, 0, 10, 10}, {10, 0, 20, 10}}, {{0, 0, 20, 10}}, {0, 0, 20, 10}},
      // Diagonal neighbours: union 400 against 1.5 x 200 = 300.
      {"diagonal, threshold 50",
       50,
       {{0, 0, 10, 10}, {10, 10, 20, 20}},
       {{0, 0, 10, 10}, {10, 10, 20, 20}},
       {0, 0, 20, 20}},
      {"empty ignored", 0, {{5, 5, 5, 9}}, {}, {}},
      {"first that qualifies takes it",
       100,
       {{0, 0, 10, 10}, {100, 0, 110, 10}, {10, 0, 20, 10}},
       {{0, 0, 20, 10}, {100, 0, 110, 10}},
       {0, 0, 110, 10}},
  };
  for (const MultiRectCase& c : cases) {
    CQM_MultiRect set(c.m_nThreshold);
    for (const CRect& r : c.m_vecAdded) set.AddRect(r);
    EXPECT_EQ(set.m_vecRects, c.m_vecExpected) << c.m_pszName;
    // The two lists run in parallel; stopping here on a mismatch keeps the loop below within both.
    ASSERT_EQ(set.m_vecAreas.size(), set.m_vecRects.size()) << c.m_pszName;
    for (size_t i = 0; i < set.m_vecRects.size(); ++i)
      EXPECT_EQ(set.m_vecAreas[i], set.m_vecRects[i].Width() * set.m_vecRects[i].Height()) << c.m_pszName;
    // The bounds cover the gaps between rectangles that stay apart as well.
    EXPECT_EQ(set.m_rcBounds, c.m_rcBounds) << c.m_pszName;
    set.Clear();
    EXPECT_TRUE(set.m_vecRects.empty() && set.m_vecAreas.empty() && set.m_rcBounds.IsRectEmpty());
  }
}

}  // namespace
