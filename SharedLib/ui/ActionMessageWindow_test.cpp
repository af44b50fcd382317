#include "SharedLib/ui/ActionMessageWindow.h"

#include <gtest/gtest.h>

#include <memory>

#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/ui/ActionMessageWindowProgressHandler.h"
#include "SharedLib/ui/FlashingMessageWindow.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/PaintedPage.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/testing/ScreenReference.h"
#include "host/user/UserHost.h"

namespace {

class ActionMessageWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_timers.IsRunning());
    SetFontFromSpec(5, "Tahoma:24:1:0:0");
    SetFontFromSpec(6, "Tahoma:16:0:0:0");
  }
  void TearDown() override { EXPECT_FALSE(CActionMessageWindow::GetTopmostShownTexts(nullptr, nullptr)); }

  // The texts of the topmost shown message, or "none".
  static std::string Topmost() {
    std::string text, secondary;
    if (!CActionMessageWindow::GetTopmostShownTexts(&text, &secondary)) return "none";
    return text + "|" + secondary;
  }
  // Moves the tick on past a removal that is due in `ms` and waits until the message has gone.
  bool RemovedAfter(DWORD ms, const std::function<bool()>& gone) {
    if (!m_timers.WaitForScheduled(1)) return false;
    m_timers.Advance(ms - 1);
    host::PumpMessages();
    if (gone()) return false;  // too early
    m_timers.Advance(2);
    return ui::testing::CDrivenWindowTimers::PumpUntil(gone);
  }

  ui::testing::CToolkitScreen m_screen{3};
  ui::testing::CDrivenWindowTimers m_timers;
};

TEST_F(ActionMessageWindowTest, HideReturnsAtOnceAndTheMessageStaysUpForItsMinimumTime) {
  CActionMessageWindow window(m_screen.GetWindow());
  EXPECT_FALSE(window.IsShown());
  window.Show("Loading design", "Please wait");
  EXPECT_TRUE(window.IsShown());
  EXPECT_EQ(Topmost(), "Loading design|Please wait");

  m_timers.Advance(300);
  window.Hide(1000);  // under the driven tick a waiting Hide would never return
  EXPECT_TRUE(window.IsShown());
  EXPECT_EQ(Topmost(), "Loading design|Please wait");
  EXPECT_TRUE(RemovedAfter(700, [&] { return !window.IsShown(); }));
  EXPECT_EQ(Topmost(), "none");

  // Hide(0), and a Hide once the time has passed, remove the message at once.
  window.Show("Saving", "");
  window.Hide(0);
  EXPECT_FALSE(window.IsShown());
  window.Show("Resetting", "");
  m_timers.Advance(1500);
  window.Hide(1000);
  EXPECT_FALSE(window.IsShown());
  EXPECT_EQ(Topmost(), "none");
}

TEST_F(ActionMessageWindowTest, TheTopmostTextsFollowTheMessagesThatAreReallyUp) {
  CActionMessageWindow first(m_screen.GetWindow());
  CActionMessageWindow second(m_screen.GetWindow(), RECT{100, 100, 700, 300}, 0);
  first.Show("First", "one");
  second.Show("Second", "two");
  EXPECT_EQ(Topmost(), "Second|two");
  // Showing the first again changes its texts; it keeps its place in the list.
  first.Show("First again", "one");
  EXPECT_EQ(Topmost(), "Second|two");

  // The second waits for its time: until it has really gone it is the topmost.
  second.Hide(1000);
  EXPECT_EQ(Topmost(), "Second|two");
  EXPECT_TRUE(RemovedAfter(1000, [&] { return !second.IsShown(); }));
  EXPECT_EQ(Topmost(), "First again|one");
  first.Hide(0);
  EXPECT_EQ(Topmost(), "none");
}

TEST_F(ActionMessageWindowTest, ADeletedWindowLeavesItsMessageUpUntilASecondAfterTheShow) {
  auto window = std::make_unique<CActionMessageWindow>(m_screen.GetWindow());
  window->Show("Waiting for the receiver", "");
  m_timers.Advance(200);
  window.reset();
  EXPECT_EQ(Topmost(), "Waiting for the receiver|");
  ASSERT_NE(GetCurrentFlashingWindow(), nullptr);
  EXPECT_TRUE(::IsWindowVisible(GetCurrentFlashingWindow()->m_hWnd));
  // The orphaned message deletes itself at the end of its time (a leak shows under ASan).
  EXPECT_TRUE(RemovedAfter(800, [] { return Topmost() == "none"; }));
  EXPECT_EQ(GetCurrentFlashingWindow(), nullptr);
}

TEST_F(ActionMessageWindowTest, AMessageDestroyedWithItsDialogIsNoLongerTheTopmost) {
  CTraceCapture trace;
  CActionMessageWindow under(m_screen.GetWindow());
  under.Show("Main window", "");
  CWnd dialog;
  dialog.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 800, 480), m_screen.GetWindow(), 0);
  auto window = std::make_unique<CActionMessageWindow>(&dialog);
  window->Show("Saving", "");
  window.reset();  // the message waits for its time: its dialog closes first
  EXPECT_EQ(Topmost(), "Saving|");
  dialog.DestroyWindow();
  EXPECT_EQ(Topmost(), "Main window|");
  // Its removal still comes, finds the message gone, and deletes the orphan. The removal's
  // registration may reach the timer thread after an earlier one is counted, so the tick moves
  // on until every timer has fired.
  ASSERT_TRUE(m_timers.WaitForScheduled(1));
  ASSERT_TRUE(m_timers.AdvanceUntilNoneScheduled(1001));
  host::PumpMessages();
  EXPECT_EQ(Topmost(), "Main window|");
  EXPECT_EQ(trace.Count("no message active"), 0u);
  under.Hide(0);
}

// A test that ends while an orphaned message waits for its time, its removal perhaps still on the
// way to the timer thread: the timers helper removes the message before the thread stops, or its
// window would outlive the test.
TEST(ActionMessageWindowTimersTest, TheTimersHelperRemovesAnOrphanedMessageBeforeItsThreadStops) {
  ui::testing::CToolkitScreen screen{3};
  const size_t windows = host::CountLiveWindows();
  {
    ui::testing::CDrivenWindowTimers timers;
    ASSERT_TRUE(timers.IsRunning());
    auto window = std::make_unique<CActionMessageWindow>(screen.GetWindow());
    window->Show("Benching ...", "");
    window.reset();
    EXPECT_EQ(CActionMessageWindow::GetPendingRemovalCount(), 1u);
  }
  EXPECT_EQ(CActionMessageWindow::GetPendingRemovalCount(), 0u);
  EXPECT_FALSE(CActionMessageWindow::GetTopmostShownTexts(nullptr, nullptr));
  EXPECT_EQ(host::CountLiveWindows(), windows);
}

TEST_F(ActionMessageWindowTest, ShowingAgainWithdrawsAPendingRemoval) {
  CActionMessageWindow window(m_screen.GetWindow());
  window.Show("Step 1", "");
  window.Hide(1000);
  ASSERT_TRUE(m_timers.WaitForScheduled(1));
  window.Show("Step 2", "");
  m_timers.Advance(1001);
  // The withdrawn removal's expiry arrives and is ignored.
  ASSERT_TRUE(m_timers.WaitForScheduled(0));
  host::PumpMessages();
  EXPECT_TRUE(window.IsShown());
  std::string text, secondary;
  window.GetTexts(&text, &secondary);
  EXPECT_EQ(text, "Step 2");
  window.Hide(0);
}

TEST_F(ActionMessageWindowTest, TheMessageIsOnTheScreenWhenShowReturns) {
  ui::testing::CPaintedPage page("Design: North ramp");
  page.CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 800, 480), m_screen.GetWindow(), 1);
  host::PumpMessages();
  {
    CActionMessageWindow window(&page);
    window.Show("Loading design", "Building the surface model");
    // No messages pumped: Show painted the message and what lies under it.
    host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/ui/action_message_800x480.png");
    window.Hide(0);
  }
  page.DestroyWindow();
}

}  // namespace

namespace {

using ProgressHandlerTest = ActionMessageWindowTest;

TEST_F(ProgressHandlerTest, StartCancellingAndStopShowTheMessageForItsMinimumTime) {
  UI::CActionMessageWindowProgressHandler handler("Tuning the lift valve", "Press Esc to stop");
  handler.Stop();  // nothing to stop yet
  handler.Cancelling();
  EXPECT_EQ(Topmost(), "none");

  handler.Start(m_screen.GetWindow());
  EXPECT_EQ(Topmost(), "Tuning the lift valve|Press Esc to stop");
  handler.Cancelling();
  EXPECT_EQ(Topmost(), "Canceling ...|");
  m_timers.Advance(400);
  handler.Stop();
  EXPECT_FALSE(handler.HasMessageWindow());
  EXPECT_EQ(Topmost(), "Canceling ...|");  // the message window went, its message stays
  EXPECT_TRUE(RemovedAfter(600, [] { return Topmost() == "none"; }));
}

}  // namespace
