/*
 * Checks a graphical screen control from the far side of the message bus. A recorder subscribes to
 * the window, repaint and simple UI messages and turns each one into a line of text, which the
 * tests compare in order of publication. Nothing is recorded until Take drains the recorder's
 * queue, so a Take closes one step of a test and the next one sees just what came after it.
 * Repaint requests also need host::PumpMessages first, since they arise when the control's window
 * handles its paint message.
 */
#include "SharedLib/ui/GraphicalScreenControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/QueuedMessageHandler.h"
#include "SharedLib/ui/GraphicalScreenWindowMessage.h"
#include "SharedLib/ui/ScopedSubscription.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/gdi/Screen.h"

namespace {

using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;

// What a threaded screen would receive, as text in publication order.
class CScreenSide : public CQueuedMessageHandler {
 public:
  CScreenSide() {
    m_window.Set(this);
    m_repaint.Set(this);
    m_uiEvent.Set(this);
  }
  using CQueuedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CGraphicalScreenWindowMessage> m) override {
    m_lastDC = m->m_hDC;
    // The first word depends on the context alone: "attach" with one, "release" with null. Screen
    // 4 with the area 3,3,197,117 and parameter 17 becomes "attach 4 3,3,197,117 p17".
    m_vecSeen.push_back((m->m_hDC ? "attach " : "release ") + std::to_string(m->m_nScreenId) + " " +
                        std::to_string(m->m_nLeft) + "," + std::to_string(m->m_nTop) + "," +
                        std::to_string(m->m_nRight) + "," + std::to_string(m->m_nBottom) + " p" +
                        std::to_string(m->m_nParameter));
  }
  void ProcessMessage(std::shared_ptr<const CGraphicalScreenRepaintMessage> m) override {
    m_vecSeen.push_back("repaint " + std::to_string(m->m_nLeft) + "," + std::to_string(m->m_nTop) + "," +
                        std::to_string(m->m_nRight) + "," + std::to_string(m->m_nBottom));
  }
  void ProcessMessage(std::shared_ptr<const CUIEvent> m) override {
    m_vecSeen.push_back("ui " + std::to_string(static_cast<int>(m->m_Event)));
  }
  std::vector<std::string> Take() {
    // ProcessNextMessage calls the handlers above on the test's own thread, so the loop needs no
    // body and ends when the queue is empty.
    while (ProcessNextMessage()) {
    }
    std::vector<std::string> seen;
    // The swap leaves the record empty, so a line is reported by one Take and not again by the
    // next.
    seen.swap(m_vecSeen);
    return seen;
  }

  // Overwritten by each window message, so it is null again once a release has been taken.
  HDC m_lastDC = nullptr;

 private:
  std::vector<std::string> m_vecSeen;
  CScopedSubscription<CGraphicalScreenWindowMessage> m_window;
  CScopedSubscription<CGraphicalScreenRepaintMessage> m_repaint;
  CScopedSubscription<CUIEvent> m_uiEvent;
};

class GraphicalScreenControlTest : public ::testing::Test {
 protected:
  // Returns void because ASSERT_TRUE leaves with a plain return. The rectangle gives a control 200
  // wide and 120 high, the numbers behind the areas expected below.
  void Create(CGraphicalScreenControl* control) {
    ASSERT_TRUE(control->Create("", WS_CHILD | WS_VISIBLE, CRect(50, 40, 250, 160), m_screen.GetWindow(), 7));
    host::PumpMessages();
  }
  ui::testing::CToolkitScreen m_screen{2};
  CScreenSide m_side;
};

TEST_F(GraphicalScreenControlTest, AttachHandsTheInnerAreaAndReleaseTakesItBack) {
  CGraphicalScreenControl control(3, EDGE_SUNKEN, BF_RECT);
  Create(&control);
  control.DetachScreen();  // nothing attached: nothing published
  // With a border of 3 the inner area runs from 3,3 to 200 - 3 = 197 and 120 - 3 = 117.
  control.AttachScreen(4, 17);
  EXPECT_EQ(m_side.Take(), (std::vector<std::string>{"attach 4 3,3,197,117 p17"}));
  EXPECT_NE(m_side.m_lastDC, nullptr);
  control.DetachScreen();
  control.DetachScreen();
  EXPECT_EQ(m_side.Take(), (std::vector<std::string>{"release 4 0,0,0,0 p0"}));
  EXPECT_EQ(control.GetAttachedScreen(), -1);
  control.RequestRepaint();
  EXPECT_EQ(m_side.Take(), (std::vector<std::string>{"ui 39"}));
  control.DestroyWindow();
}

TEST_F(GraphicalScreenControlTest, AttachingAnotherScreenReleasesTheFirst) {
  CGraphicalScreenControl control(2, EDGE_SUNKEN, BF_RECT);
  Create(&control);
  control.AttachScreen(1, 0);
  // No detach in between: the attach itself must publish the release of screen 1, and before the
  // new screen gets its context.
  control.AttachScreen(2, 5);
  EXPECT_EQ(m_side.Take(),
            (std::vector<std::string>{"attach 1 2,2,198,118 p0", "release 1 0,0,0,0 p0", "attach 2 2,2,198,118 p5"}));
  control.DestroyWindow();
  // The window's end releases the screen once; the destructor has nothing left to release.
  EXPECT_EQ(m_side.Take(), (std::vector<std::string>{"release 2 0,0,0,0 p0"}));
}

TEST_F(GraphicalScreenControlTest, TheDestructorOfAnAttachedControlReleasesOnce) {
  {
    CGraphicalScreenControl control(2, EDGE_SUNKEN, BF_RECT);
    control.AttachScreen(9, 0);  // no window: no context, but the screen is remembered
    // Drops whatever the attach published, so that the check after the block sees the destructor's
    // message alone. A window message without a context would be worded as a release here too.
    m_side.Take();
  }
  EXPECT_EQ(m_side.Take(), (std::vector<std::string>{"release 9 0,0,0,0 p0"}));
}

TEST_F(GraphicalScreenControlTest, RepaintRectanglesStartAtZeroInsideTheBorder) {
  CGraphicalScreenControl control(4, EDGE_SUNKEN, BF_RECT);
  Create(&control);
  // Not attached: painting publishes nothing.
  ::InvalidateRect(control.m_hWnd, nullptr, FALSE);
  host::PumpMessages();
  EXPECT_TRUE(m_side.Take().empty());
  control.AttachScreen(3, 0);
  m_side.Take();
  struct Case {
    RECT m_update;
    const char* m_pszExpected;
  };
  // With a border of 4, the left and top edges lose 4 and stop at zero, while right and bottom
  // pass unchanged: 30,50 becomes 26,46, and 2,3 would be -2,-1 and becomes 0,0.
  const Case cases[] = {
      {{0, 0, 200, 120}, "repaint 0,0,200,120"},    // the whole control
      {{2, 3, 60, 70}, "repaint 0,0,60,70"},        // starts inside the border
      {{30, 50, 90, 100}, "repaint 26,46,90,100"},  // inside the screen's area
  };
  for (const Case& each : cases) {
    ::InvalidateRect(control.m_hWnd, &each.m_update, FALSE);
    // Pumped once per case; otherwise the invalid rectangles would merge into one update area and
    // one repaint.
    host::PumpMessages();
    EXPECT_EQ(m_side.Take(), (std::vector<std::string>{each.m_pszExpected}));
  }
  control.DestroyWindow();
}

TEST_F(GraphicalScreenControlTest, AContextUsedAfterItsWindowWentDrawsNothing) {
  CGraphicalScreenControl control(0, EDGE_SUNKEN, BF_RECT);
  Create(&control);
  control.AttachScreen(1, 0);
  m_side.Take();
  // Kept in a local because the release taken further down sets m_lastDC to null.
  HDC dc = m_side.m_lastDC;
  ASSERT_NE(dc, nullptr);
  RECT all{0, 0, 200, 120};
  ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(host::GetScreen().GetPixelColour(100, 100), RGB(0, 0, 0));  // drawn while attached
  control.DestroyWindow();
  EXPECT_EQ(m_side.Take(), (std::vector<std::string>{"release 1 0,0,0,0 p0"}));
  host::PumpMessages();
  // Read after the pump, when the parent has had its chance to repaint the place the control left;
  // the fills below must not change this colour.
  const COLORREF under = host::GetScreen().GetPixelColour(100, 100);
  // A screen that has not yet seen the release still draws with the context.
  ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(GRAY_BRUSH)));
  EXPECT_EQ(host::GetScreen().GetPixelColour(100, 100), under);
}

// The content is the left and top of the rectangle given to Create, and the answer 1 tells the
// sender that the control filled in both strings.
TEST_F(GraphicalScreenControlTest, DescribesItsPlaceInTheMainWindow) {
  CGraphicalScreenControl control(2, EDGE_SUNKEN, BF_RECT);
  Create(&control);
  std::string name, content;
  EXPECT_EQ(::SendMessage(control.m_hWnd, WM_DESCRIBE_CONTROL, reinterpret_cast<WPARAM>(&name),
                          reinterpret_cast<LPARAM>(&content)),
            1);
  EXPECT_EQ(name, "CGraphicalScreenControl");
  EXPECT_EQ(content, "50,40");
  control.DestroyWindow();
}

TEST_F(GraphicalScreenControlTest, KeysBecomeScreenEventsOncePerPress) {
  CGraphicalScreenControl control(2, EDGE_SUNKEN, BF_RECT);
  // Bit 30 of a key message's lParam holds the previous key state.
  constexpr LPARAM kRepeat = 1 << 30;  // the key was already down
  const MSG leftDown{nullptr, WM_KEYDOWN, VK_LEFT, 0, 0, {}};
  // No screen attached: nothing is consumed.
  EXPECT_FALSE(control.HandleKey(&leftDown));
  control.AttachScreen(5, 0);
  m_side.Take();
  struct Case {
    UINT m_nMessage;
    WPARAM m_nKey;
    LPARAM m_lParam;
    bool m_bConsumed;
    std::vector<std::string> m_vecPublished;
  };
  // The rows run in order against one control and build on each other's arrow flags. Left stays
  // marked as sent from row 0 until row 4, where its release clears all four flags; that is why
  // Up, sent in row 3 and never released itself, is sent again in row 6.
  const Case cases[] = {
      {WM_KEYDOWN, VK_LEFT, 0, true, {"ui 37"}},    // first press
      {WM_KEYDOWN, VK_LEFT, kRepeat, false, {}},    // held: auto-repeat passes on
      {WM_SYSKEYDOWN, VK_LEFT, 0, true, {}},        // pressed again unreleased: sent already
      {WM_KEYDOWN, VK_UP, 0, true, {"ui 35"}},      // each arrow has its own flag
      {WM_KEYUP, VK_LEFT, 0, true, {"ui 39"}},      // release: repaint, re-arm all
      {WM_KEYDOWN, VK_LEFT, 0, true, {"ui 37"}},    // a second press
      {WM_SYSKEYDOWN, VK_UP, 0, true, {"ui 35"}},   // re-armed by the left arrow's release
      {WM_KEYDOWN, VK_DOWN, 0, true, {"ui 36"}},    //
      {WM_KEYDOWN, VK_RIGHT, 0, true, {"ui 38"}},   //
      {WM_SYSKEYUP, VK_RIGHT, 0, true, {"ui 39"}},  //
      {WM_KEYUP, VK_F7, 0, true, {"ui 44"}},        //
      {WM_KEYUP, VK_F8, 0, true, {"ui 45"}},        //
      {WM_SYSKEYUP, VK_F7, 0, true, {}},            // consumed silently
      {WM_SYSKEYUP, VK_F8, 0, true, {}},            //
      {WM_KEYDOWN, VK_F7, 0, false, {}},            // F7 acts on release only
      {WM_KEYDOWN, VK_RETURN, 0, false, {}},        // other keys pass on
      {WM_KEYUP, VK_RETURN, 0, false, {}},          //
      {WM_CHAR, VK_LEFT, 0, false, {}},             //
  };
  int row = 0;
  for (const Case& each : cases) {
    const MSG message{nullptr, each.m_nMessage, each.m_nKey, each.m_lParam, 0, {}};
    EXPECT_EQ(control.HandleKey(&message), each.m_bConsumed) << "row " << row;
    // Taken in each row, also where nothing is expected, so that a stray event is reported with
    // the row that caused it.
    EXPECT_EQ(m_side.Take(), each.m_vecPublished) << "row " << row;
    ++row;
  }
}

}  // namespace
