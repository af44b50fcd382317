#include "SharedLib/toolkit/TimeoutThread.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "SharedLib/testing/TestModule.h"
#include "SharedLib/time/DrivenTickClock.h"

namespace {

struct Fire {
  int who;
  DWORD tick;
};

// Fires are recorded with the program tick at which they ran.
class CFireLog {
 public:
  void Add(int who) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_fires.push_back({who, GetCurrentTickCount()});
  }
  std::vector<Fire> Get() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_fires;
  }
  size_t Size() const { return Get().size(); }

 private:
  mutable std::mutex m_lock;
  std::vector<Fire> m_fires;
};

class CTestTimeout : public CRegisterTimeoutMessage {
 public:
  CTestTimeout(CFireLog& log, int who, DWORD interval, bool periodic = false)
      : m_log(log), m_who(who), m_dwInterval(interval), m_bPeriodic(periodic) {}
  bool IsOneShot() const override { return !m_bPeriodic; }
  DWORD GetInterval() const override { return m_dwInterval; }
  void OnTimeout() const override {
    m_log.Add(m_who);
    if (m_pEntered) m_pEntered->Set();
    if (m_pRelease) m_pRelease->Wait(INFINITE);
    if (m_bCancelSelf) Cancel();
  }

  CFireLog& m_log;
  const int m_who;
  const DWORD m_dwInterval;
  const bool m_bPeriodic;
  const CTestEvent* m_pEntered = nullptr;
  const CTestEvent* m_pRelease = nullptr;
  bool m_bCancelSelf = false;
};

class TimeoutThreadTest : public ::testing::Test {
 protected:
  explicit TimeoutThreadTest(DWORD start = kInitialVirtualTick) : m_clock(start), m_dwStart(start) {}

  void SetUp() override {
    ASSERT_TRUE(m_thread.Start());
    ASSERT_TRUE(IsSignalled(m_thread.GetReadyEvent(), 10000));
  }
  void TearDown() override { EXPECT_TRUE(m_thread.Die(1000)); }

  std::shared_ptr<CTestTimeout> Publish(int who, DWORD interval, bool periodic = false) {
    auto timeout = std::make_shared<CTestTimeout>(m_log, who, interval, periodic);
    Register(timeout);
    return timeout;
  }
  void Register(const std::shared_ptr<CTestTimeout>& timeout) {
    const size_t before = m_thread.GetPendingCount();
    PublishRegisterTimeout(timeout);
    ASSERT_TRUE(Eventually([&] { return m_thread.GetPendingCount() == before + 1; }));
  }
  // A one-shot that sets `m_entered` when called and returns only once `m_release` is set.
  void PublishHeld(int who, DWORD interval) {
    auto held = std::make_shared<CTestTimeout>(m_log, who, interval);
    held->m_pEntered = &m_entered;
    held->m_pRelease = &m_release;
    Register(held);
  }
  // Advances the tick and waits until `fires` timeouts have run in all; then gives the thread a
  // moment to show that no further one runs early.
  void AdvanceUntil(DWORD ms, size_t fires) {
    m_clock.Advance(ms);
    ASSERT_TRUE(Eventually([&] { return m_log.Size() >= fires; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ASSERT_EQ(m_log.Size(), fires);
  }
  DWORD At(DWORD offset) const { return m_dwStart + offset; }

  CDrivenTickClock m_clock;
  const DWORD m_dwStart;
  CFireLog m_log;
  CTestEvent m_entered, m_release;
  CQM_TimeoutThread m_thread;
};

}  // namespace

TEST_F(TimeoutThreadTest, EqualDueTimesFireOneMillisecondApartInArrivalOrderOnceOverdue) {
  Publish(1, 100);
  Publish(2, 100);
  Publish(3, 100);
  Publish(4, 0);
  AdvanceUntil(0, 0);  // a due tick equal to now still waits
  AdvanceUntil(1, 1);
  AdvanceUntil(99, 1);
  AdvanceUntil(1, 2);
  AdvanceUntil(1, 3);
  AdvanceUntil(1, 4);
  const auto fires = m_log.Get();
  ASSERT_EQ(fires.size(), 4u);
  EXPECT_EQ(fires[0].who, 4);
  EXPECT_EQ(fires[0].tick, At(1));
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(fires[i].who, i);
    EXPECT_EQ(fires[i].tick, At(100 + i));
  }
  EXPECT_EQ(m_thread.GetFiredCount(), 4u);
  EXPECT_EQ(m_thread.GetPendingCount(), 0u);
}

TEST_F(TimeoutThreadTest, APeriodicTimeoutDelayedByASlowOneKeepsItsIntervalFromWhenItFired) {
  PublishHeld(1, 499);
  Publish(2, 500, true);
  m_clock.Advance(500);
  ASSERT_TRUE(m_entered.Wait());
  m_clock.Advance(300);  // while the slow call runs
  m_release.Set();
  AdvanceUntil(0, 2);
  AdvanceUntil(500, 2);
  AdvanceUntil(1, 3);
  const auto fires = m_log.Get();
  EXPECT_EQ(fires[1].who, 2);
  EXPECT_EQ(fires[1].tick, At(800));
  EXPECT_EQ(fires[2].tick, At(1301));  // not caught up: one interval after it really fired
}

TEST_F(TimeoutThreadTest, ARegistrationPublishedDuringAnotherCallCountsFromWhenTheThreadTakesIt) {
  PublishHeld(1, 10);
  m_clock.Advance(11);
  ASSERT_TRUE(m_entered.Wait());
  PublishRegisterTimeout(std::make_shared<CTestTimeout>(m_log, 2, 100));  // at 11
  m_clock.Advance(60);  // the call takes 60 ms: the thread takes the registration at 71
  m_release.Set();
  ASSERT_TRUE(Eventually([&] { return m_thread.GetQueuedCount() == 0; }));
  AdvanceUntil(100, 1);  // 171: due, not yet overdue
  AdvanceUntil(1, 2);
  EXPECT_EQ(m_log.Get()[1].who, 2);
  EXPECT_EQ(m_log.Get()[1].tick, At(172));  // 161 ms after its publication
}

TEST_F(TimeoutThreadTest, CancelledTimeoutsAreDroppedAtTheirDueTimeUncalled) {
  auto periodic = Publish(1, 100, true);
  auto selfCancelling = std::make_shared<CTestTimeout>(m_log, 2, 50, true);
  selfCancelling->m_bCancelSelf = true;
  Register(selfCancelling);
  auto oneShot = Publish(3, 10);
  oneShot->Cancel();
  AdvanceUntil(51, 1);  // the cancelled one-shot is dropped, the self-cancelling one runs
  EXPECT_EQ(m_log.Get()[0].who, 2);
  AdvanceUntil(50, 2);
  EXPECT_EQ(m_log.Get()[1].who, 1);
  periodic->Cancel();
  AdvanceUntil(1000, 2);
  EXPECT_EQ(m_thread.GetPendingCount(), 0u);
  EXPECT_EQ(m_thread.GetFiredCount(), 5u);  // the three calls and the two drops
}

TEST_F(TimeoutThreadTest, ANewEarlierRegistrationShortensTheCurrentWait) {
  Publish(1, 10000);
  AdvanceUntil(10, 0);
  Publish(2, 50);
  AdvanceUntil(51, 1);
  EXPECT_EQ(m_log.Get()[0].who, 2);
  EXPECT_EQ(m_log.Get()[0].tick, At(61));
  AdvanceUntil(10000, 2);
}

TEST_F(TimeoutThreadTest, IsCaughtUpWithATickOnlyOnceEveryTimeoutDueBeforeItHasReturned) {
  PublishHeld(1, 50);
  Publish(2, 100);
  ASSERT_TRUE(Eventually([&] { return m_thread.IsCaughtUpWith(At(50)); }));  // due at 50: fires at 51
  EXPECT_FALSE(m_thread.IsCaughtUpWith(At(51)));
  m_clock.Advance(51);
  ASSERT_TRUE(m_entered.Wait());
  EXPECT_FALSE(m_thread.IsCaughtUpWith(At(51))) << "the call has not returned";
  m_release.Set();
  ASSERT_TRUE(Eventually([&] { return m_thread.IsCaughtUpWith(At(51)); }));
  EXPECT_FALSE(m_thread.IsCaughtUpWith(At(101)));
  m_clock.Advance(50);
  ASSERT_TRUE(Eventually([&] { return m_thread.IsCaughtUpWith(At(101)); }));
  EXPECT_EQ(m_log.Size(), 2u);
  EXPECT_TRUE(m_thread.IsCaughtUpWith(At(100000))) << "nothing scheduled";
}

class TimeoutThreadWrapTest : public TimeoutThreadTest {
 protected:
  TimeoutThreadWrapTest() : TimeoutThreadTest(0xFFFFFF00u) {}
};

TEST_F(TimeoutThreadWrapTest, DueTimesOnBothSidesOfTheTickWrapKeepTheirOrder) {
  Publish(1, 0x200);  // due after the wrap
  Publish(2, 0x80);
  Publish(3, 0x100, true);  // due exactly on the wrap, then after it
  AdvanceUntil(0x80, 0);
  AdvanceUntil(1, 1);
  AdvanceUntil(0x80, 2);
  AdvanceUntil(0x100, 3);
  AdvanceUntil(0x80, 4);
  const auto fires = m_log.Get();
  EXPECT_EQ(fires[0].who, 2);
  EXPECT_EQ(fires[1].who, 3);
  EXPECT_EQ(fires[1].tick, 1u);
  EXPECT_EQ(fires[2].who, 1);
  EXPECT_EQ(fires[2].tick, 0x101u);
  EXPECT_EQ(fires[3].who, 3);
  EXPECT_EQ(fires[3].tick, 0x181u);
}

namespace {

// Moves the driven tick on by a set amount right after the thread has read it with a
// registration scheduled: the moment another thread advances the clock while the timeout thread
// is between reading the tick and starting its wait.
class CAdvancingTimeoutThread : public CQM_TimeoutThread {
 public:
  explicit CAdvancingTimeoutThread(CDrivenTickClock& clock) : m_clock(clock) {}
  mutable std::atomic<DWORD> m_dwAdvanceAfterRead{0};

 protected:
  DWORD GetTime() const override {
    const DWORD tick = CQM_TimeoutThread::GetTime();
    if (GetPendingCount() > 0)
      if (const DWORD ms = m_dwAdvanceAfterRead.exchange(0)) m_clock.Advance(ms);
    return tick;
  }

 private:
  CDrivenTickClock& m_clock;
};

}  // namespace

TEST(TimeoutThreadAdvanceTest, AnAdvanceBetweenReadingTheTickAndWaitingStillFiresTheDueTimeout) {
  CDrivenTickClock clock;
  CAdvancingTimeoutThread thread(clock);
  ASSERT_TRUE(thread.Start());
  ASSERT_TRUE(IsSignalled(thread.GetReadyEvent(), 10000));
  CFireLog log;
  thread.m_dwAdvanceAfterRead = 101;
  PublishRegisterTimeout(std::make_shared<CTestTimeout>(log, 1, 100));
  // The tick stands still from here on: the timeout fires on the advance already made.
  EXPECT_TRUE(Eventually([&] { return log.Size() == 1; }));
  EXPECT_TRUE(thread.Die(1000));
}

// A registration counts from its publication: the tick may jump past its due time before the
// thread has taken it from its queue, and it still fires on that jump alone. Until it is taken
// it counts as pending, so a test waiting for the schedule to empty does not stop early.
TEST(TimeoutThreadAdvanceTest, ARegistrationIsDueFromItsPublicationAndPendingOnItsWay) {
  CDrivenTickClock clock;
  CQM_TimeoutThread thread;
  ASSERT_TRUE(thread.Start());
  ASSERT_TRUE(IsSignalled(thread.GetReadyEvent(), 10000));
  CFireLog log;
  for (int round = 0; round < 20; ++round) {
    PublishRegisterTimeout(std::make_shared<CTestTimeout>(log, round, 100));
    EXPECT_GE(thread.GetPendingCount(), 1u);
    clock.Advance(101);
    ASSERT_TRUE(Eventually([&] { return log.Size() == static_cast<size_t>(round + 1); })) << round;
    EXPECT_TRUE(Eventually([&] { return thread.GetPendingCount() == 0; }));
  }
  EXPECT_TRUE(thread.Die(1000));
}

// The system monitor reports the thread by this name and number; registrations are numbered
// one after another.
TEST_F(TimeoutThreadTest, IdentityAndConsecutiveRegistrationNumbers) {
  EXPECT_EQ(m_thread.GetThreadName(), "TimeoutThread");
  EXPECT_EQ(m_thread.GetThreadNumber(), 31u);
  CTestTimeout first(m_log, 1, 10), second(m_log, 2, 10);
  EXPECT_GE(first.GetIdentifier(), 1u);
  EXPECT_EQ(second.GetIdentifier(), first.GetIdentifier() + 1);
  EXPECT_FALSE(first.IsCancelled());
}
