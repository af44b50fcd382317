#include "SharedLib/ui/WindowTimer.h"

#include <gtest/gtest.h>

#include "SharedLib/time/DrivenTickClock.h"
#include "SharedLib/toolkit/TimeoutThread.h"
#include "host/kernel/Wait.h"
#include "host/testing/Eventually.h"

namespace {

class WindowTimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_thread.Start());
    ASSERT_EQ(::WaitForSingleObject(m_thread.GetReadyEvent(), 10000), WAIT_OBJECT_0);
    WNDCLASS wc{};
    wc.lpfnWndProc = ::DefWindowProc;
    wc.lpszClassName = "WindowTimerTest";
    ::RegisterClass(&wc);
    m_hWnd = ::CreateWindowEx(0, "WindowTimerTest", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    if (::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
    EXPECT_TRUE(m_thread.Die(1000));
  }

  // Waits (real time, bounded) until the timeout thread has handled `count` due registrations.
  bool WaitForFired(DWORD count) {
    return host::testing::Eventually([&] { return m_thread.GetFiredCount() >= count; });
  }
  bool WaitForPending(size_t count) {
    return host::testing::Eventually([&] { return m_thread.GetPendingCount() == count; });
  }
  // The identifiers of the timer messages waiting for this thread.
  std::vector<WPARAM> TakeTimerMessages() {
    std::vector<WPARAM> ids;
    MSG msg;
    while (::PeekMessage(&msg, m_hWnd, kWindowTimerMessage, kWindowTimerMessage, PM_REMOVE)) ids.push_back(msg.wParam);
    return ids;
  }

  CDrivenTickClock m_clock;
  CQM_TimeoutThread m_thread;
  CTimeoutWindowTimers m_timers;
  HWND m_hWnd = nullptr;
};

TEST_F(WindowTimerTest, ARepeatingTimerPostsItsIdentifierEveryIntervalUntilItsHandleGoes) {
  auto timer = StartWindowTimer(m_hWnd, 500, true);
  ASSERT_TRUE(timer);
  const WPARAM id = timer->GetIdentifier();
  ASSERT_TRUE(WaitForPending(1));
  // A timeout runs once its due tick has passed.
  m_clock.Advance(500);
  m_clock.Advance(1);
  ASSERT_TRUE(WaitForFired(1));
  ASSERT_TRUE(WaitForPending(1));
  m_clock.Advance(501);
  ASSERT_TRUE(WaitForFired(2));
  const std::vector<WPARAM> fired = TakeTimerMessages();
  EXPECT_EQ(fired, (std::vector<WPARAM>{id, id}));
  for (WPARAM each : fired) EXPECT_TRUE(MatchesWindowTimer(timer, each));

  ASSERT_TRUE(WaitForPending(1));
  timer.reset();
  EXPECT_TRUE(DiffersFromWindowTimer(timer, id));
  m_clock.Advance(501);
  ASSERT_TRUE(WaitForFired(3));  // dropped unfired at its due time
  EXPECT_TRUE(WaitForPending(0));
  EXPECT_TRUE(TakeTimerMessages().empty());
}

TEST_F(WindowTimerTest, AOneShotTimerPostsOnceAndTimersStartedInTurnCarryConsecutiveIdentifiers) {
  auto once = StartWindowTimer(m_hWnd, 100, false);
  auto next = StartWindowTimer(m_hWnd, 1000, false);
  EXPECT_EQ(next->GetIdentifier(), once->GetIdentifier() + 1);
  EXPECT_TRUE(DiffersFromWindowTimer(next, once->GetIdentifier()));
  ASSERT_TRUE(WaitForPending(2));
  m_clock.Advance(101);
  ASSERT_TRUE(WaitForFired(1));
  ASSERT_TRUE(WaitForPending(1));
  m_clock.Advance(101);
  EXPECT_EQ(TakeTimerMessages(), (std::vector<WPARAM>{once->GetIdentifier()}));
}

TEST_F(WindowTimerTest, DestroyingTheWindowCancelsItsTimer) {
  auto timer = StartWindowTimer(m_hWnd, 100, true);
  ASSERT_TRUE(WaitForPending(1));
  ::DestroyWindow(m_hWnd);
  m_clock.Advance(101);
  ASSERT_TRUE(WaitForFired(1));
  EXPECT_TRUE(host::testing::Eventually([&] { return !timer->IsRunning(); }));
  // The failed post withdrew the registration: dropped at its next due time, and then gone.
  ASSERT_TRUE(WaitForPending(1));
  m_clock.Advance(101);
  ASSERT_TRUE(WaitForFired(2));
  EXPECT_TRUE(WaitForPending(0));
  m_clock.Advance(101);
  EXPECT_TRUE(WaitForPending(0));
  EXPECT_EQ(m_thread.GetFiredCount(), 2u);
}

// A window whose queue is full when its timer falls due loses that expiry only: the timer runs on
// and the next expiry arrives once the queue has room again.
TEST_F(WindowTimerTest, AFullQueueCostsOneExpiryAndTheTimerRunsOn) {
  auto timer = StartWindowTimer(m_hWnd, 500, true);
  ASSERT_TRUE(WaitForPending(1));
  while (::PostMessage(m_hWnd, WM_USER, 0, 0)) {
  }
  ASSERT_EQ(::GetLastError(), ERROR_NOT_ENOUGH_QUOTA);
  m_clock.Advance(501);
  ASSERT_TRUE(WaitForFired(1));
  ASSERT_TRUE(WaitForPending(1));
  EXPECT_TRUE(timer->IsRunning());
  MSG msg;
  while (::PeekMessage(&msg, m_hWnd, WM_USER, WM_USER, PM_REMOVE)) {
  }
  EXPECT_TRUE(TakeTimerMessages().empty());
  m_clock.Advance(501);
  ASSERT_TRUE(WaitForFired(2));
  EXPECT_EQ(TakeTimerMessages(), (std::vector<WPARAM>{timer->GetIdentifier()}));
}

TEST_F(WindowTimerTest, TheServiceStopsATimerByIdentifier) {
  const UINT_PTR id = m_timers.StartWindowTimer(m_hWnd, 100, true);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(WaitForPending(1));
  m_timers.StopWindowTimer(id);
  m_clock.Advance(101);
  ASSERT_TRUE(WaitForFired(1));
  EXPECT_TRUE(WaitForPending(0));
  EXPECT_TRUE(TakeTimerMessages().empty());
}

}  // namespace
