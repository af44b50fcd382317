// Costs of the kernel layer's waits: how long a wake takes to cross between threads, and what a
// wait over a full set of 64 handles costs.

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>
#include <vector>

#include "host/kernel/Event.h"
#include "host/kernel/Wait.h"

namespace {

// One iteration: this thread sets "ping", the partner wakes and sets "pong", this thread wakes.
void BM_EventRoundTripBetweenTwoThreads(benchmark::State& state) {
  HANDLE ping = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  HANDLE pong = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  std::atomic<bool> stop{false};
  std::thread partner([&] {
    while (WaitForSingleObject(ping, INFINITE) == WAIT_OBJECT_0 && !stop) SetEvent(pong);
  });
  for (auto _ : state) {
    SetEvent(ping);
    WaitForSingleObject(pong, INFINITE);
  }
  stop = true;
  SetEvent(ping);
  partner.join();
  CloseHandle(ping);
  CloseHandle(pong);
}
BENCHMARK(BM_EventRoundTripBetweenTwoThreads)->UseRealTime();

// A wait over 64 events where only the last is set: the worst case of the index scan.
void BM_WaitOver64HandlesLastSignalled(benchmark::State& state) {
  std::vector<HANDLE> events;
  for (int i = 0; i < 64; ++i) events.push_back(CreateEvent(nullptr, FALSE, FALSE, nullptr));
  for (auto _ : state) {
    SetEvent(events.back());
    benchmark::DoNotOptimize(WaitForMultipleObjects(64, events.data(), FALSE, INFINITE));
  }
  for (HANDLE e : events) CloseHandle(e);
}
BENCHMARK(BM_WaitOver64HandlesLastSignalled);

// The same 64 handles, but the signal comes from another thread while the waiter sleeps in poll.
void BM_WaitOver64HandlesWokenByAnotherThread(benchmark::State& state) {
  std::vector<HANDLE> events;
  for (int i = 0; i < 64; ++i) events.push_back(CreateEvent(nullptr, FALSE, FALSE, nullptr));
  HANDLE done = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  std::atomic<bool> stop{false};
  std::thread partner([&] {
    for (;;) {
      SetEvent(events.back());
      if (WaitForSingleObject(done, INFINITE) != WAIT_OBJECT_0 || stop) break;
    }
  });
  for (auto _ : state) {
    WaitForMultipleObjects(64, events.data(), FALSE, INFINITE);
    SetEvent(done);
  }
  stop = true;
  SetEvent(done);
  partner.join();
  for (HANDLE e : events) CloseHandle(e);
  CloseHandle(done);
}
BENCHMARK(BM_WaitOver64HandlesWokenByAnotherThread)->UseRealTime();

}  // namespace
