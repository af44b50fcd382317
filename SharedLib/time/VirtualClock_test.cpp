#include "SharedLib/time/VirtualClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/threads/WaitForAllHandles.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "SharedLib/time/ProgramTickWait.h"
#include "SharedLib/time/VirtualTick.h"
#include "host/kernel/Event.h"
#include "host/kernel/Tick.h"
#include "host/kernel/Wait.h"
#include "host/testing/Eventually.h"

namespace {

struct Event {
  HANDLE handle = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  ~Event() { CloseHandle(handle); }
};

bool Near(DWORD a, DWORD b, DWORD margin) { return a - b <= margin || b - a <= margin; }

}  // namespace

TEST(VirtualClock, RunsFromOneMillionAndHandsBackToTheSystemTickWhenStopped) {
  EXPECT_TRUE(Near(GetCurrentTickCount(), GetTickCount(), 1000));
  CVirtualClock clock;
  clock.Start();
  const DWORD tick = GetCurrentTickCount();
  EXPECT_GE(tick, kInitialVirtualTick);
  EXPECT_LT(tick - kInitialVirtualTick, 60000u);
  clock.Stop();
  EXPECT_TRUE(Near(GetCurrentTickCount(), GetTickCount(), 1000));
}

TEST(VirtualClock, AJumpOfTheSystemTickIsLeftOutAndLogged) {
  CTraceCapture capture;
  CVirtualClock clock;
  clock.Start();
  const DWORD before = GetCurrentTickCount();
  // The clock thread has taken its first reading of the system tick once the tick moves.
  host::testing::Eventually([&] { return GetCurrentTickCount() != before; });
  host::SetTickCountOffset(5000);  // as if the process had stood still for 5 s
  const bool logged = capture.WaitFor("------> DEBUG BREAK (duration: ");
  const DWORD after = GetCurrentTickCount();
  clock.Stop();
  host::SetTickCountOffset(0);
  ASSERT_TRUE(logged);
  const std::string line = capture.Matching("DEBUG BREAK")[0];
  const int duration = std::stoi(line.substr(line.find("duration: ") + 10));
  EXPECT_GE(duration, 5000);
  EXPECT_LT(duration, 6000);
  EXPECT_LT(after - before, 5000u);
}

// A program started under a driven tick (a test of the whole program) keeps it driven: its own
// clock starts no thread that would step the tick on the system's time.
TEST(VirtualClock, AStartWhileTheTickIsDrivenLeavesTheTickToItsDriver) {
  CDrivenTickClock driven(5000);
  CVirtualClock clock;
  EXPECT_TRUE(clock.Start());
  EXPECT_EQ(clock.GetThreadId(), 0u);
  EXPECT_TRUE(virtual_tick::IsDriven());
  EXPECT_EQ(GetCurrentTickCount(), 5000u);
  clock.Stop();
  EXPECT_TRUE(virtual_tick::IsDriven());
  driven.Advance(10);
  EXPECT_EQ(GetCurrentTickCount(), 5010u);
}

TEST(DrivenTickClock, WaitsOnTheProgramTickTimeOutWhenTheClockIsAdvanced) {
  CDrivenTickClock clock(4000000000u);
  EXPECT_EQ(GetCurrentTickCount(), 4000000000u);
  Event never;
  const DWORD start = GetCurrentTickCount();
  auto wait =
      std::async(std::launch::async, [&] { return WaitForObjectsOnProgramTickSince(1, &never.handle, start, 250); });
  clock.Advance(100);
  EXPECT_EQ(wait.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);  // only 100 ms passed
  clock.Advance(149);
  clock.Advance(1);
  EXPECT_EQ(wait.get(), WAIT_TIMEOUT);

  // A signalled handle wins; a deadline already passed polls once.
  Event set;
  SetEvent(set.handle);
  HANDLE both[] = {never.handle, set.handle};
  EXPECT_EQ(WaitForObjectsOnProgramTick(2, both, 1000), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForObjectsOnProgramTickSince(1, &never.handle, GetCurrentTickCount() - 500, 400), WAIT_TIMEOUT);

  // Across the wrap of the 32-bit tick.
  const DWORD beforeWrap = GetCurrentTickCount();
  auto wrapped = std::async(std::launch::async,
                            [&] { return WaitForObjectsOnProgramTickSince(1, &never.handle, beforeWrap, 400000000); });
  clock.Advance(400000000);
  EXPECT_EQ(wrapped.get(), WAIT_TIMEOUT);
  EXPECT_LT(GetCurrentTickCount(), 400000000u);
}

TEST(WaitForAllHandles, WaitsForEveryHandleOrTheTimeOutOnTheProgramTick) {
  CDrivenTickClock clock;
  Event a, b;
  HANDLE handles[] = {a.handle, b.handle};
  SetEvent(a.handle);
  auto wait = std::async(std::launch::async, [&] { return WaitForAllObjects(2, handles, TRUE, INFINITE); });
  SetEvent(b.handle);
  EXPECT_EQ(wait.get(), 0u);

  ResetEvent(b.handle);
  auto timed = std::async(std::launch::async, [&] { return WaitForAllHandles(2, handles, 1000); });
  // The wait reads its start on its own thread: advance until it has seen more than 1000 ms.
  while (timed.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) clock.Advance(600);
  EXPECT_EQ(timed.get(), WAIT_TIMEOUT);
}

namespace {

std::atomic<DWORD> g_injectedHostTick{0};
DWORD InjectedHostTick() { return g_injectedHostTick.load(); }

}  // namespace

TEST(VirtualClock, StepsFollowTheInjectedHostTickAndLeaveOutBreaksOfAHundredMillisecondsOrMore) {
  CTraceCapture capture;
  const DWORD saved = virtual_tick::Get();
  CVirtualClock clock(&InjectedHostTick);
  g_injectedHostTick = 0xFFFFFFF0u;  // the host tick wraps during the table
  clock.ResetReference();
  virtual_tick::Set(kInitialVirtualTick);
  struct Case {
    DWORD hostStep;
    DWORD added;
  } cases[] = {{10, 10}, {0, 0}, {99, 99}, {100, 0}, {5000, 0}, {1, 1}, {10, 10}};
  DWORD expected = kInitialVirtualTick;
  for (const Case& c : cases) {
    g_injectedHostTick += c.hostStep;
    EXPECT_EQ(clock.Step(), c.added) << c.hostStep;
    expected += c.added;
    EXPECT_EQ(virtual_tick::Get(), expected) << c.hostStep;
  }
  const auto breaks = capture.Matching("DEBUG BREAK");
  ASSERT_EQ(breaks.size(), 2u);
  EXPECT_NE(breaks[0].find("------> DEBUG BREAK (duration: 100ms) <------"), std::string::npos);
  EXPECT_NE(breaks[1].find("------> DEBUG BREAK (duration: 5000ms) <------"), std::string::npos);
  virtual_tick::Set(saved);
}

TEST(VirtualClock, TheProgramTickIsTheVirtualTickOnlyWhileTheThreadRuns) {
  g_injectedHostTick = 777;
  const DWORD saved = virtual_tick::Get();
  CVirtualClock clock(&InjectedHostTick);
  EXPECT_FALSE(virtual_tick::IsRunning());
  ASSERT_TRUE(clock.Start());
  EXPECT_TRUE(virtual_tick::IsRunning());
  // The injected host tick stands still, so the virtual tick does too.
  EXPECT_EQ(GetCurrentTickCount(), saved);
  clock.Stop();
  EXPECT_FALSE(virtual_tick::IsRunning());
  EXPECT_TRUE(Near(GetCurrentTickCount(), GetTickCount(), 1000));
}
