#include "host/kernel/Wait.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "host/kernel/Event.h"
#include "host/kernel/Process.h"
#include "host/kernel/Sync.h"
#include "host/kernel/Thread.h"
#include "host/kernel/Tick.h"
#include "host/kernel/detail/EventObject.h"

namespace {

struct Handles {
  std::vector<HANDLE> list;
  ~Handles() {
    for (HANDLE h : list) CloseHandle(h);
  }
  HANDLE Add(HANDLE h) {
    EXPECT_NE(h, nullptr);
    list.push_back(h);
    return h;
  }
  HANDLE Event(bool manual, bool initial = false) { return Add(CreateEvent(nullptr, manual, initial, nullptr)); }
};

TEST(Wait, LowestSignalledIndexWinsAndOnlyItIsConsumed) {
  Handles h;
  HANDLE stop = h.Event(true), queue = h.Event(false), a = h.Event(false), b = h.Event(false);
  HANDLE set[] = {stop, queue, a, b};

  SetEvent(stop);
  SetEvent(queue);
  EXPECT_EQ(WaitForMultipleObjects(4, set, FALSE, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForMultipleObjects(4, set, FALSE, 0), WAIT_OBJECT_0) << "a manual-reset event stays set";
  ResetEvent(stop);
  EXPECT_EQ(WaitForMultipleObjects(4, set, FALSE, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(4, set, FALSE, 0), WAIT_TIMEOUT) << "the auto-reset queue event was consumed";

  SetEvent(a);
  SetEvent(b);
  EXPECT_EQ(WaitForMultipleObjects(4, set, FALSE, 0), WAIT_OBJECT_0 + 2);
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0) << "the later auto-reset event was left set";
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_TIMEOUT);
}

TEST(Wait, TimesOutAfterTheGivenTime) {
  Handles h;
  HANDLE e = h.Event(false);
  DWORD start = GetTickCount();
  EXPECT_EQ(WaitForSingleObject(e, 50), WAIT_TIMEOUT);
  DWORD elapsed = host::TickElapsed(GetTickCount(), start);
  EXPECT_GE(elapsed, 49u);
  EXPECT_LT(elapsed, 5000u);
}

TEST(Wait, SetFromAnotherThreadWakesTheWaiter) {
  Handles h;
  HANDLE e = h.Event(false);
  std::thread setter([e] {
    Sleep(20);  // real time: the waiter has blocked by then
    SetEvent(e);
  });
  EXPECT_EQ(WaitForSingleObject(e, 10000), WAIT_OBJECT_0);
  setter.join();
}

TEST(Wait, TwoWaitersOnOneAutoResetEventWakeExactlyOne) {
  Handles h;
  HANDLE e = h.Event(false);
  std::atomic<int> woken{0};
  auto waiter = [&] {
    if (WaitForSingleObject(e, 1500) == WAIT_OBJECT_0) ++woken;
  };
  std::thread first(waiter), second(waiter);
  Sleep(100);  // both are blocked in the wait by now, in all likelihood; the count holds either way
  SetEvent(e);
  first.join();
  second.join();
  EXPECT_EQ(woken.load(), 1);
}

// Two threads hand a turn back and forth through a manual-reset event that the taker resets and
// an auto-reset one that answers: every set meets a reset or a wait starting on another thread,
// and no wait may miss its set or return on a reset event.
TEST(Wait, EventsHandedBackAndForthLoseNoSetAndWakeOnNoReset) {
  Handles h;
  HANDLE turn = h.Event(true), answer = h.Event(false);
  constexpr int kRounds = 20000;
  std::atomic<int> failures{0};
  std::thread taker([&] {
    for (int i = 0; i < kRounds; ++i) {
      if (WaitForSingleObject(turn, 10000) != WAIT_OBJECT_0) {
        ++failures;
        return;
      }
      ResetEvent(turn);
      if (WaitForSingleObject(turn, 0) != WAIT_TIMEOUT) ++failures;
      SetEvent(answer);
    }
  });
  for (int i = 0; i < kRounds && failures.load() == 0; ++i) {
    SetEvent(turn);
    if (WaitForSingleObject(answer, 10000) != WAIT_OBJECT_0) ++failures;
  }
  taker.join();
  EXPECT_EQ(failures.load(), 0);
  // Both end reset, with their descriptors quiet for the next wait.
  for (HANDLE event : {turn, answer}) {
    pollfd fds[host::CKernelObject::kMaxWaitFds];
    std::shared_ptr<host::CEvent> object = host::LookupEvent(event);
    const int n = object->BeginWait(fds);
    EXPECT_EQ(poll(fds, static_cast<nfds_t>(n), 0), 0);
    object->EndWait();
  }
}

TEST(Wait, ManualResetEventReleasesEveryWaiter) {
  Handles h;
  HANDLE e = h.Event(true);
  std::atomic<int> woken{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 4; ++i)
    waiters.emplace_back([&] {
      if (WaitForSingleObject(e, 10000) == WAIT_OBJECT_0) ++woken;
    });
  SetEvent(e);
  for (auto& t : waiters) t.join();
  EXPECT_EQ(woken.load(), 4);
}

DWORD ReturnAtOnce(LPVOID) { return 7; }

TEST(Wait, SixtyFourMixedHandlesIncludingSocketThreadAndProcess) {
  Handles h;
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);

  // A socket is waitable through an event bound to its descriptor.
  HANDLE socketEvent = h.Add(CreateEvent(nullptr, FALSE, FALSE, nullptr));
  auto object = host::LookupHandleAs<host::CEvent>(socketEvent);
  object->LinkDescriptor(pair[0], POLLIN);

  std::vector<HANDLE> set;
  for (int i = 0; i < 61; ++i) set.push_back(h.Event(i % 2 == 0));
  set.push_back(socketEvent);
  HANDLE thread = h.Add(CreateThread(nullptr, 0, ReturnAtOnce, nullptr, CREATE_SUSPENDED, nullptr));
  set.push_back(thread);
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcess(nullptr, "sleep 0.2", nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &pi));
  h.Add(pi.hProcess);
  set.push_back(pi.hProcess);
  ASSERT_EQ(set.size(), 64u);

  auto waitAll64 = [&] { return WaitForMultipleObjects(64, set.data(), FALSE, 10000); };

  // The child process ends first (about 200 ms).
  EXPECT_EQ(waitAll64(), WAIT_OBJECT_0 + 63);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, 0u);

  // The thread ends once resumed; index 62 beats the finished process at 63.
  ResumeThread(thread);
  EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(waitAll64(), WAIT_OBJECT_0 + 62);

  // Data on the socket beats them both.
  ASSERT_EQ(write(pair[1], "x", 1), 1);
  EXPECT_EQ(waitAll64(), WAIT_OBJECT_0 + 61);

  // An event below beats everything.
  SetEvent(set[17]);
  EXPECT_EQ(waitAll64(), WAIT_OBJECT_0 + 17);

  close(pair[0]);
  close(pair[1]);
}

TEST(Wait, WaitAllTakesEveryObjectOrNone) {
  Handles h;
  HANDLE a = h.Event(false), b = h.Event(false);
  HANDLE set[] = {a, b};
  SetEvent(a);
  EXPECT_EQ(WaitForMultipleObjects(2, set, TRUE, 20), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0) << "a's signal was given back";
  SetEvent(a);
  SetEvent(b);
  EXPECT_EQ(WaitForMultipleObjects(2, set, TRUE, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForMultipleObjects(2, set, FALSE, 0), WAIT_TIMEOUT);
}

TEST(Wait, MutexIsRecursiveAndExclusive) {
  Handles h;
  HANDLE m = h.Add(CreateMutex(nullptr, FALSE, nullptr));
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  DWORD otherResult = 0;
  std::thread([&] { otherResult = WaitForSingleObject(m, 0); }).join();
  EXPECT_EQ(otherResult, WAIT_TIMEOUT);
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_FALSE(ReleaseMutex(m));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
  std::thread([&] { otherResult = WaitForSingleObject(m, 0); }).join();
  EXPECT_EQ(otherResult, WAIT_OBJECT_0);
}

TEST(Wait, BadArgumentsFailWithTheWindowsCodes) {
  Handles h;
  HANDLE e = h.Event(true);
  HANDLE closed = CreateEvent(nullptr, TRUE, TRUE, nullptr);
  CloseHandle(closed);

  struct Case {
    const char* what;
    std::vector<HANDLE> handles;
    DWORD count;
    DWORD error;
  } cases[] = {
      {"no handles", {e}, 0, ERROR_INVALID_PARAMETER},
      {"more than 64", std::vector<HANDLE>(65, e), 65, ERROR_INVALID_PARAMETER},
      {"closed handle", {e, closed}, 2, ERROR_INVALID_HANDLE},
      {"made-up handle", {reinterpret_cast<HANDLE>(0x12345)}, 1, ERROR_INVALID_HANDLE},
      {"null handle", {nullptr}, 1, ERROR_INVALID_HANDLE},
      {"invalid handle value", {INVALID_HANDLE_VALUE}, 1, ERROR_INVALID_HANDLE},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(WaitForMultipleObjects(c.count, c.handles.data(), FALSE, 0), WAIT_FAILED) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  EXPECT_FALSE(SetEvent(closed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(CloseHandle(closed));
  EXPECT_FALSE(ReleaseMutex(e)) << "an event is not a mutex";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(Wait, ClosedHandleValueNeverNamesANewerObject) {
  HANDLE first = CreateEvent(nullptr, TRUE, TRUE, nullptr);
  CloseHandle(first);
  HANDLE second = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_FAILED);
  CloseHandle(second);
}

TEST(Tick, ComparisonsHoldAcrossTheWrap) {
  host::SetTickCountOffset(0xFFFFFFFFu - static_cast<DWORD>(GetTickCount64()) - 20);
  DWORD before = GetTickCount();
  Sleep(60);  // real time: the tick passes the wrap
  DWORD after = GetTickCount();
  host::SetTickCountOffset(0);
  EXPECT_LT(after, before) << "the tick wrapped";
  EXPECT_GE(host::TickElapsed(after, before), 59u);
  EXPECT_LT(host::TickElapsed(after, before), 10000u);
  EXPECT_TRUE(host::TickIsAfter(after, before));
  EXPECT_FALSE(host::TickIsAfter(before, after));

  struct Case {
    DWORD later, earlier;
    int32_t difference;
  } cases[] = {{5, 0xFFFFFFFBu, 10}, {0xFFFFFFFBu, 5, -10}, {100, 100, 0}, {0x80000000u, 1, 0x7FFFFFFF}};
  for (const Case& c : cases) EXPECT_EQ(host::TickDifference(c.later, c.earlier), c.difference);
}

TEST(Tick, FileTimeAndSystemTimeRoundTrip) {
  SYSTEMTIME st{2026, 2, 0, 28, 23, 59, 58, 123};
  FILETIME ft;
  ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
  SYSTEMTIME back{};
  ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
  EXPECT_EQ(back.wYear, 2026);
  EXPECT_EQ(back.wMonth, 2);
  EXPECT_EQ(back.wDay, 28);
  EXPECT_EQ(back.wDayOfWeek, 6);  // a Saturday
  EXPECT_EQ(back.wMilliseconds, 123);
  SYSTEMTIME impossible{2026, 4, 0, 31, 0, 0, 0, 0};
  EXPECT_FALSE(SystemTimeToFileTime(&impossible, &ft));
  SYSTEMTIME epoch{1601, 1, 0, 1, 0, 0, 0, 0};
  ASSERT_TRUE(SystemTimeToFileTime(&epoch, &ft));
  EXPECT_EQ(FileTimeToUInt64(ft), 0u);
}

}  // namespace
