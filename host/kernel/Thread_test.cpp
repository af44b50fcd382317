#include "host/kernel/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "host/kernel/Event.h"
#include "host/kernel/HostLog.h"
#include "host/kernel/Wait.h"

namespace {

std::atomic<int> g_ran{0};

DWORD CountAndReturn(LPVOID parameter) {
  ++g_ran;
  return static_cast<DWORD>(reinterpret_cast<uintptr_t>(parameter));
}

TEST(Thread, CreatedSuspendedRunsNothingUntilResumed) {
  g_ran = 0;
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, CountAndReturn, reinterpret_cast<LPVOID>(42), CREATE_SUSPENDED, &id);
  ASSERT_NE(thread, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_EQ(GetThreadId(thread), id);
  EXPECT_EQ(WaitForSingleObject(thread, 100), WAIT_TIMEOUT);
  EXPECT_EQ(g_ran.load(), 0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, STILL_ACTIVE);

  EXPECT_EQ(ResumeThread(thread), 1u);
  EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(g_ran.load(), 1);
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 42u);
  EXPECT_EQ(ResumeThread(thread), 0u);
  CloseHandle(thread);
}

DWORD ExitEarly(LPVOID) {
  ExitThread(9);
}

TEST(Thread, ExitThreadSetsTheExitCode) {
  HANDLE thread = CreateThread(nullptr, 0, ExitEarly, nullptr, 0, nullptr);
  ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(thread, &code);
  EXPECT_EQ(code, 9u);
  CloseHandle(thread);
}

struct Worker {
  HANDLE release = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  // Set on every tick once the ticks have reached the goal.
  HANDLE reached = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  std::atomic<int> ticks{0};
  std::atomic<int> goal{0};
  std::atomic<bool> passedTheWait{false};
  std::atomic<DWORD> id{0};
  ~Worker() {
    CloseHandle(release);
    CloseHandle(reached);
  }
  // Waits (10 s at most) until the worker has ticked `count` times in all.
  bool TicksReach(int count) {
    goal = count;
    ResetEvent(reached);
    return ticks >= count || WaitForSingleObject(reached, 10000) == WAIT_OBJECT_0;
  }
};

DWORD TickUntilReleased(LPVOID parameter) {
  auto* worker = static_cast<Worker*>(parameter);
  worker->id = GetCurrentThreadId();
  while (WaitForSingleObject(worker->release, 1) == WAIT_TIMEOUT)
    if (++worker->ticks >= worker->goal) SetEvent(worker->reached);
  worker->passedTheWait = true;
  return 0;
}

// Waits until the worker's counter stops moving, as a parked thread's does: real time, since
// standing still is only seen over a span.
bool CounterSettles(const std::atomic<int>& counter) {
  int last = counter.load();
  for (int i = 0; i < 200; ++i) {
    Sleep(20);
    int now = counter.load();
    if (now == last) {
      Sleep(100);
      if (counter.load() == now) return true;
    }
    last = now;
  }
  return false;
}

TEST(Thread, SuspendParksAnotherThreadAtItsNextWaitAndResumeGoesOn) {
  Worker worker;
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, TickUntilReleased, &worker, 0, &id);
  ASSERT_TRUE(worker.TicksReach(3));
  EXPECT_EQ(worker.id.load(), id);

  EXPECT_EQ(SuspendThread(thread), 0u);
  EXPECT_EQ(SuspendThread(thread), 1u);
  EXPECT_TRUE(CounterSettles(worker.ticks));
  EXPECT_EQ(ResumeThread(thread), 2u);
  int parkedAt = worker.ticks;
  Sleep(50);  // real time: a parked thread stays still over a span
  EXPECT_EQ(worker.ticks.load(), parkedAt) << "still suspended once";
  EXPECT_EQ(ResumeThread(thread), 1u);
  EXPECT_TRUE(worker.TicksReach(parkedAt + 3)) << "runs on once resumed";

  SetEvent(worker.release);
  EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
  CloseHandle(thread);
}

struct CapturedLog {
  std::vector<std::string> lines;
  static void Sink(void* context, host::ELogLevel, const char* text) {
    static_cast<CapturedLog*>(context)->lines.push_back(text);
  }
  CapturedLog() { host::SetLogSink(Sink, this); }
  ~CapturedLog() { host::SetLogSink(nullptr, nullptr); }
};

TEST(Thread, TerminateIsLoggedAndParksTheThreadInsteadOfKillingIt) {
  CapturedLog log;
  Worker worker;
  HANDLE thread = CreateThread(nullptr, 0, TickUntilReleased, &worker, 0, nullptr);
  SetThreadDescription(thread, "Stubborn");
  ASSERT_TRUE(worker.TicksReach(3));

  EXPECT_TRUE(TerminateThread(thread, 1));
  EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0) << "signalled once it parked";
  DWORD code = 0;
  GetExitCodeThread(thread, &code);
  EXPECT_EQ(code, 1u);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("Stubborn"), std::string::npos);
  EXPECT_NE(log.lines[0].find("terminate"), std::string::npos);

  // It never runs on: releasing its wait does not let it through.
  SetEvent(worker.release);
  Sleep(100);  // real time: that it never runs on is only seen over a span
  EXPECT_FALSE(worker.passedTheWait.load());
  CloseHandle(thread);
}

TEST(Thread, TerminatingANeverStartedThreadEndsItWithoutRunningIt) {
  g_ran = 0;
  CapturedLog log;
  HANDLE thread = CreateThread(nullptr, 0, CountAndReturn, nullptr, CREATE_SUSPENDED, nullptr);
  EXPECT_TRUE(TerminateThread(thread, 1));
  EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(ResumeThread(thread), 1u);
  Sleep(50);  // real time: that it never runs is only seen over a span
  EXPECT_EQ(g_ran.load(), 0);
  CloseHandle(thread);
}

DWORD WaitForRelease(LPVOID parameter) {
  WaitForSingleObject(static_cast<HANDLE>(parameter), INFINITE);
  return 0;
}

TEST(Thread, PrioritiesAreCheckedAndARefusalLeavesTheThreadAsItWas) {
  HANDLE release = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread = CreateThread(nullptr, 0, WaitForRelease, release, CREATE_SUSPENDED, nullptr);
  EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_NORMAL);

  EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_BELOW_NORMAL));  // lowering is always allowed
  EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_BELOW_NORMAL);

  for (int invalid : {3, -3, -4, 100}) {
    EXPECT_FALSE(SetThreadPriority(thread, invalid)) << invalid;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_BELOW_NORMAL);
  }
  // Raising needs privilege; either it works or the thread keeps what it had.
  if (SetThreadPriority(thread, THREAD_PRIORITY_HIGHEST)) {
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_HIGHEST);
  } else {
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_BELOW_NORMAL);
  }
  EXPECT_FALSE(SetThreadPriority(reinterpret_cast<HANDLE>(0x777), THREAD_PRIORITY_NORMAL));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  ResumeThread(thread);
  SetEvent(release);
  WaitForSingleObject(thread, 10000);
  CloseHandle(thread);
  CloseHandle(release);
}

DWORD Spin(LPVOID) {
  FILETIME c, e, k, u;
  do GetThreadTimes(GetCurrentThread(), &c, &e, &k, &u);
  while (FileTimeToUInt64(u) + FileTimeToUInt64(k) < 200000);  // 20 ms of processor time
  return 0;
}

TEST(Thread, TimesAndStackAreReported) {
  HANDLE thread = CreateThread(nullptr, 256 * 1024, Spin, nullptr, CREATE_SUSPENDED, nullptr);
  host::ThreadStack stack{};
  ASSERT_TRUE(host::GetThreadStack(thread, &stack));
  EXPECT_GE(stack.size, 256u * 1024);
  EXPECT_NE(stack.base, 0u);

  ResumeThread(thread);
  ASSERT_EQ(WaitForSingleObject(thread, 20000), WAIT_OBJECT_0);
  FILETIME creation, exit, kernel, user;
  ASSERT_TRUE(GetThreadTimes(thread, &creation, &exit, &kernel, &user));
  EXPECT_GE(FileTimeToUInt64(user) + FileTimeToUInt64(kernel), 200000u);
  EXPECT_GE(FileTimeToUInt64(exit), FileTimeToUInt64(creation));
  CloseHandle(thread);

  EXPECT_FALSE(GetThreadTimes(thread, &creation, &exit, &kernel, &user));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(Thread, AnotherThreadsStackPointerLiesInItsStack) {
  Worker worker;
  HANDLE thread = CreateThread(nullptr, 0, TickUntilReleased, &worker, 0, nullptr);
  ASSERT_TRUE(worker.TicksReach(2));
  host::ThreadStack stack{};
  ASSERT_TRUE(host::GetThreadStack(thread, &stack));
  ULONG_PTR sp = 0;
  ASSERT_TRUE(host::GetThreadStackPointer(thread, &sp));
  EXPECT_LT(sp, stack.base);
  EXPECT_GT(sp, stack.base - stack.size);
  SetEvent(worker.release);
  WaitForSingleObject(thread, 10000);
  EXPECT_FALSE(host::GetThreadStackPointer(thread, &sp)) << "an ended thread has no stack pointer";
  CloseHandle(thread);
}

TEST(Thread, CurrentThreadPseudoHandleNamesTheCaller) {
  host::ThreadStack stack{};
  EXPECT_TRUE(host::GetThreadStack(GetCurrentThread(), &stack));
  int local = 0;
  auto address = reinterpret_cast<uintptr_t>(&local);
  EXPECT_LT(address, stack.base);
  EXPECT_GT(address, stack.base - stack.size);
  ULONG_PTR sp = 0;
  ASSERT_TRUE(host::GetThreadStackPointer(GetCurrentThread(), &sp));
  EXPECT_LT(sp, stack.base);
  EXPECT_GT(sp, stack.base - stack.size);
  EXPECT_EQ(GetThreadId(GetCurrentThread()), GetCurrentThreadId());
}

}  // namespace
