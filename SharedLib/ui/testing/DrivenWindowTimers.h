#pragma once
// Test helper: window timers over a hand-driven program tick. It runs the timeout thread while
// it lives. Registrations reach the thread asynchronously, so a test waits for them to be
// scheduled before it moves the tick past their due time. A test whose bench drives the tick
// already hands its clock over, so that one clock moves everything. Before the thread stops it
// removes the transient messages that still wait for their time, for a message that outlives its
// dialog would otherwise be left on its removal timer when the thread drops it. Header-only, for
// the tests of every library above the toolkit.

#include <functional>
#include <optional>

#include "SharedLib/threads/WorkerThreadStart.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "SharedLib/toolkit/TimeoutThread.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "host/kernel/Wait.h"
#include "host/testing/Eventually.h"
#include "host/user/UserHost.h"

namespace ui::testing {

class CDrivenWindowTimers {
 public:
  CDrivenWindowTimers() : m_clock(m_ownClock.emplace()) { Start(); }
  // Over a clock that the test holds elsewhere; it must outlive this object.
  explicit CDrivenWindowTimers(CDrivenTickClock& clock) : m_clock(clock) { Start(); }
  ~CDrivenWindowTimers() {
    if (!m_bStarted) return;
    RemoveWaitingMessages();
    m_thread.Die(1000);
  }
  CDrivenWindowTimers(const CDrivenWindowTimers&) = delete;
  CDrivenWindowTimers& operator=(const CDrivenWindowTimers&) = delete;

  bool IsRunning() const { return m_bStarted; }
  // How many due timers the thread has handled (fired or dropped) so far.
  DWORD GetFiredCount() const { return m_thread.GetFiredCount(); }
  // Waits (real time, bounded) until the thread has handled `count` due timers.
  bool WaitForFired(DWORD count) {
    return host::testing::Eventually([&] { return m_thread.GetFiredCount() >= count; });
  }
  // How many timers are scheduled or on their way to the thread.
  size_t GetPendingCount() const { return m_thread.GetPendingCount(); }
  // Waits (real time, bounded) until exactly `count` timers are scheduled.
  bool WaitForScheduled(size_t count) {
    return host::testing::Eventually([&] { return m_thread.GetPendingCount() == count; });
  }
  // Waits (real time, bounded) until the thread has put every registration published so far into
  // its schedule. Unlike a count of scheduled timers, this is not thrown off by a timer that the
  // thread, lagging behind the tick, fires or drops meanwhile.
  bool WaitUntilTaken() {
    return host::testing::Eventually([&] { return m_thread.GetQueuedCount() == 0; });
  }
  // The thread has caught up with the tick: it has taken every registration on its way and
  // called every timer that the tick has made due, so each expiry that is due has been posted.
  bool IsCaughtUp() const { return m_thread.IsCaughtUpWith(m_clock.Now()); }
  // Moves the tick on, then waits (real time, bounded) until the thread has caught up with it.
  bool AdvanceAndCatchUp(DWORD milliseconds) {
    m_clock.Advance(milliseconds);
    return host::testing::Eventually([&] { return IsCaughtUp(); });
  }
  // Moves the tick on by `milliseconds` at a time until none is scheduled (real time, bounded):
  // for a registration that may still be on its way to the thread when the tick first moves.
  bool AdvanceUntilNoneScheduled(DWORD milliseconds, int realTimeLimitMs = 10000) {
    return host::testing::Eventually(
        [&] {
          m_clock.Advance(milliseconds);
          return m_thread.GetPendingCount() == 0;
        },
        realTimeLimitMs);
  }
  // Removes every transient message that waits for the end of its minimum time (real time,
  // bounded): once the thread has taken every registration on its way, so that none is still
  // to come, the tick moves on until each removal has fired and been dispatched. UI thread.
  bool RemoveWaitingMessages(int realTimeLimitMs = 60000) {
    if (CActionMessageWindow::GetPendingRemovalCount() == 0) return true;
    return PumpUntil(
        [&] {
          if (m_thread.GetQueuedCount() == 0) m_clock.Advance(50);
          return CActionMessageWindow::GetPendingRemovalCount() == 0;
        },
        realTimeLimitMs);
  }
  // Moves the tick on; a timer fires once its due tick has passed.
  void Advance(DWORD milliseconds) { m_clock.Advance(milliseconds); }
  DWORD Now() const { return m_clock.Now(); }
  // Dispatches this thread's messages until the condition holds (real time, bounded), in short
  // runs with the condition looked at between them: inside a modal script the helper's own
  // message is posted again at each look, so the queue never empties.
  static bool PumpUntil(const std::function<bool()>& condition, int realTimeLimitMs = 10000) {
    return host::testing::Eventually(
        [&] {
          MSG msg;
          for (int i = 0; i < 100 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
            if (msg.message == WM_QUIT) {
              PostQuitMessage(static_cast<int>(msg.wParam));
              break;
            }
            TranslateMessage(&msg);
            DispatchMessage(&msg);
          }
          return condition();
        },
        realTimeLimitMs);
  }

 private:
  void Start() { m_bStarted = StartAndWaitUntilReady(m_thread, 10000) == EWorkerStart::eReady; }

  std::optional<CDrivenTickClock> m_ownClock;
  CDrivenTickClock& m_clock;
  CQM_TimeoutThread m_thread;
  bool m_bStarted = false;
};

}  // namespace ui::testing
